// The inner loops of the header search: one 32-bit little-endian value at 4-aligned offsets of
// a buffer, alone or together with four bytes at any offset. The SSE2 paths test 16 words at a
// time; the portable paths one offset at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pictrove {

constexpr size_t kNoWord = static_cast<size_t>(-1);

// The first offset, a multiple of 4, whose 4 bytes lie inside [data, data + size) and hold
// `value`; kNoWord when there is none.
size_t FindAlignedWord(const uint8_t* data, size_t size, uint32_t value);

// The same one word at a time; the SSE2 path is tested against it.
size_t FindAlignedWordPortable(const uint8_t* data, size_t size, uint32_t value);

// What one scan looks for: a little-endian word at the offsets that are `wordPhase` more than a
// multiple of 4, and four bytes at any offset. Either may be left out.
struct TWordOrBytes {
  bool findWord = false;
  uint32_t word = 0;
  size_t wordPhase = 0;
  bool findBytes = false;
  std::array<uint8_t, 4> bytes{};
};

// The first offset below `positions` where the word lies whole inside [data, data + size), or
// where the four bytes start: all four of them, or, near the end of the data, those that are
// there (so that a caller with more data to come can look again). kNoWord when there is none.
size_t FindWordOrBytes(const uint8_t* data, size_t size, size_t positions, const TWordOrBytes& what);

// The same one offset at a time; the SSE2 path is tested against it.
size_t FindWordOrBytesPortable(const uint8_t* data, size_t size, size_t positions, const TWordOrBytes& what);

}  // namespace pictrove
