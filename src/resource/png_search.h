// The header search's second signature: PNG images of an icon's shape embedded anywhere in a
// file, found by their signature and IHDR chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/byte_view.h"
#include "resource/header_search.h"
#include "resource/png_icon.h"

namespace pictrove {

struct FoundPng {
  size_t position;  // file offset of the PNG signature
  uint32_t length;  // bytes up to and including the IEND chunk
};

// A PNG image found in a file read through a window: its position and its bytes.
struct FoundPngImage {
  uint64_t position;
  std::vector<uint8_t> bytes;
};

// PNG images at any offset of the `size` bytes that `source` reads front to back, whose IHDR
// gives a square of 16 to 256 pixels and which decode without an error, each taken up to and
// including its IEND chunk, in file order. A candidate's chunks and bytes are read through
// `readAt`, so only images and candidates are held in memory. The scan resumes after an
// image's last byte, so an image is never searched inside another. The decoding of candidates
// is bounded by the file's size (see png_icon.h). A set `cancelled` is asked every few MiB;
// when it answers true the search raises ECancel.
std::vector<FoundPngImage> SearchPngImages(IScanSource& source, uint64_t size, const ReadBytesAt& readAt,
                                           const std::function<bool()>& cancelled = {});

// The same search over bytes in memory, as positions and lengths.
std::vector<FoundPng> SearchPngImages(ByteView file, const std::function<bool()>& cancelled = {});

}  // namespace pictrove
