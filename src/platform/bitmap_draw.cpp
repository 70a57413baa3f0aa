// Drawing on a bitmap: fill, raster operations between bitmaps, stretching and the mask.
#include <algorithm>
#include <cstring>

#include "platform/bitmap.h"
#include "platform/bitmap_pixels.h"

namespace pictrove {
namespace {

// Applies one raster operation to a single pixel value. The mask keeps the two NOT cases inside
// the format's bits: for pf4bit, NOT 0x3 is 0xFFFFFFFC, and masking with 0xF gives 0xC. AND, OR
// and XOR need no mask because both operands already fit.
inline uint32_t Combine(uint32_t dest, uint32_t source, TCopyMode mode, uint32_t mask) {
  switch (mode) {
    case cmSrcCopy: return source;
    case cmSrcAnd: return dest & source;
    case cmSrcPaint: return dest | source;
    case cmSrcInvert: return dest ^ source;
    case cmNotSrcCopy: return ~source & mask;
    case cmDstInvert: return ~dest & mask;
  }
  // An unknown mode leaves the destination pixel as it was.
  return dest;
}

// The same operation on whole bytes, for rows whose pixels line up byte for byte.
void CombineBytes(uint8_t* dest, const uint8_t* source, size_t count, TCopyMode mode) {
  // Row padding bytes are combined too, so cmNotSrcCopy and cmDstInvert also flip the padding
  // bits. On 32-bit rows NOT flips the alpha byte as well, which is what Combine does with mask
  // 0xFFFFFFFF.
  switch (mode) {
    case cmSrcCopy: std::memcpy(dest, source, count); return;
    case cmSrcAnd: for (size_t i = 0; i < count; ++i) dest[i] &= source[i]; return;
    case cmSrcPaint: for (size_t i = 0; i < count; ++i) dest[i] |= source[i]; return;
    case cmSrcInvert: for (size_t i = 0; i < count; ++i) dest[i] ^= source[i]; return;
    case cmNotSrcCopy: for (size_t i = 0; i < count; ++i) dest[i] = static_cast<uint8_t>(~source[i]); return;
    case cmDstInvert: for (size_t i = 0; i < count; ++i) dest[i] = static_cast<uint8_t>(~dest[i]); return;
  }
}

// Raw values can be carried over only when they stand for the same colours. That means the same
// format and, for palette formats, equal palettes. Direct formats ignore the palette.
bool SamePixelValues(const TBitmap& a, const TBitmap& b) {
  return a.PixelFormat() == b.PixelFormat() && (!IsPaletteFormat(a.PixelFormat()) || a.Palette() == b.Palette());
}

// The intersection of `rect` with the bitmap's area.
TRect Clip(const TRect& rect, const TBitmap& bitmap) {
  // Only the near edges are clamped to 0 and the far edges to the size, so the result may be empty
  // or inverted; callers test Left >= Right and Top >= Bottom. For example, {-5, -5, 10, 10} on a
  // 4 x 4 bitmap gives {0, 0, 4, 4}.
  return {std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, bitmap.Width()),
          std::min(rect.Bottom, bitmap.Height())};
}

}  // namespace

void TBitmap::Fill(TColor color, TCopyMode mode) { FillRect({0, 0, FWidth, FHeight}, color, mode); }

void TBitmap::FillRect(const TRect& rect, TColor color, TCopyMode mode) {
  const TRect area = Clip(rect, *this);
  // Nothing to draw, so Changed is not called.
  if (area.Left >= area.Right || area.Top >= area.Bottom) return;
  // The colour is converted once for the whole fill; palette formats take the nearest entry here.
  const uint32_t value = ColorToValue(color);
  const uint32_t mask = pixels::ValueMask(FPixelFormat);
  // The pattern's padding bytes stay 0. A full-width cmSrcCopy therefore zeroes the row padding,
  // and cmNotSrcCopy sets it to all ones.
  if (area.Left == 0 && area.Right == FWidth) {
    // One row of the colour, then every row combined with it byte for byte.
    std::vector<uint8_t> pattern(static_cast<size_t>(FRowSize));
    for (int32_t x = 0; x < FWidth; ++x) pixels::Write(pattern.data(), x, FPixelFormat, value);
    for (int32_t y = area.Top; y < area.Bottom; ++y)
      CombineBytes(ScanLine(y), pattern.data(), pattern.size(), mode);
  } else {
    // A partial width goes pixel by pixel, because a byte at the edge of a 1- or 4-bit rectangle
    // can also hold pixels outside it.
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
      uint8_t* row = ScanLine(y);
      for (int32_t x = area.Left; x < area.Right; ++x)
        pixels::Write(row, x, FPixelFormat, Combine(pixels::Read(row, x, FPixelFormat), value, mode, mask));
    }
  }
  Changed();
}

// cmDstInvert never reads the source value, so the colour passed has no effect on the result.
void TBitmap::Invert() { FillRect({0, 0, FWidth, FHeight}, clBlack, cmDstInvert); }

void TBitmap::Draw(int32_t x, int32_t y, const TBitmap& source, TCopyMode mode) {
  // Equal source and destination sizes make CopyRect's scaling the identity: sx = sourceRect.Left
  // + (x - x).
  CopyRect({x, y, x + source.Width(), y + source.Height()}, source, {0, 0, source.Width(), source.Height()}, mode);
}

void TBitmap::StretchDraw(const TRect& destRect, const TBitmap& source) {
  CopyRect(destRect, source, {0, 0, source.Width(), source.Height()}, cmSrcCopy);
}

void TBitmap::CopyRect(const TRect& destRect, const TBitmap& source, const TRect& sourceRect, TCopyMode mode) {
  // Copying from itself goes through a snapshot. Otherwise pixels already written would be read
  // back as source where the two rectangles overlap.
  if (&source == this) {
    const TBitmap copy(source);
    CopyRect(destRect, copy, sourceRect, mode);
    return;
  }
  // The widths are computed in 64 bits so that, for example, Right = INT32_MAX with Left = -1
  // cannot overflow.
  const int64_t destW = int64_t{destRect.Right} - destRect.Left, destH = int64_t{destRect.Bottom} - destRect.Top;
  const int64_t srcW = int64_t{sourceRect.Right} - sourceRect.Left, srcH = int64_t{sourceRect.Bottom} - sourceRect.Top;
  // Returning here also keeps destW and destH away from zero, since they are divisors below.
  if (destW <= 0 || destH <= 0 || srcW <= 0 || srcH <= 0) return;
  const TRect area = Clip(destRect, *this);
  if (area.Left >= area.Right || area.Top >= area.Bottom) return;

  const bool raw = SamePixelValues(*this, source);
  const uint32_t mask = pixels::ValueMask(FPixelFormat);
  // Whole rows that line up byte for byte: the common case of masking one image by another.
  if (raw && destW == srcW && destH == srcH && destRect.Left == 0 && sourceRect.Left == 0 &&
      destW == FWidth && srcW == source.Width() && FRowSize == source.ScanLineSize()) {
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
      const int64_t sy = sourceRect.Top + (y - destRect.Top);
      // Source rows outside the source bitmap leave the destination row unchanged.
      if (sy < 0 || sy >= source.Height()) continue;
      CombineBytes(ScanLine(y), source.ScanLine(static_cast<int32_t>(sy)), static_cast<size_t>(FRowSize), mode);
    }
    Changed();
    return;
  }

  // This maps source colours to this bitmap's values, so a palette is not searched again for
  // repeated colours.
  pixels::ColorValueCache cache(FPixelFormat, FPalette);
  const TPixelFormat sourceFormat = source.PixelFormat();
  for (int32_t y = area.Top; y < area.Bottom; ++y) {
    // Nearest-pixel mapping truncates. y - destRect.Top is never negative, since area.Top >=
    // destRect.Top. With destH 4 and srcH 2, offsets 0, 1, 2 and 3 read source offsets 0, 0, 1 and
    // 1.
    const int64_t sy = sourceRect.Top + (y - destRect.Top) * srcH / destH;
    if (sy < 0 || sy >= source.Height()) continue;
    const uint8_t* sourceRow = source.ScanLine(static_cast<int32_t>(sy));
    uint8_t* row = ScanLine(y);
    for (int32_t x = area.Left; x < area.Right; ++x) {
      const int64_t sx = sourceRect.Left + (x - destRect.Left) * srcW / destW;
      if (sx < 0 || sx >= source.Width()) continue;
      uint32_t value = pixels::Read(sourceRow, static_cast<int32_t>(sx), sourceFormat);
      // Without shared values the pixel goes through its colour, e.g. a pf8bit index becomes its
      // palette colour and then this format's value.
      if (!raw) value = cache.Get(pixels::ValueToColor(value, sourceFormat, source.Palette()));
      pixels::Write(row, x, FPixelFormat, Combine(pixels::Read(row, x, FPixelFormat), value, mode, mask));
    }
  }
  Changed();
}

void TBitmap::Mask(TColor transparentColor) {
  // A new bitmap starts zeroed, so every pixel is 0 (black) until it matches the key.
  TBitmap mask(FWidth, FHeight, pf1bit);
  mask.FPalette = {clBlack, clWhite};
  // Only the RGB part of the given colour is compared.
  const TColor key = RgbOnly(transparentColor);
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* row = ScanLine(y);
    uint8_t* maskRow = mask.ScanLine(y);
    for (int32_t x = 0; x < FWidth; ++x) {
      const TColor color = pixels::ValueToColor(pixels::Read(row, x, FPixelFormat), FPixelFormat, FPalette);
      if (color == key) pixels::Write(maskRow, x, pf1bit, 1);
    }
  }
  // Of the transparency settings, only the Transparent flag is copied onto the mask.
  mask.FTransparent = FTransparent;
  TakeImage(std::move(mask));
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  // For the same format the pixels are untouched and Changed is not called. A palette format only
  // gets its default palette if it has none.
  if (format == FPixelFormat) {
    if (IsPaletteFormat(format) && FPalette.empty()) FPalette = DefaultPalette(format);
    return;
  }
  TBitmap converted;
  converted.Reallocate(FWidth, FHeight, format);
  converted.FTransparent = FTransparent;
  converted.FTransparentMode = FTransparentMode;
  converted.FTransparentColor = FTransparentColor;
  // limit is the number of indices the new format can address: 2, 16 or 256. It is 0 for direct
  // formats.
  const uint32_t limit = IsPaletteFormat(format) ? 1u << StorageBits(format) : 0;
  // A palette that still fits the new format is kept, and so are the pixel values it holds.
  const bool keepPalette = IsPaletteFormat(format) && IsPaletteFormat(FPixelFormat) && !FPalette.empty() &&
                           FPalette.size() <= limit;
  if (IsPaletteFormat(format)) converted.FPalette = keepPalette ? FPalette : DefaultPalette(format);
  pixels::ColorValueCache cache(format, converted.FPalette);
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* row = ScanLine(y);
    uint8_t* out = converted.ScanLine(y);
    for (int32_t x = 0; x < FWidth; ++x) {
      const uint32_t value = pixels::Read(row, x, FPixelFormat);
      uint32_t result;
      // Indices past the palette's end fall to the last branch; they read as black and map to the
      // entry nearest black.
      if (keepPalette && value < FPalette.size()) {
        result = value;
      } else if (format == pf32bit && FPixelFormat == pf24bit) {
        // 24 to 32 bits keeps the value, so alpha is 0.
        result = value;
      } else if (format == pf24bit && FPixelFormat == pf32bit) {
        result = value & 0xFFFFFF;
      } else {
        // Every other pair goes through the colour. For example, pf16bit 0xF800 reads as red 255,
        // which becomes pf15bit 0x7C00.
        result = cache.Get(pixels::ValueToColor(value, FPixelFormat, FPalette));
      }
      pixels::Write(out, x, format, result);
    }
  }
  // converted already holds the transparency settings copied above.
  TakeImage(std::move(converted));
  Changed();
}

}  // namespace pictrove
