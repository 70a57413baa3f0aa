// The header search: one pass over a file's bytes, front to back, that finds icon-shaped
// bitmap info headers at 4-aligned offsets and, when asked, PNG images of an icon's shape at
// any offset. The two searches share the reads and the scan of each byte, not their course:
// each steps over the images it takes, and the end of one does not end the other.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/byte_view.h"
#include "resource/scan_source.h"

namespace pictrove {

// What one pass looks for, and where what it finds goes. The images of both kinds are handed
// on in file order.
struct ImageSearch {
  // Called with the position of every acceptable header and the length of its image; returns
  // false when the image runs past the end of the file, which ends the bitmap search. It may
  // read the image through the source (CopyFromScan). Unset: no bitmap search.
  std::function<bool(uint64_t position, size_t length)> takeBitmap;
  // Called with the position and bytes of every PNG image the PNG search finds (see
  // png_search.h). Unset: no PNG search.
  std::function<void(uint64_t position, std::vector<uint8_t> png)> takePng;
};

// Searches the file `source` reads. `cancelled`, when set, is asked every kCancelInterval
// bytes; when it answers true the search raises ECancel.
void SearchImages(IScanSource& source, const ImageSearch& search, const std::function<bool()>& cancelled = {});

// An image found in a file: its position and its bytes.
struct FoundImage {
  uint64_t position;
  std::vector<uint8_t> bytes;
};

// The bitmap images the header search finds in the file `source` reads.
std::vector<FoundImage> SearchIconImages(IScanSource& source, const std::function<bool()>& cancelled = {});

}  // namespace pictrove
