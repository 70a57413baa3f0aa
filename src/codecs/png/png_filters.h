// The five PNG row filters (None, Sub, Up, Average, Paeth), their inverses, and the score the
// encoder's adaptive choice ranks filtered rows by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pictrove {

enum TPngFilterType : uint8_t {
  kFilterNone = 0,
  kFilterSub,
  kFilterUp,
  kFilterAverage,
  kFilterPaeth
};

// Filters `raw` (the pixel bytes of a row) into `out`: out[0] = `type`, then raw.size() bytes.
// `prev` is the previous raw row of the pass (zeros for the first); `bpp` the bytes per
// complete pixel, at least 1.
void FilterRow(uint8_t type, std::span<const uint8_t> raw, std::span<const uint8_t> prev,
               size_t bpp, std::span<uint8_t> out);

// Undoes filter `type` on `row` in place; false for a type above 4.
bool UnfilterRow(uint8_t type, std::span<uint8_t> row, std::span<const uint8_t> prev, size_t bpp);

// The adaptive choice's score of a filtered row (its type byte included); -1 means "take this
// one at once" (at most 8 distinct byte values, or one value making up 90 per cent).
// `histogram` is scratch space of 256 counters.
int32_t ScoreFilteredRow(std::span<const uint8_t> row, int bitsPerPixel,
                         std::span<uint32_t, 256> histogram);

}  // namespace pictrove
