// Colour values: 32 bits with red in the low byte, then green, then blue; -1 means none.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <span>

namespace pictrove {

using TColor = int32_t;

constexpr TColor clNone = -1;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

constexpr TColor MakeColor(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<TColor>(red | green << 8 | blue << 16);
}
constexpr uint8_t RedOf(TColor color) { return static_cast<uint8_t>(color); }
constexpr uint8_t GreenOf(TColor color) { return static_cast<uint8_t>(color >> 8); }
constexpr uint8_t BlueOf(TColor color) { return static_cast<uint8_t>(color >> 16); }

// The colour with its high byte cleared (only red, green and blue kept).
constexpr TColor RgbOnly(TColor color) { return color & 0xFFFFFF; }

// The palette entry nearest to `color`: the smallest sum of absolute differences of red,
// green and blue; an exact match ends the search; ties go to the lowest index. -1 for an
// empty palette.
inline int32_t NearestColorIndex(std::span<const TColor> palette, TColor color) {
  int32_t best = -1;
  int bestDistance = 1 << 30;
  for (size_t i = 0; i < palette.size(); ++i) {
    const TColor entry = palette[i];
    const int distance = std::abs(RedOf(entry) - RedOf(color)) +
                         std::abs(GreenOf(entry) - GreenOf(color)) +
                         std::abs(BlueOf(entry) - BlueOf(color));
    if (distance < bestDistance) {
      best = static_cast<int32_t>(i);
      bestDistance = distance;
      if (distance == 0) break;
    }
  }
  return best;
}

}  // namespace pictrove
