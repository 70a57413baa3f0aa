#include "codecs/png/png_write_stream.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "codecs/png/graphic_helpers.h"
#include "codecs/png/png_error.h"
#include "platform/checked.h"

namespace pictrove {

namespace {

void PutBE16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
  PutBE16(out, v >> 16);
  PutBE16(out, v);
}

void PutText(std::vector<uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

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

// 5- and 6-bit fields widened to 8 bits.
inline uint8_t Widen5(uint32_t c) { return static_cast<uint8_t>(c * 8 + c / 4); }
inline uint8_t Widen6(uint32_t c) { return static_cast<uint8_t>(c * 4 + c / 16); }

}  // namespace

void TPngWriteStream::SetIDATSize(int32_t size) {
  if (size < kMinIdatSize || size > kMaxIdatSize) throw EPngError(png_messages::kIdatSize);
  FIdatSize = size;
}

void TPngWriteStream::WriteChunk(uint32_t type, std::span<const uint8_t> data) {
  const uint8_t typeBytes[4] = {static_cast<uint8_t>(type >> 24), static_cast<uint8_t>(type >> 16),
                                static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type)};
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, typeBytes, 4);
  WriteLongBE(Narrow<uint32_t>(data.size()));
  WriteBytes(typeBytes, 4);
  if (!data.empty()) {
    WriteBytes(data.data(), data.size());
    crc = crc32_z(crc, data.data(), data.size());
  }
  WriteLongBE(static_cast<uint32_t>(crc));
}

void TPngWriteStream::ChooseFormat() {
  const TBitmap& bitmap = Bitmap();
  FSourceBits = SourceBitsOf(bitmap.PixelFormat());
  FOutputBits = (FSourceBits == 15 || FSourceBits == 16) ? 24 : FSourceBits;
  FGrey = GrayScale;
  if (FGrey && FOutputBits > 8) FOutputBits = 8;

  const TBitmap* candidate = AlphaBitmap;
  const bool alphaUsable = candidate != nullptr && candidate != &bitmap && !candidate->Empty() &&
                           candidate->Width() == bitmap.Width() &&
                           candidate->Height() == bitmap.Height() &&
                           candidate->PixelFormat() == pf8bit;
  const bool rgbSource = FSourceBits >= 15;
  FHasAlpha = alphaUsable && (rgbSource || (FGrey && FSourceBits == 8));
  FAlpha = FHasAlpha ? candidate : nullptr;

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

uint8_t TPngWriteStream::GreyValueForChunk(TColor color) const {
  const uint8_t level = GreyLevel(color);
  if (FSourceBits == 1) return level >= 128 ? 1 : 0;
  if (FSourceBits == 4) return level / 16;
  return level;
}

void TPngWriteStream::WriteHeaderChunks() {
  const TBitmap& bitmap = Bitmap();
  std::vector<uint8_t> d;

  PutBE32(d, static_cast<uint32_t>(bitmap.Width()));
  PutBE32(d, static_cast<uint32_t>(bitmap.Height()));
  d.insert(d.end(), {FBitDepth, FColorType, 0, 0, static_cast<uint8_t>(Interlaced ? 1 : 0)});
  WriteChunk(kIHDR, d);

  const TPngTime time = UseCurrentTime ? TPngTime::Now() : (ImageTime ? *ImageTime : TPngTime{});
  if (time.Valid()) {
    d.clear();
    PutBE16(d, time.Year);
    d.insert(d.end(), {time.Month, time.Day, time.Hour, time.Minute, time.Second});
    WriteChunk(ktIME, d);
  }

  if (!Comment.empty()) {
    d.clear();
    PutText(d, "Comment");
    d.push_back(0);
    PutText(d, Comment);
    WriteChunk(ktEXt, d);
  }

  d.clear();
  PutText(d, "Software");
  d.push_back(0);
  PutText(d, kSoftwareText);
  WriteChunk(ktEXt, d);

  d.clear();
  PutText(d, kTpNgTag);
  d.insert(d.end(), {static_cast<uint8_t>(RowEventActive() ? 1 : 0), 0, 0, 0});
  WriteChunk(ktpNg, d);

  if (GifControl != nullptr &&
      (*GifControl)[0] | (*GifControl)[1] | (*GifControl)[2] | (*GifControl)[3])
    WriteChunk(kgIFg, *GifControl);

  // A gamma whose scaled value cannot be stored in the chunk's 32 bits (or is not a number)
  // is left out like a zero one.
  const double gamma = std::trunc(Gamma * 100000);
  if (gamma > 0 && gamma <= 4294967295.0) {
    d.clear();
    PutBE32(d, static_cast<uint32_t>(gamma));
    WriteChunk(kgAMA, d);
  }

  if (Chromaticity != nullptr && (*Chromaticity)[0] != 0 && (*Chromaticity)[1] != 0) {
    d.clear();
    for (uint32_t v : *Chromaticity) PutBE32(d, v);
    WriteChunk(kcHRM, d);
  }

  int32_t significant = SignificantBits;
  if (FSourceBits == 15) significant = 0x050505;
  if (FSourceBits == 16) significant = 0x050605;
  if (FSourceBits == 15 || FSourceBits == 16) {
    if (FHasAlpha) significant |= 0x08000000;
  }
  if (significant > 0 && !FGrey) {
    d.clear();
    const auto bits = static_cast<uint32_t>(significant);
    for (int i = 0; i < (FHasAlpha ? 4 : 3); ++i)
      d.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    WriteChunk(ksBIT, d);
  }

  const std::vector<TColor>& palette = bitmap.Palette();
  const bool paletteImage = !FGrey && FOutputBits <= 8;
  if (paletteImage && !palette.empty()) {
    d.clear();
    for (TColor c : palette) d.insert(d.end(), {RedOf(c), GreenOf(c), BlueOf(c)});
    WriteChunk(kPLTE, d);
  }

  if (BackgroundColor != clNone) {
    d.clear();
    if (FGrey) {
      PutBE16(d, GreyValueForChunk(BackgroundColor));
    } else if (paletteImage) {
      const int32_t index = NearestColorIndex(palette, BackgroundColor);
      if (index >= 0) d.push_back(static_cast<uint8_t>(index));
    } else {
      PutBE16(d, RedOf(BackgroundColor));
      PutBE16(d, GreenOf(BackgroundColor));
      PutBE16(d, BlueOf(BackgroundColor));
    }
    if (!d.empty()) WriteChunk(kbKGD, d);
  }

  TColor transparent = clNone;
  if (bitmap.Transparent())
    transparent = bitmap.TransparentColor();
  else if (TransColor != clNone)
    transparent = TransColor;
  if (!FHasAlpha && transparent != clNone) {
    d.clear();
    if (FGrey) {
      PutBE16(d, GreyValueForChunk(transparent));
    } else if (paletteImage) {
      const int32_t index = NearestColorIndex(palette, transparent);
      if (index >= 0) {
        d.assign(static_cast<size_t>(index) + 1, 0xFF);
        d.back() = 0;
      }
    } else {
      PutBE16(d, RedOf(transparent));
      PutBE16(d, GreenOf(transparent));
      PutBE16(d, BlueOf(transparent));
    }
    if (!d.empty()) WriteChunk(ktRNS, d);
  }

  if (PhysX >= 1 && PhysY >= 1) {
    d.clear();
    uint32_t x = static_cast<uint32_t>(PhysX), y = static_cast<uint32_t>(PhysY);
    uint8_t unit = PhysUnit;
    if (unit == 2) {
      // Pixels per inch to pixels per metre; a value the chunk's field cannot hold is a range
      // error, not a wrapped number.
      x = Narrow<uint32_t>(static_cast<int64_t>(PhysX * 100.0 / 254 * 100));
      y = Narrow<uint32_t>(static_cast<int64_t>(PhysY * 100.0 / 254 * 100));
      unit = 1;
    }
    PutBE32(d, x);
    PutBE32(d, y);
    d.push_back(unit);
    WriteChunk(kpHYs, d);
  }
}

void TPngWriteStream::BuildGreyMap() {
  FGreyMap.fill(0);
  FGreyInvert = false;
  const std::vector<TColor>& palette = Bitmap().Palette();
  if (palette.empty()) {
    for (int i = 0; i < (1 << FSourceBits); ++i)
      FGreyMap[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return;
  }
  // Entries the palette lacks show black, as the bitmap shows them.
  auto level = [&](size_t i) { return i < palette.size() ? GreyLevel(palette[i]) : uint8_t{0}; };
  switch (FSourceBits) {
    case 1: FGreyInvert = level(0) > level(1); break;
    case 4:
      for (size_t i = 0; i < 16; ++i) FGreyMap[i] = static_cast<uint8_t>(level(i) / 16);
      break;
    default:
      for (size_t i = 0; i < 256; ++i) FGreyMap[i] = level(i);
      break;
  }
}

void TPngWriteStream::ConvertRow(const TPngPass& pass, int32_t y, std::span<uint8_t> out) const {
  const TBitmap& bitmap = Bitmap();
  const std::span<const uint8_t> src(bitmap.ScanLine(y),
                                     static_cast<size_t>(bitmap.ScanLineSize()));
  std::span<const uint8_t> alpha;
  if (FAlpha != nullptr) alpha = {FAlpha->ScanLine(y), static_cast<size_t>(FAlpha->ScanLineSize())};
  const size_t start = pass.ColumnStart, step = pass.ColumnStep, count = pass.Width;
  const bool whole = step == 1;
  size_t o = 0;

  switch (FSourceBits) {
    case 1:
    case 4:
    case 8: {
      if (FHasAlpha) {  // 8-bit grey with alpha
        for (size_t k = 0, x = start; k < count; ++k, x += step) {
          out[o++] = FGreyMap[src[x]];
          out[o++] = static_cast<uint8_t>(~alpha[x]);
        }
      } else if (whole) {
        // Whole rows are taken byte for byte, padding bits of a last partial byte included.
        const size_t n = out.size();
        if (!FGrey) {
          std::memcpy(out.data(), src.subspan(0, n).data(), n);
        } else if (FSourceBits == 1) {
          for (size_t i = 0; i < n; ++i)
            out[i] = FGreyInvert ? static_cast<uint8_t>(~src[i]) : src[i];
        } else if (FSourceBits == 4) {
          for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<uint8_t>(FGreyMap[src[i] >> 4] << 4 | FGreyMap[src[i] & 15]);
        } else {
          for (size_t i = 0; i < n; ++i) out[i] = FGreyMap[src[i]];
        }
      } else if (FSourceBits == 8) {
        for (size_t k = 0, x = start; k < count; ++k, x += step)
          out[k] = FGrey ? FGreyMap[src[x]] : src[x];
      } else {
        // Sub-byte pixels of a pass, packed most significant bits first, zero padding.
        const size_t bits = static_cast<size_t>(FSourceBits);
        const size_t perByte = 8 / bits;
        const uint32_t mask = (1u << bits) - 1;
        std::fill(out.begin(), out.end(), uint8_t{0});
        for (size_t k = 0, x = start; k < count; ++k, x += step) {
          const size_t bitPos = x * bits;
          uint32_t v = (src[bitPos / 8] >> (8 - bits - bitPos % 8)) & mask;
          if (FGrey) v = bits == 1 ? (FGreyInvert ? v ^ 1 : v) : FGreyMap[v];
          out[k / perByte] |= static_cast<uint8_t>(v << (8 - bits - (k % perByte) * bits));
        }
      }
      break;
    }
    case 15:
    case 16: {
      for (size_t k = 0, x = start; k < count; ++k, x += step) {
        const uint32_t w = static_cast<uint32_t>(src[2 * x] | src[2 * x + 1] << 8);
        uint8_t r, g, b;
        if (FSourceBits == 15) {
          r = Widen5((w >> 10) & 31);
          g = Widen5((w >> 5) & 31);
        } else {
          r = Widen5(w >> 11);
          g = Widen6((w >> 5) & 63);
        }
        b = Widen5(w & 31);
        if (FGrey) {
          out[o++] = GreyLevel(r, g, b);
        } else {
          out[o++] = r;
          out[o++] = g;
          out[o++] = b;
        }
        if (FHasAlpha) out[o++] = static_cast<uint8_t>(~alpha[x]);
      }
      break;
    }
    default: {  // 24 and 32 bits: blue, green, red (and a fourth byte that is skipped)
      const size_t bytes = FSourceBits == 32 ? 4 : 3;
      if (!FGrey && !FHasAlpha) {
        uint8_t* q = out.subspan(0, count * 3).data();
        const uint8_t* p =
            src.subspan(0, count == 0 ? 0 : ((count - 1) * step + start) * bytes + 3).data() +
            start * bytes;
        const size_t stride = step * bytes;
        for (size_t k = 0; k < count; ++k, p += stride, q += 3) {
          q[0] = p[2];
          q[1] = p[1];
          q[2] = p[0];
        }
        break;
      }
      for (size_t k = 0, x = start; k < count; ++k, x += step) {
        const size_t p = x * bytes;
        if (FGrey) {
          out[o++] = GreyLevel(src[p + 2], src[p + 1], src[p]);
        } else {
          out[o++] = src[p + 2];
          out[o++] = src[p + 1];
          out[o++] = src[p];
        }
        if (FHasAlpha) out[o++] = static_cast<uint8_t>(~alpha[x]);
      }
      break;
    }
  }
}

void TPngWriteStream::WriteImageData() {
  const TBitmap& bitmap = Bitmap();
  const auto width = static_cast<uint32_t>(bitmap.Width());
  const auto height = static_cast<uint32_t>(bitmap.Height());
  auto rowBytesOf = [&](uint32_t pixels) {
    return CheckedAddSize(CheckedMulSize(pixels, static_cast<size_t>(FPngBits)), 7) / 8;
  };
  if (FGrey && FSourceBits <= 8) BuildGreyMap();
  const bool started = FDeflater.Init(
      ZlibLevel(CompressionLevel), static_cast<size_t>(FIdatSize), rowBytesOf(width), FPngBits,
      FOutputBits, FilterType, [this](std::span<const uint8_t> data) { WriteChunk(kIDAT, data); });
  if (!started) throw EPngError(png_messages::kWriteError);

  SetProgressStage(ProgressRowTotal(height, Interlaced), 0);
  try {
    int32_t rowNumber = 0;
    const int passes = Interlaced ? kAdam7Passes : 1;
    for (int index = 0; index < passes; ++index) {
      if (Interlaced && Adam7PassSkipped(index, width, height)) continue;
      const TPngPass pass =
          Interlaced ? Adam7Pass(index, width, height) : SinglePass(width, height);
      const size_t rowBytes = rowBytesOf(pass.Width);
      FDeflater.StartPass(rowBytes);
      for (uint32_t r = 0, y = pass.RowStart; r < pass.Height; ++r, y += pass.RowStep) {
        const std::span<uint8_t> row = FDeflater.Row();
        ConvertRow(pass, static_cast<int32_t>(y), row);
        if (RowEventActive())
          OnWriteRow(*this, row, RowKey, rowNumber, static_cast<int32_t>(rowBytes));
        if (!FDeflater.WriteRow()) throw EPngError(png_messages::kWriteError);
        ++rowNumber;
        if (rowNumber % 4 == 2 || height < 4) StepProgress(rowNumber);
      }
    }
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
