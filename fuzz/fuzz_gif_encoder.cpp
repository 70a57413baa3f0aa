// GIF writing of arbitrary pictures: the compressed data must equal what the plain linear-search
// string table gives, the file written must read back to the indexes the writer assigned, and
// with 256 colours or fewer to the picture's own colours.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "../tests/codecs/gif/lzw_reference.h"
#include "codecs/gif/gif_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pictrove;
  // Byte 0: width 1..64; byte 1: height 1..64; byte 2: pixel format; the rest: pixel bytes.
  if (size < 3) return 0;
  const int32_t width = data[0] % 64 + 1;
  const int32_t height = data[1] % 64 + 1;
  const TPixelFormat formats[] = {pf4bit, pf8bit, pf16bit, pf24bit, pf32bit};
  const TPixelFormat format = formats[data[2] % 5];
  auto bitmap = std::make_unique<TBitmap>(width, height, format);
  size_t next = 3;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = bitmap->ScanLine(y);
    for (int32_t i = 0; i < bitmap->ScanLineSize(); ++i) row[i] = next < size ? data[next++] : 0;
  }
  const TBitmap original = *bitmap;

  TGifFile file;
  file.AddBitmap(std::move(bitmap));
  TMemoryStream stream;
  try {
    file.SaveToStream(stream);
  } catch (const Error&) {
    return 0;  // a single colour
  }
  const TGifSubImage& written = file.SubImage(1);
  const TBigByteArray& indexes = written.Pixels().Array();
  const std::vector<uint8_t> flat(indexes.Data(), indexes.Data() + indexes.Size());
  const std::vector<uint8_t> reference = test::ReferenceEncode(flat, written.CodeSize()).bytes;
  const ByteView packed = written.Data().Bytes();
  if (packed.Size() != reference.size() ||
      !std::equal(reference.begin(), reference.end(), packed.Bytes(0, packed.Size()))) {
    __builtin_trap();
  }

  TGifFile read;
  read.LoadFromStream(stream);
  const TGifSubImage& image = read.SubImage(1);
  const TBigByteArray& a = written.Pixels().Array();
  const TBigByteArray& b = image.Pixels().Array();
  if (a.Size() != b.Size()) __builtin_trap();
  for (uint32_t i = 1; i <= a.Size(); ++i) {
    if (a.Item(i) != b.Item(i)) __builtin_trap();
  }
  const TColorTable& table = read.GlobalColorTable();
  if (table.Count() < 2 || table.Count() > 256) __builtin_trap();
  std::set<TColor> colors;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) colors.insert(original.Pixel(x, y));
  if (colors.size() > 256) return 0;  // reduced: colours are near, not equal
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t index = b.Item(static_cast<uint32_t>(x + 1 + y * width));
      if (static_cast<TColor>(table.Value(static_cast<int32_t>(index))) != original.Pixel(x, y)) __builtin_trap();
    }
  }
  return 0;
}
