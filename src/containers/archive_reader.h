// Archives, disk images and compressed single files, read through libarchive.
#pragma once

#include "containers/format_reader.h"

namespace pictrove::containers {

extern const FormatDescriptor kArchiveFormat;

}  // namespace pictrove::containers
