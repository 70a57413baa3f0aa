/*
 * Builds an uncompressed BMP file image in memory. The offsets and sizes are worked out first with
 * checked arithmetic, so a bitmap too large for the 32-bit header fields raises an error instead
 * of wrapping. The result is one vector, reserved to the final size, holding in order the file
 * header, the info header, the 5-6-5 masks or the colour table, and then the rows, last row first.
 */
#include "platform/bmp_writer.h"

#include "platform/byte_view.h"
#include "platform/checked.h"

namespace pictrove {

namespace {
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
}  // namespace

std::vector<uint8_t> WriteBmpImage(const TBitmap& bitmap) {
  const TPixelFormat format = bitmap.PixelFormat();
  const int32_t bits = StorageBits(format);
  // Palette formats carry 2^bits entries, so 8 bits gives 256; other formats carry none.
  const uint32_t tableEntries = IsPaletteFormat(format) ? 1u << bits : 0;
  // The 16-bit masks take 12 bytes; a palette takes 4 per entry, so 8 bits gives 1024 and offBits
  // 14 + 40 + 1024 = 1078.
  const uint32_t extra = format == pf16bit ? 12 : tableEntries * 4;
  const uint32_t offBits = kFileHeaderSize + kInfoHeaderSize + extra;
  // Narrow raises ERangeError for a negative or oversized value before the product is checked.
  const uint32_t imageSize =
      CheckedMulU32(Narrow<uint32_t>(bitmap.ScanLineSize()), Narrow<uint32_t>(bitmap.Height()));
  const uint32_t fileSize = CheckedAddU32(offBits, imageSize);

  std::vector<uint8_t> out;
  out.reserve(fileSize);
  // BITMAPFILEHEADER
  PutU8(out, 'B');
  PutU8(out, 'M');
  PutU32(out, fileSize);           // bfSize
  PutU16(out, 0);                  // bfReserved1
  PutU16(out, 0);                  // bfReserved2
  PutU32(out, offBits);            // bfOffBits
  // BITMAPINFOHEADER
  PutU32(out, kInfoHeaderSize);                                   // biSize
  PutU32(out, static_cast<uint32_t>(bitmap.Width()));            // biWidth
  PutU32(out, static_cast<uint32_t>(bitmap.Height()));           // biHeight (rows bottom-up)
  PutU16(out, 1);                                                 // biPlanes
  PutU16(out, static_cast<uint16_t>(bits));                       // biBitCount
  // Bit fields make readers use the three masks written after the header.
  PutU32(out, format == pf16bit ? kBiBitfields : kBiRgb);        // biCompression
  PutU32(out, imageSize);                                         // biSizeImage
  PutU32(out, 0);                                                 // biXPelsPerMeter
  PutU32(out, 0);                                                 // biYPelsPerMeter
  PutU32(out, 0);                                                 // biClrUsed (0: full table)
  PutU32(out, 0);                                                 // biClrImportant
  if (format == pf16bit) {
    PutU32(out, 0xF800);
    PutU32(out, 0x07E0);
    PutU32(out, 0x001F);
  }
  const std::vector<TColor>& palette = bitmap.Palette();
  for (uint32_t i = 0; i < tableEntries; ++i) {
    // A short palette is padded with black so the table always fills the space counted in offBits.
    const TColor color = i < palette.size() ? palette[i] : clBlack;
    // Entries are stored blue, green, red, then a zero byte, the reverse of TColor's byte order.
    PutU8(out, BlueOf(color));
    PutU8(out, GreenOf(color));
    PutU8(out, RedOf(color));
    PutU8(out, 0);
  }
  const auto rowSize = static_cast<size_t>(bitmap.ScanLineSize());
  // A positive biHeight means bottom-up, so scan line Height-1 comes first; each row copies the
  // whole ScanLineSize, so the rows total exactly imageSize.
  for (int32_t y = bitmap.Height() - 1; y >= 0; --y) {
    const uint8_t* row = bitmap.ScanLine(y);
    out.insert(out.end(), row, row + rowSize);
  }
  return out;
}

}  // namespace pictrove
