#include "codecs/gif/color_quantizer.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace pictrove {
namespace {

uint8_t Channel(TColor color, int channel) { return static_cast<uint8_t>(color >> (8 * channel)); }

// A run [begin, end) of the histogram, its widest channel and that channel's range.
struct TBox {
  size_t begin;
  size_t end;
  int channel = 0;
  int range = 0;
};

void Measure(const std::vector<TColorCount>& histogram, TBox& box) {
  std::array<int, 3> low{255, 255, 255};
  std::array<int, 3> high{0, 0, 0};
  for (size_t i = box.begin; i < box.end; ++i) {
    for (int c = 0; c < 3; ++c) {
      const int v = Channel(histogram[i].color, c);
      low[c] = std::min(low[c], v);
      high[c] = std::max(high[c], v);
    }
  }
  box.range = -1;
  for (int c = 0; c < 3; ++c) {
    if (high[c] - low[c] > box.range) {
      box.range = high[c] - low[c];
      box.channel = c;
    }
  }
}

// Splits `box` at the weighted median of its widest channel; the upper half is returned and
// `box` keeps the lower. Both halves hold at least one colour.
TBox Split(std::vector<TColorCount>& histogram, TBox& box) {
  const int channel = box.channel;
  std::sort(histogram.begin() + static_cast<ptrdiff_t>(box.begin),
            histogram.begin() + static_cast<ptrdiff_t>(box.end),
            [channel](const TColorCount& a, const TColorCount& b) {
              return Channel(a.color, channel) < Channel(b.color, channel);
            });
  uint64_t total = 0;
  for (size_t i = box.begin; i < box.end; ++i) total += histogram[i].count;
  uint64_t running = 0;
  size_t middle = box.begin + 1;
  for (size_t i = box.begin; i + 1 < box.end; ++i) {
    running += histogram[i].count;
    middle = i + 1;
    if (2 * running >= total) break;
  }
  TBox upper{middle, box.end};
  box.end = middle;
  Measure(histogram, box);
  Measure(histogram, upper);
  return upper;
}

TColor MeanColor(const std::vector<TColorCount>& histogram, const TBox& box) {
  std::array<uint64_t, 3> sum{};
  uint64_t total = 0;
  for (size_t i = box.begin; i < box.end; ++i) {
    for (int c = 0; c < 3; ++c) sum[c] += uint64_t{Channel(histogram[i].color, c)} * histogram[i].count;
    total += histogram[i].count;
  }
  if (total == 0) return histogram[box.begin].color;
  std::array<uint8_t, 3> mean{};
  for (int c = 0; c < 3; ++c) mean[c] = static_cast<uint8_t>((sum[c] + total / 2) / total);
  return MakeColor(mean[0], mean[1], mean[2]);
}

}  // namespace

std::vector<TColor> MedianCutPalette(std::vector<TColorCount> histogram, int32_t maxColors) {
  assert(maxColors >= 1 && maxColors <= 256);
  std::vector<TColor> palette;
  if (histogram.empty()) return palette;
  std::vector<TBox> boxes{TBox{0, histogram.size()}};
  Measure(histogram, boxes[0]);
  while (boxes.size() < static_cast<size_t>(maxColors)) {
    auto widest = std::max_element(boxes.begin(), boxes.end(),
                                   [](const TBox& a, const TBox& b) { return a.range < b.range; });
    if (widest->range <= 0) break;  // every box holds a single colour
    const TBox upper = Split(histogram, *widest);
    boxes.push_back(upper);
  }
  palette.reserve(boxes.size());
  for (const TBox& box : boxes) palette.push_back(MeanColor(histogram, box));
  return palette;
}

int32_t NearestPaletteIndex(const std::vector<TColor>& palette, TColor color) {
  int32_t best = 0;
  int32_t bestDistance = INT32_MAX;
  for (size_t i = 0; i < palette.size(); ++i) {
    int32_t distance = 0;
    for (int c = 0; c < 3; ++c) {
      const int32_t d = Channel(palette[i], c) - Channel(color, c);
      distance += d * d;
    }
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int32_t>(i);
    }
  }
  return best;
}

}  // namespace pictrove
