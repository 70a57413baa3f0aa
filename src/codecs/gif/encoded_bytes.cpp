/*
 * Flushes the LZW bit packer's tail and hands over its byte blocks.
 */
#include "codecs/gif/encoded_bytes.h"

#include <utility>

namespace pictrove {

void TEncodedBytes::Finish(uint32_t code, uint8_t width) {
  PutCode(code, width);
  if (FBitCount > 0) {
    FOutput.AddByte(static_cast<uint8_t>(FBitBuffer));
    FBitBuffer = 0;
    FBitCount = 0;
  }
  FOutput.Flush();
}

TByteBuffer TEncodedBytes::TakeOutput() {
  TByteBuffer output = std::move(FOutput);
  // Resets the moved-from buffer so that later packing starts empty.
  FOutput = TByteBuffer();
  return output;
}

}  // namespace pictrove
