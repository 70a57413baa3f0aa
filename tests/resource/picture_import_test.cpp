#include "resource/picture_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "resource/bitmap_export.h"
#include "resource/res_image.h"
#include "support/icon_bytes.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

using test::Bytes;

constexpr TColor kRed = MakeColor(255, 0, 0);

struct Rgba {
  TColor color = clNone;
  int alpha = -1;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<Rgba> pixels;
  const Rgba& At(int x, int y) const { return pixels.at(static_cast<size_t>(y * width + x)); }
  bool Opaque(int x, int y) const { return At(x, y).alpha == 255; }
};

class PictureImportTest : public ::testing::Test {
 protected:
  test::TempDir dir;

  // A picture drawn by ImageMagick: `convert ARGS NAME`, e.g. "-size 40x20 xc:red" "BMP3:a.bmp".
  Bytes Draw(const std::string& args, const std::string& output) const {
    const std::string name = output.substr(output.find(':') + 1);
    const std::string command = "convert " + args + " '" + output.substr(0, output.find(':') + 1) + (dir / name) + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadWholeFile(dir / name);
  }

  // The records TResImage makes of `bytes` read under `name`.
  std::vector<Bytes> Import(const Bytes& bytes, const std::string& name) const {
    TResImage images;
    images.LoadFromFile(dir.Write(name, bytes));
    std::vector<Bytes> records;
    for (size_t i = 0; i < images.Count(); ++i) records.push_back(images.Items(i).Bytes());
    return records;
  }

  Bytes ImportOne(const Bytes& bytes, const std::string& name) const {
    const std::vector<Bytes> records = Import(bytes, name);
    EXPECT_EQ(records.size(), 1u) << name;
    return records.empty() ? Bytes{} : records[0];
  }

  // ImageMagick's reading of a record written as an .ICO file: colours and alpha.
  Picture Magick(const Bytes& record) const {
    const std::string path = dir.Write("magick.ico", record);
    const test::MagickImage image = test::ReadWithMagick(path);
    Picture picture{image.width, image.height, {}};
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) picture.pixels.push_back({image.Color(x, y), image.Alpha(x, y)});
    }
    return picture;
  }
};

// The record's directory header and entry as the import builds them.
void ExpectIconRecord(const Bytes& record, int32_t width, uint16_t bits) {
  ASSERT_GE(record.size(), 62u);
  const ByteView v(record);
  const ByteView header = v.Sub(22, 40);
  EXPECT_EQ(v.U16(0), 0);
  EXPECT_EQ(v.U16(2), kResIcon);
  EXPECT_EQ(v.U16(4), 1);
  EXPECT_EQ(v.U8(6), width);
  EXPECT_EQ(v.U8(7), width);
  EXPECT_EQ(v.U8(8), ColorCountByte(bits));
  EXPECT_EQ(v.U8(9), 0);
  EXPECT_EQ(v.U32(10), 0u);  // planes and bit count words
  EXPECT_EQ(v.U32(14), static_cast<uint32_t>(DibSize(header)));
  EXPECT_EQ(v.U32(18), 22u);
  EXPECT_EQ(InfoWidth(header), width);
  EXPECT_EQ(InfoHeight(header), 2 * width);
  EXPECT_EQ(InfoBitCount(header), bits);
  EXPECT_EQ(record.size(), 22u + static_cast<uint32_t>(DibSize(header)));
}

TEST(IconBitmapFile, TheContentTest) {
  const auto file = [](const char* magic, uint32_t biSize, int32_t width, int32_t height) {
    Bytes out = {static_cast<uint8_t>(magic[0]), static_cast<uint8_t>(magic[1])};
    out.resize(14, 0);
    PutU32(out, biSize);
    PutU32(out, static_cast<uint32_t>(width));
    PutU32(out, static_cast<uint32_t>(height));
    return out;
  };
  for (int32_t side : {16, 32, 48, 64, 128}) EXPECT_TRUE(IsIconBitmapFile(ByteView(file("BM", 40, side, side)))) << side;
  EXPECT_FALSE(IsIconBitmapFile(ByteView(file("BM", 40, 24, 24))));
  EXPECT_FALSE(IsIconBitmapFile(ByteView(file("BM", 40, 256, 256))));
  EXPECT_FALSE(IsIconBitmapFile(ByteView(file("BM", 40, 32, -32))));
  EXPECT_FALSE(IsIconBitmapFile(ByteView(file("BM", 40, 32, 64))));
  EXPECT_FALSE(IsIconBitmapFile(ByteView(file("BM", 108, 32, 32))));
  EXPECT_FALSE(IsIconBitmapFile(ByteView(file("MB", 40, 32, 32))));
  Bytes shortFile = file("BM", 40, 32, 32);
  shortFile.pop_back();
  EXPECT_FALSE(IsIconBitmapFile(ByteView(shortFile)));
}

TEST_F(PictureImportTest, AnIconShapedBitmapIsConvertedAsItIs) {
  // White ground, a red square holding a blue dot and a white dot: every white pixel, inside
  // the square too, has the bottom-left colour and becomes transparent.
  const Bytes bmp = Draw("-size 32x32 xc:white -fill red -draw 'rectangle 8,8 23,23' -fill blue -draw 'point 10,10' "
                         "-fill white -draw 'point 12,12' -type truecolor",
                         "BMP3:square.bmp");
  const Bytes record = ImportOne(bmp, "square.bmp");
  ExpectIconRecord(record, 32, 24);
  const Picture icon = Magick(record);
  ASSERT_EQ(icon.width, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool inSquare = x >= 8 && x <= 23 && y >= 8 && y <= 23 && !(x == 12 && y == 12);
      EXPECT_EQ(icon.Opaque(x, y), inSquare) << x << "," << y;
      if (inSquare) {
        EXPECT_EQ(icon.At(x, y).color, x == 10 && y == 10 ? MakeColor(0, 0, 255) : kRed) << x << "," << y;
      }
    }
  // Transparent pixels hold colour value 0 in the colour rows: bottom row, first pixel.
  EXPECT_EQ(record.at(62), 0);
  EXPECT_EQ(record.at(63), 0);
  EXPECT_EQ(record.at(64), 0);

  ExpectIconRecord(ImportOne(Draw("-size 16x16 xc:white -fill red -draw 'point 3,3' -type truecolor", "BMP3:small.bmp"),
                             "small.bmp"),
                   16, 24);
}

TEST_F(PictureImportTest, ATwoColourBitmapTakesWhiteAsItsTransparentColour) {
  // Black at the bottom left, yet white is the transparent colour of a 2-colour bitmap.
  const Bytes bmp = Draw("-size 32x32 xc:black -fill white -draw 'rectangle 0,0 31,9' -monochrome", "BMP3:mono.bmp");
  ASSERT_EQ(ByteView(bmp).U16(28), 1);
  const Bytes record = ImportOne(bmp, "mono.bmp");
  ExpectIconRecord(record, 32, 1);
  const Picture icon = Magick(record);
  ASSERT_EQ(icon.width, 32);
  for (int y = 0; y < 32; y += 3) EXPECT_EQ(icon.Opaque(5, y), y > 9) << y;
}

// Other sizes are fitted into 32 x 32 over the bottom-left colour: unscaled when they fit,
// else scaled to the longer side, centred either way.
TEST_F(PictureImportTest, OtherSizesAreFittedIntoTheStandardIconSize) {
  struct Case {
    int width, height;
    TRect rect;  // where the picture lands
  };
  const std::vector<Case> cases = {
      {40, 20, {0, 8, 32, 24}},    // 8 transparent rows above and below
      {16, 10, {8, 11, 24, 21}},   // not scaled, centred at Left 8, Top 11
      {20, 40, {8, 0, 24, 32}},
      {100, 100, {0, 0, 32, 32}},  // 24 bits become 8
      {31, 33, {1, 0, 31, 32}},    // 30 wide: Left (32 - 30) / 2
  };
  for (const Case& c : cases) {
    const TRect rect = IconFitRect(c.width, c.height, kStandardIconSize);
    EXPECT_EQ(std::tie(rect.Left, rect.Top, rect.Right, rect.Bottom),
              std::tie(c.rect.Left, c.rect.Top, c.rect.Right, c.rect.Bottom))
        << c.width << "x" << c.height;

    // Red, with a white block of an eighth of each side at the bottom left: white is the
    // transparent colour, the fill around the picture and whatever the block becomes.
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    const int blockW = std::max(1, c.width / 8), blockH = std::max(1, c.height / 8);
    const Bytes bmp = Draw("-size " + size + " xc:red -fill white -draw 'rectangle 0," + std::to_string(c.height - blockH) +
                               " " + std::to_string(blockW - 1) + "," + std::to_string(c.height - 1) + "' -type truecolor",
                           "BMP3:" + size + ".bmp");
    const Bytes record = ImportOne(bmp, size + ".bmp");
    ExpectIconRecord(record, 32, 8);
    const Picture icon = Magick(record);
    ASSERT_EQ(icon.width, 32) << size;
    EXPECT_FALSE(icon.Opaque(c.rect.Left, c.rect.Bottom - 1)) << size;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const bool outside = x < c.rect.Left || x >= c.rect.Right || y < c.rect.Top || y >= c.rect.Bottom;
        const bool nearBlock = x < c.rect.Left + c.rect.Width() / 4 && y >= c.rect.Bottom - c.rect.Height() / 4;
        if (outside) {
          EXPECT_FALSE(icon.Opaque(x, y)) << size << " at " << x << "," << y;
        } else if (!nearBlock) {
          EXPECT_TRUE(icon.Opaque(x, y)) << size << " at " << x << "," << y;
          EXPECT_EQ(icon.At(x, y).color, kRed) << size << " at " << x << "," << y;
        }
      }
  }
}

TEST_F(PictureImportTest, TheContentTestComesBeforeTheExtension) {
  const Bytes square = Draw("-size 32x32 xc:white -fill red -draw 'rectangle 4,4 9,9' -type truecolor", "BMP3:sq.bmp");
  const Bytes wide = Draw("-size 40x20 xc:white -fill red -draw 'rectangle 4,4 9,9' -type truecolor", "BMP3:wide.bmp");
  EXPECT_EQ(Import(square, "pic.dat").size(), 1u);
  EXPECT_EQ(Import(wide, "pic.dat").size(), 0u);
  EXPECT_EQ(Import(wide, "wide.Bmp").size(), 1u);
  EXPECT_EQ(Import(wide, "wide.bmpx").size(), 1u);  // the first four characters decide
  EXPECT_THROW(Import(wide, "wide.png"), Error);  // a bitmap named .png goes to the PNG decoder
}

TEST_F(PictureImportTest, APngPictureEndsAsAnIconOfAtMostEightBits) {
  const Bytes png = Draw("-size 32x32 xc:white -fill red -draw 'rectangle 8,8 23,23' -type truecolor", "PNG24:true.png");
  ASSERT_EQ(png.at(25), 2);  // an RGB picture
  const Bytes record = ImportOne(png, "true.png");
  ExpectIconRecord(record, 32, 8);
  const Picture icon = Magick(record);
  ASSERT_EQ(icon.width, 32);
  EXPECT_FALSE(icon.Opaque(0, 0));
  EXPECT_FALSE(icon.Opaque(7, 15));
  EXPECT_TRUE(icon.Opaque(8, 8));
  EXPECT_EQ(icon.At(20, 20).color, kRed);
  EXPECT_EQ(Import(png, "true.dat").size(), 0u);

  const Bytes wide = Draw("-size 64x16 xc:white -fill red -draw 'rectangle 8,4 55,11'", "PNG8:wide.png");
  const Bytes fitted = ImportOne(wide, "wide.png");
  ExpectIconRecord(fitted, 32, 8);
  EXPECT_FALSE(Magick(fitted).Opaque(16, 11));  // rows 12..19 hold the picture
  EXPECT_TRUE(Magick(fitted).Opaque(16, 15));
}

// A 5-6-5 bitmap would need its bit-field masks inside the icon image; it becomes 24 bits.
TEST_F(PictureImportTest, AFiveSixFiveBitmapBecomesATwentyFourBitIcon) {
  Bytes bmp = {'B', 'M'};
  PutU32(bmp, 14 + 40 + 12 + 32 * 32 * 2);
  PutU32(bmp, 0);
  PutU32(bmp, 14 + 40 + 12);
  Bytes info = test::InfoHeader(32, 32, 16);
  StoreU32(info.data() + 16, 3);  // BI_BITFIELDS
  bmp.insert(bmp.end(), info.begin(), info.end());
  for (uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu}) PutU32(bmp, mask);
  for (int i = 0; i < 32 * 32; ++i) PutU16(bmp, i < 32 * 16 ? 0xFFFF : 0x07E0);  // white bottom, green top
  const Bytes record = ImportOne(bmp, "565.bmp");
  ExpectIconRecord(record, 32, 24);
  const Picture icon = Magick(record);
  ASSERT_EQ(icon.width, 32);
  EXPECT_FALSE(icon.Opaque(0, 31));
  EXPECT_TRUE(icon.Opaque(0, 0));
  EXPECT_EQ(icon.At(0, 0).color, MakeColor(0, 255, 0));
}

TEST_F(PictureImportTest, UnreadablePicturesRaiseTheirErrors) {
  const Bytes junk = {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  try {
    Import(junk, "junk.bmp");
    ADD_FAILURE() << "no error";
  } catch (const EInvalidGraphic& error) {
    EXPECT_STREQ(error.what(), "ビットマップイメージが不正です");
  }
  Bytes cut = Draw("-size 32x32 xc:white -type truecolor", "BMP3:cut.bmp");
  cut.resize(cut.size() / 2);
  EXPECT_THROW(Import(cut, "cut.dat"), EInvalidGraphic);
  EXPECT_THROW(Import(junk, "junk.png"), Error);
  EXPECT_TRUE(Import(junk, "junk.dat").empty());

  TResource res;
  const Bytes big = Draw("-size 256x256 xc:white -type palette", "BMP3:big.bmp");
  EXPECT_THROW(BitmapToRes(res, ByteView(big)), ERangeError);
}

// The conformance suites: every good picture becomes one icon of at most 8 bits that exports
// again; every other file becomes an icon or raises an error, and nothing crashes.
TEST(PictureSuites, EveryPictureImportsOrFailsCleanly) {
  namespace fs = std::filesystem;
  struct Suite {
    std::string folder;
    std::string extension;
    bool (*good)(const std::string& name);
  };
  const std::vector<Suite> suites = {
      {test::TestData("bmpsuite"), ".bmp", [](const std::string& path) { return path.find("/g/") != std::string::npos; }},
      {test::TestData("pngsuite/png"), ".png",
       [](const std::string& path) { return fs::path(path).filename().string()[0] != 'x'; }},
  };
  for (const Suite& suite : suites) {
    int imported = 0;
    for (const auto& entry : fs::recursive_directory_iterator(suite.folder)) {
      const std::string path = entry.path().string();
      if (!entry.is_regular_file() || entry.path().extension() != suite.extension) continue;
      TResImage images;
      try {
        images.LoadFromBytes(ReadWholeFile(path), suite.extension);
      } catch (const Error& error) {
        EXPECT_FALSE(suite.good(path)) << path << ": " << error.what();
        continue;
      }
      ASSERT_EQ(images.Count(), 1u) << path;
      const TResource& res = images.Items(0);
      if (suite.extension == ".png") {
        EXPECT_LE(InfoBitCount(GetResHeaderView(res)), 8) << path;
      }
      TBitmap bitmap;
      EXPECT_NO_THROW(ResToBitmap(res, bitmap, clWhite)) << path;
      ++imported;
    }
    EXPECT_GT(imported, 20) << suite.folder;
  }
}

}  // namespace
}  // namespace pictrove
