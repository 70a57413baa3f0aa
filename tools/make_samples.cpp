// Draws the bundled samples: an icon file of two icons, a cursor file, and a resource DLL
// holding all three. Usage: pictrove-make-samples FOLDER
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "resource/dll_image.h"
#include "resource/file_names.h"
#include "resource/res_image.h"

namespace {

using namespace pictrove;

// The 16 colours of the standard VGA palette, as RGBQUAD bytes (blue, green, red, 0).
const uint8_t kVga[16][3] = {{0, 0, 0},     {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
                             {128, 0, 0},   {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
                             {128, 128, 128}, {0, 0, 255}, {0, 255, 0},   {0, 255, 255},
                             {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};

// A square image drawn by `colour(x, y)` (a palette index, or -1 for transparent), rows
// stored bottom-up as the format wants.
template <typename Colour>
std::vector<uint8_t> DrawImage(int32_t size, uint16_t bits, Colour colour) {
  std::vector<uint8_t> image;
  PutU32(image, 40);
  PutU32(image, static_cast<uint32_t>(size));
  PutU32(image, static_cast<uint32_t>(2 * size));
  PutU16(image, 1);
  PutU16(image, bits);
  for (int i = 0; i < 6; ++i) PutU32(image, 0);
  for (int i = 0; i < (1 << bits); ++i) {
    const uint8_t* c = kVga[bits == 1 ? i * 15 : i];
    PutU8(image, c[2]);
    PutU8(image, c[1]);
    PutU8(image, c[0]);
    PutU8(image, 0);
  }
  const int32_t colourRow = RowBytes(size, bits);
  const int32_t maskRow = RowBytes(size, 1);
  std::vector<uint8_t> colours(static_cast<size_t>(colourRow * size), 0);
  std::vector<uint8_t> mask(static_cast<size_t>(maskRow * size), 0);
  for (int32_t y = 0; y < size; ++y) {
    const int32_t row = size - 1 - y;
    for (int32_t x = 0; x < size; ++x) {
      const int index = colour(x, y);
      if (index < 0) {
        mask[static_cast<size_t>(row * maskRow + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        continue;
      }
      const int perByte = 8 / bits;
      const int shift = (perByte - 1 - x % perByte) * bits;
      colours[static_cast<size_t>(row * colourRow + x / perByte)] |= static_cast<uint8_t>(index << shift);
    }
  }
  image.insert(image.end(), colours.begin(), colours.end());
  image.insert(image.end(), mask.begin(), mask.end());
  return image;
}

std::unique_ptr<TResource> MakeRecord(uint16_t type, const std::vector<uint8_t>& image, uint16_t hotX = 0,
                                      uint16_t hotY = 0) {
  auto res = std::make_unique<TResource>();
  AppendDirHeader(*res, 0, type);
  AppendDirEntry(*res, ByteView(image), static_cast<int32_t>(image.size()));
  res->WriteBytes(ByteView(image));
  if (type == kResCursor) {
    StoreU16(res->Memory() + 10, hotX);
    StoreU16(res->Memory() + 12, hotY);
  }
  return res;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pictrove-make-samples FOLDER\n");
    return 2;
  }
  const std::string folder = AddTrailingSlash(argv[1]);
  // A gem: a diamond of colours on a transparent ground, at 32 x 32 and 16 x 16.
  auto gem = [](int32_t size) {
    return [size](int32_t x, int32_t y) {
      const int32_t d = std::abs(2 * x + 1 - size) + std::abs(2 * y + 1 - size);
      if (d > size) return -1;
      return d < size / 2 ? 15 : 9 + (x + y) % 6;
    };
  };
  // An arrow pointing up and left, with its hot spot at the tip.
  auto arrow = [](int32_t x, int32_t y) {
    if (x > y || y > 20 || x > 14) return -1;
    return x == 0 || x == y || y == 20 ? 0 : 1;
  };
  const auto icon32 = MakeRecord(kResIcon, DrawImage(32, 4, gem(32)));
  const auto icon16 = MakeRecord(kResIcon, DrawImage(16, 4, gem(16)));
  const auto cursor = MakeRecord(kResCursor, DrawImage(32, 1, arrow), 0, 0);
  try {
    TResImage icons;
    icons.Add(*icon32);
    icons.Add(*icon16);
    icons.SaveToFile(folder + "gem.ico");
    TResImage cursors;
    cursors.Add(*cursor);
    cursors.SaveToFile(folder + "arrow.cur");
    TDLLImage dll;
    dll.Add(*icon32);
    dll.Add(*icon16);
    dll.Add(*cursor);
    dll.SaveToFile(folder + "sample.dll");
  } catch (const Error& error) {
    std::fprintf(stderr, "pictrove-make-samples: %s\n", error.what());
    return 1;
  }
  return 0;
}
