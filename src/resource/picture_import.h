// Import of BMP and PNG pictures as icon records. A bitmap of an icon's shape (square, 16 to
// 128 pixels) is converted as it is; any other bitmap and every PNG picture is first fitted
// into the standard icon size. Pixels of the bottom-left pixel's colour become transparent.
// The reading steps themselves are TResImage's (res_image.h).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "platform/byte_view.h"
#include "resource/resource.h"

namespace pictrove {

// The size every fitted picture gets, width and height.
constexpr int32_t kStandardIconSize = 32;

// True when `file` is a BMP file image of an icon's shape: "BM", a 40-byte info header,
// biWidth equal to biHeight, and that width 16, 32, 48, 64 or 128. Nothing else is tested.
bool IsIconBitmapFile(ByteView file);

// Fills the empty record `res` with a one-image icon made from the BMP file image `bmp`.
// Raises EInvalidGraphic for a bitmap that cannot be read and ERangeError for a width above
// 255.
void BitmapToRes(TResource& res, ByteView bmp);

// Where a picture of width x height goes inside a square of `size` pixels: unscaled when it
// fits, else scaled to fill the longer side keeping its aspect ratio; centred either way.
TRect IconFitRect(int32_t width, int32_t height, int32_t size);

// `source` drawn into a standard-size bitmap over its transparent colour, at its own bits
// per pixel when that is 1, 4 or 8 and at 8 bits otherwise.
TBitmap FitIntoIconSize(const TBitmap& source);

}  // namespace pictrove
