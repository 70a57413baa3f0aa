/*
 * Tests that icon and cursor records export to BMP, GIF, PNG and transparent PNG/GIF files that
 * other decoders read back correctly. Each test builds a record from an `IconRecipe`: a square
 * size, a bit depth, a palette, and per-pixel value and mask functions. `IconImage` encodes the
 * recipe as a doubled-height DIB with bottom-up colour rows followed by mask rows. The export
 * functions write the files into a temporary folder. ImageMagick, libpng or giflib then decode
 * each file, and the pixels are compared with the recipe's colour where opaque and the background
 * or alpha where masked. Other tests check the headers, file names, error paths and timestamp
 * handling.
 */
#include "resource/bitmap_export.h"
#include "resource/transparent_export.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "support/icon_bytes.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// ---- icons made by hand ------------------------------------------------------------------

struct IconRecipe {
  // The icon is square: this value is both the width and the height of the colour and mask images.
  int32_t width = 32;
  uint16_t bits = 4;
  std::vector<TColor> palette;                       // written in full for 1, 4 and 8 bits
  // Values index `palette` for up to 8 bits. Above 8 bits they are 0xRRGGBB, plus an alpha byte on
  // top for 32 bits.
  std::function<uint32_t(int, int)> value;           // pixel value at (x, y), top-down
  // True means the pixel is transparent and written as mask bit 1.
  std::function<bool(int, int)> transparent;         // mask bit at (x, y)

  // Gives the colour a decoder should show for an opaque pixel; `palette.at` throws if a value
  // exceeds the palette.
  TColor ColorAt(int x, int y) const {
    const uint32_t v = value(x, y);
    if (bits <= 8) return palette.at(v);
    // The top byte is dropped, so a 32-bit value of 0xFF123456 gives red 0x12, green 0x34, blue
    // 0x56.
    return MakeColor(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v));
  }
};

// ORs the value into a row that must start zeroed. It is most significant bit first for 1 bit,
// with the high nibble for even x at 4 bits.
void PackPixel(uint8_t* row, int x, int bits, uint32_t v) {
  switch (bits) {
    case 1: row[x / 8] = static_cast<uint8_t>(row[x / 8] | (v & 1) << (7 - x % 8)); break;
    case 4: row[x / 2] = static_cast<uint8_t>(row[x / 2] | (v & 15) << (x % 2 ? 0 : 4)); break;
    case 8: row[x] = static_cast<uint8_t>(v); break;
    default:
      // 24 and 32 bits are stored low byte first, so 0x123456 at x = 1 of a 24-bit row fills bytes
      // 3..5 with 0x56, 0x34, 0x12 in BMP blue-green-red order.
      for (int i = 0; i < bits / 8; ++i) row[x * bits / 8 + i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

// Image data with the doubled height: header, colour table, colour rows, mask rows (bottom-up).
Bytes IconImage(const IconRecipe& recipe) {
  // The height field is twice the width because the colour image and the mask image are stacked in
  // one DIB.
  Bytes out = test::InfoHeader(recipe.width, 2 * recipe.width, recipe.bits);
  if (recipe.bits <= 8) {
    // Every table is written with its full 2^bits entries, padding past the given palette with
    // black, as blue, green, red and a zero byte.
    for (uint32_t i = 0; i < (1u << recipe.bits); ++i) {
      const TColor c = i < recipe.palette.size() ? recipe.palette[i] : clBlack;
      PutU8(out, BlueOf(c));
      PutU8(out, GreenOf(c));
      PutU8(out, RedOf(c));
      PutU8(out, 0);
    }
  }
  const auto rows = [&](int bits, const std::function<uint32_t(int, int)>& value) {
    // Rows round up to 4 bytes: 32 pixels give 16 bytes at 4 bits but only 4 bytes at 1 bit, and
    // 48 pixels at 32 bits give 192 bytes.
    const size_t rowBytes = static_cast<size_t>((recipe.width * bits + 31) / 32 * 4);
    // Rows go bottom-up, so the last image row is written first.
    for (int y = recipe.width - 1; y >= 0; --y) {
      Bytes row(rowBytes, 0);
      for (int x = 0; x < recipe.width; ++x) PackPixel(row.data(), x, bits, value(x, y));
      out.insert(out.end(), row.begin(), row.end());
    }
  };
  rows(recipe.bits, recipe.value);
  // The mask is always 1 bit per pixel. For a 32-pixel icon it is the last 128 bytes of the image,
  // which the mask test relies on.
  rows(1, [&](int x, int y) { return recipe.transparent(x, y) ? 1u : 0u; });
  return out;
}

TResource IconRecord(const IconRecipe& recipe, uint16_t type = kResIcon) {
  return test::MakeResource(test::Record(type, IconImage(recipe)));
}

// The usual 16-colour icon table.
const std::vector<TColor> kIcon16 = {
    MakeColor(0, 0, 0),     MakeColor(128, 0, 0),     MakeColor(0, 128, 0),     MakeColor(128, 128, 0),
    MakeColor(0, 0, 128),   MakeColor(128, 0, 128),   MakeColor(0, 128, 128),   MakeColor(192, 192, 192),
    MakeColor(128, 128, 128), MakeColor(255, 0, 0),   MakeColor(0, 255, 0),     MakeColor(255, 255, 0),
    MakeColor(0, 0, 255),   MakeColor(255, 0, 255),   MakeColor(0, 255, 255),   MakeColor(255, 255, 255)};

bool Border(int x, int y) { return x == 0 || y == 0 || x == 31 || y == 31; }

// 16 colours, a transparent border (colour 0) with one screen-inverting pixel (colour 5).
IconRecipe SixteenColourIcon() {
  // Border pixels are colour 0 except (0,3), which is colour 5. Inside pixels cycle through all 16
  // colours by (x + y) % 16.
  return {32, 4, kIcon16, [](int x, int y) { return Border(x, y) ? (x == 0 && y == 3 ? 5u : 0u) : uint32_t((x + y) % 16); },
          Border};
}

// ---- independent decoders -----------------------------------------------------------------

struct Picture {
  int width = 0, height = 0;
  std::vector<TColor> pixels;  // top-down, alpha dropped
  // `at` throws rather than reading past a picture that decoded to fewer pixels.
  TColor At(int x, int y) const { return pixels.at(static_cast<size_t>(y * width + x)); }
};

// ImageMagick's reading of any picture.
Picture Magick(const std::string& path) {
  const test::MagickImage image = test::ReadWithMagick(path);
  Picture picture{image.width, image.height, {}};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) picture.pixels.push_back(image.Color(x, y));
  }
  return picture;
}

Picture LibPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // A file libpng cannot open yields a 0×0 picture, which `ExpectRendered` then rejects on its
  // size check.
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // This asks libpng for 8-bit RGB with no alpha; a row stride of 0 below means rows are packed
  // back to back.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  Picture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) picture.pixels.push_back(MakeColor(rgb[i], rgb[i + 1], rgb[i + 2]));
  return picture;
}

Picture GifLib(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return {};
  Picture picture;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
    const SavedImage& image = gif->SavedImages[0];
    // An image's own colour map takes precedence over the file's global one; with neither, no
    // pixels are collected.
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    picture.width = image.ImageDesc.Width;
    picture.height = image.ImageDesc.Height;
    for (int i = 0; map && i < picture.width * picture.height; ++i) {
      // The modulo keeps an index beyond the table inside it, so a stray index shows as a wrong
      // colour instead of reading out of bounds.
      const GifColorType& c = map->Colors[image.RasterBits[i] % map->ColorCount];
      picture.pixels.push_back(MakeColor(c.Red, c.Green, c.Blue));
    }
  }
  DGifCloseFile(gif, &error);
  return picture;
}

// The colour every export must show: the icon's own where opaque, the background elsewhere.
void ExpectRendered(const Picture& picture, const IconRecipe& recipe, TColor back, const std::string& what) {
  // The height is checked against the width because recipes are square.
  ASSERT_EQ(picture.width, recipe.width) << what;
  ASSERT_EQ(picture.height, recipe.width) << what;
  int wrong = 0;
  for (int y = 0; y < recipe.width; ++y)
    for (int x = 0; x < recipe.width; ++x) {
      const TColor want = recipe.transparent(x, y) ? back : recipe.ColorAt(x, y);
      // Only the first three mismatches are reported, so a wholly wrong image does not flood the
      // output.
      if (picture.At(x, y) != want && wrong++ < 3)
        ADD_FAILURE() << what << " at " << x << "," << y << ": have " << std::hex << picture.At(x, y) << " want " << want;
    }
}

class BitmapExportTest : public ::testing::Test {
 protected:
  test::TempDir dir;
};

TEST(ExportImages, TheColourAndMaskImagesLayTheRecordOutAsBmpFiles) {
  const Bytes image = IconImage(SixteenColourIcon());
  const TResource res = IconRecord(SixteenColourIcon());
  // Builds the 14-byte BITMAPFILEHEADER: "BM", the file size, the reserved words and the offset of
  // the pixel bits.
  const auto header = [](uint32_t size, uint32_t offBits) {
    Bytes out = {'B', 'M'};
    PutU32(out, size);
    PutU32(out, 0);
    PutU32(out, offBits);
    return out;
  };

  // 54 header bytes plus a 64-byte table and 512 colour bytes (32 rows of 16 bytes) give 630, and
  // the bits start at 118.
  Bytes color = header(54 + 64 + 512, 54 + 64);
  Bytes info = test::InfoHeader(32, 32, 4);  // biHeight = biWidth
  color.insert(color.end(), info.begin(), info.end());
  // The record's image is copied from byte 40, past its own info header, through the table and the
  // colour rows, leaving out the mask.
  color.insert(color.end(), image.begin() + 40, image.begin() + 40 + 64 + 512);
  EXPECT_EQ(ColorImageOf(res), color);

  // 14 + 40 + 8 table bytes put the mask bits at 62, and 32 rows of 4 bytes make 128.
  Bytes mask = header(62 + 128, 62);
  info = test::InfoHeader(32, 32, 1);
  // Offsets 20 and 32 inside BITMAPINFOHEADER are the image size and the number of colours used.
  StoreU32(info.data() + 20, 128);  // biSizeImage
  StoreU32(info.data() + 32, 2);    // biClrUsed
  mask.insert(mask.end(), info.begin(), info.end());
  for (int b : {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}) mask.push_back(static_cast<uint8_t>(b));  // first, last colour
  // The mask rows are copied unchanged from the end of the record's image.
  mask.insert(mask.end(), image.end() - 128, image.end());
  EXPECT_EQ(MaskImageOf(res), mask);
}

TEST_F(BitmapExportTest, SixteenColourIconOverWhiteIsAFourBitBmpWithTheIconsTable) {
  const IconRecipe recipe = SixteenColourIcon();
  SaveResAsBmpFile(IconRecord(recipe), dir / "icon", clWhite);
  const Bytes bmp = ReadWholeFile(dir / "icon.bmp");
  const ByteView v(bmp);
  // BITMAPFILEHEADER and BITMAPINFOHEADER, field by field.
  EXPECT_TRUE(v.Matches(0, "BM"));
  EXPECT_EQ(v.U32(2), 14u + 40 + 64 + 512);  // bfSize
  EXPECT_EQ(v.U32(6), 0u);                   // reserved
  EXPECT_EQ(v.U32(10), 14u + 40 + 64);       // bfOffBits
  EXPECT_EQ(v.U32(14), 40u);
  EXPECT_EQ(v.I32(18), 32);
  EXPECT_EQ(v.I32(22), 32);  // positive: rows bottom-up
  EXPECT_EQ(v.U16(26), 1);
  EXPECT_EQ(v.U16(28), 4);
  EXPECT_EQ(v.U32(30), 0u);  // uncompressed
  // 630 bytes means the file holds exactly the colour image, with no mask rows appended.
  ASSERT_EQ(bmp.size(), 630u);
  const Bytes icon = IconImage(recipe);
  // The saved colour table must be the icon's own 16 entries.
  EXPECT_EQ(Bytes(bmp.begin() + 54, bmp.begin() + 118), Bytes(icon.begin() + 40, icon.begin() + 104));
  ExpectRendered(Magick(dir / "icon.bmp"), recipe, clWhite, "bmp");
}

TEST_F(BitmapExportTest, TwoColourIconHasNoGifAndOneBitBmpAndPng) {
  const IconRecipe recipe{32, 1, {clBlack, clWhite}, [](int x, int y) { return uint32_t((x / 4 + y / 4) % 2); },
                      [](int x, int) { return x < 8; }};
  const TResource res = IconRecord(recipe);
  SaveResAsGifFile(res, dir / "mono", clWhite);
  // No GIF is written for a 1-bit icon, so the folder stays empty after that save.
  EXPECT_TRUE(fs::is_empty(dir.Path()));

  SaveResAsBmpFile(res, dir / "mono", clWhite);
  const Bytes bmp = ReadWholeFile(dir / "mono.bmp");
  EXPECT_EQ(ByteView(bmp).U16(28), 1);
  // 14 + 40 header bytes, a 2-entry table of 8 bytes and 32 rows of 4 bytes.
  EXPECT_EQ(bmp.size(), 14u + 40 + 8 + 128);
  ExpectRendered(Magick(dir / "mono.bmp"), recipe, clWhite, "bmp");

  SaveResAsPngFile(res, dir / "mono", clWhite);
  const Bytes png = ReadWholeFile(dir / "mono.png");
  // IHDR is the first chunk: an 8-byte signature and a 4-byte length put its type at 12 and its
  // data at 16. Bit depth and colour type are then at 24 and 25.
  ASSERT_TRUE(ByteView(png).Matches(12, "IHDR"));
  EXPECT_EQ(png.at(24), 1);  // bit depth
  EXPECT_EQ(png.at(25), 3);  // palette colour
  ExpectRendered(LibPng(dir / "mono.png"), recipe, clWhite, "png");
}

// Images with more than 8 bits, and a palette whose last colour also appears earlier: the
// transparent pixels show the background whatever the colour rows hold there.
TEST_F(BitmapExportTest, EveryFormatShowsTheImageOverTheBackground) {
  // Border pixels are 0x123456. Inside, red is 0x10 × ((3x + y) % 8) and green and blue stay 0x80
  // and 0x40, because `*` binds before `<<`.
  const auto trueColour = [](int x, int y) { return Border(x, y) ? 0x123456u : 0x10u * uint32_t((x * 3 + y) % 8) << 16 | 0x8040u; };
  // Entries not set below are a grey that no pixel uses.
  std::vector<TColor> doubledWhite(256, MakeColor(7, 7, 7));
  doubledWhite[0] = clBlack;
  // White appears at 15 and at the last entry, and the 8-bit case's red background also appears at
  // entry 249.
  doubledWhite[15] = doubledWhite[255] = clWhite;
  doubledWhite[249] = MakeColor(255, 0, 0);
  doubledWhite[100] = MakeColor(10, 200, 30);
  struct Case {
    const char* name;
    IconRecipe recipe;
    TColor back;
  };
  // Each case has a different background, so a masked pixel showing palette entry 0 or the colour
  // rows cannot pass by chance.
  const std::vector<Case> cases = {
      {"4-bit", SixteenColourIcon(), MakeColor(0, 128, 128)},
      {"8-bit", {32, 8, doubledWhite, [](int x, int y) { return Border(x, y) ? 0u : (x + y) % 2 ? 100u : 15u; }, Border},
       MakeColor(255, 0, 0)},
      {"24-bit", {32, 24, {}, trueColour, Border}, MakeColor(0, 128, 0)},
      {"32-bit", {48, 32, {}, [&](int x, int y) { return trueColour(x, y) | 0xFF000000u; }, Border}, MakeColor(0, 0, 255)},
      // A wholly transparent icon is one colour: its GIF still saves, with a two-entry table.
      {"transparent", {16, 4, SixteenColourIcon().palette, [](int, int) { return 0u; }, [](int, int) { return true; }},
       MakeColor(0, 0, 255)},
  };
  for (const Case& c : cases) {
    const TResource res = IconRecord(c.recipe);
    const std::string base = dir / c.name;
    SaveResAsBmpFile(res, base, c.back);
    SaveResAsGifFile(res, base, c.back);
    SaveResAsPngFile(res, base, c.back);
    // The BMP keeps the source depth: 4, 8, 24 or 32 bits per pixel.
    EXPECT_EQ(ByteView(ReadWholeFile(base + ".bmp")).U16(28), c.recipe.bits) << c.name;
    // ImageMagick's reading is not compared for 32-bit BMPs; their PNG and GIF are still checked.
    if (c.recipe.bits != 32) ExpectRendered(Magick(base + ".bmp"), c.recipe, c.back, std::string(c.name) + " bmp");
    ExpectRendered(LibPng(base + ".png"), c.recipe, c.back, std::string(c.name) + " png");
    ExpectRendered(GifLib(base + ".gif"), c.recipe, c.back, std::string(c.name) + " gif");
  }
}

TEST_F(BitmapExportTest, ExtensionsAreLowerCaseAndACursorIsExportedByItsPicture) {
  const IconRecipe recipe = SixteenColourIcon();
  // The three savers share one signature, so each is called through the same loop with
  // `WriteMode::Replace`.
  for (const auto save : {SaveResAsBmpFile, SaveResAsGifFile, SaveResAsPngFile}) {
    save(IconRecord(recipe), dir / "sample(3)", clWhite, WriteMode::Replace);
    save(IconRecord(recipe, kResCursor), dir / "arrow(0)", clWhite, WriteMode::Replace);
  }
  std::vector<std::string> names;
  // The names are sorted because `directory_iterator` gives no fixed order.
  for (const auto& entry : fs::directory_iterator(dir.Path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"arrow(0).bmp", "arrow(0).gif", "arrow(0).png", "sample(3).bmp",
                                             "sample(3).gif", "sample(3).png"}));
  // A cursor record with the same image exports to the same BMP bytes as the icon.
  EXPECT_EQ(ReadWholeFile(dir / "arrow(0).bmp"), ReadWholeFile(dir / "sample(3).bmp"));
}

TEST_F(BitmapExportTest, AMalformedRecordOrAnUnwritableFileEndsTheSaveWithoutAFile) {
  // Dropping the last byte leaves the record one byte shorter than its image claims.
  Bytes truncated = test::Record(kResIcon, IconImage(SixteenColourIcon()));
  truncated.resize(truncated.size() - 1);
  Bytes huge = test::Record(kResIcon, test::ImageData(16, 4));
  // The record's image starts at byte 22, so +4 is biWidth. 0x40000000 pixels makes the derived
  // row and image sizes overflow.
  StoreU32(huge.data() + 22 + 4, 0x40000000);  // biWidth: the measures overflow
  Bytes negative = huge;
  // Read as a signed biWidth, 0xFFFFFFF0 is -16.
  StoreU32(negative.data() + 22 + 4, 0xFFFFFFF0);
  for (const Bytes& bytes : {truncated, huge, negative}) {
    for (const auto save : {SaveResAsBmpFile, SaveResAsGifFile, SaveResAsPngFile})
      EXPECT_THROW(save(test::MakeResource(bytes), dir / "bad", clWhite, WriteMode::Replace), Error);
  }
  // Every failed save removes or never creates its file.
  EXPECT_TRUE(fs::is_empty(dir.Path()));

  const std::string missing = dir / "no/such/folder/x";
  try {
    SaveResAsBmpFile(IconRecord(SixteenColourIcon()), missing, clWhite);
    ADD_FAILURE() << "no error";
  } catch (const EFCreateError& error) {
    // The message names the full path with ".bmp" appended.
    EXPECT_STREQ(error.what(), ("ファイル " + missing + ".bmp を作成できません").c_str());
  }
}

// ---- transparent exports -----------------------------------------------------------------

struct RgbaPicture {
  int width = 0, height = 0;
  Bytes rgba;
  TColor Color(int x, int y) const {
    // Four bytes per pixel in row-major, top-down order, with red, green and blue followed by
    // alpha.
    const size_t at = 4 * static_cast<size_t>(y * width + x);
    return MakeColor(rgba.at(at), rgba.at(at + 1), rgba.at(at + 2));
  }
  uint8_t Alpha(int x, int y) const { return rgba.at(4 * static_cast<size_t>(y * width + x) + 3); }
};

// libpng's reading as 8-bit RGBA.
RgbaPicture LibPngRgba(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  RgbaPicture picture{static_cast<int>(image.width), static_cast<int>(image.height), Bytes(PNG_IMAGE_SIZE(image))};
  // A failed decode after the header was read still returns an empty picture, not a half-filled
  // one.
  if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) return {};
  return picture;
}

// giflib's reading: indexes, the table and the transparent index of the first image's
// graphic control block (-1 for none).
struct GifIndexes {
  int width = 0, height = 0, transparent = -1, colors = 0;
  std::vector<int> indexes;
  std::vector<TColor> table;
};

GifIndexes GifLibIndexes(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return {};
  GifIndexes out;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
    const SavedImage& image = gif->SavedImages[0];
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    out.width = image.ImageDesc.Width;
    out.height = image.ImageDesc.Height;
    // `colors` is the table size giflib reports, which can exceed the colours the image uses.
    out.colors = map ? map->ColorCount : 0;
    for (int i = 0; map && i < map->ColorCount; ++i)
      out.table.push_back(MakeColor(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue));
    // This assumes one raster byte per pixel in row-major order, as `DGifSlurp` stores it.
    for (int i = 0; i < out.width * out.height; ++i) out.indexes.push_back(image.RasterBits[i]);
    GraphicsControlBlock control{};
    // `transparent` stays -1 when the first image has no graphic control block.
    if (DGifSavedExtensionToGCB(gif, 0, &control) == GIF_OK) out.transparent = control.TransparentColor;
  }
  DGifCloseFile(gif, &error);
  return out;
}

// A 32-bit icon with its own alpha: a fully clear border, a half-clear band, opaque elsewhere.
IconRecipe AlphaIcon() {
  return {32, 32, {}, [](int x, int y) {
            // Alpha is 0 on the border, half (0x80) in rows 1–7 and full elsewhere. The mask marks
            // nothing, so only this channel makes pixels clear.
            const uint32_t alpha = Border(x, y) ? 0 : y < 8 ? 0x80 : 0xFF;
            // Red is 8x and green is 8y, both within 0..248 for x, y below 32.
            return alpha << 24 | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x40u;
          },
          [](int, int) { return false; }};
}

TEST_F(BitmapExportTest, TransparentPngKeepsTheMaskAndTheAlphaChannel) {
  struct Case {
    const char* name;
    IconRecipe recipe;
    std::function<uint8_t(int, int)> alpha;
  };
  const Case cases[] = {
      {"mask", SixteenColourIcon(), [](int x, int y) -> uint8_t { return Border(x, y) ? 0 : 255; }},
      {"alpha", AlphaIcon(), [](int x, int y) -> uint8_t { return Border(x, y) ? 0 : y < 8 ? 0x80 : 0xFF; }},
  };
  for (const Case& c : cases) {
    SaveResAsTransparentPngFile(IconRecord(c.recipe), dir / c.name);
    const std::string path = dir / (std::string(c.name) + ".png");
    // Colour type 6 means RGBA: the mask or the alpha channel becomes a real alpha channel.
    EXPECT_EQ(ReadWholeFile(path).at(25), 6) << c.name;  // IHDR colour type: RGBA
    const RgbaPicture png = LibPngRgba(path);
    ASSERT_EQ(png.width, 32) << c.name;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        ASSERT_EQ(png.Alpha(x, y), c.alpha(x, y)) << c.name << " " << x << "," << y;
        // Colour is compared only where alpha is non-zero; a wholly clear pixel may carry any
        // colour.
        if (c.alpha(x, y) != 0) {
          ASSERT_EQ(png.Color(x, y), c.recipe.ColorAt(x, y)) << c.name << " " << x << "," << y;
        }
      }
  }
}

TEST_F(BitmapExportTest, TransparentGifGivesTransparentPixelsAnEntryOfTheirOwn) {
  // Black opaque pixels beside a border whose colour rows are black too: only the mask tells
  // them apart. A 2-colour icon is written as well. More than 255 opaque colours are reduced.
  const IconRecipe blackInside{32, 4, kIcon16, [](int x, int) { return x < 16 ? 0u : 9u; }, Border};
  const IconRecipe mono{32, 1, {clBlack, clWhite}, [](int x, int y) { return uint32_t((x + y) % 2); }, Border};
  // Red and green are unique to each pixel, so the 900 opaque pixels have far more than 255
  // colours and must be reduced.
  const IconRecipe many{32, 24, {}, [](int x, int y) { return uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | uint32_t((x + y) % 4); },
                        Border};
  for (const auto& [name, recipe] : {std::pair{"black", blackInside}, {"mono", mono}, {"many", many}}) {
    SaveResAsTransparentGifFile(IconRecord(recipe), dir / name);
    const GifIndexes gif = GifLibIndexes(dir / (std::string(name) + ".gif"));
    ASSERT_EQ(gif.width, 32) << name;
    const Bytes file = ReadWholeFile(dir / (std::string(name) + ".gif"));
    // The 89a header is checked because a transparent index needs the graphic control extension,
    // which the 87a form lacks.
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a") << name;
    // A transparent index must be present even for the 2-colour icon.
    ASSERT_GE(gif.transparent, 0) << name;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const int index = gif.indexes[static_cast<size_t>(y * 32 + x)];
        // The transparent index marks exactly the masked border, including black border pixels
        // whose colour rows equal the black opaque ones.
        ASSERT_EQ(index == gif.transparent, Border(x, y)) << name << " " << x << "," << y;
        // The reduced "many" table is not compared colour by colour.
        if (!Border(x, y) && std::string(name) != "many") {
          ASSERT_EQ(gif.table.at(static_cast<size_t>(index)), recipe.ColorAt(x, y)) << name << " " << x << "," << y;
        }
      }
  }
  // The reduced table fills all 256 GIF entries.
  EXPECT_EQ(GifLibIndexes(dir / "many.gif").colors, 256);
}

TEST_F(BitmapExportTest, SourceDateEpochMakesPngSavesRepeatable) {
  // The variable is set before all four saves and removed after them, so it does not leak into
  // other tests.
  ASSERT_EQ(::setenv("SOURCE_DATE_EPOCH", "1700000000", 1), 0);  // 2023-11-14 22:13:20 UTC
  SaveResAsPngFile(IconRecord(SixteenColourIcon()), dir / "a", clWhite);
  SaveResAsTransparentPngFile(IconRecord(SixteenColourIcon()), dir / "t");
  SaveResAsPngFile(IconRecord(SixteenColourIcon()), dir / "b", clWhite);
  SaveResAsTransparentPngFile(IconRecord(SixteenColourIcon()), dir / "u");
  ::unsetenv("SOURCE_DATE_EPOCH");
  const Bytes a = ReadWholeFile(dir / "a.png");
  EXPECT_EQ(a, ReadWholeFile(dir / "b.png"));
  EXPECT_EQ(ReadWholeFile(dir / "t.png"), ReadWholeFile(dir / "u.png"));
  // A 25-byte IHDR chunk (length, type, 13 data bytes, CRC) after the 8-byte signature puts the
  // next chunk's type at 37. The timestamp chunk must directly follow IHDR.
  ASSERT_TRUE(ByteView(a).Matches(37, "tIME"));
  // The seven tIME bytes are a big-endian two-byte year followed by month, day, hour, minute and
  // second, all taken from the variable and not the clock.
  EXPECT_EQ(Bytes(a.begin() + 41, a.begin() + 48), (Bytes{0x07, 0xE7, 11, 14, 22, 13, 20}));
}

}  // namespace
}  // namespace pictrove
