// The encoder's header and ancillary chunks: IHDR, tIME, tEXt, tpNg, gIFg, gAMA, cHRM, sBIT,
// PLTE, bKGD, tRNS and pHYs, each written when its condition holds.
#include <cmath>
#include <vector>

#include "codecs/png/graphic_helpers.h"
#include "codecs/png/png_write_stream.h"
#include "platform/checked.h"

namespace pictrove {

namespace {

// Writes the low 16 bits of v, high byte first.
void PutBE16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// 0x01020304 is written as 01 02 03 04.
void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
  PutBE16(out, v >> 16);
  PutBE16(out, v);
}

void PutText(std::vector<uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

// Scales the 8-bit grey level to the source depth: at 1 bit 128 and above gives 1; at 4 bits 200
// gives 12.
uint8_t TPngWriteStream::GreyValueForChunk(TColor color) const {
  const uint8_t level = GreyLevel(color);
  if (FSourceBits == 1) return level >= 128 ? 1 : 0;
  if (FSourceBits == 4) return level / 16;
  return level;
}

// IHDR goes first, and PLTE is written before the bKGD and tRNS chunks that use its indices.
void TPngWriteStream::WriteHeaderChunks() {
  const TBitmap& bitmap = Bitmap();
  std::vector<uint8_t> d;

  PutBE32(d, static_cast<uint32_t>(bitmap.Width()));
  PutBE32(d, static_cast<uint32_t>(bitmap.Height()));
  // Compression and filter method 0; interlace method 1 only when Interlaced.
  d.insert(d.end(), {FBitDepth, FColorType, 0, 0, static_cast<uint8_t>(Interlaced ? 1 : 0)});
  WriteChunk(kIHDR, d);

  // UseCurrentTime takes precedence over ImageTime; with neither, the zeroed record has year 0,
  // fails Valid, and no tIME is written.
  const TPngTime time = UseCurrentTime ? TPngTime::Now() : (ImageTime ? *ImageTime : TPngTime{});
  if (time.Valid()) {
    d.clear();
    PutBE16(d, time.Year);
    d.insert(d.end(), {time.Month, time.Day, time.Hour, time.Minute, time.Second});
    WriteChunk(ktIME, d);
  }

  // Keyword, a NUL separator, then the text.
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
  // The tag, then four bytes, the first of them 1 when RowEventActive().
  d.insert(d.end(), {static_cast<uint8_t>(RowEventActive() ? 1 : 0), 0, 0, 0});
  WriteChunk(ktpNg, d);

  // Written only when at least one of the four bytes is non-zero.
  if (GifControl != nullptr &&
      (*GifControl)[0] | (*GifControl)[1] | (*GifControl)[2] | (*GifControl)[3])
    WriteChunk(kgIFg, *GifControl);

  // A gamma whose scaled value cannot be stored in the chunk's 32 bits (or is not a number)
  // is left out like a zero one.
  const double gamma = std::trunc(Gamma * 100000);
  // Gamma 0.45455 is stored as 45455.
  if (gamma > 0 && gamma <= 4294967295.0) {
    d.clear();
    PutBE32(d, static_cast<uint32_t>(gamma));
    WriteChunk(kgAMA, d);
  }

  // Written only when the white point's x and y are both non-zero.
  if (Chromaticity != nullptr && (*Chromaticity)[0] != 0 && (*Chromaticity)[1] != 0) {
    d.clear();
    for (uint32_t v : *Chromaticity) PutBE32(d, v);
    WriteChunk(kcHRM, d);
  }

  int32_t significant = SignificantBits;
  // One byte per channel, red in the lowest byte: 15 bits give 5,5,5 and 16 bits give 5,6,5, with
  // alpha 8 in the top byte.
  if (FSourceBits == 15) significant = 0x050505;
  if (FSourceBits == 16) significant = 0x050605;
  if (FSourceBits == 15 || FSourceBits == 16) {
    if (FHasAlpha) significant |= 0x08000000;
  }
  // Not written for grey images, or when no positive value is left.
  if (significant > 0 && !FGrey) {
    d.clear();
    const auto bits = static_cast<uint32_t>(significant);
    // Three bytes, or four with alpha, taken from the lowest byte up.
    for (int i = 0; i < (FHasAlpha ? 4 : 3); ++i)
      d.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    WriteChunk(ksBIT, d);
  }

  const std::vector<TColor>& palette = bitmap.Palette();
  // Any non-grey output of 8 bits or fewer is written with a palette.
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
      // A negative index leaves d empty, so no bKGD is written.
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
  // The bitmap's own transparent colour takes precedence over TransColor; with alpha, no tRNS is
  // written.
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
        // Every entry up to the index is opaque and the last is 0: index 2 gives FF FF 00.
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

  // Written only when both densities are at least 1.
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

}  // namespace pictrove
