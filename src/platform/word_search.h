// The search for one 32-bit little-endian value at 4-aligned offsets of a buffer: the inner
// loop of the header search. The SSE2 path tests 16 words at a time; the portable path one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pictrove {

constexpr size_t kNoWord = static_cast<size_t>(-1);

// The first offset, a multiple of 4, whose 4 bytes lie inside [data, data + size) and hold
// `value`; kNoWord when there is none.
size_t FindAlignedWord(const uint8_t* data, size_t size, uint32_t value);

// The same one word at a time; the SSE2 path is tested against it.
size_t FindAlignedWordPortable(const uint8_t* data, size_t size, uint32_t value);

}  // namespace pictrove
