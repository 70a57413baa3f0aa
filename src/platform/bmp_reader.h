// Reading of BMP file images into a TBitmap.
#pragma once

#include <cstddef>

#include "platform/bitmap.h"
#include "platform/byte_view.h"

namespace pictrove {

// Decodes the BMP file image at the start of `bytes`: the Windows info headers (40 bytes and
// the later 52, 56, 108 and 124-byte forms), the OS/2 core (12) and second (16 and 64) headers,
// 1, 4, 8, 16, 24 and 32 bits per pixel, bottom-up and top-down rows, bit fields, RLE8 and
// RLE4. Raises EInvalidGraphic for anything else, and for a size or offset the data does not
// hold. `consumed`, when given, receives the offset just past the pixel data.
TBitmap ReadBmpImage(ByteView bytes, size_t* consumed);

}  // namespace pictrove
