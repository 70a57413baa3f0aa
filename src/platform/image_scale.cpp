/*
 * Resamples an RGBA picture to a new size through stb's sRGB resizer, with channel 3 as alpha, and
 * computes the size that fits a picture inside a square while keeping its aspect.
 */
#include "platform/image_scale.h"

#include <algorithm>

#include "platform/checked.h"
#include "platform/errors.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>

namespace pictrove {

RgbaImage ScaleRgba(const RgbaImage& image, int32_t width, int32_t height) {
  if (width < 1 || height < 1 || image.width < 1 || image.height < 1) throw ERangeError();
  RgbaImage out;
  out.width = width;
  out.height = height;
  // Checked products give width × height × 4 bytes; 100 × 50 gives 20000.
  out.rgba.resize(CheckedMulSize(CheckedMulSize(static_cast<size_t>(width), static_cast<size_t>(height)), 4));
  constexpr int kChannels = 4;
  constexpr int kAlphaChannel = 3;
  // Strides of 0 mean tightly packed rows; stb returns 0 on failure, taken as lack of memory.
  if (stbir_resize_uint8_srgb(image.rgba.data(), image.width, image.height, 0, out.rgba.data(), width, height, 0,
                              kChannels, kAlphaChannel, 0) == 0) {
    throw EOutOfMemory();
  }
  return out;
}

void FitInside(int32_t width, int32_t height, int32_t side, int32_t& fittedWidth, int32_t& fittedHeight) {
  fittedWidth = width;
  fittedHeight = height;
  const int32_t longer = std::max(width, height);
  if (longer <= side) return;
  // Rounded to the nearest pixel, at least one.
  fittedWidth = std::max<int32_t>(1, static_cast<int32_t>((int64_t{width} * side + longer / 2) / longer));
  fittedHeight = std::max<int32_t>(1, static_cast<int32_t>((int64_t{height} * side + longer / 2) / longer));
}

}  // namespace pictrove
