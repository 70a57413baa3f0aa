// Packs LZW codes of varying width into bytes, least significant bit first.
#pragma once

#include <cstdint>

#include "codecs/gif/byte_buffer.h"

namespace pictrove {

class TEncodedBytes {
 public:
  // Adds `code` as `width` bits (width 1..12) above the pending bits and moves every whole
  // byte to the output.
  [[gnu::always_inline]] void PutCode(uint32_t code, uint8_t width) {
    FBitBuffer |= code << FBitCount;
    FBitCount = static_cast<uint8_t>(FBitCount + width);
    while (FBitCount >= 8) {
      FOutput.AddByte(static_cast<uint8_t>(FBitBuffer));
      FBitBuffer >>= 8;
      FBitCount = static_cast<uint8_t>(FBitCount - 8);
    }
  }

  // Puts the last code, writes any pending bits as one more byte (its high bits zero) and
  // closes the last block.
  void Finish(uint32_t code, uint8_t width);

  // Room for `bytes` output bytes, so that packing does not reallocate as it goes.
  void Reserve(size_t bytes) { FOutput.Reserve(bytes); }

  // Hands the packed output over; the packer is empty afterwards.
  TByteBuffer TakeOutput();

 private:
  TByteBuffer FOutput;
  uint8_t FBitCount = 0;
  uint32_t FBitBuffer = 0;
};

}  // namespace pictrove
