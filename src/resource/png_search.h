// The header search's second signature: PNG images of an icon's shape embedded anywhere in a
// file, found by their signature and IHDR chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/byte_view.h"

namespace pictrove {

struct FoundPng {
  size_t position;  // file offset of the PNG signature
  uint32_t length;  // bytes up to and including the IEND chunk
};

// PNG images at any offset of `file` whose IHDR gives a square of 16 to 256 pixels and which
// decode without an error, each taken up to and including its IEND chunk, in file order. The
// scan resumes after an image's last byte, so an image is never searched inside another. The
// decoding of candidates is bounded by the file's size (see png_search.cpp). A set `cancelled`
// is asked every few MiB; when it answers true the search raises ECancel.
std::vector<FoundPng> SearchPngImages(ByteView file, const std::function<bool()>& cancelled = {});

}  // namespace pictrove
