/*
 * Hands the decoder each filtered row and undoes its filter. ReadByRows keeps three rows (zeros,
 * current, previous) and inflates each row into the current one, while ReadFromImage keeps only a
 * zero row and points the current row into the decompressed image, unfiltering it there. Either
 * setup is followed by StartPass for each pass, ReadRow for each row and Row() for its pixel
 * bytes; every row is its filter-type byte followed by rowBytes bytes.
 */
#include "codecs/png/png_row_reader.h"

#include <utility>

#include "codecs/png/png_filters.h"
#include "platform/checked.h"

namespace pictrove {

void TPngRowReader::ReadByRows(TZRowInflater& inflater, size_t maxRowBytes, int bitsPerPixel) {
  Release();
  FInflater = &inflater;
  FBpp = static_cast<size_t>((bitsPerPixel + 7) / 8);
  const size_t rowSize = CheckedAddSize(maxRowBytes, 4);
  FBlock.assign(CheckedMulSize(rowSize, 3), 0);
  const std::span<uint8_t> all(FBlock);
  FZeros = all.subspan(0, rowSize);
  FCur = all.subspan(rowSize, rowSize);
  FPrev = all.subspan(2 * rowSize, rowSize);
}

void TPngRowReader::ReadFromImage(TScratchBytes filtered, size_t maxRowBytes, int bitsPerPixel) {
  Release();
  FImage.emplace(std::move(filtered));
  FBpp = static_cast<size_t>((bitsPerPixel + 7) / 8);
  FBlock.assign(CheckedAddSize(maxRowBytes, 4), 0);
  FZeros = std::span(FBlock);
}

void TPngRowReader::StartPass(size_t rowBytes) {
  FRowBytes = rowBytes;
  FRowRead = false;
}

bool TPngRowReader::ReadRow(bool unfilter) {
  const size_t length = FRowBytes + 1;
  if (FImage) {
    // Compared as what remains after FNext, so a large row length cannot wrap the sum; the data
    // ending before the row gives false.
    if (length > FImage->Span().size() - FNext) return false;
    // Rows are unfiltered in place in the image, so the row read before is already unfiltered when
    // it becomes the previous row.
    FPrev = FRowRead ? FCur : FZeros;
    FCur = FImage->Span().subspan(FNext, length);
    FNext += length;
  } else {
    // Swapping makes the last row the previous one, and its old buffer takes the new inflate.
    if (FRowRead) std::swap(FCur, FPrev);
    if (!FInflater->Inflate(FCur.subspan(0, length))) return false;
  }
  // The first row of a pass is unfiltered against zeros.
  const std::span<const uint8_t> prev = FRowRead ? FPrev : FZeros;
  FRowRead = true;
  // Only the type byte is checked: any value above kFilterPaeth gives false.
  if (!unfilter) return FCur[0] <= kFilterPaeth;
  return UnfilterRow(FCur[0], FCur.subspan(1, FRowBytes), prev.subspan(1, FRowBytes), FBpp);
}

void TPngRowReader::Release() {
  FInflater = nullptr;
  FImage.reset();
  FNext = 0;
  FBlock.clear();
  FBlock.shrink_to_fit();
  FZeros = FCur = FPrev = {};
}

}  // namespace pictrove
