/*
 * Reduces a colour histogram to at most maxColors palette entries by median cut. MedianCut keeps
 * each box as an index range over the histogram vector, and Split reorders that range in place
 * with std::partition so both halves stay contiguous. Measure records each box's widest channel
 * and its range, which picks the next box to split and ends the loop once every range is 0.
 * MeanColor then gives each box its palette colour, and every histogram colour maps to its box's
 * index.
 */
#include "codecs/gif/color_quantizer.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace pictrove {
namespace {

// Channel 0 is red, 1 green and 2 blue for 0x00BBGGRR colours.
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
  // Starting at -1 lets the first channel win even when every range is 0.
  box.range = -1;
  for (int c = 0; c < 3; ++c) {
    if (high[c] - low[c] > box.range) {
      box.range = high[c] - low[c];
      box.channel = c;
    }
  }
}

// Splits `box` at the weighted median of its widest channel: colours up to the median value
// stay in `box`, the others move to the returned box. Both halves hold at least one colour.
TBox Split(std::vector<TColorCount>& histogram, TBox& box) {
  const int channel = box.channel;
  std::array<uint64_t, 256> bins{};
  uint64_t total = 0;
  int low = 255, high = 0;
  for (size_t i = box.begin; i < box.end; ++i) {
    const int v = Channel(histogram[i].color, channel);
    bins[v] += histogram[i].count;
    total += histogram[i].count;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  int median = low;
  for (uint64_t running = 0; median < high; ++median) {
    running += bins[median];
    if (2 * running >= total) break;
  }
  // Example: values 10 (weight 1) and 20 (weight 9) run the scan out to median 20; capping at high
  // - 1 = 19 leaves 20 in the upper box, so neither half is empty.
  median = std::min(median, high - 1);  // the upper half keeps the highest value
  const auto first = histogram.begin() + static_cast<ptrdiff_t>(box.begin);
  const auto last = histogram.begin() + static_cast<ptrdiff_t>(box.end);
  const auto middle = std::partition(first, last, [channel, median](const TColorCount& c) {
    return Channel(c.color, channel) <= median;
  });
  TBox upper{static_cast<size_t>(middle - histogram.begin()), box.end};
  box.end = upper.begin;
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
  // A box whose colours all have count 0 has no weight, so it takes its first colour instead of
  // dividing by zero.
  if (total == 0) return histogram[box.begin].color;
  std::array<uint8_t, 3> mean{};
  // Adding total / 2 rounds the mean to the nearest value.
  for (int c = 0; c < 3; ++c) mean[c] = static_cast<uint8_t>((sum[c] + total / 2) / total);
  return MakeColor(mean[0], mean[1], mean[2]);
}

}  // namespace

TReducedColors MedianCut(std::vector<TColorCount> histogram, int32_t maxColors) {
  assert(maxColors >= 1 && maxColors <= 256);
  TReducedColors result;
  if (histogram.empty()) return result;
  std::vector<TBox> boxes{TBox{0, histogram.size()}};
  Measure(histogram, boxes[0]);
  while (boxes.size() < static_cast<size_t>(maxColors)) {
    auto widest = std::max_element(boxes.begin(), boxes.end(),
                                   [](const TBox& a, const TBox& b) { return a.range < b.range; });
    if (widest->range <= 0) break;  // every box holds a single colour
    const TBox upper = Split(histogram, *widest);
    boxes.push_back(upper);
  }
  result.palette.reserve(boxes.size());
  result.mapping.reserve(histogram.size());
  for (const TBox& box : boxes) {
    // The palette index equals the box order; there are at most 256 boxes, so it fits a uint8_t.
    const auto index = static_cast<uint8_t>(result.palette.size());
    result.palette.push_back(MeanColor(histogram, box));
    for (size_t i = box.begin; i < box.end; ++i) result.mapping.emplace_back(histogram[i].color, index);
  }
  return result;
}

}  // namespace pictrove
