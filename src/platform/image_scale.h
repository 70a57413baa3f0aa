// Scaling RGBA pictures down, with stb_image_resize (Debian's libstb-dev, compiled into this
// one file from its header): a Mitchell filter in sRGB space, colours weighted by their alpha.
#pragma once

#include <cstdint>

#include "platform/icon_render.h"

namespace pictrove {

// `image` resampled to `width` x `height` (each at least 1). Raises EOutOfMemory when the
// resampler cannot get its working memory.
RgbaImage ScaleRgba(const RgbaImage& image, int32_t width, int32_t height);

// The size of `image` fitted inside a `side` x `side` square, aspect kept, never enlarged.
void FitInside(int32_t width, int32_t height, int32_t side, int32_t& fittedWidth, int32_t& fittedHeight);

}  // namespace pictrove
