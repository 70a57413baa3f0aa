// The display picture of an icon image: the image data of an icon resource (BITMAPINFOHEADER
// with doubled height, colour table, colour rows, AND mask rows) rendered to RGBA.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/byte_view.h"

namespace pictrove {

struct RgbaImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;  // R, G, B, A per pixel, rows top-down
};

// The largest icon image rendered; anything bigger is taken for a malformed header.
constexpr int64_t kMaxIconPixels = int64_t{1} << 24;

// Renders icon image data of 1, 4, 8, 24 or 32 bits per pixel, width biWidth and height
// biHeight / 2. Mask bits of 1 give transparent pixels (all four bytes 0). A 32-bit image whose
// alpha bytes are not all zero uses them and ignores the mask. The colour table has biClrUsed
// entries when that is between 1 and 2^bits - 1, else 2^bits. Raises EInvalidGraphic for
// another bit count or compression, a size the data does not hold, or absurd dimensions.
RgbaImage RenderIconImage(ByteView imageData);

// The colour rows alone, rendered as if every mask bit were 0: where RenderIconImage shows a
// pixel transparent by its mask, this shows the colour that the pixel XORs onto the screen.
// A 32-bit image with alpha renders as RenderIconImage renders it.
RgbaImage RenderIconColors(ByteView imageData);

}  // namespace pictrove
