/*
 * Closes sub-blocks over one growing byte array; each close records where the last FCurrentCount
 * bytes began and how many there were.
 */
#include "codecs/gif/byte_buffer.h"

#include "platform/checked.h"

namespace pictrove {

void TByteBuffer::CloseCurrentBlock() {
  // The open block is always the last FCurrentCount bytes, and its count never exceeds 255, so it
  // fits a uint8_t.
  FBlockStarts.push_back(Narrow<uint32_t>(FBytes.size() - FCurrentCount));
  FBlockSizes.push_back(static_cast<uint8_t>(FCurrentCount));
  FCurrentCount = 0;
}

void TByteBuffer::Flush() {
  if (FCurrentCount != 0) CloseCurrentBlock();
}

void TByteBuffer::AddBlock(ByteView block) {
  Flush();
  if (block.Empty()) return;
  if (block.Size() > kMaxBlockSize) throw ERangeError();
  PutBytes(FBytes, block);
  FCurrentCount = static_cast<uint32_t>(block.Size());
  CloseCurrentBlock();
}

ByteView TByteBuffer::Block(size_t index) const {
  return Bytes().Sub(FBlockStarts.at(index), FBlockSizes.at(index));
}

}  // namespace pictrove
