/*
 * Computes 4-byte-padded bitmap row lengths and evenly spaced grey palettes.
 */
#include "codecs/png/graphic_helpers.h"

#include "platform/checked.h"

namespace pictrove {

int32_t RowSize(int32_t width, int32_t bits) {
  // Bits round up to whole bytes, then up to a multiple of 4: 10 pixels at 24 bits give 247 / 8 =
  // 30 bytes, padded to 32.
  const int32_t bytes = CheckedAdd(CheckedMul(width, bits), 7) / 8;
  return CheckedAdd(bytes, 3) & ~3;
}

std::vector<TColor> GreyPalette(int32_t bits) {
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return {};
  const int32_t count = 1 << bits;
  // The step divides 255 exactly for each allowed bit count (255, 85, 17 and 1), so the last grey
  // is 255.
  const int32_t step = 255 / (count - 1);
  std::vector<TColor> entries(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const auto g = static_cast<uint8_t>(i * step);
    entries[static_cast<size_t>(i)] = MakeColor(g, g, g);
  }
  return entries;
}

}  // namespace pictrove
