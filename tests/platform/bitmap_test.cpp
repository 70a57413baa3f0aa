// TBitmap: row packing of every pixel format, colours by position, size changes, format
// conversion, transparency.
#include "platform/bitmap.h"

#include <gtest/gtest.h>

#include <vector>

namespace pictrove {
namespace {

// Copies a whole row, padding included, so the tests can compare raw bytes.
std::vector<uint8_t> Row(const TBitmap& bitmap, int32_t y) {
  const uint8_t* row = bitmap.ScanLine(y);
  return {row, row + bitmap.ScanLineSize()};
}

// Each format's DIB packing: where SetPixelValue puts a value, and the row padding.
TEST(BitmapTest, RowsArePackedAsDibRows) {
  struct Case {
    TPixelFormat format;
    int32_t width;
    int32_t x;
    uint32_t value;
    int32_t rowSize;
    std::vector<uint8_t> firstBytes;
  };
  // Worked packing: 1 bit is most significant bit first (x 1 gives 0x40). 4 bits is high nibble
  // first. 16-bit values are little-endian. 24 bits is stored blue, green, red. Rows pad to 4
  // bytes: 9 bits give 2 bytes padded to 4, and 5 × 3 bytes give 15 padded to 16. The 32-bit top
  // byte 0x80 is kept.
  const Case cases[] = {
      {pf1bit, 9, 1, 1, 4, {0x40, 0x00}},
      {pf1bit, 33, 32, 1, 8, {0, 0, 0, 0, 0x80}},
      {pf4bit, 3, 1, 0xA, 4, {0x0A, 0x00}},
      {pf4bit, 3, 2, 0xC, 4, {0x00, 0xC0}},
      {pf8bit, 5, 4, 0x7F, 8, {0, 0, 0, 0, 0x7F}},
      {pf15bit, 3, 1, 0x7C1F, 8, {0, 0, 0x1F, 0x7C}},
      {pf16bit, 1, 0, 0xF81F, 4, {0x1F, 0xF8}},
      {pf24bit, 1, 0, 0x112233, 4, {0x33, 0x22, 0x11, 0x00}},
      {pf24bit, 5, 1, 0xAABBCC, 16, {0, 0, 0, 0xCC, 0xBB, 0xAA}},
      {pf32bit, 2, 1, 0x80112233, 8, {0, 0, 0, 0, 0x33, 0x22, 0x11, 0x80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << PixelFormatBits(c.format) << " width " << c.width);
    TBitmap bitmap(c.width, 2, c.format);
    EXPECT_EQ(bitmap.ScanLineSize(), c.rowSize);
    bitmap.SetPixelValue(c.x, 1, c.value);
    EXPECT_EQ(bitmap.PixelValue(c.x, 1), c.value);
    std::vector<uint8_t> row = Row(bitmap, 1);
    row.resize(c.firstBytes.size());
    EXPECT_EQ(row, c.firstBytes);
    // The other row stays zero, so the write did not spill across rows.
    EXPECT_EQ(Row(bitmap, 0), std::vector<uint8_t>(static_cast<size_t>(c.rowSize), 0));
  }
}

TEST(BitmapTest, PixelGivesRgbColourOfEveryFormat) {
  TBitmap b4(2, 1, pf4bit);
  b4.SetPalette({MakeColor(1, 2, 3), MakeColor(200, 100, 50)});
  b4.SetPixelValue(0, 0, 1);
  b4.SetPixelValue(1, 0, 9);  // past the palette's end
  EXPECT_EQ(b4.Pixel(0, 0), MakeColor(200, 100, 50));
  // An index past the palette's end reads as black.
  EXPECT_EQ(b4.Pixel(1, 0), clBlack);

  TBitmap b15(1, 1, pf15bit);
  b15.SetPixelValue(0, 0, 0x7FFF);
  EXPECT_EQ(b15.Pixel(0, 0), clWhite);
  b15.SetPixelValue(0, 0, 0x0421);  // 1, 1, 1 in 5-5-5
  // A 5-bit field v reads as v·8 + v/4, so 1 gives 8 and 31 gives 255.
  EXPECT_EQ(b15.Pixel(0, 0), MakeColor(8, 8, 8));

  TBitmap b16(1, 1, pf16bit);
  b16.SetPixelValue(0, 0, 0xFFFF);
  EXPECT_EQ(b16.Pixel(0, 0), clWhite);
  b16.SetPixelValue(0, 0, 0x0820);  // red 1, green 1, blue 0 in 5-6-5
  // A 6-bit green field reads as g·4 + g/16, so 1 gives 4.
  EXPECT_EQ(b16.Pixel(0, 0), MakeColor(8, 4, 0));

  TBitmap b32(1, 1, pf32bit);
  b32.SetPixelValue(0, 0, 0xFF102030);
  // The top byte is dropped from the colour.
  EXPECT_EQ(b32.Pixel(0, 0), MakeColor(0x10, 0x20, 0x30));
  // Positions outside the bitmap give clNone.
  EXPECT_EQ(b32.Pixel(1, 0), clNone);
  EXPECT_EQ(b32.Pixel(0, -1), clNone);
}

TEST(BitmapTest, SetPixelMapsToNearestPaletteEntry) {
  TBitmap bitmap(1, 1, pf8bit);
  bitmap.SetPalette({MakeColor(0, 0, 0), MakeColor(100, 100, 100), MakeColor(90, 110, 100), MakeColor(200, 0, 0)});
  bitmap.SetPixel(0, 0, MakeColor(95, 105, 100));  // distances 10 and 10: the lower index wins
  EXPECT_EQ(bitmap.PixelValue(0, 0), 1u);
  bitmap.SetPixel(0, 0, MakeColor(190, 0, 5));
  // (190, 0, 5) lies 15 from (200, 0, 0) and 195 from black, so index 3 wins.
  EXPECT_EQ(bitmap.PixelValue(0, 0), 3u);
}

TEST(BitmapTest, SetSizeKeepsTopLeftPixelsAndZeroesNewOnes) {
  TBitmap bitmap(5, 3, pf4bit);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) bitmap.SetPixelValue(x, y, static_cast<uint32_t>(x + 3 * y));
  bitmap.SetSize(3, 4);
  ASSERT_EQ(bitmap.Width(), 3);
  ASSERT_EQ(bitmap.Height(), 4);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(bitmap.PixelValue(x, y), static_cast<uint32_t>(x + 3 * y));
  // The new row is zero; 3 pixels at 4 bits take 2 bytes, padded to 4.
  EXPECT_EQ(Row(bitmap, 3), std::vector<uint8_t>(4, 0));
  bitmap.SetWidth(7);
  EXPECT_EQ(bitmap.PixelValue(2, 2), 8u);
  EXPECT_EQ(bitmap.PixelValue(3, 2), 0u);  // the old fourth pixel was cut off and stays cut
  // Resizing keeps the default 16-colour palette.
  EXPECT_EQ(bitmap.Palette(), DefaultPalette(pf4bit));
}

TEST(BitmapTest, AbsurdSizesAreRefusedWithTheInvalidBitmapError) {
  TBitmap bitmap(2, 2, pf8bit);
  bitmap.SetPixelValue(1, 1, 7);
  // Cases: negative sides, 2^15 × (2^13 + 1) pixels, a largest-int width, and 2^28 × 2.
  for (auto [w, h] : {std::pair{-1, 1}, {1, -1}, {1 << 15, (1 << 13) + 1}, {INT32_MAX, 1}, {1 << 28, 2}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    try {
      bitmap.SetSize(w, h);
      FAIL() << "accepted";
    } catch (const EInvalidGraphic& e) {
      // The exception carries a fixed message, compared exactly.
      EXPECT_STREQ(e.what(), "ビットマップイメージが不正です");
    }
  }
  // The bitmap is as it was.
  EXPECT_EQ(bitmap.Width(), 2);
  EXPECT_EQ(bitmap.PixelValue(1, 1), 7u);
  // 2^40 one-bit pixels are refused when the bitmap is built.
  EXPECT_THROW(TBitmap(1 << 20, 1 << 20, pf1bit), EInvalidGraphic);
  // Row 2 lies past the last row of a 2-row bitmap.
  EXPECT_THROW(bitmap.ScanLine(2), ERangeError);
}

TEST(BitmapTest, AssignCopiesPixelsFormatPaletteAndTransparencyButNotEvents) {
  TBitmap source(3, 2, pf4bit);
  source.SetPalette({clBlack, MakeColor(1, 2, 3)});
  source.SetPixelValue(2, 1, 1);
  source.SetTransparent(true);
  source.SetTransparentColor(MakeColor(1, 2, 3));
  int changes = 0;
  TBitmap target;
  target.OnChange = [&](TBitmap&) { ++changes; };
  target.Assign(source);
  EXPECT_EQ(target.PixelFormat(), pf4bit);
  EXPECT_EQ(target.Palette(), source.Palette());
  EXPECT_EQ(target.Bits(), source.Bits());
  EXPECT_TRUE(target.Transparent());
  EXPECT_EQ(target.TransparentColor(), MakeColor(1, 2, 3));
  // Assign fires the target's change handler exactly once.
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(target.OnChange);
  // The target keeps its own handler through Assign, but a copy-constructed bitmap gets none.
  EXPECT_FALSE(TBitmap(target).OnChange);
}

TEST(BitmapTest, TransparentColorIsBottomLeftWhiteForMonochromeOrFixed) {
  TBitmap bitmap(2, 2, pf24bit);
  bitmap.SetPixel(0, 1, MakeColor(9, 8, 7));
  // In automatic mode the colour is the bottom-left pixel, here (0,1).
  EXPECT_EQ(bitmap.TransparentColor(), MakeColor(9, 8, 7));
  bitmap.SetTransparentColor(MakeColor(1, 1, 1));
  EXPECT_EQ(bitmap.TransparentMode(), tmFixed);
  EXPECT_EQ(bitmap.TransparentColor(), MakeColor(1, 1, 1));
  bitmap.SetTransparentColor(clNone);
  // Setting clNone returns to automatic mode.
  EXPECT_EQ(bitmap.TransparentMode(), tmAuto);
  TBitmap mono(2, 2, pf1bit);
  EXPECT_EQ(mono.TransparentColor(), clWhite);
  // An empty bitmap has no pixel to take a colour from.
  EXPECT_EQ(TBitmap().TransparentColor(), clNone);
}

TEST(BitmapTest, PixelFormatChangeKeepsColours) {
  // 24-bit colours that the default palettes hold exactly survive every conversion.
  const TColor colors[] = {clBlack, clWhite, MakeColor(255, 0, 0), MakeColor(0, 0, 128)};
  for (TPixelFormat format : {pf4bit, pf8bit, pf15bit, pf16bit, pf32bit}) {
    SCOPED_TRACE(PixelFormatBits(format));
    TBitmap bitmap(4, 1, pf24bit);
    for (int32_t x = 0; x < 4; ++x) bitmap.SetPixel(x, 0, colors[x]);
    bitmap.SetPixelFormat(format);
    EXPECT_EQ(bitmap.PixelFormat(), format);
    const bool fiveBit = format == pf15bit || format == pf16bit;
    // The first three colours are exact in every format, and the fourth is checked on its own
    // below.
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(bitmap.Pixel(x, 0), colors[x]);
    // A 5-bit field holds 128 as 16, which reads back as 16 * 8 + 16 / 4.
    EXPECT_EQ(bitmap.Pixel(3, 0), fiveBit ? MakeColor(0, 0, 132) : colors[3]);
  }
}

TEST(BitmapTest, PixelFormatChangeBetweenPaletteFormats) {
  // A 4-bit palette fits 8 bits: indexes and palette are kept.
  TBitmap bitmap(2, 1, pf4bit);
  std::vector<TColor> palette(16);
  for (int i = 0; i < 16; ++i) palette[i] = MakeColor(static_cast<uint8_t>(i * 16), 0, 0);
  bitmap.SetPalette(palette);
  bitmap.SetPixelValue(0, 0, 5);
  bitmap.SetPixelFormat(pf8bit);
  EXPECT_EQ(bitmap.Palette(), palette);
  EXPECT_EQ(bitmap.PixelValue(0, 0), 5u);
  // Down to 1 bit: the black/white palette, each colour to its nearest entry.
  bitmap.SetPixelValue(1, 0, 15);  // (240, 0, 0): nearer black (240) than white (510)
  bitmap.SetPixel(0, 0, clWhite);  // not in the palette: nearest is (240, 0, 0)
  bitmap.SetPixelFormat(pf1bit);
  // Going down to 1 bit replaces the palette with black and white.
  EXPECT_EQ(bitmap.Palette(), DefaultPalette(pf1bit));
  EXPECT_EQ(bitmap.PixelValue(1, 0), 0u);
  EXPECT_EQ(bitmap.PixelValue(0, 0), 0u);
}

TEST(BitmapTest, DefaultPalettes) {
  EXPECT_EQ(DefaultPalette(pf1bit), (std::vector<TColor>{clBlack, clWhite}));
  const std::vector<TColor> p4 = DefaultPalette(pf4bit);
  ASSERT_EQ(p4.size(), 16u);
  EXPECT_EQ(p4[7], MakeColor(128, 128, 128));
  EXPECT_EQ(p4[8], MakeColor(192, 192, 192));
  EXPECT_EQ(p4[15], clWhite);
  const std::vector<TColor> p8 = DefaultPalette(pf8bit);
  ASSERT_EQ(p8.size(), 256u);
  // The 8-bit default begins with the 16 colours of the 4-bit one.
  EXPECT_EQ(std::vector<TColor>(p8.begin(), p8.begin() + 16), p4);
  // Formats without a palette give an empty one.
  EXPECT_TRUE(DefaultPalette(pf24bit).empty());
}

TEST(BitmapTest, SetPaletteRefusesMoreThan256Entries) {
  TBitmap bitmap(1, 1, pf8bit);
  // 257 entries is one more than 8 bits can index.
  EXPECT_THROW(bitmap.SetPalette(std::vector<TColor>(257)), ERangeError);
  bitmap.SetPalette(std::vector<TColor>(256, static_cast<TColor>(0xFF123456)));
  EXPECT_EQ(bitmap.Palette()[0], 0x123456);  // only red, green and blue are kept
}

}  // namespace
}  // namespace pictrove
