// GIF reading of arbitrary bytes: the whole file model, each image's bitmap image, and the
// GIF bitmap (the first image through the BMP loader).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/gif/gif_bitmap.h"
#include "codecs/gif/gif_file.h"

namespace {

// Images larger than this are read but not converted or written again, to keep runs short.
constexpr uint32_t kMaxConvertedPixels = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pictrove;
  TMemoryStream stream;
  stream.Assign(std::vector<uint8_t>(data, data + size));
  TGifFile file;
  try {
    file.LoadFromStream(stream);
  } catch (const Error&) {
  }
  bool small = true;
  for (int32_t i = 1; i <= file.SubImageCount(); ++i) {
    const TGifSubImage& image = file.SubImage(i);
    if (uint32_t{image.Width()} * image.Height() > kMaxConvertedPixels) {
      small = false;
      continue;
    }
    TMemoryStream bitmapImage;
    image.SaveAsBitmap(bitmapImage);
    if (i == 1) {
      TGifBitmap bitmap;
      try {
        bitmap.LoadFromStream(stream);
      } catch (const Error&) {
      }
    }
  }
  // A file read writes itself again; images without data are encoded from their pixels.
  if (file.SubImageCount() > 0 && small) {
    TMemoryStream again;
    try {
      file.SaveToStream(again);
    } catch (const Error&) {
    }
  }
  return 0;
}
