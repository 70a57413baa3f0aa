// Reduces a picture of many colours to a palette of at most 256, by median cut.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/color.h"

namespace pictrove {

struct TColorCount {
  TColor color;    // 0x00BBGGRR
  uint32_t count;  // pixels of this colour
};

struct TReducedColors {
  std::vector<TColor> palette;  // at most the number of colours asked for
  // Every colour of the histogram with the index of its palette colour.
  std::vector<std::pair<TColor, uint8_t>> mapping;
};

// Median cut: the colour space of the histogram (distinct colours with their pixel counts) is
// split box by box, always the box with the widest channel range, at its pixel-weighted
// median, until there are `maxColors` (1..256) boxes or none can be split. Each box gives one
// palette colour, the pixel-weighted mean of its colours, and its colours map to it.
TReducedColors MedianCut(std::vector<TColorCount> histogram, int32_t maxColors);

}  // namespace pictrove
