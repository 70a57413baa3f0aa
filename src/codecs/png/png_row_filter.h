// The encoder's row filtering: the raw row to fill, the previous raw row of the pass, and the
// filtered row chosen for it (a fixed filter, or the adaptive choice by score).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "codecs/png/png_filters.h"
#include "codecs/png/png_types.h"

namespace pictrove {

class TPngRowFilter {
 public:
  // Allocates the rows for up to `maxRowBytes` pixel bytes each, at `bitsPerPixel` bits per
  // PNG pixel; `outputBits` are the source's output bits, which the adaptive choice looks at.
  void Init(size_t maxRowBytes, int bitsPerPixel, int outputBits, TPNGFilter filter);
  // Begins a pass whose rows hold `rowBytes` pixel bytes: the previous row becomes zeros.
  void StartPass(size_t rowBytes);
  // The raw row to fill: `rowBytes` pixel bytes.
  std::span<uint8_t> Row() { return FRaw.subspan(1, FRowBytes); }
  // Filters the row and makes it the previous row. The filtered row, its filter-type byte
  // first, stays valid until the next row is filled.
  std::span<const uint8_t> Filter();
  void Release();

 private:
  std::span<const uint8_t> ChooseFiltered();

  size_t FRowBytes = 0;
  int FBitsPerPixel = 8;
  int FOutputBits = 8;
  TPNGFilter FFilter = ftNone;
  // One block for the rows: current and previous raw rows (byte 0 is the filter-type slot,
  // pixels follow), the chosen and trial filtered rows.
  std::vector<uint8_t> FBlock;
  std::span<uint8_t> FRaw, FPrev, FChosen, FTrial;
  std::array<uint32_t, 256> FHistogram{};
};

}  // namespace pictrove
