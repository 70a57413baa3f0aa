// The Microsoft cabinets libarchive cannot read, read through libmspack: a folder compressed
// with Quantum, or a volume of a set (its header names a previous or a next cabinet). Every other
// cabinet stays libarchive's. A volume's members are the files whose data starts in it, so the
// volumes of a set listed together give each file once; the volumes a member's data needs are
// joined to it (cab_set.h), and a member whose data needs a volume that cannot be had is passed
// over with the volume named. Names are the paths stored, '\' read as '/'.
#pragma once

#include <memory>

#include "containers/format_reader.h"

namespace pictrove::containers {

extern const FormatDescriptor kMspackCabinetFormat;

// True when the cabinet at the start of `source` is one libarchive cannot read.
bool CabinetNeedsMspack(pictrove_source& source);

// Opens the cabinet `range`, a part of `whole` (a program keeping it), through libmspack; the
// other volumes of its set are looked for beside `whole`.
Opened OpenMspackCabinet(std::shared_ptr<pictrove_source> range, pictrove_source& whole);

}  // namespace pictrove::containers
