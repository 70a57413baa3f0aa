// Turns a bitmap into colour indexes and a colour table for the GIF encoder.
#pragma once

#include <memory>

#include "codecs/gif/byte_arrays.h"
#include "codecs/gif/color_table.h"
#include "platform/bitmap.h"

namespace pictrove {

struct TIndexedPixels {
  std::unique_ptr<TByteArray2D> pixels;     // width x height indexes, top row first
  std::unique_ptr<TColorTable> colorTable;  // count rounded up to a power of two
};

// Reads every pixel as a 24-bit RGB colour, row by row from the top, and numbers the colours
// in order of first appearance; the table count is then rounded up (RoundUpCount) and the
// entries past the colours found are black. A bitmap of more than 256 distinct colours is
// first reduced to at most 256 by median cut, each pixel taking its nearest palette colour;
// the reduced colours are then numbered the same way.
TIndexedPixels BitmapToPixels(const TBitmap& bitmap);

}  // namespace pictrove
