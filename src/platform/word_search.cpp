#include "platform/word_search.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pictrove {

namespace {

uint32_t LoadLittleEndian(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

}  // namespace

size_t FindAlignedWordPortable(const uint8_t* data, size_t size, uint32_t value) {
  for (size_t at = 0; size >= 4 && at <= size - 4; at += 4) {
    if (LoadLittleEndian(data + at) == value) return at;
  }
  return kNoWord;
}

#if defined(__SSE2__)

// 64 bytes a round: four compares folded into one mask, so a round without the value costs
// four loads, four compares and a branch. A round that holds it is searched word by word.
size_t FindAlignedWord(const uint8_t* data, size_t size, uint32_t value) {
  constexpr size_t kRound = 64;
  const __m128i wanted = _mm_set1_epi32(static_cast<int>(value));
  size_t at = 0;
  for (; size >= kRound && at <= size - kRound; at += kRound) {
    const auto* p = reinterpret_cast<const __m128i*>(data + at);
    const __m128i a = _mm_cmpeq_epi32(_mm_loadu_si128(p), wanted);
    const __m128i b = _mm_cmpeq_epi32(_mm_loadu_si128(p + 1), wanted);
    const __m128i c = _mm_cmpeq_epi32(_mm_loadu_si128(p + 2), wanted);
    const __m128i d = _mm_cmpeq_epi32(_mm_loadu_si128(p + 3), wanted);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) break;
  }
  const size_t rest = FindAlignedWordPortable(data + at, size - at, value);
  return rest == kNoWord ? kNoWord : at + rest;
}

#else

size_t FindAlignedWord(const uint8_t* data, size_t size, uint32_t value) {
  return FindAlignedWordPortable(data, size, value);
}

#endif

}  // namespace pictrove
