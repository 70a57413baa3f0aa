// The GIF reader on files written by giflib, by ImageMagick and by our own writer, compared
// with giflib's decode; extensions, interlacing and the bitmap hand-over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "codecs/gif/gif_bitmap.h"
#include "codecs/gif/gif_errors.h"
#include "codecs/gif/gif_file.h"
#include "codecs/gif/interlace.h"
#include "giflib_oracle.h"
#include "support/temp_dir.h"

namespace pictrove::test {
namespace {

// count indexes in [0, colors), the same for the same seed.
Bytes RandomIndexes(size_t count, uint32_t colors, uint32_t seed) {
  Lcg random(seed);
  Bytes out(count);
  for (auto& v : out) v = static_cast<uint8_t>(random.Next() % colors);
  return out;
}

// Seed width * 31 + height gives each size its own pattern, e.g. 64 x 48 uses seed 2032.
GiflibImageRecipe ImageRecipe(int width, int height, int colors, bool interlaced, int localColors = 0) {
  return GiflibImageRecipe{width, height, RandomIndexes(size_t(width) * height, colors, width * 31 + height),
                         interlaced, localColors};
}

// Our decode of `bytes` has giflib's images: sizes, indexes, global and local tables.
void ExpectSameAsGiflib(const Bytes& bytes, TGifFile& file) {
  // If giflib fails, the ASSERT returns from this helper only, leaving file unread and the calling
  // test marked failed.
  const GiflibFile want = GiflibDecode(bytes);
  ASSERT_TRUE(want.ok) << want.error;
  LoadGif(file, bytes);
  ASSERT_EQ(size_t(file.SubImageCount()), want.images.size());
  EXPECT_EQ(TableBytes(file.GlobalColorTable()), want.globalMap);
  for (size_t i = 0; i < want.images.size(); ++i) {
    SCOPED_TRACE(i);
    // Our sub-images are numbered from 1, giflib's from 0.
    const TGifSubImage& image = file.SubImage(static_cast<int32_t>(i + 1));
    EXPECT_EQ(image.Width(), want.images[i].width);
    EXPECT_EQ(image.Height(), want.images[i].height);
    EXPECT_EQ(image.Interlaced(), want.images[i].interlaced);
    EXPECT_EQ(Indexes(image), want.images[i].indexes);
    // giflib gives an empty map when an image has no local table.
    EXPECT_EQ(image.HasLocalColorTable(), !want.images[i].colorMap.empty());
    if (image.HasLocalColorTable()) {
      EXPECT_EQ(TableBytes(image.ColorTable()), want.images[i].colorMap);
    }
  }
}

struct GiflibCase {
  const char* name;
  GiflibFileRecipe recipe;
};

TEST(GifReader, FilesWrittenByGiflib) {
  // Height 10 uses all four interlace passes, height 3 leaves the second pass empty, one column
  // tests width 1, and 300 x 250 random pixels over 256 colours produce enough codes to fill the
  // 4096-entry code table.
  const std::vector<GiflibCase> cases = {
      {"87a, 256 colours", {false, 256, false, false, false, false, {ImageRecipe(64, 48, 256, false)}}},
      {"interlaced, height 10", {true, 16, false, false, false, false, {ImageRecipe(13, 10, 16, true)}}},
      {"interlaced, height 3", {true, 4, false, false, false, false, {ImageRecipe(5, 3, 4, true)}}},
      {"interlaced, one column", {true, 8, false, false, false, false, {ImageRecipe(1, 17, 8, true)}}},
      {"two images, local table",
       {true, 2, true, false, false, false, {ImageRecipe(9, 9, 2, false), ImageRecipe(20, 7, 16, true, 16)}}},
      {"long image, table refilled", {true, 256, false, false, false, false, {ImageRecipe(300, 250, 256, false)}}},
  };
  for (const GiflibCase& c : cases) {
    SCOPED_TRACE(c.name);
    TGifFile file;
    ExpectSameAsGiflib(GiflibEncode(c.recipe), file);
  }
}

TEST(GifReader, EveryExtensionKindIsKept) {
  // Fields in order: gif89, 16 global colours, graphic control, comment, application, plain text.
  GiflibFileRecipe recipe{true, 16, true, true, true, true, {ImageRecipe(6, 4, 16, false)}};
  TGifFile file;
  ExpectSameAsGiflib(GiflibEncode(recipe), file);
  EXPECT_EQ(file.Version(), "89a");
  const TGifSubImage& image = file.SubImage(1);
  const TExtensionList& extensions = image.Extensions();
  // All four extensions land on the single image in the order written: application from before the
  // image loop, then comment, plain text, graphic control.
  ASSERT_EQ(extensions.size(), 4u);
  EXPECT_EQ(extensions[0]->Kind(), TExtensionKind::Application);
  // Fixed() starts with the block length byte 0x0b (11), so 12 bytes cover it and the identifier.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(extensions[0]->Fixed()), 12), "\x0bNETSCAPE2.0");
  EXPECT_EQ(extensions[0]->Data(), std::vector<std::string>{std::string("\x01\x00\x00", 3)});
  EXPECT_EQ(extensions[1]->Kind(), TExtensionKind::Comment);
  EXPECT_EQ(extensions[1]->Data(), std::vector<std::string>{"made by giflib for the reader test"});
  EXPECT_EQ(extensions[2]->Kind(), TExtensionKind::PlainText);
  EXPECT_EQ(extensions[2]->Fixed()[0], 12);
  EXPECT_EQ(extensions[2]->Data(), std::vector<std::string>{"hello"});
  EXPECT_EQ(extensions[3]->Kind(), TExtensionKind::GraphicControl);
  EXPECT_EQ(extensions[3]->Delay(), 10);
  EXPECT_EQ(extensions[3]->TransparentIndex(), 3);
  // From the packed byte 0x09 written by GiflibEncode: bits 2 to 4 hold disposal 2, bit 0 sets
  // transparency.
  EXPECT_EQ(image.Disposal(), 2);
  EXPECT_TRUE(image.Transparent());
}

TEST(GifReader, FilesWrittenByImageMagick) {
  // Needs convert on the shell's path; otherwise the test is skipped.
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick missing";
  TempDir dir;
  {
    // The inner scope closes the stream so the file is flushed before convert reads it.
    std::ofstream ppm(dir / "in.ppm", std::ios::binary);
    // Cells of 12 x 10 pixels with 10 red and 9 green levels and 3 blue values along diagonals:
    // 270 distinct colours, more than a GIF table holds, so convert has to reduce them.
    ppm << "P6\n120 90\n255\n";
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 120; ++x) ppm << char(x / 12 * 25) << char(y / 10 * 28) << char((x + y) % 3 * 100);
  }
  // Plain output, GIF and Line interlacing with a comment, a 7-colour palette, and a second
  // negated frame with loop and delay; the parentheses are escaped for the shell that std::system
  // runs.
  const std::vector<std::string> options = {"", "-interlace GIF", "-comment pictrove -interlace Line",
                                            "-colors 7", "\\( +clone -negate \\) -loop 0 -delay 20"};
  for (size_t i = 0; i < options.size(); ++i) {
    SCOPED_TRACE(options[i]);
    const std::string out = dir / ("out" + std::to_string(i) + ".gif");
    const std::string command = "convert " + (dir / "in.ppm") + " " + options[i] + " " + out;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    TGifFile file;
    ExpectSameAsGiflib(ReadWholeFile(out), file);
  }
}

TEST(GifReader, OwnFileReadsBackToItsIndexesAndTable) {
  // Red below 200 with green and blue fixed at 9, so at most 200 distinct colours.
  auto bitmap = std::make_unique<TBitmap>(37, 23, pf24bit);
  Lcg random(3);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) bitmap->SetPixel(x, y, MakeColor(static_cast<uint8_t>(random.Next() % 200), 9, 9));
  TGifFile written;
  written.AddBitmap(std::move(bitmap));
  TMemoryStream stream;
  written.SaveToStream(stream);

  TGifFile read;
  read.LoadFromStream(stream);
  ASSERT_EQ(read.SubImageCount(), 1);
  // Compared with the writer's own sub-image rather than the source bitmap, so the test depends
  // only on what was written.
  EXPECT_EQ(Indexes(read.SubImage(1)), Indexes(written.SubImage(1)));
  EXPECT_EQ(TableBytes(read.GlobalColorTable()), TableBytes(written.GlobalColorTable()));
}

TEST(GifReader, InterlacedRowOrder) {
  auto order = [](uint32_t height) {
    std::vector<uint32_t> rows;
    for (TInterlacedRows r(height); !r.Done(); r.Next()) rows.push_back(r.Row());
    return rows;
  };
  EXPECT_EQ(order(10), (std::vector<uint32_t>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
  EXPECT_EQ(order(3), (std::vector<uint32_t>{0, 2, 1}));
  EXPECT_EQ(order(1), (std::vector<uint32_t>{0}));
  // Height 0 yields no rows at all.
  EXPECT_TRUE(order(0).empty());
}

TEST(GifBitmap, BecomesAnEightBitBitmapOfTheFirstImage) {
  // Two images; the bitmap takes only the first, 7 x 5 and interlaced.
  GiflibFileRecipe recipe{true, 16, false, false, false, false, {ImageRecipe(7, 5, 16, true), ImageRecipe(3, 3, 16, false)}};
  const Bytes bytes = GiflibEncode(recipe);
  const GiflibFile want = GiflibDecode(bytes);
  TMemoryStream stream;
  stream.Assign(bytes);
  TGifBitmap bitmap;
  bitmap.LoadFromStream(stream);
  EXPECT_EQ(bitmap.PixelFormat(), pf8bit);
  ASSERT_EQ(bitmap.Width(), 7);
  ASSERT_EQ(bitmap.Height(), 5);
  // 256 palette entries here although the global table has 16; only those 16 are compared.
  ASSERT_EQ(bitmap.PaletteCount(), 256);
  for (int i = 0; i < 16; ++i) {
    const uint8_t* rgb = &want.globalMap[3 * size_t(i)];
    EXPECT_EQ(bitmap.Palette()[i], MakeColor(rgb[0], rgb[1], rgb[2])) << i;
  }
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(bitmap.PixelValue(x, y), want.images[0].indexes[size_t(y) * 7 + x]);

  TempDir dir;
  TGifBitmap fromFile;
  // Loading from a file on disk must give the same pixel bits as loading from a stream.
  fromFile.LoadFromFile(dir.Write("picture.gif", bytes));
  EXPECT_EQ(fromFile.Bits(), bitmap.Bits());
}

TEST(GifBitmap, FileWithoutImagesRaisesTheListError) {
  TMemoryStream stream;
  // Version 89a, a 1 x 1 screen, flags 0 so no global table, then the trailer: a file with no
  // image.
  stream.Assign({'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B});
  TGifBitmap bitmap;
  try {
    bitmap.LoadFromStream(stream);
    ADD_FAILURE() << "no exception";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "リストのインデックスが範囲を超えています (0)");
  }
}

// The BMP image handed to the bitmap: offset 1078, 8 bits, 143 pixels per metre, a palette
// of 256 blue-green-red entries from the local table, rows bottom-up padded to 4 bytes.
TEST(GifBitmap, BitmapImageLayout) {
  // 3 x 2 image with a 4-entry local table over a 2-entry global one; the palette below is checked
  // against the local table.
  GiflibFileRecipe recipe{true, 2, false, false, false, false, {GiflibImageRecipe{3, 2, {0, 1, 2, 3, 0, 1}, false, 4}}};
  const Bytes gif = GiflibEncode(recipe);
  TGifFile file;
  LoadGif(file, gif);
  TMemoryStream bmp;
  // Five 0xEE bytes already in the stream; the size check below shows they are not kept ahead of
  // the image, and the position ends at 0.
  bmp.Assign(Bytes(5, 0xEE));
  file.SubImage(1).SaveAsBitmap(bmp);
  EXPECT_EQ(bmp.Position(), 0u);
  const ByteView v = bmp.View();
  // 1078 = 14-byte file header + 40-byte info header + 256 palette entries of 4 bytes; two rows of
  // 3 pixels, padded to 4 bytes, add 8.
  ASSERT_EQ(v.Size(), 1078u + 2 * 4);
  EXPECT_TRUE(v.Matches(0, "BM"));
  EXPECT_EQ(v.U32(10), 1078u);
  EXPECT_EQ(v.U32(14), 40u);
  EXPECT_EQ(v.I32(18), 3);
  // A positive height, so rows are stored bottom-up.
  EXPECT_EQ(v.I32(22), 2);
  EXPECT_EQ(v.U16(26), 1);
  EXPECT_EQ(v.U16(28), 8);
  // Compression 0 and image size 0; colours used and important are 0 at offsets 46 and 50.
  EXPECT_EQ(v.U32(30), 0u);
  EXPECT_EQ(v.U32(34), 0u);
  EXPECT_EQ(v.U32(38), 143u);
  EXPECT_EQ(v.U32(42), 143u);
  EXPECT_EQ(v.U32(46), 0u);
  EXPECT_EQ(v.U32(50), 0u);
  const Bytes local = GiflibDecode(gif).images[0].colorMap;
  for (size_t i = 0; i < 4; ++i) {
    // Palette entries at 54 + 4 * i store blue, green, red, the reverse of the local table's
    // triples.
    EXPECT_EQ(v.U8(54 + 4 * i), local[3 * i + 2]);
    EXPECT_EQ(v.U8(54 + 4 * i + 1), local[3 * i + 1]);
    EXPECT_EQ(v.U8(54 + 4 * i + 2), local[3 * i]);
  }
  // Bottom row 3, 0, 1, then top row 0, 1, 2, each padded with one 0.
  EXPECT_EQ(Bytes(v.Bytes(1078, 8), v.Bytes(1078, 8) + 8), (Bytes{3, 0, 1, 0, 0, 1, 2, 0}));
}

}  // namespace
}  // namespace pictrove::test
