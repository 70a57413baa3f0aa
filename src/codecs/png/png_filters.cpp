/*
 * Implements the PNG row filters for the encoder, their inverses for the decoder, and a histogram
 * score for a filtered row. Each filter predicts a byte from the byte one pixel to the left (`bpp`
 * bytes back), the byte above in `prev`, or the byte above-left. FilterRow stores raw minus
 * prediction, modulo 256, and UnfilterRow adds the prediction back. The inverse must therefore run
 * left to right, and `prev` must be the previous row as restored, never as filtered.
 */
#include "codecs/png/png_filters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pictrove {

namespace {

// Returns whichever of left `a`, above `b` and upper-left `c` lies nearest to p = a + b - c,
// preferring a, then b, on ties. Example: a=10, b=20, c=15 gives p=15, pa=5, pb=5, pc=0, so c (15)
// wins.
inline uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  if (pb <= pc) return static_cast<uint8_t>(b);
  return static_cast<uint8_t>(c);
}

}  // namespace

void FilterRow(uint8_t type, std::span<const uint8_t> raw, std::span<const uint8_t> prev,
               size_t bpp, std::span<uint8_t> out) {
  const size_t n = raw.size();
  uint8_t* o = out.subspan(0, n + 1).data() + 1;  // checks that `out` holds the row
  const uint8_t* r = raw.data();
  // `prev` must hold at least as many bytes as the row.
  const uint8_t* u = prev.subspan(0, n).data();
  out[0] = type;
  // The first `bpp` bytes have no left neighbour, which counts as 0. The min keeps a row shorter
  // than one pixel in range.
  const size_t lead = std::min(bpp, n);
  switch (type) {
    case kFilterSub:
      std::memcpy(o, r, lead);
      for (size_t i = lead; i < n; ++i) o[i] = static_cast<uint8_t>(r[i] - r[i - bpp]);
      break;
    case kFilterUp:
      for (size_t i = 0; i < n; ++i) o[i] = static_cast<uint8_t>(r[i] - u[i]);
      break;
    case kFilterAverage:
      // With no left neighbour the average is just up/2.
      for (size_t i = 0; i < lead; ++i) o[i] = static_cast<uint8_t>(r[i] - (u[i] >> 1));
      // The sum is formed in int before the shift, so 255 + 255 gives 255 rather than wrapping.
      for (size_t i = lead; i < n; ++i)
        o[i] = static_cast<uint8_t>(r[i] - ((r[i - bpp] + u[i]) >> 1));
      break;
    case kFilterPaeth:
      // With left and upper-left both 0, Paeth always predicts the byte above, so this is the Up
      // filter.
      for (size_t i = 0; i < lead; ++i) o[i] = static_cast<uint8_t>(r[i] - u[i]);
      for (size_t i = lead; i < n; ++i)
        o[i] = static_cast<uint8_t>(r[i] - Paeth(r[i - bpp], u[i], u[i - bpp]));
      break;
    default:
      // Covers None and any unknown type: the row goes out unfiltered. An empty row is skipped
      // because its pointers may be null.
      if (n != 0) std::memcpy(o, r, n);
      break;
  }
}

// Works in place and left to right, because Sub, Average and Paeth read r[i - bpp], which must
// already be restored.
bool UnfilterRow(uint8_t type, std::span<uint8_t> row, std::span<const uint8_t> prev, size_t bpp) {
  const size_t n = row.size();
  uint8_t* r = row.data();
  const uint8_t* u = prev.subspan(0, n).data();
  const size_t lead = std::min(bpp, n);
  switch (type) {
    case kFilterNone: return true;
    case kFilterSub:
      // The first `bpp` bytes are left as they are, since their left neighbour is 0.
      for (size_t i = lead; i < n; ++i) r[i] = static_cast<uint8_t>(r[i] + r[i - bpp]);
      return true;
    case kFilterUp:
      for (size_t i = 0; i < n; ++i) r[i] = static_cast<uint8_t>(r[i] + u[i]);
      return true;
    case kFilterAverage:
      for (size_t i = 0; i < lead; ++i) r[i] = static_cast<uint8_t>(r[i] + (u[i] >> 1));
      for (size_t i = lead; i < n; ++i)
        r[i] = static_cast<uint8_t>(r[i] + ((r[i - bpp] + u[i]) >> 1));
      return true;
    case kFilterPaeth:
      for (size_t i = 0; i < lead; ++i) r[i] = static_cast<uint8_t>(r[i] + u[i]);
      for (size_t i = lead; i < n; ++i)
        r[i] = static_cast<uint8_t>(r[i] + Paeth(r[i - bpp], u[i], u[i - bpp]));
      return true;
    default: return false;
  }
}

// Counts every byte value and keeps the three highest counts as t1 >= t2 >= t3, along with the
// number of distinct values.
int32_t ScoreFilteredRow(std::span<const uint8_t> row, int bitsPerPixel,
                         std::span<uint32_t, 256> histogram) {
  std::fill(histogram.begin(), histogram.end(), 0u);
  for (uint8_t b : row) ++histogram[b];
  const double length = static_cast<double>(row.size());
  uint32_t distinct = 0, t1 = 0, t2 = 0, t3 = 0;
  for (uint32_t count : histogram) {
    if (count == 0) continue;
    ++distinct;
    if (count > t1) {
      t3 = t2;
      t2 = t1;
      t1 = count;
    } else if (count > t2) {
      t3 = t2;
      t2 = count;
    } else if (count > t3) {
      t3 = count;
    }
  }
  // Example: 92 zeros in a 100-byte row gives 92*100/100 = 92, at least 90, so the result is -1.
  if (distinct <= 8 || static_cast<uint64_t>(t1) * 100 / row.size() >= 90) return -1;
  double score;
  // The score rises as distinct values fall and as the top counts grow. Example at 8 bits or more:
  // length 300, distinct 50, t1+t2+t3 = 60 gives 300/1.5/50*1000 + 60/300*1000 = 4000 + 200 =
  // 4200. Below 8 bits only the top two counts enter, with weight 1500.
  if (bitsPerPixel < 8)
    score = (length / 1.5 / distinct) * 1500 + ((t1 + t2) / length) * 1000;
  else
    score =
        (length / 1.5 / distinct) * 1000 + ((static_cast<double>(t1) + t2 + t3) / length) * 1000;
  return static_cast<int32_t>(score);
}

}  // namespace pictrove
