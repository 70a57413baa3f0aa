/*
 * Writes a bitmap as a PNG stream. WriteImage refuses an empty bitmap, lets ChooseFormat fix the
 * bit counts, colour type and alpha use, then writes the signature, header chunks, image data and
 * IEND. WriteImageData compares the filtered image size with OneShotLimit to choose between
 * filtering every row into one buffer and compressing it in one call, or feeding each filtered row
 * to the row deflater. Both paths go through FilterRows, which walks passes and rows, converts
 * each row, offers it to the row event and filters it. The compressed bytes leave through
 * WriteChunk as IDAT chunks of at most FIdatSize bytes, and on an error both paths still end the
 * zlib stream before rethrowing.
 */
#include "codecs/png/png_write_stream.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <cstring>
#include <vector>

#include "codecs/png/graphic_helpers.h"
#include "codecs/png/png_crc.h"
#include "codecs/png/png_error.h"
#include "platform/checked.h"

namespace pictrove {

namespace {

// Pixel formats not listed here, 24-bit among them, are written as 24 bits.
int32_t SourceBitsOf(TPixelFormat format) {
  switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit: return 15;
    case pf16bit: return 16;
    case pf32bit: return 32;
    default: return 24;
  }
}

}  // namespace

void TPngWriteStream::SetIDATSize(int32_t size) {
  if (size < kMinIdatSize || size > kMaxIdatSize) throw EPngError(png_messages::kIdatSize);
  FIdatSize = size;
}

void TPngWriteStream::WriteChunk(uint32_t type, std::span<const uint8_t> data) {
  const uint8_t typeBytes[4] = {static_cast<uint8_t>(type >> 24), static_cast<uint8_t>(type >> 16),
                                static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type)};
  // The CRC covers the four type bytes and then, when there is any, the data; the length field
  // counts only the data.
  uint32_t crc = ChunkCrc(0, typeBytes);
  WriteLongBE(Narrow<uint32_t>(data.size()));
  WriteBytes(typeBytes, 4);
  if (!data.empty()) {
    WriteBytes(data.data(), data.size());
    crc = ChunkCrc(crc, data);
  }
  WriteLongBE(crc);
}

void TPngWriteStream::ChooseFormat() {
  const TBitmap& bitmap = Bitmap();
  FSourceBits = SourceBitsOf(bitmap.PixelFormat());
  // 15- and 16-bit pixels are widened to 8 bits per channel, so they leave as 24-bit RGB; grey
  // then caps the output at 8 bits.
  FOutputBits = (FSourceBits == 15 || FSourceBits == 16) ? 24 : FSourceBits;
  FGrey = GrayScale;
  if (FGrey && FOutputBits > 8) FOutputBits = 8;

  const TBitmap* candidate = AlphaBitmap;
  // The alpha bitmap counts only when it is a separate, non-empty 8-bit bitmap of exactly the
  // image's size; otherwise the image is written opaque.
  const bool alphaUsable = candidate != nullptr && candidate != &bitmap && !candidate->Empty() &&
                           candidate->Width() == bitmap.Width() &&
                           candidate->Height() == bitmap.Height() &&
                           candidate->PixelFormat() == pf8bit;
  const bool rgbSource = FSourceBits >= 15;
  // Palette and grey sources below 8 bits never get alpha: a 4-bit colour bitmap with a usable
  // alpha bitmap still leaves as colour type 3, depth 4.
  FHasAlpha = alphaUsable && (rgbSource || (FGrey && FSourceBits == 8));
  FAlpha = FHasAlpha ? candidate : nullptr;

  // Colour type 3 is palette, 2 RGB, 6 RGBA, 0 grey and 4 grey with alpha; FPngBits is the bits
  // per raw pixel, e.g. 32 for RGBA at depth 8.
  if (!FGrey) {
    if (!rgbSource) {
      FBitDepth = static_cast<uint8_t>(FSourceBits);
      FColorType = 3;
      FPngBits = FSourceBits;
    } else {
      FBitDepth = 8;
      FColorType = FHasAlpha ? 6 : 2;
      FPngBits = FHasAlpha ? 32 : 24;
    }
  } else {
    FBitDepth = static_cast<uint8_t>(rgbSource ? 8 : FSourceBits);
    FColorType = FHasAlpha ? 4 : 0;
    FPngBits = FHasAlpha ? 16 : (rgbSource ? 8 : FSourceBits);
  }
}

template <typename Take>
void TPngWriteStream::FilterRows(Take take) {
  const TBitmap& bitmap = Bitmap();
  const auto width = static_cast<uint32_t>(bitmap.Width());
  const auto height = static_cast<uint32_t>(bitmap.Height());
  // Rows are numbered across all passes, not from 0 in each pass.
  int32_t rowNumber = 0;
  const int passes = Interlaced ? kAdam7Passes : 1;
  for (int index = 0; index < passes; ++index) {
    // Adam7 passes that hold no pixels at this size are skipped, so no empty rows are filtered.
    if (Interlaced && Adam7PassSkipped(index, width, height)) continue;
    const TPngPass pass = Interlaced ? Adam7Pass(index, width, height) : SinglePass(width, height);
    const size_t rowBytes = RowBytesOf(pass.Width);
    FRows.StartPass(rowBytes);
    for (uint32_t r = 0, y = pass.RowStart; r < pass.Height; ++r, y += pass.RowStep) {
      const std::span<uint8_t> row = FRows.Row();
      ConvertRow(pass, static_cast<int32_t>(y), row);
      if (RowEventActive()) OnWriteRow(*this, row, RowKey, rowNumber, static_cast<int32_t>(rowBytes));
      take(FRows.Filter());
      ++rowNumber;
      // Progress moves on rows 2, 6, 10 and so on, and on every row of an image under 4 rows high.
      if (rowNumber % 4 == 2 || height < 4) StepProgress(rowNumber);
    }
  }
}

size_t TPngWriteStream::RowBytesOf(uint32_t pixels) const {
  // Bits are rounded up to whole bytes: 10 pixels at 4 bits give (40 + 7) / 8 = 5 bytes.
  return CheckedAddSize(CheckedMulSize(pixels, static_cast<size_t>(FPngBits)), 7) / 8;
}

void TPngWriteStream::WriteImageData() {
  const TBitmap& bitmap = Bitmap();
  const auto width = static_cast<uint32_t>(bitmap.Width());
  const auto height = static_cast<uint32_t>(bitmap.Height());
  // The grey map is built only for sources of 8 bits or fewer; ConvertRow computes grey from the
  // channels of wider ones.
  if (FGrey && FSourceBits <= 8) BuildGreyMap();
  const size_t filteredSize = FilteredImageSize(width, height, static_cast<uint32_t>(FPngBits), Interlaced);
  struct ReleaseRows {
    TPngRowFilter& rows;
    ~ReleaseRows() { rows.Release(); }
  } releaseRows{FRows};
  if (filteredSize <= OneShotLimit)
    WriteImageDataInOneCall(filteredSize);
  else
    WriteImageDataByRows();
}

void TPngWriteStream::WriteCompressed(std::span<const uint8_t> filtered) {
  const std::optional<TRawBytes> stream = CompressZlib(DeflateLevel(CompressionLevel), filtered);
  if (!stream) throw EPngError(png_messages::kWriteError);
  const std::span<const uint8_t> all = stream->Span();
  const auto chunk = static_cast<size_t>(FIdatSize);
  // Each IDAT holds at most FIdatSize bytes: 70000 compressed bytes at 32768 give chunks of 32768,
  // 32768 and 4464.
  for (size_t at = 0; at < all.size(); at += chunk) WriteChunk(kIDAT, all.subspan(at, std::min(chunk, all.size() - at)));
}

void TPngWriteStream::WriteImageDataInOneCall(size_t filteredSize) {
  // A compressor that cannot be made fails the save before any row, as a deflate stream that
  // cannot start does.
  if (!PrepareCompressor(DeflateLevel(CompressionLevel))) throw EPngError(png_messages::kWriteError);
  FRows.Init(RowBytesOf(static_cast<uint32_t>(Bitmap().Width())), FPngBits, FOutputBits, FilterType);
  const TRawBytes filtered(filteredSize);
  size_t filled = 0;
  SetProgressStage(ProgressRowTotal(static_cast<uint32_t>(Bitmap().Height()), Interlaced), 0);
  try {
    FilterRows([&](std::span<const uint8_t> row) {
      std::memcpy(filtered.Span().subspan(filled, row.size()).data(), row.data(), row.size());
      // filled counts the bytes placed so far, so after an error only that prefix is compressed.
      filled += row.size();
    });
  } catch (...) {
    // As row by row: the rows filtered so far still end a zlib stream in IDAT chunks, and an
    // error while writing them must not hide the one that got us here.
    try {
      WriteCompressed(filtered.Span().first(filled));
    } catch (const Error&) {
    }
    throw;
  }
  WriteCompressed(filtered.Span());
}

void TPngWriteStream::WriteImageDataByRows() {
  FRows.Init(RowBytesOf(static_cast<uint32_t>(Bitmap().Width())), FPngBits, FOutputBits, FilterType);
  // Each full output buffer of FIdatSize bytes goes straight to WriteChunk, so IDAT chunks are
  // written while rows are still being filtered.
  const bool started = FDeflater.Init(ZlibLevel(CompressionLevel), static_cast<size_t>(FIdatSize),
                                      [this](std::span<const uint8_t> data) { WriteChunk(kIDAT, data); });
  if (!started) throw EPngError(png_messages::kWriteError);
  SetProgressStage(ProgressRowTotal(static_cast<uint32_t>(Bitmap().Height()), Interlaced), 0);
  try {
    FilterRows([&](std::span<const uint8_t> row) {
      if (!FDeflater.Write(row)) throw EPngError(png_messages::kWriteError);
    });
  } catch (...) {
    // What was compressed so far still ends the zlib stream in IDAT chunks; an error while
    // doing so must not hide the one that got us here.
    try {
      FDeflater.Finish();
    } catch (const Error&) {
    }
    FDeflater.Release();
    throw;
  }
  FDeflater.Finish();
  FDeflater.Release();
}

void TPngWriteStream::WriteImage() {
  struct ReleaseDeflater {
    TZRowDeflater& deflater;
    ~ReleaseDeflater() { deflater.Release(); }
  } release{FDeflater};

  const TBitmap& bitmap = Bitmap();
  // A PNG image has at least one pixel; an empty bitmap is refused before anything is written.
  if (bitmap.Empty()) throw EPngError(png_messages::kWriteError);
  // ChooseFormat sets the state that the grey map, RowBytesOf and ConvertRow read, so it must run
  // before any image data is written.
  ChooseFormat();
  BeginProgress();
  SetProgressStage(10, 30);
  WriteBytes(kPngSignature.data(), kPngSignature.size());
  WriteHeaderChunks();
  StepProgress(10);
  WriteImageData();
  WriteChunk(kIEND, {});
  EndProgress();
}

}  // namespace pictrove
