// Picture import of arbitrary bytes: the first byte names the file a ".bmp" (even) or a ".png"
// (odd), the rest is the file. Every record made is exported again as a bitmap.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "resource/bitmap_export.h"
#include "resource/res_image.h"

namespace {

// Pictures of more pixels than this are passed over, so the fuzzer spends its time on
// the import rather than on allocating large bitmaps.
constexpr uint64_t kMaxFuzzPixels = uint64_t{1} << 22;

uint32_t Abs(uint32_t v) { return v & 0x80000000u ? 0u - v : v; }

bool Small(const std::vector<uint8_t>& file, bool png) {
  if (file.size() < 26) return true;
  uint64_t width, height;
  if (png) {  // IHDR right after the signature, big-endian
    width = uint64_t{file[16]} << 24 | file[17] << 16 | file[18] << 8 | file[19];
    height = uint64_t{file[20]} << 24 | file[21] << 16 | file[22] << 8 | file[23];
  } else {
    width = Abs(static_cast<uint32_t>(file[18] | file[19] << 8 | file[20] << 16 | uint32_t{file[21]} << 24));
    height = Abs(static_cast<uint32_t>(file[22] | file[23] << 8 | file[24] << 16 | uint32_t{file[25]} << 24));
  }
  return width * height <= kMaxFuzzPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pictrove;
  if (size < 1) return 0;
  const bool png = data[0] & 1;
  std::vector<uint8_t> file(data + 1, data + size);
  if (!Small(file, png)) return 0;
  TResImage images;
  try {
    images.LoadFromBytes(std::move(file), png ? ".png" : ".bmp");
  } catch (const Error&) {
    return 0;
  }
  for (size_t i = 0; i < images.Count(); ++i) {
    try {
      TBitmap bitmap;
      ResToBitmap(images.Items(i), bitmap, clWhite);
    } catch (const Error&) {
    }
  }
  return 0;
}
