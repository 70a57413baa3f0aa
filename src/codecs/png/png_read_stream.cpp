#include "codecs/png/png_read_stream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "codecs/png/graphic_helpers.h"
#include "codecs/png/png_crc.h"
#include "codecs/png/png_error.h"
#include "platform/checked.h"

namespace pictrove {

namespace {

bool IsCritical(uint32_t type) { return (type & 0x20000000) == 0; }

}  // namespace

// --- chunk data ------------------------------------------------------------------------------

void TPngReadStream::BeginChunk(uint32_t length, uint32_t type) {
  FChunkLeft = length;
  FChunkType = type;
  FChunkCritical = IsCritical(type);
  if (FChunkCritical) {
    const uint8_t typeBytes[4] = {static_cast<uint8_t>(type >> 24),
                                  static_cast<uint8_t>(type >> 16), static_cast<uint8_t>(type >> 8),
                                  static_cast<uint8_t>(type)};
    FChunkCrc = ChunkCrc(0, typeBytes);
  }
}

size_t TPngReadStream::ChunkBytes(std::span<uint8_t> out) {
  if (out.empty() || static_cast<int64_t>(out.size()) > FChunkLeft) return 0;
  const size_t n = ReadBytes(out.data(), out.size());
  if (n == 0) return 0;
  FChunkLeft -= static_cast<int64_t>(n);
  if (FChunkCritical) FChunkCrc = ChunkCrc(FChunkCrc, out.first(n));
  return n;
}

uint8_t TPngReadStream::ChunkByte() {
  uint8_t b[1] = {0};
  ChunkBytes(b);
  return b[0];
}

uint16_t TPngReadStream::ChunkWord() {
  uint8_t b[2] = {0, 0};
  ChunkBytes(b);
  return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

uint32_t TPngReadStream::ChunkLong() {
  uint8_t b[4] = {0, 0, 0, 0};
  ChunkBytes(b);
  return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
         static_cast<uint32_t>(b[2]) << 8 | b[3];
}

void TPngReadStream::EndChunk() {
  if (FChunkLeft > 0) {
    if (FChunkCritical) {
      // The CRC covers the skipped bytes too.
      std::vector<uint8_t> scratch(static_cast<size_t>(std::min<int64_t>(FChunkLeft, 65536)));
      while (FChunkLeft > 0) {
        const auto n = static_cast<size_t>(
            std::min<int64_t>(FChunkLeft, static_cast<int64_t>(scratch.size())));
        if (ChunkBytes(std::span(scratch).first(n)) == 0) break;
      }
    } else {
      Skip(static_cast<uint64_t>(FChunkLeft));
      FChunkLeft = 0;
    }
  }
  const uint32_t crc = ReadLongBE();
  // A critical chunk whose bytes do not match its CRC is corrupt; ancillary ones only carry
  // metadata and are taken as they are.
  if (FChunkCritical && !Stopped() && !PastEnd() && crc != FChunkCrc)
    throw EPngError(png_messages::kReadError);
}

// --- the file --------------------------------------------------------------------------------

void TPngReadStream::ResetState() {
  FSeen = 0;
  FReadInOneCall = false;
  FPngWidth = FPngHeight = 0;
  FBitDepth = 0;
  FColorType = -1;
  FAlpha = FGrey = false;
  FInterlace = 0;
  FPngBits = 0;
  FHighColor = false;
  FSourceBitCount = 0;
  FAlphaTable.fill(255);
  FPaletteTransparency = FAlphaMask = FAlphaMaskBuilt = false;
  FTransparent = FBackground = clNone;
  FGamma = 0;
  FSignificantBits = 0;
  FPhysUnit = 0;
  FPhysX = FPhysY = 0;
  FText.clear();
  FKey.clear();
  if (ImageTime) *ImageTime = TPngTime{};
  if (GifControl) GifControl->fill(0);
  if (Chromaticity) Chromaticity->fill(0);
}

void TPngReadStream::ReadImage() {
  BeginProgress();
  SetProgressStage(0, 30, true);
  ResetState();

  std::array<uint8_t, 8> signature{};
  ReadBytes(signature.data(), signature.size());
  if (signature != kPngSignature) throw EPngError(png_messages::kNotPng);

  while (!Stopped() && !PastEnd() && (FSeen & kSeenIEND) == 0) {
    const uint32_t length = ReadLongBE();
    const uint32_t type = ReadLongBE();
    if (Stopped() || PastEnd()) break;
    BeginChunk(length, type);
    HandleChunk();
    EndChunk();
  }

  // A file that never reached its image data has no picture to give; saying so is better
  // than handing on a bitmap that was never set up.
  if ((FSeen & kSeenImage) == 0) throw EPngError(png_messages::kReadError);
  if (CheckOnly) {
    EndProgress();
    return;
  }

  // A palette index becomes that entry's colour (none when the palette has no such entry), so
  // that TransColor always holds a colour.
  if (FTransparent != clNone && (FTransparent & kPaletteIndexFlag)) {
    const auto index = static_cast<size_t>(FTransparent & 0xFF);
    const std::vector<TColor>& palette = Bitmap().Palette();
    FTransparent = index < palette.size() ? palette[index] : clNone;
  }
  if (!Stopped() && !PastEnd() && !FAlpha && FTransparent != clNone) {
    Bitmap().SetTransparent(true);
    Bitmap().SetTransparentColor(FTransparent);
  }
  if (FAlphaMask && AlphaTarget != nullptr) BuildAlphaMask();
  EndProgress();
}

void TPngReadStream::HandleChunk() {
  const bool header = (FSeen & kSeenIHDR) != 0;
  const bool beforeImage = (FSeen & kSeenImage) == 0;
  const bool beforePalette = (FSeen & kSeenPLTE) == 0;
  const bool early = header && beforeImage;
  switch (FChunkType) {
    case kIHDR: ReadHeader(); break;
    case kPLTE:
      if (early && beforePalette && FColorType != 0) ReadPalette();
      break;
    case kIDAT:
      if (beforeImage) ReadImageData();
      break;
    case kIEND: FSeen |= kSeenIEND; break;
    case kbKGD:
      if (early) ReadBackground();
      break;
    case ktRNS:
      if (early && !FAlpha) ReadTransparency();
      break;
    case kpHYs:
      if (early) {
        FPhysX = static_cast<int32_t>(ChunkLong());
        FPhysY = static_cast<int32_t>(ChunkLong());
        FPhysUnit = ChunkByte();
      }
      break;
    case kgAMA:
      if (early && beforePalette) FGamma = ChunkLong() / 100000.0;
      break;
    case ksBIT:
      if (early && beforePalette && (FColorType == 2 || FColorType == 3)) ReadSignificantBits();
      break;
    case kcHRM:
      if (early && beforePalette && FChunkLeft == 32) {
        TPngChromaticity values{};
        for (uint32_t& v : values) v = ChunkLong();
        if (Chromaticity) *Chromaticity = values;
      }
      break;
    case kgIFg:
      if (early && beforePalette && FChunkLeft == 4) {
        TPngGifControl values{};
        ChunkBytes(values);
        if (GifControl) *GifControl = values;
      }
      break;
    case ktIME:
      if (FChunkLeft == 7) {
        TPngTime time;
        time.Year = ChunkWord();
        time.Month = ChunkByte();
        time.Day = ChunkByte();
        time.Hour = ChunkByte();
        time.Minute = ChunkByte();
        time.Second = ChunkByte();
        if (ImageTime) *ImageTime = time;
      }
      break;
    case ktEXt:
      if (FChunkLeft > 0) ReadText();
      break;
    case ktpNg:
      if (early && (FSeen & kSeenTpNg) == 0) ReadPrivate();
      break;
    default: break;
  }
}

// --- image data ------------------------------------------------------------------------------

void TPngReadStream::ChooseFormat() {
  using namespace png_messages;
  const int32_t d = FBitDepth;
  const bool lowDepth = d == 1 || d == 2 || d == 4 || d == 8;
  // 2-bit samples widen to 4-bit pixels and 16-bit samples keep their high byte.
  const int32_t bitmapDepth = d == 2 ? 4 : d == 16 ? 8 : d;
  FHighColor = false;
  switch (FColorType) {
    case 0:
      if (FAlpha && (d == 1 || d == 2 || d == 4)) throw EPngError(kAlphaChannel);
      if (!lowDepth && d != 16) throw EPngError(kGreyBitDepth);
      FBitsPerPixel = bitmapDepth;
      FPngBits = FAlpha ? 2 * d : d;
      FSourceBitCount = d;
      break;
    case 2: {
      if (d != 8 && d != 16) throw EPngError(kBitDepth);
      FBitsPerPixel = 24;
      FPngBits = d * (FAlpha ? 4 : 3);
      FSourceBitCount = 3 * d;
      const uint32_t rgb = static_cast<uint32_t>(FSignificantBits) & 0xFFFFFF;
      if (AllowHighColor && d == 8 && (rgb == 0x050505 || rgb == 0x050605)) {
        FHighColor = true;
        FBitsPerPixel = 16;
        FSourceBitCount = rgb == 0x050505 ? 15 : 16;
      }
      break;
    }
    case 3:
      if (!lowDepth) throw EPngError(kBitDepth);
      FBitsPerPixel = bitmapDepth;
      FPngBits = d;
      FSourceBitCount = d;
      break;
    default:
      // Image data before any header: there is no image to decode.
      throw EPngError(kReadError);
  }
}

void TPngReadStream::PrepareBitmap() {
  if (FGrey && FBitsPerPixel <= 8) FPalette = GreyPalette(FBitDepth > 8 ? 8 : FBitDepth);
  if (FPaletteTransparency) {
    const size_t count = FPalette ? FPalette->size() : 0;
    int clear = 0, opaque = 0;
    size_t clearIndex = 0;
    for (size_t i = 0; i < count; ++i) {
      if (FAlphaTable[i] == 0) {
        ++clear;
        clearIndex = i;
      } else if (FAlphaTable[i] == 255) {
        ++opaque;
      }
    }
    if (clear == 1 && static_cast<size_t>(clear + opaque) == count) {
      FTransparent = kPaletteIndexFlag | static_cast<TColor>(clearIndex);
    } else {
      FTransparent = clNone;
      FAlphaMask = true;
    }
  }
  TCustomGraphicReadStream::PrepareBitmap();
  if (FBackground != clNone && (FBackground & kPaletteIndexFlag)) {
    const auto index = static_cast<size_t>(FBackground & 0xFF);
    const std::vector<TColor>& palette = Bitmap().Palette();
    FBackground = index < palette.size() ? palette[index] : clNone;
  }
  if ((FAlpha || FAlphaMask) && AlphaTarget != nullptr) {
    AlphaTarget->Clear();
    AlphaTarget->SetPixelFormat(pf8bit);
    AlphaTarget->SetSize(FWidth, FHeight);
    AlphaTarget->SetPalette(GreyPalette(8));
  }
}

size_t TPngReadStream::RefillFromIdat(std::span<uint8_t> buffer) {
  while (FChunkLeft <= 0) {
    // The current IDAT chunk is used up: check it and move on to the next, which must be
    // another non-empty IDAT chunk.
    EndChunk();
    const uint32_t length = ReadLongBE();
    const uint32_t type = ReadLongBE();
    if (Stopped() || PastEnd() || type != kIDAT || length == 0) return 0;
    BeginChunk(length, type);
  }
  const auto n =
      static_cast<size_t>(std::min<int64_t>(FChunkLeft, static_cast<int64_t>(buffer.size())));
  return ChunkBytes(buffer.first(n));
}

bool TPngReadStream::InflateWholeImage(size_t filteredSize, size_t maxRowBytes) {
  // The current chunk's data and every IDAT chunk right behind it, each with a good CRC, as
  // long as they are in memory. Row by row, the same chunks would be read (the data ends at
  // the first chunk that is not a non-empty IDAT chunk) and their CRCs checked, so anything
  // amiss there is left to that road.
  const ByteView ahead = Ahead();
  std::vector<ByteView> pieces;
  size_t streamSize = 0;
  int64_t at = 0;  // the current chunk's data
  uint64_t length = static_cast<uint64_t>(FChunkLeft);
  uint32_t crc = FChunkCrc;
  int64_t lastDataEnd = 0;
  uint32_t lastCrc = 0;
  for (;;) {
    if (!ahead.Contains(at, length + 4)) return false;
    const ByteView data = ahead.Sub(at, length);
    crc = ChunkCrc(crc, std::span(data.Bytes(0, length), static_cast<size_t>(length)));
    if (crc != ahead.U32BE(at + static_cast<int64_t>(length))) return false;
    pieces.push_back(data);
    streamSize += length;
    lastDataEnd = at + static_cast<int64_t>(length);
    lastCrc = crc;
    const int64_t next = lastDataEnd + 4;
    if (!ahead.Contains(next, 8) || ahead.U32BE(next + 4) != kIDAT || ahead.U32BE(next) == 0) break;
    length = ahead.U32BE(next);
    crc = ChunkCrc(0, std::span(ahead.Bytes(next + 4, 4), 4));
    at = next + 8;
  }

  // One chunk is read where it lies; the data of several is joined.
  auto bytesOf = [](ByteView piece) { return std::span(piece.Bytes(0, piece.Size()), piece.Size()); };
  TScratchBytes filtered(filteredSize);
  std::optional<TScratchBytes> joined;
  std::span<const uint8_t> stream = bytesOf(pieces.front());
  if (pieces.size() > 1) {
    joined.emplace(streamSize);
    size_t joinedAt = 0;
    for (const ByteView& piece : pieces) {
      std::memcpy(joined->Data() + joinedAt, piece.Bytes(0, piece.Size()), piece.Size());
      joinedAt += piece.Size();
    }
    stream = joined->Span();
  }
  if (!DecompressZlibExactly(stream, filtered.Span())) return false;

  // Right before the last chunk's CRC, which the chunk loop reads and checks as it would have.
  Skip(static_cast<uint64_t>(lastDataEnd));
  FChunkLeft = 0;
  FChunkCrc = lastCrc;
  FRows.ReadFromImage(std::move(filtered), maxRowBytes, FPngBits);
  return true;
}

void TPngReadStream::ReadImageData() {
  struct Finish {
    TPngReadStream& self;
    ~Finish() {
      self.FRows.Release();
      self.FInflater.Release();
      self.FEventRow = {};
      self.FConverted = {};
      self.FAlphaRow = {};
    }
  } finish{*this};

  // An empty first IDAT chunk is valid: the image data starts in the next IDAT chunk.
  while (FChunkLeft <= 0) {
    EndChunk();
    const uint32_t length = ReadLongBE();
    const uint32_t type = ReadLongBE();
    if (Stopped() || PastEnd() || type != kIDAT) throw EPngError(png_messages::kReadError);
    BeginChunk(length, type);
  }
  ChooseFormat();
  // The header's size is refused when the picture would be absurd for this program, before
  // anything is allocated for it; the rows can then inflate to no more than it allows.
  if (FPngWidth == 0 || FPngHeight == 0 || FPngWidth > MaxDimension || FPngHeight > MaxDimension ||
      static_cast<int64_t>(FPngWidth) * FPngHeight > MaxPixels)
    throw EPngError(png_messages::kReadError);
  FWidth = static_cast<int32_t>(FPngWidth);
  FHeight = static_cast<int32_t>(FPngHeight);
  if (!CheckOnly) PrepareBitmap();

  auto rowBytesOf = [&](uint32_t pixels) {
    return CheckedAddSize(CheckedMulSize(pixels, static_cast<size_t>(FPngBits)), 7) / 8;
  };
  const size_t maxRowBytes = rowBytesOf(FPngWidth);
  const bool interlaced = FInterlace == 1;
  const size_t filteredSize =
      FilteredImageSize(FPngWidth, FPngHeight, static_cast<uint32_t>(FPngBits), interlaced);
  FReadInOneCall = filteredSize <= OneShotLimit && InflateWholeImage(filteredSize, maxRowBytes);
  if (!FReadInOneCall) {
    // zlib is started for the row-by-row road only: an image read in one call needs none.
    if (!FInflater.Init([this](std::span<uint8_t> buffer) { return RefillFromIdat(buffer); }))
      throw EPngError(png_messages::kZlib);
    FRows.ReadByRows(FInflater, maxRowBytes, FPngBits);
  }
  if (!CheckOnly) {
    FConverted.assign(CheckedAddSize(static_cast<size_t>(Bitmap().ScanLineSize()), 4), 0);
    FAlphaRow.assign(CheckedAddSize(static_cast<size_t>(FWidth), 4), 0);
  }
  SetProgressStage(ProgressRowTotal(FPngHeight, interlaced), 98, false);
  const bool rowEvent = OnReadRow && !FKey.empty() && !CheckOnly;
  if (rowEvent) FEventRow.assign(maxRowBytes, 0);

  int32_t rowNumber = 0;
  const int passes = interlaced ? kAdam7Passes : 1;
  for (int index = 0; index < passes && !Stopped(); ++index) {
    if (interlaced && Adam7PassSkipped(index, FPngWidth, FPngHeight)) continue;
    const TPngPass pass =
        interlaced ? Adam7Pass(index, FPngWidth, FPngHeight) : SinglePass(FPngWidth, FPngHeight);
    const size_t rowBytes = rowBytesOf(pass.Width);
    FRows.StartPass(rowBytes);
    for (uint32_t r = 0, y = pass.RowStart; r < pass.Height && !Stopped(); ++r, y += pass.RowStep) {
      if (!FRows.ReadRow(!CheckOnly)) throw EPngError(png_messages::kReadError);
      if (!CheckOnly) {
        std::span<uint8_t> row = FRows.Row();
        if (rowEvent) {
          // The handler rewrites a copy: the next row is unfiltered against the row as read.
          row = std::span(FEventRow).first(rowBytes);
          std::ranges::copy(FRows.Row(), row.begin());
          OnReadRow(*this, row, FKey, rowNumber, static_cast<int32_t>(rowBytes));
        }
        if (!interlaced) {
          // Whole rows are converted straight into the bitmap's row memory.
          auto target = std::span(Bitmap().ScanLine(static_cast<int32_t>(y)),
                                  static_cast<size_t>(Bitmap().ScanLineSize()));
          std::span<uint8_t> alpha = FAlphaRow;
          if (FAlpha && AlphaTarget != nullptr)
            alpha = std::span(AlphaTarget->ScanLine(static_cast<int32_t>(y)),
                              static_cast<size_t>(AlphaTarget->ScanLineSize()));
          ConvertRow(row, pass.Width, target, alpha);
        } else {
          ConvertRow(row, pass.Width, FConverted, FAlphaRow);
          PlaceRow(pass, y, FConverted, FAlphaRow);
        }
      }
      ++rowNumber;
      if (rowNumber % 4 == 2 || FPngHeight < 4) StepProgress(rowNumber);
    }
  }
  FSeen |= kSeenImage;
}

}  // namespace pictrove
