// The CRC-32 that every PNG chunk ends with, over its type and data: the PNG standard's CRC
// (zlib's crc32 gives the same values), computed by libdeflate, which is the faster of the two.
#pragma once

#include <libdeflate.h>

#include <cstdint>
#include <span>

namespace pictrove {

// Continues `crc` (0 to begin) over `bytes`.
inline uint32_t ChunkCrc(uint32_t crc, std::span<const uint8_t> bytes) {
  return bytes.empty() ? crc : libdeflate_crc32(crc, bytes.data(), bytes.size());
}

}  // namespace pictrove
