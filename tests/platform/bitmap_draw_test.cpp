// TBitmap drawing: fill with palette mapping, the raster operations, stretch-draw and the
// conversion to a mask.
#include <gtest/gtest.h>

#include <vector>

#include "platform/bitmap.h"

namespace pictrove {
namespace {

// Reads stored values row by row, top to bottom and left to right. In palette formats these are
// indexes, not colours.
std::vector<uint32_t> Values(const TBitmap& bitmap) {
  std::vector<uint32_t> values;
  for (int32_t y = 0; y < bitmap.Height(); ++y)
    for (int32_t x = 0; x < bitmap.Width(); ++x) values.push_back(bitmap.PixelValue(x, y));
  return values;
}

TEST(BitmapDrawTest, FillMapsTheColourIntoEachFormat) {
  struct Case {
    TPixelFormat format;
    TColor color;
    uint32_t value;
  };
  // Worked values: 51, 102 and 153 are cube steps 1, 2 and 3, placed after the 16 standard
  // colours. For 15 bits, 255 >> 3 gives 31 in the red field and 8 >> 3 gives 1 in the green field
  // at bit 5. For 16 bits, green 4 >> 2 and blue 8 >> 3 are both 1.
  const Case cases[] = {
      {pf1bit, MakeColor(200, 200, 200), 1},      // nearer white
      {pf4bit, MakeColor(250, 5, 5), 9},          // the standard red
      {pf4bit, MakeColor(180, 180, 180), 8},      // silver (36) before grey (156)
      {pf8bit, MakeColor(51, 102, 153), 16 + 1 * 36 + 2 * 6 + 3},  // on the colour cube
      {pf15bit, MakeColor(255, 8, 0), 0x7C00 | 1 << 5},
      {pf16bit, MakeColor(255, 4, 8), 0xF800 | 1 << 5 | 1},
      {pf24bit, MakeColor(1, 2, 3), 0x010203},
      {pf32bit, MakeColor(1, 2, 3), 0x00010203},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PixelFormatBits(c.format));
    TBitmap bitmap(3, 2, c.format);
    bitmap.Fill(c.color);
    EXPECT_EQ(Values(bitmap), std::vector<uint32_t>(6, c.value));
  }
}

TEST(BitmapDrawTest, FillRectIsClippedAndCombinesByMode) {
  TBitmap bitmap(4, 3, pf8bit);
  bitmap.SetPalette({clBlack, MakeColor(1, 0, 0), MakeColor(2, 0, 0), MakeColor(3, 0, 0)});
  // The rectangle's right and bottom are exclusive, and top -1 is clipped to 0, so columns 1 and 2
  // of rows 0 and 1 become index 3.
  bitmap.FillRect({1, -1, 3, 2}, MakeColor(3, 0, 0));
  // This works on indexes, not colours: 3 AND 1 gives 1 in column 2, 0 AND 1 gives 0 in column 3,
  // and row 2 stays 0.
  bitmap.FillRect({2, 0, 9, 9}, MakeColor(1, 0, 0), cmSrcAnd);
  EXPECT_EQ(Values(bitmap), (std::vector<uint32_t>{0, 3, 1, 0,   //
                                                   0, 3, 1, 0,   //
                                                   0, 0, 0, 0}));
}

TEST(BitmapDrawTest, RasterOperationsWorkOnPixelValues) {
  struct Case {
    TCopyMode mode;
    uint32_t dest, source, want;
  };
  // With dest 0x5A and source 0x0F: AND gives 0x0A, OR gives 0x5F, XOR gives 0x55, NOT source
  // gives 0xF0, and inverting the dest gives 0xA5 within 8 bits.
  const Case cases[] = {
      {cmSrcCopy, 0x5A, 0x0F, 0x0F}, {cmSrcAnd, 0x5A, 0x0F, 0x0A},    {cmSrcPaint, 0x5A, 0x0F, 0x5F},
      {cmSrcInvert, 0x5A, 0x0F, 0x55}, {cmNotSrcCopy, 0x5A, 0x0F, 0xF0}, {cmDstInvert, 0x5A, 0x0F, 0xA5},
  };
  // The grey palette makes each index hold a distinct colour, and both bitmaps share it, so
  // drawing maps each source index to the same dest index and the raster operation sees raw
  // values.
  std::vector<TColor> grey(256);
  for (int i = 0; i < 256; ++i) grey[i] = MakeColor(static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i));
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // Whole rows (the byte-wise path) and a part of a row (the pixel path) must agree.
    for (int32_t width : {4, 5}) {
      // The source is always 4 wide, so a dest 5 wide is covered only in part.
      TBitmap dest(width, 1, pf8bit), source(4, 1, pf8bit);
      dest.SetPalette(grey);
      source.SetPalette(grey);
      for (int32_t x = 0; x < width; ++x) dest.SetPixelValue(x, 0, c.dest);
      for (int32_t x = 0; x < 4; ++x) source.SetPixelValue(x, 0, c.source);
      dest.Draw(0, 0, source, c.mode);
      for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(dest.PixelValue(x, 0), c.want) << "width " << width;
      if (width == 5) {
        // The fifth pixel lies outside the source and keeps its value.
        EXPECT_EQ(dest.PixelValue(4, 0), c.dest);
      }
    }
  }
  TBitmap nibbles(16, 1, pf4bit);
  for (int32_t x = 0; x < 16; ++x) nibbles.SetPixelValue(x, 0, static_cast<uint32_t>(x));
  nibbles.Invert();
  // Inverting complements each 4-bit value, so x becomes 15 - x.
  for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(nibbles.PixelValue(x, 0), static_cast<uint32_t>(15 - x));
}

// The masking sequence of the bitmap export: a 16-colour image with a mask over a background.
TEST(BitmapDrawTest, MaskingSequenceShowsImageWhereOpaqueAndBackgroundElsewhere) {
  TBitmap image(4, 2, pf4bit);  // the standard 16 colours
  const uint32_t indexes[] = {1, 2, 3, 4, 9, 10, 11, 12};
  for (int32_t i = 0; i < 8; ++i) image.SetPixelValue(i % 4, i / 4, indexes[i]);
  TBitmap mask(4, 2, pf1bit);  // black: opaque, white: transparent
  // Value 1 is white, so pixels (1,0) and (3,1) are transparent.
  mask.SetPixelValue(1, 0, 1);
  mask.SetPixelValue(3, 1, 1);

  for (TColor background : {clWhite, MakeColor(250, 250, 0), MakeColor(0, 0, 120)}) {
    SCOPED_TRACE(background);
    // Fresh copies for each background keep the image and the mask unchanged for the check.
    TBitmap x = image, m = mask;
    TBitmap out = x;
    out.Fill(background);
    // A 1-bit source ANDs as all-zero or all-one values, so opaque places become 0 and transparent
    // places keep the background.
    out.Draw(0, 0, m, cmSrcAnd);
    m.Invert();
    // After inversion the mask clears the image where it is transparent and keeps it where it is
    // opaque.
    x.Draw(0, 0, m, cmSrcAnd);
    // OR then lays the remaining image pixels over the zeroed places in out.
    out.Draw(0, 0, x, cmSrcPaint);
    // The background is compared as the palette index it maps to, since a 4-bit bitmap cannot hold
    // every colour exactly.
    const uint32_t backgroundIndex = out.ColorToValue(background);
    for (int32_t i = 0; i < 8; ++i) {
      const bool transparent = mask.PixelValue(i % 4, i / 4) == 1;
      EXPECT_EQ(out.PixelValue(i % 4, i / 4), transparent ? backgroundIndex : indexes[i]) << i;
    }
  }
  // Into 24 bits the same steps give the colours themselves.
  TBitmap x = image;
  x.SetPixelFormat(pf24bit);
  TBitmap out = x, m = mask;
  out.Fill(MakeColor(1, 2, 3));
  out.Draw(0, 0, m, cmSrcAnd);
  m.Invert();
  x.Draw(0, 0, m, cmSrcAnd);
  out.Draw(0, 0, x, cmSrcPaint);
  EXPECT_EQ(out.Pixel(1, 0), MakeColor(1, 2, 3));
  // Index 1 converts to (128, 0, 0) and index 9 to (255, 0, 0).
  EXPECT_EQ(out.Pixel(0, 0), MakeColor(128, 0, 0));
  EXPECT_EQ(out.Pixel(0, 1), MakeColor(255, 0, 0));
}

TEST(BitmapDrawTest, DrawIsClippedAndMayReadItsOwnPixels) {
  TBitmap bitmap(3, 3, pf24bit);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) bitmap.SetPixel(x, y, MakeColor(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0));
  TBitmap copy = bitmap;
  // Only a 2 × 2 part fits, so copy(2,2) takes bitmap(1,1) and copy(2,1) takes bitmap(1,0).
  copy.Draw(1, 1, bitmap);   // partly outside
  copy.Draw(-10, 0, bitmap); // wholly outside
  EXPECT_EQ(copy.Pixel(0, 0), MakeColor(0, 0, 0));
  EXPECT_EQ(copy.Pixel(2, 2), MakeColor(1, 1, 0));
  EXPECT_EQ(copy.Pixel(2, 1), MakeColor(1, 0, 0));
  bitmap.Draw(1, 0, bitmap);  // onto itself: reads the pixels as they were
  // Had the pixels been read after writing, pixel 2 would get the new (0,0,0) of pixel 1 instead
  // of the old (1,0,0).
  EXPECT_EQ(bitmap.Pixel(1, 0), MakeColor(0, 0, 0));
  EXPECT_EQ(bitmap.Pixel(2, 0), MakeColor(1, 0, 0));
}

TEST(BitmapDrawTest, DrawConvertsSourceColoursToTheDestinationFormat) {
  TBitmap source(2, 1, pf24bit);
  source.SetPixel(0, 0, MakeColor(250, 0, 0));
  source.SetPixel(1, 0, MakeColor(0, 0, 130));
  TBitmap dest(2, 1, pf4bit);
  dest.Draw(0, 0, source);
  // Each 24-bit colour becomes the nearest entry of the default 16-colour palette.
  EXPECT_EQ(dest.PixelValue(0, 0), 9u);
  EXPECT_EQ(dest.PixelValue(1, 0), 4u);
  // A 1-bit source with the usual black/white palette ANDs as all-zero or all-one values.
  TBitmap mono(2, 1, pf1bit);
  mono.SetPixelValue(1, 0, 1);
  TBitmap colour(2, 1, pf24bit);
  colour.Fill(MakeColor(10, 20, 30));
  colour.Draw(0, 0, mono, cmSrcAnd);
  EXPECT_EQ(colour.Pixel(0, 0), clBlack);
  EXPECT_EQ(colour.Pixel(1, 0), MakeColor(10, 20, 30));
}

TEST(BitmapDrawTest, StretchDrawSamplesTheNearestSourcePixel) {
  TBitmap source(4, 2, pf8bit);
  for (int32_t i = 0; i < 8; ++i) source.SetPixelValue(i % 4, i / 4, static_cast<uint32_t>(i));
  TBitmap doubled(8, 4, pf8bit);
  doubled.StretchDraw({0, 0, 8, 4}, source);
  // Each source pixel fills a 2 × 2 block: dest (x,y) samples source (x/2, y/2).
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(doubled.PixelValue(x, y), static_cast<uint32_t>(x / 2 + 4 * (y / 2)));
  TBitmap halved(2, 1, pf8bit);
  halved.StretchDraw({0, 0, 2, 1}, source);
  // Halving samples source columns 0 and 2 of row 0.
  EXPECT_EQ(Values(halved), (std::vector<uint32_t>{0, 2}));
  TBitmap untouched(2, 1, pf8bit);
  // Left equals right, so the width is zero.
  untouched.StretchDraw({1, 0, 1, 1}, source);  // an empty rectangle draws nothing
  EXPECT_EQ(Values(untouched), (std::vector<uint32_t>{0, 0}));
}

// A 40 x 20 picture fitted into 32 x 32: 32 x 16 at top 8, rows above and below untouched.
TEST(BitmapDrawTest, StretchDrawIntoACentredRectangle) {
  TBitmap source(40, 20, pf24bit);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 40; ++x) source.SetPixel(x, y, MakeColor(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0));
  TBitmap target(32, 32, pf24bit);
  target.Fill(MakeColor(0, 0, 255));
  // The rectangle is 32 × 16. Dest (31,23) samples source (31·40/32, 15·20/16), which is (38,18).
  target.StretchDraw({0, 8, 32, 24}, source);
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 32; ++x) {
      const bool inside = y >= 8 && y < 24;
      const TColor want = inside ? MakeColor(static_cast<uint8_t>(x * 40 / 32), static_cast<uint8_t>((y - 8) * 20 / 16), 0)
                                 : MakeColor(0, 0, 255);
      ASSERT_EQ(target.Pixel(x, y), want) << x << "," << y;
    }
  }
}

TEST(BitmapDrawTest, MaskMarksTheTransparentColourWhite) {
  TBitmap bitmap(9, 2, pf8bit);
  bitmap.SetPalette({MakeColor(1, 1, 1), MakeColor(2, 2, 2), MakeColor(2, 2, 2)});
  bitmap.SetPixelValue(3, 0, 1);
  bitmap.SetPixelValue(8, 1, 2);  // another entry of the same colour is transparent too
  // Pixels of the given colour become 1 (white) and all others 0 (black); the bitmap becomes 1-bit
  // with a black and white palette.
  bitmap.Mask(MakeColor(2, 2, 2));
  ASSERT_EQ(bitmap.PixelFormat(), pf1bit);
  EXPECT_EQ(bitmap.Palette(), (std::vector<TColor>{clBlack, clWhite}));
  EXPECT_EQ(Values(bitmap), (std::vector<uint32_t>{0, 0, 0, 1, 0, 0, 0, 0, 0,  //
                                                   0, 0, 0, 0, 0, 0, 0, 0, 1}));
  TBitmap colour(2, 1, pf24bit);
  colour.SetPixel(1, 0, MakeColor(5, 6, 7));
  colour.Mask(colour.TransparentColor());  // the bottom-left pixel: black
  // Pixel (0,0) is the bottom-left pixel and still black, so it marks 1, while (5,6,7) marks 0.
  EXPECT_EQ(Values(colour), (std::vector<uint32_t>{1, 0}));
}

}  // namespace
}  // namespace pictrove
