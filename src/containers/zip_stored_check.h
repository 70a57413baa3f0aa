// A zip member stored as it is (method 0) and read where it lies is not checked by libarchive:
// the CRC-32 its local header, or the data descriptor after it, states is found here, for the
// reader of its bytes to check.
#pragma once

#include <cstdint>
#include <optional>

#include "containers/container_api.h"

namespace pictrove::containers {

// The CRC-32 stated for the stored member whose data is [offset, offset + size) of `source`;
// none when no local header of a stored member ends right at `offset`.
std::optional<uint32_t> StoredZipCrc(pictrove_source& source, uint64_t offset, uint64_t size);

}  // namespace pictrove::containers
