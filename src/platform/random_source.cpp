#include "platform/random_source.h"

#include <algorithm>
#include <cstring>

#include "platform/errors.h"

namespace pictrove {

void RandomSource::Read(uint64_t offset, uint8_t* buffer, size_t count) {
  if (!Contains(offset, count) || ReadAt(offset, buffer, count) != count) throw EBoundsError();
}

std::vector<uint8_t> RandomSource::Bytes(uint64_t offset, size_t count) {
  if (!Contains(offset, count)) throw EBoundsError();
  std::vector<uint8_t> bytes(count);
  Read(offset, bytes.data(), count);
  return bytes;
}

size_t FileSource::ReadAt(uint64_t offset, uint8_t* buffer, size_t count) {
  if (count > kBlockSize) return reader_.ReadAtUnbuffered(offset, buffer, count);
  size_t filled = 0;
  while (filled < count) {
    const uint64_t at = offset + filled;
    const Block& block = BlockAt(at - at % kBlockSize);
    const auto within = static_cast<size_t>(at - block.start);
    if (within >= block.held) break;  // the file ends here
    const size_t take = std::min(count - filled, block.held - within);
    std::memcpy(buffer + filled, block.bytes.get() + within, take);
    filled += take;
  }
  return filled;
}

// The block that starts at `start`, read when it is not held; the one used longest ago makes
// room.
const FileSource::Block& FileSource::BlockAt(uint64_t start) {
  Block* victim = &blocks_[0];
  for (Block& block : blocks_) {
    if (block.start == start) {
      block.lastUse = ++uses_;
      return block;
    }
    if (block.lastUse < victim->lastUse) victim = &block;
  }
  if (!victim->bytes) victim->bytes = std::make_unique_for_overwrite<uint8_t[]>(kBlockSize);
  victim->start = UINT64_MAX;  // a read that fails leaves no block behind
  victim->held = reader_.ReadAtUnbuffered(start, victim->bytes.get(), kBlockSize);
  victim->start = start;
  victim->lastUse = ++uses_;
  return *victim;
}

}  // namespace pictrove
