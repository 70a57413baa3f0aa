// The passes of a PNG image: one pass over the whole image, or the seven Adam7 passes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pictrove {

struct TPngPass {
  uint32_t ColumnStart;
  uint32_t ColumnStep;
  uint32_t RowStart;
  uint32_t RowStep;
  uint32_t Width;   // pixels per row of the pass
  uint32_t Height;  // rows of the pass
};

inline constexpr int kAdam7Passes = 7;

// Pass `index` (0..6) of an image of `w` × `h` pixels (Adam7), with its size.
inline TPngPass Adam7Pass(int index, uint32_t w, uint32_t h) {
  struct Grid {
    uint32_t cs, cstep, rs, rstep;
  };
  static constexpr std::array<Grid, kAdam7Passes> kGrid{{{0, 8, 0, 8},
                                                         {4, 8, 0, 8},
                                                         {0, 4, 4, 8},
                                                         {2, 4, 0, 4},
                                                         {0, 2, 2, 4},
                                                         {1, 2, 0, 2},
                                                         {0, 1, 1, 2}}};
  const Grid& g = kGrid[static_cast<size_t>(index)];
  // Widened so that sizes near the 32-bit limit do not wrap.
  const uint64_t W = w, H = h;
  const uint64_t widths[kAdam7Passes] = {
      (W + 7) / 8, (W + 3) / 8, (W + 3) / 4, (W + 1) / 4, (W + 1) / 2, W / 2, W};
  const uint64_t heights[kAdam7Passes] = {(H + 7) / 8, (H + 7) / 8, (H + 3) / 8, (H + 3) / 4,
                                          (H + 1) / 4, (H + 1) / 2, H / 2};
  return {g.cs,
          g.cstep,
          g.rs,
          g.rstep,
          static_cast<uint32_t>(widths[index]),
          static_cast<uint32_t>(heights[index])};
}

// The whole image as one pass.
inline TPngPass SinglePass(uint32_t w, uint32_t h) { return {0, 1, 0, 1, w, h}; }

// True when Adam7 pass `index` holds no pixels of an image of `w` × `h` and is left out.
inline bool Adam7PassSkipped(int index, uint32_t w, uint32_t h) {
  switch (index) {
    case 1: return w < 5;
    case 2: return h < 5;
    case 3: return w < 3;
    case 4: return h < 3;
    case 5: return w < 2;
    case 6: return h < 2;
    default: return false;
  }
}

// The row count that progress is reported over.
inline int64_t ProgressRowTotal(uint32_t h, bool interlaced) {
  const int64_t H = h;
  if (!interlaced) return H;
  int64_t total = 2 * ((H + 7) / 8) + (H + 3) / 4 + (H + 1) / 2;
  if (H >= 5) total += (H + 3) / 8;
  if (H >= 3) total += (H + 1) / 4;
  if (H >= 2) total += H / 2;
  return total;
}

// The bytes of the filtered rows of a w × h image at `bitsPerPixel` bits per PNG pixel, over
// its passes, a filter-type byte in front of each row; SIZE_MAX when that does not fit.
inline size_t FilteredImageSize(uint32_t w, uint32_t h, uint32_t bitsPerPixel, bool interlaced) {
  uint64_t total = 0;
  for (int index = 0; index < (interlaced ? kAdam7Passes : 1); ++index) {
    if (interlaced && Adam7PassSkipped(index, w, h)) continue;
    const TPngPass pass = interlaced ? Adam7Pass(index, w, h) : SinglePass(w, h);
    if (pass.Height == 0) continue;
    // At most 2^32 pixels of 64 bits: a row stays far below 2^64.
    const uint64_t row = (uint64_t{pass.Width} * bitsPerPixel + 7) / 8 + 1;
    if (row > (UINT64_MAX - total) / pass.Height) return SIZE_MAX;
    total += row * pass.Height;
  }
  return total > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(total);
}

}  // namespace pictrove
