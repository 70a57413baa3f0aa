// BMP file images: the writer's bytes field by field, and the reader on small hand-made files
// (each header form, row order, bit fields, run-length data) and on files it must refuse.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/bitmap.h"
#include "platform/byte_view.h"

namespace pictrove {
namespace {

// A BMP file with a 40-byte info header (or the 12-byte core header), its colour table,
// optional bit-field masks and the given pixel bytes right behind them.
struct BmpBuilder {
  uint32_t headerSize = 40;
  int32_t width = 1;
  int32_t height = 1;
  uint16_t planes = 1;
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint32_t clrUsed = 0;
  std::vector<TColor> table;
  std::vector<uint32_t> masks;
  std::vector<uint8_t> pixels;
  int64_t offBits = -1;  // -1: right behind the table

  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> info;
    PutU32(info, headerSize);
    if (headerSize == 12) {
      PutU16(info, static_cast<uint16_t>(width));
      PutU16(info, static_cast<uint16_t>(height));
      PutU16(info, planes);
      PutU16(info, bits);
    } else {
      PutU32(info, static_cast<uint32_t>(width));
      PutU32(info, static_cast<uint32_t>(height));
      PutU16(info, planes);
      PutU16(info, bits);
      PutU32(info, compression);
      PutU32(info, static_cast<uint32_t>(pixels.size()));
      PutU32(info, 2835);
      PutU32(info, 2835);
      PutU32(info, clrUsed);
      PutU32(info, 0);
      info.resize(headerSize, 0);
    }
    for (uint32_t m : masks) PutU32(info, m);
    for (TColor c : table) {
      PutU8(info, BlueOf(c));
      PutU8(info, GreenOf(c));
      PutU8(info, RedOf(c));
      if (headerSize != 12) PutU8(info, 0);
    }
    const auto off = static_cast<uint32_t>(offBits >= 0 ? offBits : 14 + static_cast<int64_t>(info.size()));
    std::vector<uint8_t> file;
    PutU8(file, 'B');
    PutU8(file, 'M');
    PutU32(file, static_cast<uint32_t>(14 + info.size() + pixels.size()));
    PutU32(file, 0);
    PutU32(file, off);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
  }
};

std::vector<uint32_t> Values(const TBitmap& bitmap) {
  std::vector<uint32_t> values;
  for (int32_t y = 0; y < bitmap.Height(); ++y)
    for (int32_t x = 0; x < bitmap.Width(); ++x) values.push_back(bitmap.PixelValue(x, y));
  return values;
}

TBitmap Load(const std::vector<uint8_t>& file) {
  TBitmap bitmap;
  bitmap.LoadFromBytes(ByteView(file));
  return bitmap;
}

// A 2 x 2 one-bit picture, byte for byte.
TEST(BmpSaveTest, OneBitPictureBytes) {
  TBitmap bitmap(2, 2, pf1bit);
  bitmap.SetPalette({MakeColor(0x10, 0x20, 0x30)});  // one entry; the table is written in full
  bitmap.SetPixelValue(1, 0, 1);                     // top row: 0 1
  bitmap.SetPixelValue(0, 1, 1);                     // bottom row: 1 0
  const std::vector<uint8_t> want = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,        // file header: size 70, pixels at 62
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0,       // biSize, 2 x 2, 1 plane, 1 bit
      0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,        // BI_RGB, 8 bytes of rows, no density
      0, 0, 0, 0, 0, 0, 0, 0,                                // biClrUsed 0: the full table
      0x30, 0x20, 0x10, 0, 0, 0, 0, 0,                       // B,G,R,0 twice
      0x80, 0, 0, 0,                                         // bottom row first
      0x40, 0, 0, 0};
  EXPECT_EQ(bitmap.SaveToBytes(), want);
}

TEST(BmpSaveTest, HeaderFieldsOfEveryFormat) {
  struct Case {
    TPixelFormat format;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t tableBytes;  // colour table or masks
    uint32_t rowSize;     // for a width of 3
  };
  const Case cases[] = {
      {pf1bit, 1, 0, 8, 4},     {pf4bit, 4, 0, 64, 4},    {pf8bit, 8, 0, 1024, 4}, {pf15bit, 16, 0, 0, 8},
      {pf16bit, 16, 3, 12, 8},  {pf24bit, 24, 0, 0, 12},  {pf32bit, 32, 0, 0, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PixelFormatBits(c.format));
    TBitmap bitmap(3, 5, c.format);
    for (int32_t y = 0; y < 5; ++y) bitmap.SetPixelValue(0, y, static_cast<uint32_t>(y + 1));
    const std::vector<uint8_t> bytes = bitmap.SaveToBytes();
    const ByteView file(bytes);
    const uint32_t offBits = 54 + c.tableBytes;
    EXPECT_TRUE(file.Matches(0, "BM"));
    EXPECT_EQ(file.U32(2), offBits + 5 * c.rowSize);  // bfSize
    EXPECT_EQ(file.U32(6), 0u);                       // reserved
    EXPECT_EQ(file.U32(10), offBits);                 // bfOffBits
    EXPECT_EQ(bytes.size(), offBits + 5 * c.rowSize);
    EXPECT_EQ(file.U32(14), 40u);                     // biSize
    EXPECT_EQ(file.I32(18), 3);                       // biWidth
    EXPECT_EQ(file.I32(22), 5);                       // biHeight: positive, rows bottom-up
    EXPECT_EQ(file.U16(26), 1);                       // biPlanes
    EXPECT_EQ(file.U16(28), c.bitCount);              // biBitCount
    EXPECT_EQ(file.U32(30), c.compression);           // biCompression
    EXPECT_EQ(file.U32(34), 5 * c.rowSize);           // biSizeImage
    EXPECT_EQ(file.U32(46), 0u);                      // biClrUsed
    if (c.format == pf16bit) {
      EXPECT_EQ(file.U32(54), 0xF800u);
      EXPECT_EQ(file.U32(58), 0x07E0u);
      EXPECT_EQ(file.U32(62), 0x001Fu);
    }
    // The first stored row is the bottom one (value 5), the last the top one (value 1).
    const TBitmap first = Load(bytes);
    EXPECT_EQ(first.Bits(), bitmap.Bits());
    EXPECT_EQ(first.PixelFormat(), c.format);
    if (c.format == pf1bit) continue;  // one bit holds only 0 and 1
    const ByteView bottom = file.Sub(offBits, c.rowSize);
    const uint32_t leading = c.bitCount == 4 ? bottom.U8(0) >> 4 : c.bitCount < 16 ? bottom.U8(0) : bottom.U16(0);
    EXPECT_EQ(leading, 5u);
  }
}

TEST(BmpSaveTest, PaletteIsWrittenInFullAndReadBack) {
  TBitmap bitmap(1, 1, pf8bit);
  bitmap.SetPalette({MakeColor(1, 2, 3), MakeColor(4, 5, 6)});
  const TBitmap loaded = Load(bitmap.SaveToBytes());
  ASSERT_EQ(loaded.PaletteCount(), 256);
  EXPECT_EQ(loaded.Palette()[1], MakeColor(4, 5, 6));
  EXPECT_EQ(loaded.Palette()[255], clBlack);
}

TEST(BmpLoadTest, BottomUpTopDownAndCoreHeaderRows) {
  BmpBuilder b;
  b.bits = 8;
  b.width = 3;
  b.height = 2;
  b.table = {clBlack, MakeColor(255, 0, 0), MakeColor(0, 255, 0), MakeColor(0, 0, 255)};
  b.pixels = {1, 2, 3, 0, 3, 2, 1, 0};  // stored first: the bottom row
  TBitmap bottomUp = Load(b.Build());
  EXPECT_EQ(Values(bottomUp), (std::vector<uint32_t>{3, 2, 1, 1, 2, 3}));
  EXPECT_EQ(bottomUp.Palette(), b.table);
  b.height = -2;
  EXPECT_EQ(Values(Load(b.Build())), (std::vector<uint32_t>{1, 2, 3, 3, 2, 1}));
  b.height = 2;
  b.headerSize = 12;
  b.table.resize(256, clWhite);  // OS/2 core: 3-byte entries, 2^bits of them
  const TBitmap core = Load(b.Build());
  EXPECT_EQ(Values(core), (std::vector<uint32_t>{3, 2, 1, 1, 2, 3}));
  EXPECT_EQ(core.Pixel(0, 0), MakeColor(0, 0, 255));
}

TEST(BmpLoadTest, ShortColourTableAndLargerHeaders) {
  BmpBuilder b;
  b.bits = 4;
  b.clrUsed = 2;
  b.table = {MakeColor(9, 9, 9), MakeColor(7, 7, 7)};
  b.pixels = {0x10, 0, 0, 0};
  for (uint32_t headerSize : {40u, 52u, 56u, 108u, 124u}) {
    b.headerSize = headerSize;
    const TBitmap bitmap = Load(b.Build());
    EXPECT_EQ(bitmap.PixelFormat(), pf4bit);
    EXPECT_EQ(bitmap.Palette(), b.table);
    EXPECT_EQ(bitmap.Pixel(0, 0), MakeColor(7, 7, 7));
  }
}

TEST(BmpLoadTest, BitFields) {
  // 16 bits: 5-6-5 and 5-5-5 masks keep their words; other masks become 24-bit colours.
  BmpBuilder b;
  b.bits = 16;
  b.compression = 3;
  b.masks = {0xF800, 0x07E0, 0x001F};
  b.pixels = {0x20, 0xF8, 0, 0};
  TBitmap bitmap = Load(b.Build());
  EXPECT_EQ(bitmap.PixelFormat(), pf16bit);
  EXPECT_EQ(bitmap.Pixel(0, 0), MakeColor(255, 4, 0));
  b.masks = {0x7C00, 0x03E0, 0x001F};
  EXPECT_EQ(Load(b.Build()).PixelFormat(), pf15bit);
  b.masks = {0x000F, 0x00F0, 0x0F00};  // 4 bits each, red lowest
  b.pixels = {0x5F, 0x0A, 0, 0};
  bitmap = Load(b.Build());
  EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
  EXPECT_EQ(bitmap.Pixel(0, 0), MakeColor(255, 0x55, 0xAA));
  // 32 bits with the masks in unusual places, and with an alpha mask.
  b.bits = 32;
  b.masks = {0xFF000000u, 0x00000FF0, 0x00FF0000};
  b.pixels = {0x30, 0x02, 0x01, 0xAB};
  bitmap = Load(b.Build());
  EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
  EXPECT_EQ(bitmap.Pixel(0, 0), MakeColor(0xAB, 0x23, 0x01));
  b.compression = 6;  // BI_ALPHABITFIELDS: a fourth mask
  b.masks = {0x0000FF00, 0x00FF0000, 0xFF000000u, 0x000000FF};
  b.pixels = {0x80, 0x11, 0x22, 0x33};
  bitmap = Load(b.Build());
  EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
  EXPECT_EQ(bitmap.PixelValue(0, 0), 0x80112233u);
  // 16 bits without masks is 5-5-5.
  b = BmpBuilder{};
  b.bits = 16;
  b.pixels = {0x1F, 0x7C, 0, 0};
  bitmap = Load(b.Build());
  EXPECT_EQ(bitmap.PixelFormat(), pf15bit);
  EXPECT_EQ(bitmap.Pixel(0, 0), MakeColor(255, 0, 255));
}

TEST(BmpLoadTest, RunLengthData) {
  BmpBuilder b;
  b.bits = 8;
  b.compression = 1;
  b.width = 6;
  b.height = 3;
  b.table = std::vector<TColor>(10, clBlack);
  b.pixels = {3, 7,                 // bottom row: three 7s
              0, 3, 1, 2, 3, 0,     // then 1 2 3, absolute, padded to a word
              0, 0,                 // end of line
              0, 2, 2, 1,           // delta: two right, one up (skips the middle row)
              2, 9,                 // top row from x = 2: 9 9
              0, 1};                // end of bitmap
  EXPECT_EQ(Values(Load(b.Build())), (std::vector<uint32_t>{0, 0, 9, 9, 0, 0,  //
                                                            0, 0, 0, 0, 0, 0,  //
                                                            7, 7, 7, 1, 2, 3}));
  b.height = 2;
  b.pixels = {255, 4, 0, 2, 200, 0, 2, 5, 0, 0, 2, 6, 0, 1};  // runs and a delta past the right edge
  EXPECT_EQ(Values(Load(b.Build())), (std::vector<uint32_t>{6, 6, 0, 0, 0, 0,  //
                                                            4, 4, 4, 4, 4, 4}));
  b.bits = 4;
  b.compression = 2;
  b.height = 1;
  b.pixels = {5, 0x12,             // 1 2 1 2 1
              0, 3, 0xAB, 0xC0,    // absolute 3: A B C — but only one more pixel fits the row
              0, 1};
  EXPECT_EQ(Values(Load(b.Build())), (std::vector<uint32_t>{1, 2, 1, 2, 1, 0xA}));
  b.pixels = {4, 0x12};  // data ending without end of bitmap: what was decoded stays
  EXPECT_EQ(Values(Load(b.Build())), (std::vector<uint32_t>{1, 2, 1, 2, 0, 0}));
}

TEST(BmpLoadTest, RefusesWhatItCannotRead) {
  struct Case {
    const char* what;
    std::function<void(BmpBuilder&)> change;
  };
  const Case cases[] = {
      {"header size 20", [](BmpBuilder& b) { b.headerSize = 20; b.pixels.resize(4); }},
      {"header size 200", [](BmpBuilder& b) { b.headerSize = 200; }},
      {"no planes", [](BmpBuilder& b) { b.planes = 0; }},
      {"width 0", [](BmpBuilder& b) { b.width = 0; }},
      {"negative width", [](BmpBuilder& b) { b.width = -4; }},
      {"height 0", [](BmpBuilder& b) { b.height = 0; }},
      {"height INT32_MIN", [](BmpBuilder& b) { b.height = INT32_MIN; }},
      {"2 bits", [](BmpBuilder& b) { b.bits = 2; }},
      {"0 bits", [](BmpBuilder& b) { b.bits = 0; }},
      {"JPEG", [](BmpBuilder& b) { b.compression = 4; }},
      {"RLE8 at 4 bits", [](BmpBuilder& b) { b.bits = 4; b.compression = 1; }},
      {"RLE8 top-down", [](BmpBuilder& b) { b.bits = 8; b.compression = 1; b.height = -1; }},
      {"bit fields at 24 bits", [](BmpBuilder& b) { b.compression = 3; b.masks = {1, 2, 4}; }},
      {"missing rows", [](BmpBuilder& b) { b.height = 2; }},
      {"pixels past the end", [](BmpBuilder& b) { b.offBits = 1000; }},
      {"huge", [](BmpBuilder& b) { b.width = 1 << 16; b.height = 1 << 13; }},
      {"row size overflow", [](BmpBuilder& b) { b.width = 1 << 28; b.bits = 32; }},
      {"colour table past the end", [](BmpBuilder& b) { b.bits = 8; b.pixels.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BmpBuilder b;
    b.pixels = {1, 2, 3, 0};
    c.change(b);
    TBitmap bitmap(1, 1, pf8bit);
    try {
      bitmap.LoadFromBytes(ByteView(b.Build()));
      FAIL() << "loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "ビットマップイメージが不正です");
    }
    EXPECT_EQ(bitmap.Width(), 1);  // unchanged
    EXPECT_EQ(bitmap.PixelFormat(), pf8bit);
  }
  for (std::vector<uint8_t> file : {std::vector<uint8_t>{}, std::vector<uint8_t>{'B', 'M', 0, 0}, std::vector<uint8_t>(60, 0)})
    EXPECT_THROW(Load(file), EInvalidGraphic);
}

TEST(BmpLoadTest, StreamIsLeftBehindThePixelData) {
  TBitmap bitmap(3, 3, pf24bit);
  std::vector<uint8_t> bytes = bitmap.SaveToBytes();
  const size_t size = bytes.size();
  bytes.insert(bytes.begin(), {'x', 'y'});
  bytes.insert(bytes.end(), {'t', 'a', 'i', 'l'});
  TMemoryStream stream;
  stream.Assign(bytes);
  stream.SetPosition(2);
  TBitmap loaded;
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.Width(), 3);
  EXPECT_EQ(stream.Position(), 2 + size);
}

}  // namespace
}  // namespace pictrove
