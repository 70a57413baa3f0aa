// Compound files (MSI packages), read by the compound-file module pictrove-msi.so.
#pragma once

#include "containers/format_reader.h"

namespace pictrove::containers {

extern const FormatDescriptor kCompoundFormat;

}  // namespace pictrove::containers
