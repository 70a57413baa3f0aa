#include "codecs/gif/byte_arrays.h"

#include <cstring>

#include "platform/checked.h"

namespace pictrove {

TBigByteArray::TBigByteArray(uint32_t size) : FSize(size) {
  if (size == 0) return;
  // calloc: large zeroed blocks come straight from the system, so rows that are never
  // written cost no memory.
  FData.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
  if (!FData) throw ENotEnoughMemory();
}

TByteArray2D::TByteArray2D(uint32_t width, uint32_t height)
    : FArray(CheckedMulU32(width, height)), FWidth(width), FHeight(height) {}

size_t TByteArray2D::RowOffset(uint32_t y) const {
  if (y < 1 || y > FHeight) throw EIndexOutOfBounds();
  return static_cast<size_t>(y - 1) * FWidth;
}

void TByteArray2D::GetRow(uint32_t y, uint8_t* row) const {
  const size_t offset = RowOffset(y);
  if (FWidth != 0) std::memcpy(row, FArray.Data() + offset, FWidth);
}

void TByteArray2D::SetRow(uint32_t y, const uint8_t* row) {
  const size_t offset = RowOffset(y);
  if (FWidth != 0) std::memcpy(FArray.Data() + offset, row, FWidth);
}

}  // namespace pictrove
