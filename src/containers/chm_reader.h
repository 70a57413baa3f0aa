// Compiled HTML help files (.chm), read through libmspack: each file of the help file is a
// member, named by its path inside it; the help file's own system files are not members.
#pragma once

#include "containers/format_reader.h"

namespace pictrove::containers {

extern const FormatDescriptor kChmFormat;

}  // namespace pictrove::containers
