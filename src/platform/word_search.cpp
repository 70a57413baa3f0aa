#include "platform/word_search.h"

#include <algorithm>
#include <bit>
#include <cstdint>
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

size_t FindWordOrBytesPortable(const uint8_t* data, size_t size, size_t positions, const TWordOrBytes& what) {
  const size_t end = std::min(size, positions);
  for (size_t at = 0; at < end; ++at) {
    if (what.findWord && at % 4 == what.wordPhase % 4 && size - at >= 4 && LoadLittleEndian(data + at) == what.word)
      return at;
    if (what.findBytes && std::memcmp(data + at, what.bytes.data(), std::min<size_t>(4, size - at)) == 0) return at;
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

namespace {

// 64 bytes a round, as above. The four bytes are told by their first and last byte, which
// rarely meet by chance even in machine code; a round where they do, or where the word is, is
// searched offset by offset, and the search goes on after it when that was chance.
template <bool kWord, bool kBytes>
size_t FindWide(const uint8_t* data, size_t size, size_t positions, const TWordOrBytes& what) {
  constexpr size_t kRound = 64;
  const __m128i word = _mm_set1_epi32(static_cast<int>(what.word));
  const __m128i first = _mm_set1_epi8(static_cast<char>(what.bytes[0]));
  const __m128i last = _mm_set1_epi8(static_cast<char>(what.bytes[3]));
  const size_t phase = what.wordPhase % 4;
  size_t at = 0;
  // A round reads up to 3 bytes past itself: the word's phase, the fourth byte.
  for (; size >= kRound + 3 && at <= size - kRound - 3 && positions >= kRound && at <= positions - kRound;
       at += kRound) {
    __m128i hits = _mm_setzero_si128();
    for (size_t k = 0; k < kRound; k += 16) {
      const uint8_t* p = data + at + k;
      if constexpr (kWord) {
        hits = _mm_or_si128(hits, _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + phase)), word));
      }
      if constexpr (kBytes) {
        const __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), first);
        const __m128i d = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3)), last);
        hits = _mm_or_si128(hits, _mm_and_si128(a, d));
      }
    }
    if (_mm_movemask_epi8(hits) == 0) continue;
    const size_t found = FindWordOrBytesPortable(data + at, size - at, kRound, what);
    if (found != kNoWord) return at + found;
  }
  const size_t rest = FindWordOrBytesPortable(data + at, size - at, positions - std::min(positions, at), what);
  return rest == kNoWord ? kNoWord : at + rest;
}

}  // namespace

size_t FindWordOrBytes(const uint8_t* data, size_t size, size_t positions, const TWordOrBytes& what) {
  if (what.findWord && what.findBytes) return FindWide<true, true>(data, size, positions, what);
  if (what.findBytes) return FindWide<false, true>(data, size, positions, what);
  if (!what.findWord) return kNoWord;
  // The word alone: the aligned search from the first offset of the phase.
  const size_t phase = what.wordPhase % 4;
  const size_t end = std::min(size, positions > SIZE_MAX - 3 ? SIZE_MAX : positions + 3);
  if (end <= phase) return kNoWord;
  const size_t at = FindAlignedWord(data + phase, end - phase, what.word);
  return at == kNoWord ? kNoWord : phase + at;
}

#else

size_t FindAlignedWord(const uint8_t* data, size_t size, uint32_t value) {
  return FindAlignedWordPortable(data, size, value);
}

size_t FindWordOrBytes(const uint8_t* data, size_t size, size_t positions, const TWordOrBytes& what) {
  return FindWordOrBytesPortable(data, size, positions, what);
}

#endif

}  // namespace pictrove
