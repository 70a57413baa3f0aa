/*
 * Implements TBitmap, an in-memory image whose rows are padded to 4-byte multiples and whose
 * pixels are 1 to 32 bits, with a palette for the 1-, 4- and 8-bit formats and a
 * transparent-colour setting. Pixels are reached through ScanLine, which the pixels helpers read
 * and write in the bitmap's format. BMP bytes come in and go out through ReadBmpImage and
 * WriteBmpImage. Reallocate sets the size and zeroes the storage; SetSize builds a resized copy
 * and takes it over. Most changes end by calling Changed, which runs OnChange; moves and raw
 * SetPixelValue writes do not.
 */
#include "platform/bitmap.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/bitmap_pixels.h"
#include "platform/bmp_reader.h"
#include "platform/bmp_writer.h"
#include "platform/checked.h"

namespace pictrove {

// The bits one pixel occupies in a row: pf15bit is stored in 16, and a format not listed falls
// back to 24.
int32_t StorageBits(TPixelFormat format) {
  switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit: return 32;
  }
  return 24;
}

// Unlike StorageBits, reports pf15bit's nominal depth of 15.
int32_t PixelFormatBits(TPixelFormat format) { return format == pf15bit ? 15 : StorageBits(format); }

// Any depth not listed, such as 2 or 24, maps to pf24bit.
TPixelFormat PixelFormatOfBits(int32_t bits) {
  switch (bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 15: return pf15bit;
    case 16: return pf16bit;
    case 32: return pf32bit;
    default: return pf24bit;
  }
}

bool IsPaletteFormat(TPixelFormat format) { return format == pf1bit || format == pf4bit || format == pf8bit; }

// Rounds a row's bits up to a whole number of 32-bit words. For example, 5 pixels at 4 bits make
// 20 bits, and (20 + 31) / 32 * 4 = 4 bytes; 10 pixels at 24 bits make 240 bits, which gives 32
// bytes. Overflow raises from the checked helpers.
int32_t BytesPerScanLine(int32_t width, TPixelFormat format) {
  const int32_t bits = CheckedAdd(CheckedMul(width, StorageBits(format)), 31);
  return bits / 32 * 4;
}

std::vector<TColor> DefaultPalette(TPixelFormat format) {
  // The 16 colours of the standard icon and VGA palette.
  static constexpr TColor kStandard16[16] = {
      MakeColor(0, 0, 0),       MakeColor(128, 0, 0),   MakeColor(0, 128, 0),   MakeColor(128, 128, 0),
      MakeColor(0, 0, 128),     MakeColor(128, 0, 128), MakeColor(0, 128, 128), MakeColor(128, 128, 128),
      MakeColor(192, 192, 192), MakeColor(255, 0, 0),   MakeColor(0, 255, 0),   MakeColor(255, 255, 0),
      MakeColor(0, 0, 255),     MakeColor(255, 0, 255), MakeColor(0, 255, 255), MakeColor(255, 255, 255)};
  // pf1bit gets black then white, and pf4bit gets the 16 standard colours. pf8bit adds a 6×6×6
  // cube with levels 0 to 255 in steps of 51, then greys 11, 21, … 241 up to 256 entries. Formats
  // with more bits get no palette.
  switch (format) {
    case pf1bit: return {clBlack, clWhite};
    case pf4bit: return {std::begin(kStandard16), std::end(kStandard16)};
    case pf8bit: {
      std::vector<TColor> palette(std::begin(kStandard16), std::end(kStandard16));
      for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
          for (int b = 0; b < 6; ++b)
            palette.push_back(MakeColor(static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51),
                                        static_cast<uint8_t>(b * 51)));
      // 24 greys strictly between the cube's levels fill the table to 256.
      for (int i = 1; palette.size() < 256; ++i) {
        const auto level = static_cast<uint8_t>(i * 10 + 1);
        palette.push_back(MakeColor(level, level, level));
      }
      return palette;
    }
    default: return {};
  }
}

TBitmap::TBitmap(int32_t width, int32_t height, TPixelFormat format) {
  Reallocate(width, height, format);
  // Only palette formats start with a palette; the new pixels are all value 0.
  if (IsPaletteFormat(format)) FPalette = DefaultPalette(format);
}

TBitmap::TBitmap(const TBitmap& other) { CopyImage(other); }

// Copy assignment runs Changed, while the copy constructor does not. CopyImage leaves OnChange and
// OnProgress alone, so handlers stay with their object.
TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other) {
    CopyImage(other);
    Changed();
  }
  return *this;
}

TBitmap::TBitmap(TBitmap&& other) noexcept { TakeImage(std::move(other)); }

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
  if (this != &other) TakeImage(std::move(other));
  return *this;
}

void TBitmap::CopyImage(const TBitmap& other) {
  FWidth = other.FWidth;
  FHeight = other.FHeight;
  FRowSize = other.FRowSize;
  FPixelFormat = other.FPixelFormat;
  FPalette = other.FPalette;
  FBits = other.FBits;
  FTransparent = other.FTransparent;
  FTransparentMode = other.FTransparentMode;
  FTransparentColor = other.FTransparentColor;
}

// The source is left 0×0 in its old format. Its vectors are cleared explicitly because a
// moved-from vector's contents are unspecified. Changed is not run.
void TBitmap::TakeImage(TBitmap&& other) noexcept {
  FWidth = std::exchange(other.FWidth, 0);
  FHeight = std::exchange(other.FHeight, 0);
  FRowSize = std::exchange(other.FRowSize, 0);
  FPixelFormat = other.FPixelFormat;
  FPalette = std::move(other.FPalette);
  FBits = std::move(other.FBits);
  FTransparent = other.FTransparent;
  FTransparentMode = other.FTransparentMode;
  FTransparentColor = other.FTransparentColor;
  other.FPalette.clear();
  other.FBits.clear();
}

// Same as copy assignment, so OnChange runs.
void TBitmap::Assign(const TBitmap& source) { *this = source; }

// Checks the size and allocates zeroed rows; the pixels of the old memory are dropped.
void TBitmap::Reallocate(int32_t width, int32_t height, TPixelFormat format) {
  // The pixel count is multiplied in 64 bits so the limit test cannot overflow. An overflow in the
  // row size or the total byte count is also reported as EInvalidGraphic. The palette and
  // transparency are left as they were.
  if (width < 0 || height < 0 || int64_t{width} * height > kMaxBitmapPixels) throw EInvalidGraphic();
  int32_t rowSize = 0;
  size_t total = 0;
  try {
    rowSize = BytesPerScanLine(width, format);
    total = CheckedMulSize(static_cast<size_t>(rowSize), static_cast<size_t>(height));
  } catch (const EIntOverflow&) {
    throw EInvalidGraphic();
  }
  FBits.assign(total, 0);
  FWidth = width;
  FHeight = height;
  FRowSize = rowSize;
  FPixelFormat = format;
}

void TBitmap::SetSize(int32_t width, int32_t height) {
  // An unchanged size returns without running Changed.
  if (width == FWidth && height == FHeight) return;
  TBitmap resized;
  resized.Reallocate(width, height, FPixelFormat);
  resized.FPalette = FPalette;
  resized.FTransparent = FTransparent;
  resized.FTransparentMode = FTransparentMode;
  resized.FTransparentColor = FTransparentColor;
  // Keep the top-left pixels: whole bytes first, then the pixels of a partial last byte.
  const int32_t keepWidth = std::min(width, FWidth);
  const int32_t keepHeight = std::min(height, FHeight);
  const int32_t bits = StorageBits(FPixelFormat);
  // For example, at 4 bits with 5 kept pixels, wholeBytes is 20 / 8 = 2, which copies 4 pixels;
  // the loop then starts at x = 2 * 8 / 4 = 4 and copies that one pixel alone. Pixels beyond the
  // old size stay value 0.
  const int32_t wholeBytes = static_cast<int32_t>(int64_t{keepWidth} * bits / 8);
  for (int32_t y = 0; y < keepHeight; ++y) {
    if (wholeBytes > 0) std::memcpy(resized.ScanLine(y), ScanLine(y), static_cast<size_t>(wholeBytes));
    for (int32_t x = wholeBytes * 8 / bits; x < keepWidth; ++x) resized.SetPixelValue(x, y, PixelValue(x, y));
  }
  // Takes over the resized image but keeps this object's handlers.
  TakeImage(std::move(resized));
  Changed();
}

// Resets to the state of an empty pf24bit bitmap with automatic transparency.
void TBitmap::Clear() {
  FWidth = FHeight = FRowSize = 0;
  FPixelFormat = pf24bit;
  FPalette.clear();
  FBits.clear();
  FTransparent = false;
  FTransparentMode = tmAuto;
  FTransparentColor = clNone;
  Changed();
}

void TBitmap::SetPalette(std::vector<TColor> entries) {
  // More than 256 entries raise ERangeError. Each entry passes through RgbOnly. The palette's
  // length is not checked against the pixel format.
  if (entries.size() > 256) throw ERangeError();
  for (TColor& entry : entries) entry = RgbOnly(entry);
  FPalette = std::move(entries);
  Changed();
}

uint8_t* TBitmap::ScanLine(int32_t y) {
  // Only y is checked; the pointer stays valid until the storage is reallocated or moved.
  if (y < 0 || y >= FHeight) throw ERangeError();
  return FBits.data() + static_cast<size_t>(y) * static_cast<size_t>(FRowSize);
}

const uint8_t* TBitmap::ScanLine(int32_t y) const {
  if (y < 0 || y >= FHeight) throw ERangeError();
  return FBits.data() + static_cast<size_t>(y) * static_cast<size_t>(FRowSize);
}

uint32_t TBitmap::PixelValue(int32_t x, int32_t y) const {
  // Raw pixel access throws for coordinates outside the bitmap and does not run Changed.
  if (x < 0 || x >= FWidth) throw ERangeError();
  return pixels::Read(ScanLine(y), x, FPixelFormat);
}

void TBitmap::SetPixelValue(int32_t x, int32_t y, uint32_t value) {
  if (x < 0 || x >= FWidth) throw ERangeError();
  pixels::Write(ScanLine(y), x, FPixelFormat, value);
}

TColor TBitmap::Pixel(int32_t x, int32_t y) const {
  // Colour access is lenient: a pixel outside the bitmap reads as clNone.
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return clNone;
  return pixels::ValueToColor(pixels::Read(ScanLine(y), x, FPixelFormat), FPixelFormat, FPalette);
}

void TBitmap::SetPixel(int32_t x, int32_t y, TColor color) {
  // Writes outside the bitmap are silently ignored and run no Changed.
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  pixels::Write(ScanLine(y), x, FPixelFormat, ColorToValue(color));
  Changed();
}

uint32_t TBitmap::ColorToValue(TColor color) const {
  return pixels::ColorToValue(color, FPixelFormat, FPalette);
}

TColor TBitmap::TransparentColor() const {
  // In automatic mode a monochrome bitmap uses white; any other bitmap uses the pixel at x 0 in
  // the last row. An empty bitmap asks for row −1, which Pixel answers with clNone.
  if (FTransparentMode == tmFixed) return FTransparentColor;
  if (Monochrome()) return clWhite;
  return Pixel(0, FHeight - 1);
}

void TBitmap::SetTransparentColor(TColor color) {
  FTransparentColor = color;
  // Setting clNone switches back to automatic mode.
  FTransparentMode = color == clNone ? tmAuto : tmFixed;
}

void TBitmap::LoadFromStream(TStream& stream) {
  const uint64_t start = stream.Position();
  const uint64_t size = stream.Size();
  // Reads everything from the current position to the end, then moves the position back to just
  // after the bytes the BMP used, so that data following it stays for the next reader. If parsing
  // throws, the stream is left at its end and the bitmap is unchanged.
  std::vector<uint8_t> bytes(static_cast<size_t>(size > start ? size - start : 0));
  stream.ReadBuffer(bytes.data(), bytes.size());
  size_t consumed = 0;
  TBitmap loaded = ReadBmpImage(ByteView(bytes), &consumed);
  stream.SetPosition(start + consumed);
  *this = std::move(loaded);
  Changed();
}

void TBitmap::LoadFromBytes(ByteView bytes) {
  *this = ReadBmpImage(bytes, nullptr);
  Changed();
}

void TBitmap::LoadFromFile(const std::string& path) { LoadFromBytes(ByteView(ReadWholeFile(path))); }

void TBitmap::SaveToStream(TStream& stream) const {
  const std::vector<uint8_t> bytes = SaveToBytes();
  stream.WriteBuffer(bytes.data(), bytes.size());
}

std::vector<uint8_t> TBitmap::SaveToBytes() const { return WriteBmpImage(*this); }

void TBitmap::SaveToFile(const std::string& path, WriteMode mode) const {
  WriteWholeFile(path, ByteView(SaveToBytes()), mode);
}

void TBitmap::Progress(TProgressStage stage, uint8_t percentDone, bool redrawNow, const TRect& rect,
                       const std::string& message) {
  // Runs only when a handler is set.
  if (OnProgress) OnProgress(*this, stage, percentDone, redrawNow, rect, message);
}

void TBitmap::Changed() {
  if (OnChange) OnChange(*this);
}

}  // namespace pictrove
