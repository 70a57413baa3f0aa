// Small pixel-format and palette helpers shared by the PNG encoder and decoder. The nearest
// palette entry of a colour is NearestColorIndex of platform/color.h.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/color.h"

namespace pictrove {

// The 4-byte-aligned length of a bitmap row of `width` pixels at `bits` per pixel; raises
// EIntOverflow when it does not fit 32 bits.
int32_t RowSize(int32_t width, int32_t bits);

// The grey palette of `bits` (1, 2, 4 or 8) bits: 2, 4, 16 or 256 evenly spaced greys from 0
// to 255; empty for another bit count.
std::vector<TColor> GreyPalette(int32_t bits);

// The grey level the encoder writes for a colour: (red × 77 + green × 150 + blue × 29) div 256.
inline uint8_t GreyLevel(uint32_t red, uint32_t green, uint32_t blue) {
  return static_cast<uint8_t>((red * 77 + green * 150 + blue * 29) >> 8);
}
inline uint8_t GreyLevel(TColor color) {
  return GreyLevel(RedOf(color), GreenOf(color), BlueOf(color));
}

}  // namespace pictrove
