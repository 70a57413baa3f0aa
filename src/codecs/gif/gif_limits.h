// Bounds on what a GIF file may make the reader allocate. An image may declare up to
// 65535 x 65535 pixels in a few bytes and LZW expands a byte into as many as 4096 pixels,
// so the pixel matrices are bounded, not the file: a larger image is refused with
// ENotEnoughMemory instead of being allocated.
#pragma once

#include <cstdint>

namespace pictrove {

// One image: 64 Mi pixels (8192 x 8192).
constexpr uint64_t kMaxGifImagePixels = uint64_t{1} << 26;
// All images of one file together: 256 Mi pixels.
constexpr uint64_t kMaxGifFilePixels = uint64_t{1} << 28;

}  // namespace pictrove
