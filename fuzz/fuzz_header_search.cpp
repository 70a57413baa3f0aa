// Header search over arbitrary bytes, and a record built for every image it finds. The first
// input byte chooses the modern-images switch (embedded PNG images); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "resource/dll_image.h"
#include "resource/png_icon.h"
#include "resource/res_to_icon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pictrove;
  if (size == 0) return 0;
  TDLLImage finder;
  finder.FHeaderSearch = true;
  finder.FModernImages = (data[0] & 1) != 0;
  try {
    finder.LoadFromBytes(std::vector<uint8_t>(data + 1, data + size));
    for (int32_t i = 0; i < finder.IconCount(); ++i) {
      TResource res;
      finder.GetIcon(i, res);
      if (res.FPngImage) {
        // The image runs through its IEND chunk, is icon-shaped and renders.
        const ByteView png = GetResImageData(res);
        if (PngLengthThroughIend(png) != png.Size()) __builtin_trap();
        const RgbaImage image = ResToIcon(res);
        if (image.width != image.height || image.width < 16 || image.width > 256) __builtin_trap();
      } else if (GetResDibSize(res) + 22 != static_cast<int32_t>(res.Size())) {
        __builtin_trap();
      }
    }
  } catch (const Error&) {
  }
  return 0;
}
