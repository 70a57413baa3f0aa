// Heap byte arrays of the GIF codec: a 1-based array and a matrix of rows over it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "codecs/gif/gif_errors.h"

namespace pictrove {

// A 1-based byte array on the heap. Items are numbered 1..Size(); any other index raises
// EIndexOutOfBounds. The bytes start out zero (a fresh matrix reads as colour index 0).
class TBigByteArray {
 public:
  // Raises ENotEnoughMemory when `size` bytes cannot be obtained.
  explicit TBigByteArray(uint32_t size);

  uint32_t Size() const { return FSize; }

  uint8_t Item(uint32_t index) const { return FData[Offset(index)]; }
  void SetItem(uint32_t index, uint8_t value) { FData[Offset(index)] = value; }

  // The raw bytes, for whole-row copies and the codecs' inner loops (Size() bytes).
  uint8_t* Data() { return FData.get(); }
  const uint8_t* Data() const { return FData.get(); }

 private:
  struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
  };

  size_t Offset(uint32_t index) const {
    if (index < 1 || index > FSize) throw EIndexOutOfBounds();
    return index - 1;
  }

  std::unique_ptr<uint8_t[], FreeDeleter> FData;
  uint32_t FSize = 0;
};

// A byte matrix stored row after row, top row first. Item (x, y) with x in 1..Width() and
// y in 1..Height() is byte x + (y - 1) * Width() of the array.
class TByteArray2D {
 public:
  // Raises EIntOverflow when width * height does not fit 32 bits, ENotEnoughMemory when the
  // bytes cannot be obtained.
  TByteArray2D(uint32_t width, uint32_t height);

  uint32_t Width() const { return FWidth; }
  uint32_t Height() const { return FHeight; }

  uint8_t Item(uint32_t x, uint32_t y) const { return FArray.Item(Index(x, y)); }
  void SetItem(uint32_t x, uint32_t y, uint8_t value) { FArray.SetItem(Index(x, y), value); }

  // Whole-row copies; y in 1..Height(), `row` holds Width() bytes.
  void GetRow(uint32_t y, uint8_t* row) const;
  void SetRow(uint32_t y, const uint8_t* row);

  TBigByteArray& Array() { return FArray; }
  const TBigByteArray& Array() const { return FArray; }

 private:
  uint32_t Index(uint32_t x, uint32_t y) const {
    if (x < 1 || x > FWidth || y < 1 || y > FHeight) throw EIndexOutOfBounds();
    return x + (y - 1) * FWidth;
  }
  // The byte offset of row y (1-based), after checking it.
  size_t RowOffset(uint32_t y) const;

  TBigByteArray FArray;
  uint32_t FWidth;
  uint32_t FHeight;
};

}  // namespace pictrove
