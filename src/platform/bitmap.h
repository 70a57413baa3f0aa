// TBitmap: the device-independent bitmap the codecs and the export and import work on.
//
// Pixels are held top-down, each row packed as a DIB row padded to a multiple of 4 bytes:
// 1- and 4-bit pixels most significant bits first, 15/16-bit pixels as little-endian words
// (5-5-5 / 5-6-5), 24-bit pixels as B,G,R and 32-bit pixels as B,G,R,A. Palette formats keep
// up to 256 colour entries. Every size is checked: a bitmap of more than kMaxBitmapPixels
// pixels, or whose memory cannot be measured in 32 bits, raises EInvalidGraphic.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/byte_view.h"
#include "platform/color.h"
#include "platform/streams.h"

namespace pictrove {

enum TPixelFormat : uint8_t { pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

// The raster operations of Draw and CopyRect (D = destination pixel, S = source pixel).
enum TCopyMode : uint8_t {
  cmSrcCopy,    // D := S
  cmSrcAnd,     // D := D AND S
  cmSrcPaint,   // D := D OR S
  cmSrcInvert,  // D := D XOR S
  cmNotSrcCopy, // D := NOT S
  cmDstInvert,  // D := NOT D (the source is not read)
};

// Auto: the transparent colour is the bottom-left pixel (white for a 1-bit bitmap).
// Fixed: the colour last given to SetTransparentColor.
enum TTransparentMode : uint8_t { tmAuto, tmFixed };

enum TProgressStage : uint8_t { psStarting, psRunning, psEnding };

struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
};

class TBitmap;

// Progress of a long operation on a bitmap (a codec's load or save).
using TProgressEvent = std::function<void(TBitmap& sender, TProgressStage stage, uint8_t percentDone,
                                          bool redrawNow, const TRect& rect, const std::string& message)>;
using TNotifyEvent = std::function<void(TBitmap& sender)>;

// The largest bitmap accepted: more pixels than this is taken for a malformed size.
constexpr int64_t kMaxBitmapPixels = int64_t{1} << 28;

// Bits one pixel occupies in memory (15-bit pixels take 16).
int32_t StorageBits(TPixelFormat format);
// The nominal bit count of a format: 1, 4, 8, 15, 16, 24 or 32.
int32_t PixelFormatBits(TPixelFormat format);
// The format of 1, 4, 8, 15, 16, 24 or 32 bits; any other count gives pf24bit.
TPixelFormat PixelFormatOfBits(int32_t bits);
// True for pf1bit, pf4bit and pf8bit.
bool IsPaletteFormat(TPixelFormat format);
// Bytes of one DIB row: (width x storage bits + 31) / 32 x 4, checked (EIntOverflow).
int32_t BytesPerScanLine(int32_t width, TPixelFormat format);
// The palette a format gets when it has none: black/white for 1 bit, the 16 standard colours
// for 4 bits, a 256-colour table (16 standard colours, a 6x6x6 cube, a grey ramp) for 8 bits.
std::vector<TColor> DefaultPalette(TPixelFormat format);

class TBitmap {
 public:
  // An empty 0 x 0 bitmap of 24 bits per pixel.
  TBitmap() = default;
  // A zeroed bitmap; palette formats get the format's default palette. EInvalidGraphic for an
  // absurd size.
  TBitmap(int32_t width, int32_t height, TPixelFormat format = pf24bit);
  // Copies pixels, format, palette and transparency; events are not copied.
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);
  // Moves the image; events stay with each object.
  TBitmap(TBitmap&& other) noexcept;
  TBitmap& operator=(TBitmap&& other) noexcept;
  virtual ~TBitmap() = default;

  // Copies pixels, pixel format, palette and transparency from `source` (not its events).
  void Assign(const TBitmap& source);

  // --- size and format ---------------------------------------------------------------------
  // Width in pixels.
  int32_t Width() const { return FWidth; }
  // Height in pixels.
  int32_t Height() const { return FHeight; }
  // True when the bitmap has no pixels.
  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  // Resizes keeping the top-left pixels; new pixels are 0. Raises EInvalidGraphic for a
  // negative or absurd size.
  void SetSize(int32_t width, int32_t height);
  // SetSize with the height kept.
  void SetWidth(int32_t width) { SetSize(width, FHeight); }
  // SetSize with the width kept.
  void SetHeight(int32_t height) { SetSize(FWidth, height); }
  // Back to an empty 0 x 0 bitmap of the default format, no palette, not transparent.
  void Clear();

  // How the pixels are stored.
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  // Converts every pixel to the new format. Into a palette format the palette is kept when it
  // has enough entries for the old pixel values, else the format's default palette is taken
  // and each colour maps to its nearest entry. Into 15 to 32 bits the palette is dropped.
  void SetPixelFormat(TPixelFormat format);
  // True for a 1-bit bitmap.
  bool Monochrome() const { return FPixelFormat == pf1bit; }

  // --- palette -----------------------------------------------------------------------------
  // Entries as colour values (at most 256). Pixel values past the end show black.
  const std::vector<TColor>& Palette() const { return FPalette; }
  // Number of palette entries (0 to 256).
  int32_t PaletteCount() const { return static_cast<int32_t>(FPalette.size()); }
  // Replaces the palette; raises ERangeError for more than 256 entries. Pixels keep their values.
  void SetPalette(std::vector<TColor> entries);

  // --- pixel access ------------------------------------------------------------------------
  // Row y counted from the top; raises ERangeError for y outside 0..Height-1.
  uint8_t* ScanLine(int32_t y);
  // Row y, read-only.
  const uint8_t* ScanLine(int32_t y) const;
  // Bytes of one row (a multiple of 4).
  int32_t ScanLineSize() const { return FRowSize; }
  // The whole pixel memory, rows top-down.
  const std::vector<uint8_t>& Bits() const { return FBits; }

  // The raw pixel value at (x, y): a palette index, a 5-5-5/5-6-5 word, 0xRRGGBB read from
  // B,G,R bytes, or 0xAARRGGBB for 32 bits. x and y must lie inside the bitmap.
  uint32_t PixelValue(int32_t x, int32_t y) const;
  // Stores a raw pixel value (only the format's bits of it); ERangeError outside the bitmap.
  void SetPixelValue(int32_t x, int32_t y, uint32_t value);
  // The colour at (x, y) as 24-bit RGB; clNone outside the bitmap. 5-bit fields c read as
  // c*8 + c/4, 6-bit fields as c*4 + c/16.
  TColor Pixel(int32_t x, int32_t y) const;
  // Sets (x, y) to `color` (nearest palette entry for palette formats); ignored outside.
  void SetPixel(int32_t x, int32_t y, TColor color);
  // The pixel value that stands for `color` in this bitmap's format (32 bits: alpha 0).
  uint32_t ColorToValue(TColor color) const;

  // --- drawing -----------------------------------------------------------------------------
  // Fills the whole bitmap, or a rectangle of it, with `color`, mapped to the nearest palette
  // entry in palette formats; combined with the existing pixels by `mode`.
  void Fill(TColor color, TCopyMode mode = cmSrcCopy);
  void FillRect(const TRect& rect, TColor color, TCopyMode mode = cmSrcCopy);
  // Inverts every pixel value in place (D := NOT D).
  void Invert();
  // Combines `source` with this bitmap at (x, y), clipped, by `mode`. Source pixels are taken
  // as they are when both bitmaps share format and palette, otherwise by colour, converted to
  // this bitmap's pixel values; the operation then works on the bits of those values.
  void Draw(int32_t x, int32_t y, const TBitmap& source, TCopyMode mode = cmSrcCopy);
  // Combines `sourceRect` of `source` into `destRect`, stretching by nearest pixel.
  void CopyRect(const TRect& destRect, const TBitmap& source, const TRect& sourceRect,
                TCopyMode mode = cmSrcCopy);
  // Stretches the whole of `source` into `destRect` (a plain copy).
  void StretchDraw(const TRect& destRect, const TBitmap& source);
  // Turns this bitmap into a 1-bit mask (palette black, white): pixels of `transparentColor`
  // become 1 (white), all others 0 (black).
  void Mask(TColor transparentColor);

  // --- transparency ------------------------------------------------------------------------
  // True when the bitmap is to be drawn with its transparent colour left out.
  bool Transparent() const { return FTransparent; }
  // Sets the Transparent flag.
  void SetTransparent(bool value) { FTransparent = value; }
  // Where TransparentColor comes from.
  TTransparentMode TransparentMode() const { return FTransparentMode; }
  // Chooses where TransparentColor comes from; the fixed colour is kept.
  void SetTransparentMode(TTransparentMode mode) { FTransparentMode = mode; }
  // Fixed mode: the stored colour. Auto mode: white for a 1-bit bitmap, else the bottom-left
  // pixel's colour; clNone for an empty bitmap.
  TColor TransparentColor() const;
  // Stores the colour and switches to the fixed mode; clNone switches back to auto.
  void SetTransparentColor(TColor color);

  // --- BMP files ---------------------------------------------------------------------------
  // Reads a BMP file image from the stream's position to its end and leaves the stream right
  // behind the consumed bytes. Raises EInvalidGraphic ("ビットマップイメージが不正です") for
  // anything it cannot read; the bitmap is unchanged then.
  virtual void LoadFromStream(TStream& stream);
  // Reads the BMP file image held in `bytes`; EInvalidGraphic as above.
  void LoadFromBytes(ByteView bytes);
  // Reads a BMP file; EFOpenError for a file that cannot be read, EInvalidGraphic as above.
  void LoadFromFile(const std::string& path);
  // Writes an uncompressed BMP file image (bottom-up rows, full colour table for palette
  // formats, bit fields for 5-6-5).
  virtual void SaveToStream(TStream& stream) const;
  // The bytes SaveToStream writes.
  std::vector<uint8_t> SaveToBytes() const;
  // Creates or replaces the file as WriteWholeFile does.
  void SaveToFile(const std::string& path, WriteMode mode = WriteMode::Replace) const;

  // --- events ------------------------------------------------------------------------------
  // Progress of a codec's load or save of this bitmap.
  TProgressEvent OnProgress;
  // Called after the image has changed.
  TNotifyEvent OnChange;
  // Calls OnProgress when it is set.
  void Progress(TProgressStage stage, uint8_t percentDone, bool redrawNow, const TRect& rect,
                const std::string& message);
  // Calls OnChange when it is set; drawing and structural changes call it.
  void Changed();

 private:
  void Reallocate(int32_t width, int32_t height, TPixelFormat format);
  void CopyImage(const TBitmap& other);
  void TakeImage(TBitmap&& other) noexcept;

  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FRowSize = 0;
  TPixelFormat FPixelFormat = pf24bit;
  std::vector<TColor> FPalette;
  std::vector<uint8_t> FBits;
  bool FTransparent = false;
  TTransparentMode FTransparentMode = tmAuto;
  TColor FTransparentColor = clNone;
};

}  // namespace pictrove
