// TPngWriteStream: the PNG encoder. Writes a TBitmap (and, when given, an 8-bit alpha bitmap)
// as a PNG file: the signature, the header and ancillary chunks, the filtered and deflated
// rows in IDAT chunks, and IEND. An image whose filtered rows fit OneShotLimit is filtered
// into one buffer and compressed in one call; a larger one row by row, so that its memory
// does not grow with its height.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "codecs/png/adam7.h"
#include "codecs/png/graphic_streams.h"
#include "codecs/png/png_deflate.h"
#include "codecs/png/png_row_filter.h"
#include "codecs/png/png_types.h"
#include "codecs/png/png_zlib.h"

namespace pictrove {

class TPngWriteStream;

// Called once per row with the raw row about to be filtered (it may be changed in place), the
// row key, the row number counted from 0 over all passes and the row's byte count.
using TPngWriteRowEvent =
    std::function<void(TPngWriteStream& sender, std::span<uint8_t> row, const std::string& key,
                       int32_t rowNumber, int32_t byteCount)>;

class TPngWriteStream : public TCustomGraphicWriteStream {
 public:
  static constexpr int32_t kMinIdatSize = 256;
  static constexpr int32_t kMaxIdatSize = 100000;
  static constexpr int32_t kDefaultIdatSize = 32768;

  TPngWriteStream() = default;

  // The capacity of one IDAT chunk; raises EPngError outside 256..100000.
  void SetIDATSize(int32_t size);
  int32_t IDATSize() const { return FIdatSize; }

  TPNGCompression CompressionLevel = pcDefault;
  TPNGFilter FilterType = ftNone;
  bool Interlaced = false;
  bool GrayScale = false;
  std::string Comment;
  TColor BackgroundColor = clNone;
  TColor TransColor = clNone;
  double Gamma = 0;
  int32_t SignificantBits = 0;
  uint8_t PhysUnit = 0;
  int32_t PhysX = 0;
  int32_t PhysY = 0;
  bool UseCurrentTime = true;
  // The graphic's storage, read in place; none means zeros.
  const TPngTime* ImageTime = nullptr;
  const TPngChromaticity* Chromaticity = nullptr;
  const TPngGifControl* GifControl = nullptr;
  // The alpha candidate: used when it is an 8-bit bitmap of the image's size (0 = opaque).
  const TBitmap* AlphaBitmap = nullptr;
  TPngWriteRowEvent OnWriteRow;
  std::string RowKey;
  // The largest filtered image (filter-type bytes included) compressed in one call.
  size_t OneShotLimit = kOneShotLimit;

  // One chunk: length, type, data, CRC-32 over type and data.
  void WriteChunk(uint32_t type, std::span<const uint8_t> data);

 protected:
  void WriteImage() override;

 private:
  void ChooseFormat();
  void WriteHeaderChunks();
  void WriteImageData();
  void WriteImageDataInOneCall(size_t filteredSize);
  void WriteImageDataByRows();
  // Converts every row of every pass in file order, hands it to OnWriteRow, filters it and
  // gives the filtered row (its filter-type byte first) to `take`; reports progress.
  template <typename Take>
  void FilterRows(Take take);
  // Bytes of a raw row of `pixels` pixels.
  size_t RowBytesOf(uint32_t pixels) const;
  // Compresses `filtered` in one zlib stream and writes it as IDAT chunks of FIdatSize bytes.
  void WriteCompressed(std::span<const uint8_t> filtered);
  void BuildGreyMap();
  // Grey value of a colour for bKGD and tRNS, by the source's bit count.
  uint8_t GreyValueForChunk(TColor color) const;
  // The pixels of source row `y` that belong to `pass`, as a raw PNG row.
  void ConvertRow(const TPngPass& pass, int32_t y, std::span<uint8_t> out) const;
  bool RowEventActive() const { return OnWriteRow && !RowKey.empty(); }

  int32_t FIdatSize = kDefaultIdatSize;

  // Working state of one save.
  int32_t FSourceBits = 24;
  int32_t FOutputBits = 24;
  const TBitmap* FAlpha = nullptr;  // the validated alpha bitmap
  bool FHasAlpha = false;
  bool FGrey = false;
  int32_t FPngBits = 24;  // bits per PNG pixel
  uint8_t FBitDepth = 8;
  uint8_t FColorType = 2;
  std::array<uint8_t, 256> FGreyMap{};
  bool FGreyInvert = false;
  TPngRowFilter FRows;
  TZRowDeflater FDeflater;
};

}  // namespace pictrove
