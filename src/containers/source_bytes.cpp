/*
 * Computes CRC-32 through zlib and carries out the checked reads. SourceBytes serves small reads
 * from one cached block of the source and sends larger reads straight through, while MemoryBytes
 * copies from a buffer it does not own.
 */
#include "containers/source_bytes.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace pictrove::containers {

uint32_t Crc32(const unsigned char* bytes, size_t size) {
  uLong crc = crc32(0, nullptr, 0);
  while (size > 0) {  // zlib counts in uInt
    // Pieces of at most 1 GiB keep each call within uInt, so 3 GiB takes three calls.
    const auto piece = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
    crc = crc32(crc, bytes, piece);
    bytes += piece;
    size -= piece;
  }
  return static_cast<uint32_t>(crc);
}

bool Bytes::Matches(uint64_t offset, std::string_view expected) {
  // Only patterns of up to 16 bytes can match; a longer one answers false.
  std::array<char, 16> bytes{};
  return expected.size() <= bytes.size() && Read(offset, bytes.data(), expected.size()) &&
         std::string_view(bytes.data(), expected.size()) == expected;
}

bool SourceBytes::Read(uint64_t offset, void* out, size_t count) {
  if (offset > size_ || count > size_ - offset) return false;
  // A read larger than the block skips the cache and leaves it as it was.
  if (count > kBlock) return source_.api->read_at(&source_, offset, out, count) == static_cast<int64_t>(count);
  if (!Cached(offset, count)) {
    uint64_t start = offset / kBlock * kBlock;
    // A read that crosses the aligned block's end loads a block starting at the read itself:
    // offset 4090 with count 10 loads from 4090, not from 0.
    if (offset + count > start + kBlock) start = offset;
    const auto want = static_cast<size_t>(std::min<uint64_t>(kBlock, size_ - start));
    const int64_t got = source_.api->read_at(&source_, start, block_.data(), want);
    blockStart_ = start;
    // A failed or short source read leaves a smaller or empty block, and the recheck then answers
    // false.
    blockSize_ = got > 0 ? static_cast<size_t>(got) : 0;
    if (!Cached(offset, count)) return false;
  }
  std::memcpy(out, block_.data() + (offset - blockStart_), count);
  return true;
}

bool MemoryBytes::Read(uint64_t offset, void* out, size_t count) {
  if (offset > size_ || count > size_ - offset) return false;
  if (count != 0) std::memcpy(out, bytes_ + offset, count);
  return true;
}

}  // namespace pictrove::containers
