// GIF-variant LZW decompression into a buffer of colour indexes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/byte_view.h"

namespace pictrove {

struct TLzwOutput {
  uint8_t* pixels;         // receives the decoded indexes in order
  size_t capacity;         // bytes available at `pixels`; pixels beyond it are counted only
  uint64_t overflowLimit;  // decoding this many pixels raises EIndexOutOfBounds
};

// Decodes the codes in `data` (least significant bit first) with minimum code size
// `codeSize`. Stops at End or when the data runs out (no error); returns the number of
// indexes decoded, which may exceed the capacity.
//
// Errors (EGifException): a code size outside 2..9 "Bad code Size"; End right after Clear,
// a code above the next free code, or a literal code that is no 8-bit index "Bad code".
// Once the table is full at width 12, codes go on being read against the full table until
// Clear (a "deferred clear", which GIF allows and encoders use), instead of failing with
// "Code size overflow".
uint64_t LzwDecode(ByteView data, uint8_t codeSize, const TLzwOutput& output);

}  // namespace pictrove
