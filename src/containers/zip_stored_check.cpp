#include "containers/zip_stored_check.h"

#include <algorithm>
#include <vector>

namespace pictrove::containers {

namespace {

uint32_t U16(const unsigned char* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t U32(const unsigned char* p) { return U16(p) | U16(p + 2) << 16; }

// Reads `size` bytes at `offset`; false when the source holds fewer.
bool ReadAt(pictrove_source& source, uint64_t offset, unsigned char* out, size_t size) {
  return source.api->read_at(&source, offset, out, size) == static_cast<int64_t>(size);
}

// The CRC-32 of the local header among the `reach` bytes before `offset`, if one is there.
std::optional<uint32_t> StatedCrc(pictrove_source& source, uint64_t offset, uint64_t size, uint64_t reach) {
  constexpr size_t kHeader = 30;
  std::vector<unsigned char> before(static_cast<size_t>(reach));
  if (!ReadAt(source, offset - reach, before.data(), before.size())) return std::nullopt;
  for (size_t at = before.size() >= kHeader ? before.size() - kHeader + 1 : 0; at-- > 0;) {
    const unsigned char* h = before.data() + at;
    if (U32(h) != 0x04034B50 || at + kHeader + U16(h + 26) + U16(h + 28) != before.size()) continue;
    if (U16(h + 8) != 0) return std::nullopt;  // compressed: libarchive checks it
    if ((U16(h + 6) & 0x08) == 0) return U32(h + 14);
    // The sizes and CRC follow the data, in a descriptor with or without its signature.
    unsigned char descriptor[8];
    if (offset > UINT64_MAX - size || !ReadAt(source, offset + size, descriptor, sizeof descriptor)) return std::nullopt;
    return U32(descriptor) == 0x08074B50 ? U32(descriptor + 4) : U32(descriptor);
  }
  return std::nullopt;
}

}  // namespace

// The local header is the one whose name and extra field end right at the data. Names and
// extra fields are short: the bytes just before the data are read first, and the most the
// two fields can take only when the header is not among them.
std::optional<uint32_t> StoredZipCrc(pictrove_source& source, uint64_t offset, uint64_t size) {
  constexpr size_t kHeader = 30;
  for (const uint64_t most : {uint64_t{kHeader + 1024}, uint64_t{kHeader + 2 * 0xFFFF}}) {
    const uint64_t reach = std::min(offset, most);
    if (const std::optional<uint32_t> crc = StatedCrc(source, offset, size, reach)) return crc;
    if (reach == offset) break;  // the whole start of the source was looked at
  }
  return std::nullopt;
}

}  // namespace pictrove::containers

