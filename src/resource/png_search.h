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

// What the search makes of a PNG signature at a position.
enum class PngCandidate {
  Image,     // a PNG image of an icon's shape that decodes
  NotImage,  // the search goes on after the signature's first byte
  End,       // no later signature can be an image: the PNG search ends
};

// The PNG candidates of one search over the file `source` reads. A candidate is an image when
// its IHDR gives a square of 16 to 256 pixels, its chunks run to an IEND chunk (through which
// it is taken) and it decodes without an error. The search steps over an image, so an image
// is never searched inside another. The decoding of candidates is bounded by the file's size
// (see png_icon.h); a file that grew while it was read holds more than its size, and the search
// ends there.
class PngCandidates {
 public:
  explicit PngCandidates(IScanSource& source);
  // Judges the signature at `at`, at or after the bytes the source has passed, and for an
  // image gives its bytes in `png`. May move the source's window on to `at`.
  PngCandidate Judge(uint64_t at, std::vector<uint8_t>& png);

 private:
  IScanSource& source_;
  uint64_t size_;
  size_t budget_;
};

// The PNG images in the file `source` reads, in file order. A set `cancelled` is asked every
// few MiB; when it answers true the search raises ECancel.
std::vector<FoundImage> SearchPngImages(IScanSource& source, const std::function<bool()>& cancelled = {});

struct FoundPng {
  size_t position;  // file offset of the PNG signature
  uint32_t length;  // bytes up to and including the IEND chunk
};

// The same search over bytes in memory, as positions and lengths.
std::vector<FoundPng> SearchPngImages(ByteView file, const std::function<bool()>& cancelled = {});

}  // namespace pictrove
