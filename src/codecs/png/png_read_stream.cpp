#include "codecs/png/png_read_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "codecs/png/graphic_helpers.h"
#include "codecs/png/png_error.h"
#include "platform/checked.h"

namespace pictrove {

namespace {

// Scales a grey sample of `depth` bits (below 8) to the 8-bit level the grey palette uses.
uint8_t ScaleGrey(uint32_t value, uint8_t depth) {
  const uint32_t max = (1u << depth) - 1;
  return static_cast<uint8_t>((value & max) * 255 / max);
}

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
    FChunkCrc = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), typeBytes, 4));
  }
}

size_t TPngReadStream::ChunkBytes(std::span<uint8_t> out) {
  if (out.empty() || static_cast<int64_t>(out.size()) > FChunkLeft) return 0;
  const size_t n = ReadBytes(out.data(), out.size());
  if (n == 0) return 0;
  FChunkLeft -= static_cast<int64_t>(n);
  if (FChunkCritical) FChunkCrc = static_cast<uint32_t>(crc32_z(FChunkCrc, out.data(), n));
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

void TPngReadStream::ReadHeader() {
  if (FSeen & kSeenIHDR) throw EPngError(png_messages::kTwoIhdr);
  FPngWidth = ChunkLong();
  FPngHeight = ChunkLong();
  FBitDepth = ChunkByte();
  const uint8_t colorType = ChunkByte();
  const int low = colorType & 7;
  if (low == 1 || low == 5 || low == 7) throw EPngError(png_messages::kColorType);
  FAlpha = (colorType & 4) != 0;
  FColorType = colorType & 3;
  FGrey = FColorType == 0;
  if (ChunkByte() > 1) throw EPngError(png_messages::kCompression);
  if (ChunkByte() > 1) throw EPngError(png_messages::kFilter);
  FInterlace = ChunkByte();
  if (FInterlace > 1) throw EPngError(png_messages::kInterlace);
  FSeen |= kSeenIHDR;
}

void TPngReadStream::ReadPalette() {
  const auto count = static_cast<size_t>(std::min<int64_t>(FChunkLeft / 3, 256));
  std::vector<TColor> entries(count);
  for (TColor& entry : entries) {
    uint8_t rgb[3] = {0, 0, 0};
    ChunkBytes(rgb);
    entry = MakeColor(rgb[0], rgb[1], rgb[2]);
  }
  FPalette = std::move(entries);
  FSeen |= kSeenPLTE;
}

TColor TPngReadStream::GreyColorOf(uint16_t value) const {
  // Levels of images below 8 bits are scaled as the grey palette is, so that the colour
  // matches the palette entry of the same sample.
  uint8_t level;
  if (FBitDepth > 8)
    level = static_cast<uint8_t>(value >> 8);
  else if (FBitDepth == 8)
    level = static_cast<uint8_t>(value);
  else if (FBitDepth >= 1)
    level = ScaleGrey(value, FBitDepth);
  else
    level = 0;
  return MakeColor(level, level, level);
}

void TPngReadStream::ReadBackground() {
  if (FColorType == 0) {
    FBackground = GreyColorOf(ChunkWord());
  } else if (FColorType == 2) {
    uint8_t c[3];
    for (uint8_t& v : c) {
      const uint16_t w = ChunkWord();
      v = static_cast<uint8_t>(FBitDepth == 16 ? w >> 8 : w);
    }
    FBackground = MakeColor(c[0], c[1], c[2]);
  } else if (FColorType == 3) {
    FBackground = kPaletteIndexFlag | ChunkByte();
  }
}

void TPngReadStream::ReadTransparency() {
  if (FColorType == 0) {
    FTransparent = GreyColorOf(ChunkWord());
  } else if (FColorType == 2) {
    uint8_t c[3];
    for (uint8_t& v : c) {
      const uint16_t w = ChunkWord();
      v = static_cast<uint8_t>(FBitDepth == 16 ? w >> 8 : w);
    }
    FTransparent = MakeColor(c[0], c[1], c[2]);
  } else if (FColorType == 3 && (FSeen & kSeenPLTE) != 0) {
    const size_t paletteCount = FPalette ? FPalette->size() : 0;
    const auto n =
        static_cast<size_t>(std::min<int64_t>(FChunkLeft, static_cast<int64_t>(paletteCount)));
    if (n > 0) ChunkBytes(std::span(FAlphaTable).first(n));
    FPaletteTransparency = true;
  }
}

void TPngReadStream::ReadSignificantBits() {
  uint8_t b[3] = {0, 0, 0};
  for (uint8_t& v : b) v = ChunkByte();
  uint32_t bits = b[0] | b[1] << 8 | b[2] << 16;
  if (FAlpha) bits |= static_cast<uint32_t>(ChunkByte()) << 24;
  FSignificantBits = static_cast<int32_t>(bits);
}

void TPngReadStream::ReadText() {
  // The text is read only when the range holds it, so a length the file lies about cannot
  // make us allocate more than the file has.
  if (static_cast<uint64_t>(FChunkLeft) > RangeLength() - Position()) return;
  std::vector<uint8_t> text(static_cast<size_t>(FChunkLeft));
  ChunkBytes(text);
  const auto zero = std::find(text.begin(), text.end(), uint8_t{0});
  static constexpr std::string_view kComment = "Comment";
  const std::string_view keyword(reinterpret_cast<const char*>(text.data()),
                                 static_cast<size_t>(zero - text.begin()));
  if (keyword != kComment || zero == text.end() || zero + 1 == text.end()) return;
  if (!FText.empty()) FText += "\r\n";
  FText.append(zero + 1, text.end());
  FText += "\r\n";
}

void TPngReadStream::ReadPrivate() {
  FSeen |= kSeenTpNg;
  uint8_t tag[4] = {0, 0, 0, 0};
  ChunkBytes(tag);
  if (std::memcmp(tag, kTpNgTag, 4) != 0 || FChunkLeft <= 0) return;
  if (ChunkByte() != 0) {
    FKey = RowKey;
    if (OnRowKey) OnRowKey(*this, FKey);
  }
  for (int i = 0; i < 3; ++i) ChunkByte();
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

void TPngReadStream::ConvertRow(std::span<const uint8_t> row, uint32_t pixels,
                                std::span<uint8_t> out, std::span<uint8_t> alpha) const {
  const size_t n = pixels;
  switch (FPngBits) {
    case 1:
    case 4:
    case 8: std::memcpy(out.first(row.size()).data(), row.data(), row.size()); return;
    case 2:  // each 2-bit sample becomes a nibble
      for (size_t k = 0; k < n; k += 2) {
        const uint32_t hi = (row[k / 4] >> (6 - 2 * (k % 4))) & 3;
        const uint32_t lo = k + 1 < n ? (row[(k + 1) / 4] >> (6 - 2 * ((k + 1) % 4))) & 3 : 0;
        out[k / 2] = static_cast<uint8_t>(hi << 4 | lo);
      }
      return;
    default: break;
  }
  if (FColorType == 0) {
    const size_t stride =
        static_cast<size_t>(FPngBits / 8);  // 2 (16-bit grey or 8-bit grey+alpha) or 4
    const size_t alphaAt = FBitDepth == 16 ? 2 : 1;
    for (size_t k = 0; k < n; ++k) {
      const size_t p = k * stride;
      out[k] = row[p];
      if (FAlpha) alpha[k] = static_cast<uint8_t>(~row[p + alphaAt]);
    }
    return;
  }
  // Colour: red, green, blue (and alpha), 8 or 16 bits per sample; the high byte is kept.
  const size_t sample = FBitDepth == 16 ? 2 : 1;
  const size_t stride = sample * (FAlpha ? 4 : 3);
  const uint8_t* p = row.subspan(0, n * stride).data();
  if (FHighColor) {
    for (size_t k = 0; k < n; ++k, p += stride) {
      const uint32_t w = (p[0] >> 3) << 11 | (p[sample] >> 2) << 5 | p[2 * sample] >> 3;
      out[2 * k] = static_cast<uint8_t>(w);
      out[2 * k + 1] = static_cast<uint8_t>(w >> 8);
      if (FAlpha) alpha[k] = static_cast<uint8_t>(~p[3 * sample]);
    }
    return;
  }
  uint8_t* q = out.subspan(0, n * 3).data();
  if (!FAlpha && sample == 1) {
    for (size_t k = 0; k < n; ++k, p += 3, q += 3) {
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
    }
    return;
  }
  for (size_t k = 0; k < n; ++k, p += stride, q += 3) {
    q[0] = p[2 * sample];
    q[1] = p[sample];
    q[2] = p[0];
    if (FAlpha) alpha[k] = static_cast<uint8_t>(~p[3 * sample]);
  }
}

void TPngReadStream::PlaceRow(const TPngPass& pass, uint32_t y, std::span<const uint8_t> converted,
                              std::span<const uint8_t> alpha) {
  TBitmap& bitmap = Bitmap();
  const auto row = std::span(bitmap.ScanLine(static_cast<int32_t>(y)),
                             static_cast<size_t>(bitmap.ScanLineSize()));
  const size_t start = pass.ColumnStart, step = pass.ColumnStep;
  switch (FBitsPerPixel) {
    case 1:
      for (size_t k = 0, x = start; k < pass.Width; ++k, x += step) {
        const uint32_t bit = (converted[k / 8] >> (7 - k % 8)) & 1;
        const auto mask = static_cast<uint8_t>(0x80 >> (x % 8));
        row[x / 8] = static_cast<uint8_t>(bit ? row[x / 8] | mask : row[x / 8] & ~mask);
      }
      break;
    case 4:
      for (size_t k = 0, x = start; k < pass.Width; ++k, x += step) {
        const uint32_t v = (converted[k / 2] >> (k % 2 ? 0 : 4)) & 15;
        uint8_t& b = row[x / 2];
        b = static_cast<uint8_t>(x % 2 ? (b & 0xF0) | v : (b & 0x0F) | v << 4);
      }
      break;
    default: {
      const size_t bytes = static_cast<size_t>(FBitsPerPixel / 8);
      for (size_t k = 0, x = start; k < pass.Width; ++k, x += step)
        std::memcpy(row.subspan(x * bytes, bytes).data(),
                    converted.subspan(k * bytes, bytes).data(), bytes);
      break;
    }
  }
  if (FAlpha && AlphaTarget != nullptr) {
    const auto target = std::span(AlphaTarget->ScanLine(static_cast<int32_t>(y)),
                                  static_cast<size_t>(AlphaTarget->ScanLineSize()));
    for (size_t k = 0, x = start; k < pass.Width; ++k, x += step) target[x] = alpha[k];
  }
}

void TPngReadStream::ReadImageData() {
  struct Finish {
    TPngReadStream& self;
    ~Finish() {
      self.FInflater.Release();
      self.FConverted = {};
      self.FAlphaRow = {};
    }
  } finish{*this};

  if (!FInflater.Init([this](std::span<uint8_t> buffer) { return RefillFromIdat(buffer); }))
    throw EPngError(png_messages::kZlib);
  ChooseFormat();
  // The header's size is refused when the picture would be absurd for this program, before
  // anything is allocated for it; the rows can then inflate to no more than it allows.
  if (FPngWidth == 0 || FPngHeight == 0 || FPngWidth > MaxDimension || FPngHeight > MaxDimension ||
      static_cast<int64_t>(FPngWidth) * FPngHeight > MaxPixels || FChunkLeft <= 0)
    throw EPngError(png_messages::kReadError);
  FWidth = static_cast<int32_t>(FPngWidth);
  FHeight = static_cast<int32_t>(FPngHeight);
  PrepareBitmap();

  auto rowBytesOf = [&](uint32_t pixels) {
    return CheckedAddSize(CheckedMulSize(pixels, static_cast<size_t>(FPngBits)), 7) / 8;
  };
  FInflater.AllocateRows(rowBytesOf(FPngWidth), FPngBits);
  FConverted.assign(CheckedAddSize(static_cast<size_t>(Bitmap().ScanLineSize()), 4), 0);
  FAlphaRow.assign(CheckedAddSize(static_cast<size_t>(FWidth), 4), 0);
  const bool interlaced = FInterlace == 1;
  SetProgressStage(ProgressRowTotal(FPngHeight, interlaced), 98, false);
  const bool rowEvent = OnReadRow && !FKey.empty();

  int32_t rowNumber = 0;
  const int passes = interlaced ? kAdam7Passes : 1;
  for (int index = 0; index < passes && !Stopped(); ++index) {
    if (interlaced && Adam7PassSkipped(index, FPngWidth, FPngHeight)) continue;
    const TPngPass pass =
        interlaced ? Adam7Pass(index, FPngWidth, FPngHeight) : SinglePass(FPngWidth, FPngHeight);
    const size_t rowBytes = rowBytesOf(pass.Width);
    FInflater.StartPass(rowBytes);
    for (uint32_t r = 0, y = pass.RowStart; r < pass.Height && !Stopped(); ++r, y += pass.RowStep) {
      if (!FInflater.ReadRow()) throw EPngError(png_messages::kReadError);
      const std::span<uint8_t> row = FInflater.Row();
      if (rowEvent) {
        std::ranges::copy(FInflater.RowWithType(), FInflater.PreviousWithType().begin());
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
      if (!rowEvent) FInflater.SwapRows();
      ++rowNumber;
      if (rowNumber % 4 == 2 || FPngHeight < 4) StepProgress(rowNumber);
    }
  }
  FSeen |= kSeenImage;
}

void TPngReadStream::BuildAlphaMask() {
  TBitmap& image = Bitmap();
  const int32_t bits = PixelFormatBits(image.PixelFormat());
  if (bits > 8 || AlphaTarget->Width() != image.Width() || AlphaTarget->Height() != image.Height())
    return;
  for (int32_t y = 0; y < image.Height(); ++y) {
    const auto src =
        std::span<const uint8_t>(image.ScanLine(y), static_cast<size_t>(image.ScanLineSize()));
    const auto dst =
        std::span(AlphaTarget->ScanLine(y), static_cast<size_t>(AlphaTarget->ScanLineSize()));
    for (size_t x = 0; x < static_cast<size_t>(image.Width()); ++x) {
      const size_t bitPos = x * static_cast<size_t>(bits);
      const uint32_t index = (src[bitPos / 8] >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
      dst[x] = static_cast<uint8_t>(255 - FAlphaTable[index]);
    }
  }
  FAlphaMaskBuilt = true;
}

}  // namespace pictrove
