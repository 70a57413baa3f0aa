// Image data kept as GIF data sub-blocks of at most 255 bytes each.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/byte_view.h"

namespace pictrove {

// The bytes of all blocks lie end to end in one array; the block sizes are kept beside it.
// Written data therefore reads back as one contiguous run, whatever its block boundaries.
class TByteBuffer {
 public:
  static constexpr uint32_t kMaxBlockSize = 255;

  // Appends one byte, closing the current block first when it already holds 255 bytes.
  [[gnu::always_inline]] void AddByte(uint8_t value) {
    if (FCurrentCount == kMaxBlockSize) CloseCurrentBlock();
    FBytes.push_back(value);
    ++FCurrentCount;
  }
  void Reserve(size_t bytes) { FBytes.reserve(bytes); }
  // Closes the current block when it holds any bytes.
  void Flush();
  // Appends `block` (1..255 bytes) as one closed block; used when reading a file.
  void AddBlock(ByteView block);

  uint32_t TotalCount() const { return static_cast<uint32_t>(FBytes.size()); }
  bool Empty() const { return FBytes.empty(); }

  // The closed blocks, in order.
  size_t BlockCount() const { return FBlockSizes.size(); }
  ByteView Block(size_t index) const;

  // Every byte held, blocks end to end.
  ByteView Bytes() const { return ByteView(FBytes); }

 private:
  void CloseCurrentBlock();

  std::vector<uint8_t> FBytes;
  std::vector<uint8_t> FBlockSizes;
  std::vector<uint32_t> FBlockStarts;
  uint32_t FCurrentCount = 0;
};

}  // namespace pictrove
