// Writing of a TBitmap as a BMP file image.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/bitmap.h"

namespace pictrove {

// The uncompressed BMP file image of `bitmap`: BITMAPFILEHEADER, BITMAPINFOHEADER (positive
// height, so rows bottom-up; 1 plane; 1, 4, 8, 16, 24 or 32 bits), the full colour table of
// 2^bits entries for palette formats (missing entries black), the three bit-field masks for
// 5-6-5 pixels, then the rows padded to multiples of 4 bytes.
std::vector<uint8_t> WriteBmpImage(const TBitmap& bitmap);

}  // namespace pictrove
