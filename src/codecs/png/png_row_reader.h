// The decoder's rows: each filtered row taken in file order, either from the row inflater as
// it goes or from the whole image's filtered rows decompressed in one call, and its filter
// undone against the previous row of its pass.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "codecs/png/png_deflate.h"
#include "codecs/png/png_zlib.h"
#include "platform/scratch_bytes.h"

namespace pictrove {

class TPngRowReader {
 public:
  // Rows of up to `maxRowBytes` pixel bytes at `bitsPerPixel` bits per PNG pixel, inflated
  // one at a time by `inflater` (which must outlive the reading).
  void ReadByRows(TZRowInflater& inflater, size_t maxRowBytes, int bitsPerPixel);
  // Rows taken from `filtered`, the whole image's filtered rows.
  void ReadFromImage(TScratchBytes filtered, size_t maxRowBytes, int bitsPerPixel);
  // Begins a pass whose rows hold `rowBytes` pixel bytes; its first row has zeros above it.
  void StartPass(size_t rowBytes);
  // Takes the next row and undoes its filter, or with `unfilter` false only checks its filter
  // type. False when the inflate fails or the data ends first, or for a filter type above 4.
  bool ReadRow(bool unfilter = true);
  // The pixel bytes of the row just read.
  std::span<uint8_t> Row() { return FCur.subspan(1, FRowBytes); }
  void Release();

 private:
  TZRowInflater* FInflater = nullptr;
  std::optional<TScratchBytes> FImage;
  size_t FNext = 0;  // where the next row starts in FImage
  size_t FRowBytes = 0;
  size_t FBpp = 1;
  bool FRowRead = false;  // a row of the pass was read: it is the previous row of the next
  // Zeros above the first row of a pass, and, row by row, the current and previous rows.
  std::vector<uint8_t> FBlock;
  std::span<uint8_t> FZeros, FCur, FPrev;
};

}  // namespace pictrove
