#include "platform/bmp_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/bitmap_pixels.h"
#include "platform/checked.h"

namespace pictrove {
namespace {

constexpr int64_t kFileHeaderSize = 14;
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

// The fields of whichever info header the file has, under their BITMAPINFOHEADER names.
struct BmpHeader {
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 0;
  uint16_t biBitCount = 0;
  uint32_t biCompression = kBiRgb;
  uint32_t biClrUsed = 0;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  int64_t tableOffset = 0;           // file offset of the colour table
  int32_t tableEntrySize = 4;        // RGBQUAD, or RGBTRIPLE for the OS/2 core header
};

BmpHeader ReadHeader(ByteView file) {
  BmpHeader h;
  h.biSize = file.U32(14);
  const int64_t info = kFileHeaderSize;
  if (h.biSize == 12) {  // BITMAPCOREHEADER: 16-bit sizes, 3-byte colour entries
    h.biWidth = file.U16(info + 4);
    h.biHeight = file.U16(info + 6);
    h.biPlanes = file.U16(info + 8);
    h.biBitCount = file.U16(info + 10);
    h.tableEntrySize = 3;
  } else if (h.biSize == 16 || h.biSize == 40 || h.biSize == 52 || h.biSize == 56 || h.biSize == 64 ||
             h.biSize == 108 || h.biSize == 124) {
    h.biWidth = file.I32(info + 4);
    h.biHeight = file.I32(info + 8);
    h.biPlanes = file.U16(info + 12);
    h.biBitCount = file.U16(info + 14);
    if (h.biSize >= 20) h.biCompression = file.U32(info + 16);
    if (h.biSize >= 36) h.biClrUsed = file.U32(info + 32);
    // The OS/2 second header (16 or 64 bytes) numbers its compressions differently: 3 is
    // Huffman and 4 RLE24, neither of which is read here.
    const bool os2 = h.biSize == 16 || h.biSize == 64;
    if (os2 && h.biCompression != kBiRgb && h.biCompression != kBiRle8 && h.biCompression != kBiRle4)
      throw EInvalidGraphic();
  } else {
    throw EInvalidGraphic();
  }
  h.tableOffset = info + h.biSize;
  if (h.biCompression == kBiBitfields || h.biCompression == kBiAlphaBitfields) {
    // The masks follow a 40-byte header; the larger headers hold them at the same place.
    const int count = h.biCompression == kBiAlphaBitfields || h.biSize >= 56 ? 4 : 3;
    for (int i = 0; i < count; ++i) h.masks[i] = file.U32(info + 40 + 4 * i);
    if (h.biSize == 40) h.tableOffset += 4 * (h.biCompression == kBiAlphaBitfields ? 4 : 3);
  }
  return h;
}

void Validate(const BmpHeader& h) {
  if (h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) throw EInvalidGraphic();
  switch (h.biCompression) {
    case kBiRgb:
      if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 16 &&
          h.biBitCount != 24 && h.biBitCount != 32)
        throw EInvalidGraphic();
      break;
    case kBiRle8:
    case kBiRle4:
      // Run-length rows are always stored bottom-up.
      if (h.biBitCount != (h.biCompression == kBiRle8 ? 8 : 4) || h.biHeight < 0) throw EInvalidGraphic();
      break;
    case kBiBitfields:
    case kBiAlphaBitfields:
      if (h.biBitCount != 16 && h.biBitCount != 32) throw EInvalidGraphic();
      break;
    default: throw EInvalidGraphic();
  }
}

std::vector<TColor> ReadColorTable(ByteView file, const BmpHeader& h, int64_t pixelOffset) {
  if (h.biBitCount > 8) return {};
  const uint32_t full = 1u << h.biBitCount;
  uint32_t count = h.biClrUsed == 0 || h.biClrUsed > full ? full : h.biClrUsed;
  // A table is never longer than the room before the pixels (writers of the OS/2 core header
  // and of short tables say so only there).
  if (pixelOffset > h.tableOffset) {
    const int64_t room = (pixelOffset - h.tableOffset) / h.tableEntrySize;
    if (room < count) count = static_cast<uint32_t>(room);
  }
  std::vector<TColor> palette(count);
  const ByteView table = file.Sub(h.tableOffset, uint64_t{count} * static_cast<uint64_t>(h.tableEntrySize));
  for (uint32_t i = 0; i < count; ++i) {
    const int64_t at = int64_t{i} * h.tableEntrySize;
    palette[i] = MakeColor(table.U8(at + 2), table.U8(at + 1), table.U8(at));
  }
  return palette;
}

// One colour field of a bit-field pixel, widened or narrowed to 8 bits.
struct Field {
  explicit Field(uint32_t mask) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    max = mask >> shift;
    // A mask with holes is taken by its lowest run of bits.
    max = (max & (max + 1)) == 0 ? max : (1u << std::countr_one(max)) - 1;
  }
  uint8_t Get(uint32_t pixel) const {
    if (max == 0) return 0;
    const uint64_t v = (pixel >> shift) & max;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
  }
  int shift = 0;
  uint32_t max = 0;
};

// Copies stored rows as they are; the bitmap's rows have the file's packing.
void CopyRows(ByteView pixels, TBitmap& bitmap, bool bottomUp) {
  const auto rowSize = static_cast<uint64_t>(bitmap.ScanLineSize());
  for (int32_t i = 0; i < bitmap.Height(); ++i) {
    const int32_t y = bottomUp ? bitmap.Height() - 1 - i : i;
    std::memcpy(bitmap.ScanLine(y), pixels.Bytes(int64_t{i} * static_cast<int64_t>(rowSize), rowSize), rowSize);
  }
}

// Decodes bit-field pixels of any masks into 24-bit (or 32-bit with an alpha mask) pixels.
void ConvertBitfieldRows(ByteView pixels, TBitmap& bitmap, const BmpHeader& h, bool bottomUp) {
  const Field red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
  const int32_t bytesPerPixel = h.biBitCount / 8;
  const auto stride = static_cast<int64_t>(BytesPerScanLine(bitmap.Width(), h.biBitCount == 16 ? pf16bit : pf32bit));
  for (int32_t i = 0; i < bitmap.Height(); ++i) {
    const int32_t y = bottomUp ? bitmap.Height() - 1 - i : i;
    const ByteView row = pixels.Sub(i * stride, static_cast<uint64_t>(stride));
    uint8_t* out = bitmap.ScanLine(y);
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      const uint32_t pixel = bytesPerPixel == 2 ? row.U16(int64_t{x} * 2) : row.U32(int64_t{x} * 4);
      uint32_t value = uint32_t{red.Get(pixel)} << 16 | uint32_t{green.Get(pixel)} << 8 | blue.Get(pixel);
      if (bitmap.PixelFormat() == pf32bit) value |= uint32_t{alpha.Get(pixel)} << 24;
      pixels::Write(out, x, bitmap.PixelFormat(), value);
    }
  }
}

// Run-length rows (RLE8 and RLE4), bottom-up. Pixels that the runs skip stay index 0; data that
// ends before the end-of-bitmap code leaves the rest of the picture as it is.
void DecodeRle(ByteView data, TBitmap& bitmap, bool fourBit) {
  const TPixelFormat format = bitmap.PixelFormat();
  int64_t pos = 0;
  int32_t x = 0;
  int32_t row = 0;  // counted from the bottom
  // Pixels past the right edge are dropped; x stays at the edge so that no run of runs can
  // carry it past the range of its type.
  auto put = [&](uint32_t value) {
    if (x >= bitmap.Width()) return;
    pixels::Write(bitmap.ScanLine(bitmap.Height() - 1 - row), x, format, value);
    ++x;
  };
  while (row < bitmap.Height() && data.Contains(pos, 2)) {
    const uint8_t count = data.U8(pos);
    const uint8_t code = data.U8(pos + 1);
    pos += 2;
    if (count > 0) {  // a run of `count` pixels
      for (int i = 0; i < count; ++i) put(fourBit ? (i & 1 ? code & 0x0Fu : code >> 4) : code);
    } else if (code == 0) {  // end of line
      x = 0;
      ++row;
    } else if (code == 1) {  // end of bitmap
      break;
    } else if (code == 2) {  // delta: move right and up
      if (!data.Contains(pos, 2)) break;
      x = std::min(x + data.U8(pos), bitmap.Width());
      row += data.U8(pos + 1);
      pos += 2;
    } else {  // absolute: `code` pixels follow, padded to a 16-bit boundary
      const int64_t bytes = fourBit ? (code + 1) / 2 : code;
      const ByteView literal = data.Sub(pos, static_cast<uint64_t>(bytes));
      for (int i = 0; i < code; ++i) {
        const uint8_t b = literal.U8(fourBit ? i / 2 : i);
        put(fourBit ? (i & 1 ? b & 0x0Fu : b >> 4) : b);
      }
      pos += (bytes + 1) & ~int64_t{1};
    }
  }
}

// Bit fields laid out as the bitmap keeps its pixels, so the rows can be copied as they are.
bool StandardMasks(const BmpHeader& h) {
  const uint32_t r = h.masks[0], g = h.masks[1], b = h.masks[2], a = h.masks[3];
  if (h.biBitCount == 16) return a == 0 && b == 0x1F && ((r == 0x7C00 && g == 0x3E0) || (r == 0xF800 && g == 0x7E0));
  return r == 0xFF0000 && g == 0xFF00 && b == 0xFF && (a == 0 || a == 0xFF000000u);
}

TPixelFormat FormatFor(const BmpHeader& h) {
  switch (h.biBitCount) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 24: return pf24bit;
    case 16:
      if (h.biCompression == kBiRgb) return pf15bit;
      if (StandardMasks(h)) return h.masks[0] == 0xF800 ? pf16bit : pf15bit;
      return h.masks[3] != 0 ? pf32bit : pf24bit;
    default:  // 32
      if (h.biCompression == kBiRgb) return pf32bit;
      if (StandardMasks(h)) return pf32bit;
      return h.masks[3] != 0 ? pf32bit : pf24bit;
  }
}

TBitmap Decode(ByteView file, size_t* consumed) {
  if (!file.Matches(0, "BM")) throw EInvalidGraphic();
  const uint32_t bfOffBits = file.U32(10);
  const BmpHeader h = ReadHeader(file);
  Validate(h);
  const bool bottomUp = h.biHeight > 0;
  const int32_t width = h.biWidth;
  const int32_t height = bottomUp ? h.biHeight : -h.biHeight;
  if (int64_t{width} * height > kMaxBitmapPixels) throw EInvalidGraphic();

  const TPixelFormat format = FormatFor(h);
  // Pixels start at bfOffBits; a writer that left it 0 put them right after the colour table.
  int64_t pixelOffset = bfOffBits;
  std::vector<TColor> palette = ReadColorTable(file, h, bfOffBits != 0 ? int64_t{bfOffBits} : file.Size());
  if (pixelOffset == 0) pixelOffset = h.tableOffset + int64_t{h.tableEntrySize} * static_cast<int64_t>(palette.size());
  if (!file.Contains(pixelOffset, 0)) throw EInvalidGraphic();
  const ByteView rest = file.Sub(pixelOffset, file.Size() - static_cast<uint64_t>(pixelOffset));

  const bool rle = h.biCompression == kBiRle8 || h.biCompression == kBiRle4;
  const bool raw = !rle && (h.biCompression == kBiRgb || StandardMasks(h));
  const TPixelFormat storedFormat = h.biBitCount == 16 ? pf16bit : h.biBitCount == 32 ? pf32bit : format;
  const uint64_t storedSize =
      rle ? rest.Size() : CheckedMulSize(static_cast<size_t>(BytesPerScanLine(width, storedFormat)), static_cast<size_t>(height));
  // Uncompressed rows must all be there before anything is allocated for them.
  const ByteView pixels = rest.Sub(0, storedSize);

  TBitmap bitmap(width, height, format);
  if (IsPaletteFormat(format)) bitmap.SetPalette(std::move(palette));
  if (rle) {
    DecodeRle(pixels, bitmap, h.biCompression == kBiRle4);
  } else if (raw) {
    CopyRows(pixels, bitmap, bottomUp);
  } else {
    ConvertBitfieldRows(pixels, bitmap, h, bottomUp);
  }
  if (consumed) *consumed = static_cast<size_t>(pixelOffset) + static_cast<size_t>(storedSize);
  return bitmap;
}

}  // namespace

TBitmap ReadBmpImage(ByteView bytes, size_t* consumed) {
  try {
    return Decode(bytes, consumed);
  } catch (const EBoundsError&) {
    throw EInvalidGraphic();
  } catch (const EIntOverflow&) {
    throw EInvalidGraphic();
  } catch (const ERangeError&) {
    throw EInvalidGraphic();
  }
}

}  // namespace pictrove
