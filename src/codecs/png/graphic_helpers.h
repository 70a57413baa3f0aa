// Small pixel-format and palette helpers shared by the PNG encoder and decoder.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace pictrove {

// One palette entry as the codec keeps it: blue, green, red, 0.
struct TPaletteEntry {
  uint8_t Blue = 0;
  uint8_t Green = 0;
  uint8_t Red = 0;
  uint8_t Reserved = 0;
  bool operator==(const TPaletteEntry&) const = default;
};

using TPaletteEntries = std::array<TPaletteEntry, 256>;

// The 4-byte-aligned length of a bitmap row of `width` pixels at `bits` per pixel; raises
// EIntOverflow when it does not fit 32 bits.
int32_t RowSize(int32_t width, int32_t bits);

// The entry with the smallest sum of absolute red, green and blue differences to `color`
// (red in the low byte); an exact match returns at once, ties go to the lowest index; -1 for
// an empty palette.
int32_t NearestPaletteIndex(std::span<const TPaletteEntry> palette, uint32_t color);

// The grey palette of `bits` (1, 2, 4 or 8) bits: 2, 4, 16 or 256 evenly spaced greys from 0
// to 255. Returns the entry count, 0 for another bit count.
int32_t GreyPalette(int32_t bits, TPaletteEntries& entries);

// The grey level the encoder writes for a colour: (red × 77 + green × 150 + blue × 29) div 256.
inline uint8_t GreyLevel(uint32_t red, uint32_t green, uint32_t blue) {
  return static_cast<uint8_t>((red * 77 + green * 150 + blue * 29) >> 8);
}

}  // namespace pictrove
