// NSIS installers: the files their script extracts, each a member named as 7-Zip names it, and the
// uninstaller, rebuilt as NSIS writes it (the installer's stub with the uninstaller's icon images
// patched in, then the uninstaller's data). A data block no entry names is a member "[block N]" (N
// counts the data blocks from 0).
#pragma once

#include "containers/format_reader.h"

namespace pictrove::containers {

extern const FormatDescriptor kNsisFormat;

}  // namespace pictrove::containers
