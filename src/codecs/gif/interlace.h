// The order in which an interlaced GIF image stores its rows.
#pragma once

#include <cstdint>

namespace pictrove {

// Steps through rows 0..height-1 in GIF interlaced order: pass 1 every 8th row from row 0,
// pass 2 every 8th row from row 4, pass 3 every 4th row from row 2, pass 4 every 2nd row from
// row 1. Passes with no rows inside the image are skipped.
class TInterlacedRows {
 public:
  explicit TInterlacedRows(uint32_t height) : FHeight(height) { SkipEmptyPasses(); }

  bool Done() const { return FPass >= kPasses; }
  uint32_t Row() const { return FRow; }

  void Next() {
    FRow += kStep[FPass];
    SkipEmptyPasses();
  }

 private:
  static constexpr int kPasses = 4;
  static constexpr uint32_t kStart[kPasses] = {0, 4, 2, 1};
  static constexpr uint32_t kStep[kPasses] = {8, 8, 4, 2};

  void SkipEmptyPasses() {
    while (FPass < kPasses && FRow >= FHeight) {
      if (++FPass < kPasses) FRow = kStart[FPass];
    }
  }

  uint32_t FHeight;
  int FPass = 0;
  uint32_t FRow = 0;
};

}  // namespace pictrove
