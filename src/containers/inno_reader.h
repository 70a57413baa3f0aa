// Inno Setup installers: one member per file entry the installer holds the data of, named as
// innoextract names it ({app}\bin\t32.exe is app/bin/t32.exe), in the file entries' order. The
// data is read from the setup program or from its slices beside it (NAME-1.bin, …), a chunk at a
// time, the call filter undone and each file's checksum checked.
#pragma once

#include "containers/format_reader.h"

namespace pictrove::containers {

extern const FormatDescriptor kInnoFormat;

}  // namespace pictrove::containers
