// MS-compressed single files (SZDD and KWAJ: NOTEPAD.EX_, SETUP.DL_ on old install disks), read
// through libmspack: one member, named by the name the file stores (KWAJ's), else by the
// file's own name with its trailing '_' replaced by the stored last letter (SZDD's) or dropped.
#pragma once

#include "containers/format_reader.h"

namespace pictrove::containers {

extern const FormatDescriptor kMsCompressedFormat;

}  // namespace pictrove::containers
