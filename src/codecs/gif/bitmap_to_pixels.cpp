#include "codecs/gif/bitmap_to_pixels.h"

#include <unordered_map>

#include "codecs/gif/color_quantizer.h"
#include "platform/bitmap_pixels.h"
#include "platform/checked.h"

namespace pictrove {
namespace {

// Colour to index, in constant time. The result equals a search of the table's values (no
// colour is ever stored twice); `Find` answers -1 for a colour not stored yet.
class TColorIndexMap {
 public:
  TColorIndexMap() { FKeys.fill(kEmpty); }

  int32_t Find(uint32_t color) const {
    for (uint32_t slot = Hash(color);; slot = (slot + 1) & kMask) {
      if (FKeys[slot] == kEmpty) return -1;
      if (FKeys[slot] == color) return FIndexes[slot];
    }
  }
  void Insert(uint32_t color, int32_t index) {
    uint32_t slot = Hash(color);
    while (FKeys[slot] != kEmpty) slot = (slot + 1) & kMask;
    FKeys[slot] = color;
    FIndexes[slot] = static_cast<int16_t>(index);
  }

 private:
  // 1024 slots for at most 256 colours; colours have a clear high byte, so kEmpty is no colour.
  static constexpr uint32_t kBits = 10;
  static constexpr uint32_t kMask = (1u << kBits) - 1;
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  static uint32_t Hash(uint32_t color) { return (color * 0x9E3779B1u) >> (32 - kBits); }

  std::array<uint32_t, 1u << kBits> FKeys;
  std::array<int16_t, 1u << kBits> FIndexes{};
};

// Calls visit(x, y, color) for every pixel, rows from the top, colours as 0x00BBGGRR.
template <typename Visit>
void ForEachPixel(const TBitmap& bitmap, Visit&& visit) {
  const TPixelFormat format = bitmap.PixelFormat();
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      const uint32_t value = pixels::Read(row, x, format);
      visit(x, y, static_cast<uint32_t>(pixels::ValueToColor(value, format, bitmap.Palette())));
    }
  }
}

// Numbers the colours given by mapColor(color) in order of first appearance. Returns false,
// leaving the result incomplete, when a 257th colour turns up.
template <typename MapColor>
bool IndexColors(const TBitmap& bitmap, MapColor&& mapColor, TIndexedPixels& result) {
  TColorTable& table = *result.colorTable;
  TByteArray2D& matrix = *result.pixels;
  uint8_t* out = matrix.Array().Data();
  const size_t width = matrix.Width();
  TColorIndexMap indexes;
  // A colour equal to the last one read reuses its index without a search.
  uint32_t lastColor = 0xFFFFFFFFu;
  uint8_t lastIndex = 0;
  bool tooMany = false;
  ForEachPixel(bitmap, [&](int32_t x, int32_t y, uint32_t color) {
    if (tooMany) return;
    color = mapColor(color);
    if (color != lastColor) {
      int32_t index = indexes.Find(color);
      if (index < 0) {
        index = table.Count();
        if (index == TColorTable::kMaxColors) {
          tooMany = true;
          return;
        }
        table.SetValue(index, color);
        table.SetCount(index + 1);
        indexes.Insert(color, index);
      }
      lastColor = color;
      lastIndex = static_cast<uint8_t>(index);
    }
    out[static_cast<size_t>(y) * width + static_cast<size_t>(x)] = lastIndex;
  });
  return !tooMany;
}

TIndexedPixels NewResult(const TBitmap& bitmap) {
  TIndexedPixels result;
  result.pixels = std::make_unique<TByteArray2D>(Narrow<uint32_t>(bitmap.Width()),
                                                 Narrow<uint32_t>(bitmap.Height()));
  result.colorTable = std::make_unique<TColorTable>(0);
  return result;
}

// The palette colour of each of the bitmap's colours, by median cut.
std::unordered_map<uint32_t, uint32_t> ReducedColors(const TBitmap& bitmap) {
  std::unordered_map<uint32_t, uint32_t> counts;
  ForEachPixel(bitmap, [&](int32_t, int32_t, uint32_t color) { ++counts[color]; });
  std::vector<TColorCount> histogram;
  histogram.reserve(counts.size());
  for (const auto& [color, count] : counts) histogram.push_back({static_cast<TColor>(color), count});
  const TReducedColors reduced = MedianCut(std::move(histogram), TColorTable::kMaxColors);
  for (const auto& [color, index] : reduced.mapping) {
    counts[static_cast<uint32_t>(color)] = static_cast<uint32_t>(reduced.palette[index]);
  }
  return counts;
}

}  // namespace

TIndexedPixels BitmapToPixels(const TBitmap& bitmap) {
  TIndexedPixels result = NewResult(bitmap);
  if (!IndexColors(bitmap, [](uint32_t color) { return color; }, result)) {
    const std::unordered_map<uint32_t, uint32_t> reduced = ReducedColors(bitmap);
    result = NewResult(bitmap);
    IndexColors(bitmap, [&reduced](uint32_t color) { return reduced.at(color); }, result);
  }
  result.colorTable->RoundUpCount();
  result.colorTable->ValuesToTriples();
  return result;
}

}  // namespace pictrove
