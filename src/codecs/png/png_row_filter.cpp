/*
 * Turns the encoder's raw rows into PNG filtered rows. Init carves one block into four equal rows
 * (current raw, previous raw, chosen and trial filtered), StartPass zeros the previous row, the
 * caller fills Row() and then calls Filter(), which picks the filtered row and swaps the raw and
 * previous spans so that the row just filled becomes the one above the next. Calls must come in
 * that order: Init, then StartPass for each pass, then Row and Filter for each row of it.
 */
#include "codecs/png/png_row_filter.h"

#include <algorithm>

#include "platform/checked.h"

namespace pictrove {

void TPngRowFilter::Init(size_t maxRowBytes, int bitsPerPixel, int outputBits, TPNGFilter filter) {
  FBitsPerPixel = bitsPerPixel;
  FOutputBits = outputBits;
  FFilter = filter;
  // Each row gets 4 bytes beyond the pixel bytes, so byte 0 can hold the filter type.
  const size_t rowSize = CheckedAddSize(maxRowBytes, 4);
  FBlock.assign(CheckedMulSize(rowSize, 4), 0);
  std::span<uint8_t> all(FBlock);
  FRaw = all.subspan(0, rowSize);
  FPrev = all.subspan(rowSize, rowSize);
  FChosen = all.subspan(2 * rowSize, rowSize);
  FTrial = all.subspan(3 * rowSize, rowSize);
}

void TPngRowFilter::StartPass(size_t rowBytes) {
  FRowBytes = rowBytes;
  // The type slot and every pixel byte are zeroed, so the first row of the pass is filtered
  // against zeros.
  std::fill_n(FPrev.begin(), rowBytes + 1, uint8_t{0});
}

std::span<const uint8_t> TPngRowFilter::Filter() {
  const std::span<const uint8_t> filtered = ChooseFiltered();
  // The spans are swapped, not the bytes: the next Row() fills the old previous row, and a
  // returned None row (inside the old FRaw) stays readable until then.
  std::swap(FRaw, FPrev);
  return filtered;
}

std::span<const uint8_t> TPngRowFilter::ChooseFiltered() {
  const size_t n = FRowBytes;
  const std::span<const uint8_t> raw = FRaw.subspan(1, n);
  const std::span<const uint8_t> prev = FPrev.subspan(1, n);
  // Bytes per pixel rounded up, at least 1: 1 bit gives 1, 24 bits give 3.
  const size_t bpp = static_cast<size_t>((FBitsPerPixel + 7) / 8);
  if (FFilter >= ftSub && FFilter <= ftPaeth) {
    // Maps the enum's Sub..Paeth onto the filter-type bytes in the same order, so ftUp gives
    // kFilterSub + 1.
    FilterRow(static_cast<uint8_t>(FFilter - ftSub + kFilterSub), raw, prev, bpp, FChosen);
    return FChosen.subspan(0, n + 1);
  }
  // None: the raw row with its type byte is the filtered row.
  FRaw[0] = kFilterNone;
  const std::span<const uint8_t> none = FRaw.subspan(0, n + 1);
  if (FFilter != ftAdaptive) return none;

  // A score of -1 ends the search at once, and 4-bit output always keeps None.
  const int32_t noneScore = ScoreFilteredRow(none, FBitsPerPixel, FHistogram);
  if (noneScore == -1 || FOutputBits == 4) return none;
  // For 1- or 8-bit output, None starts at twice its score: with 100, a trial must score above 200
  // to replace it.
  int64_t best = (FOutputBits == 1 || FOutputBits == 8) ? 2 * int64_t{noneScore} : noneScore;
  std::span<const uint8_t> choice = none;
  for (uint8_t type = kFilterSub; type <= kFilterPaeth; ++type) {
    FilterRow(type, raw, prev, bpp, FTrial);
    const int32_t score = ScoreFilteredRow(FTrial.subspan(0, n + 1), FBitsPerPixel, FHistogram);
    if (score == -1 || score > best) {
      // The trial becomes the choice; the old choice's buffer takes the next trial.
      std::swap(FChosen, FTrial);
      choice = FChosen.subspan(0, n + 1);
      if (score == -1) break;
      best = score;
    }
  }
  return choice;
}

// Frees the block and empties every span; Init must run again before reuse.
void TPngRowFilter::Release() {
  FBlock.clear();
  FBlock.shrink_to_fit();
  FRaw = FPrev = FChosen = FTrial = {};
}

}  // namespace pictrove
