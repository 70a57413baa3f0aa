#include "codecs/png/graphic_helpers.h"

#include <cstdlib>

#include "platform/checked.h"

namespace pictrove {

int32_t RowSize(int32_t width, int32_t bits) {
  const int32_t bytes = CheckedAdd(CheckedMul(width, bits), 7) / 8;
  return CheckedAdd(bytes, 3) & ~3;
}

int32_t NearestPaletteIndex(std::span<const TPaletteEntry> palette, uint32_t color) {
  const int red = static_cast<int>(color & 0xFF);
  const int green = static_cast<int>((color >> 8) & 0xFF);
  const int blue = static_cast<int>((color >> 16) & 0xFF);
  int32_t best = -1;
  int bestDistance = 0;
  for (size_t i = 0; i < palette.size(); ++i) {
    const TPaletteEntry& e = palette[i];
    const int distance = std::abs(e.Red - red) + std::abs(e.Green - green) + std::abs(e.Blue - blue);
    if (distance == 0) return static_cast<int32_t>(i);
    if (best < 0 || distance < bestDistance) {
      best = static_cast<int32_t>(i);
      bestDistance = distance;
    }
  }
  return best;
}

int32_t GreyPalette(int32_t bits, TPaletteEntries& entries) {
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return 0;
  const int32_t count = 1 << bits;
  const int32_t step = 255 / (count - 1);
  for (int32_t i = 0; i < count; ++i) {
    const auto g = static_cast<uint8_t>(i * step);
    entries[static_cast<size_t>(i)] = {g, g, g, 0};
  }
  return count;
}

}  // namespace pictrove
