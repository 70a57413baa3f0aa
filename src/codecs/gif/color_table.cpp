#include "codecs/gif/color_table.h"

#include <cstddef>

namespace pictrove {
namespace {

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

constexpr std::array<uint32_t, 16> kSixteenColors = {
    Rgb(0, 0, 0),       Rgb(128, 0, 0),   Rgb(0, 128, 0),   Rgb(128, 128, 0),
    Rgb(0, 0, 128),     Rgb(128, 0, 128), Rgb(0, 128, 128), Rgb(128, 128, 128),
    Rgb(192, 192, 192), Rgb(255, 0, 0),   Rgb(0, 255, 0),   Rgb(255, 255, 0),
    Rgb(0, 0, 255),     Rgb(255, 0, 255), Rgb(0, 255, 255), Rgb(255, 255, 255),
};

}  // namespace

TColorTable::TColorTable(int32_t count) {
  if (count == 0 || count == 2) {
    FValues[0] = Rgb(0, 0, 0);
    FValues[1] = Rgb(255, 255, 255);
    FCount = 2;
    ValuesToTriples();
  } else if (count == 16) {
    for (std::size_t i = 0; i < kSixteenColors.size(); ++i) FValues[i] = kSixteenColors[i];
    FCount = 16;
    ValuesToTriples();
  } else if (count == 256) {
    for (uint32_t i = 0; i < 256; ++i) FValues[i] = Rgb(i, i, i);
    FCount = 256;
    ValuesToTriples();
  }
  FCount = count;
}

int32_t TColorTable::IndexOf(uint32_t value) const {
  for (int32_t i = FCount - 1; i >= 0; --i) {
    if (FValues[i] == value) return i;
  }
  return -1;
}

void TColorTable::RoundUpCount() {
  // A picture of a single colour (a solid or wholly transparent icon) gets a table of two
  // entries, the second white (every new table starts black and white): GIF has no smaller
  // table, and such a picture must still save.
  if (FCount == 1) FCount = 2;
  if (FCount <= 2) return;
  int32_t rounded = 4;
  while (rounded < FCount && rounded < kMaxColors) rounded *= 2;
  FCount = rounded;
}

void TColorTable::ValuesToTriples() {
  for (int32_t i = 0; i < FCount && i < kMaxColors; ++i) {
    FTriples[3 * i] = static_cast<uint8_t>(FValues[i]);
    FTriples[3 * i + 1] = static_cast<uint8_t>(FValues[i] >> 8);
    FTriples[3 * i + 2] = static_cast<uint8_t>(FValues[i] >> 16);
  }
}

void TColorTable::TriplesToValues() {
  for (int32_t i = 0; i < FCount && i < kMaxColors; ++i) {
    FValues[i] = Rgb(FTriples[3 * i], FTriples[3 * i + 1], FTriples[3 * i + 2]);
  }
}

int32_t ColorCountBits(int32_t count) {
  for (int32_t bits = 1; bits <= 8; ++bits) {
    if (count == 1 << bits) return bits;
  }
  return 0;
}

}  // namespace pictrove
