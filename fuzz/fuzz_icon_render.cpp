// Icon image rendering of arbitrary bytes: refused with the invalid-bitmap error or rendered
// to exactly width x height RGBA pixels.
#include <cstddef>
#include <cstdint>

#include "platform/icon_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pictrove;
  try {
    const RgbaImage image = RenderIconImage(ByteView(data, size));
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
      __builtin_trap();
  } catch (const EInvalidGraphic&) {
  }
  return 0;
}
