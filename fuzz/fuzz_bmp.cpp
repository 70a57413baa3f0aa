// BMP reading of arbitrary bytes. A picture that loads must survive the bitmap's operations
// and write itself as a BMP that reads back to the same pixels; anything else is a bug.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/bitmap.h"

namespace {

using namespace pictrove;

// Run-length pictures can claim up to kMaxBitmapPixels from a few bytes; smaller ones keep the
// runs fast without hiding any path.
constexpr int64_t kMaxFuzzPixels = int64_t{1} << 22;

bool TooLargeForFuzzing(ByteView file) {
  if (!file.Contains(14, 12)) return false;
  if (file.U32(14) == 12) return false;  // 16-bit sizes: at most 2^32 but bounded by the data
  const int64_t width = file.I32(18), height = file.I32(22);
  return std::llabs(width) * std::llabs(height) > kMaxFuzzPixels;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ByteView file(data, size);
  if (TooLargeForFuzzing(file)) return 0;
  TBitmap bitmap;
  try {
    bitmap.LoadFromBytes(file);
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  Check(bitmap.Width() > 0 && bitmap.Height() > 0);

  // Our own file of it reads back to the same pixels, format and palette.
  TBitmap again;
  again.LoadFromBytes(ByteView(bitmap.SaveToBytes()));
  Check(again.PixelFormat() == bitmap.PixelFormat() && again.Bits() == bitmap.Bits());
  for (int32_t i = 0; i < bitmap.PaletteCount(); ++i) Check(again.Palette()[static_cast<size_t>(i)] == bitmap.Palette()[static_cast<size_t>(i)]);

  // The services the export and import use, on a bitmap of any format.
  if (int64_t{bitmap.Width()} * bitmap.Height() <= (1 << 16)) {
    TBitmap icon(32, 32, bitmap.PixelFormat() <= pf8bit ? bitmap.PixelFormat() : pf8bit);
    icon.Fill(bitmap.TransparentColor());
    icon.StretchDraw({3, 5, 29, 20}, bitmap);
    TBitmap mask = bitmap;
    mask.Mask(bitmap.TransparentColor());
    mask.Invert();
    bitmap.Draw(0, 0, mask, cmSrcAnd);
    bitmap.SetPixelFormat(static_cast<TPixelFormat>(size % 7));
    Check(bitmap.Pixel(bitmap.Width() - 1, bitmap.Height() - 1) != clNone);
  }
  return 0;
}
