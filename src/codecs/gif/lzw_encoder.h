// GIF-variant LZW compression of a sequence of colour indexes.
#pragma once

#include <cstdint>

#include "codecs/gif/byte_buffer.h"
#include "platform/byte_view.h"

namespace pictrove {

// Compresses `pixels` (at least 2 indexes, each below 2^codeSize) with minimum code size
// `codeSize` (2..8): Clear, the codes, End, packed into sub-blocks.
TByteBuffer LzwEncode(ByteView pixels, uint8_t codeSize);

}  // namespace pictrove
