// Reduces a picture of many colours to a palette of at most 256, by median cut.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/color.h"

namespace pictrove {

struct TColorCount {
  TColor color;    // 0x00BBGGRR
  uint32_t count;  // pixels of this colour
};

// A palette of at most `maxColors` (1..256) colours for the given histogram of distinct
// colours: the colour space is split box by box, always the box with the widest channel
// range, at its pixel-weighted median; each box gives the pixel-weighted mean of its colours.
std::vector<TColor> MedianCutPalette(std::vector<TColorCount> histogram, int32_t maxColors);

// The index of the palette entry nearest to `color` by squared distance in RGB; ties go to
// the lowest index. `palette` must not be empty.
int32_t NearestPaletteIndex(const std::vector<TColor>& palette, TColor color);

}  // namespace pictrove
