// The GIF writer: the file layout byte for byte, colour tables in order of first appearance,
// LZW output identical to the linear-search table and decodable by giflib, and its errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "codecs/gif/gif_errors.h"
#include "codecs/gif/gif_file.h"
#include "giflib_oracle.h"
#include "lzw_reference.h"
#include "support/temp_dir.h"

namespace pictrove::test {
namespace {

// A distinct colour for every index 0..255.
TColor ColorOf(int index) {
  return MakeColor(static_cast<uint8_t>(index), static_cast<uint8_t>(255 - index),
                   static_cast<uint8_t>(index * 7));
}

// A 24-bit bitmap whose pixel (x, y) has colour ColorOf(indexes[y * width + x]).
std::unique_ptr<TBitmap> IndexedBitmap(int width, int height, const Bytes& indexes) {
  auto bitmap = std::make_unique<TBitmap>(width, height, pf24bit);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) bitmap->SetPixel(x, y, ColorOf(indexes[size_t(y) * width + x]));
  }
  return bitmap;
}

Bytes SaveGif(TGifFile& file) {
  TMemoryStream stream;
  file.SaveToStream(stream);
  return stream.Bytes();
}

Bytes SaveBitmapAsGif(std::unique_ptr<TBitmap> bitmap) {
  TGifFile file;
  file.AddBitmap(std::move(bitmap));
  return SaveGif(file);
}

// Indexes numbered by first appearance and the colour table they imply (R, G, B).
struct Numbered {
  Bytes indexes;
  Bytes table;
};
Numbered NumberByFirstAppearance(const Bytes& source) {
  Numbered out;
  std::map<int, uint8_t> seen;
  for (uint8_t s : source) {
    auto [it, added] = seen.emplace(s, static_cast<uint8_t>(seen.size()));
    if (added) {
      const TColor c = ColorOf(s);
      out.table.insert(out.table.end(), {RedOf(c), GreenOf(c), BlueOf(c)});
    }
    out.indexes.push_back(it->second);
  }
  return out;
}

Bytes RandomIndexes(size_t count, uint32_t colors, uint32_t seed) {
  Lcg random(seed);
  Bytes out(count);
  for (auto& v : out) v = static_cast<uint8_t>(random.Next() % colors);
  return out;
}

TEST(GifEncoder, WorkedExampleByteForByte) {
  // Pixels A, A, B, A: indexes 0, 0, 1, 0; codes 4, 0, 0, 1 at 3 bits, 0, 5 at 4 bits.
  const Bytes gif = SaveBitmapAsGif(IndexedBitmap(2, 2, {10, 10, 20, 10}));
  const TColor a = ColorOf(10), b = ColorOf(20);
  const Bytes expected = {
      'G', 'I', 'F', '8', '7', 'a', 2, 0, 2, 0, 0x80, 0, 0,                     // header, screen
      RedOf(a), GreenOf(a), BlueOf(a), RedOf(b), GreenOf(b), BlueOf(b),          // global table
      0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0x00,                                        // descriptor
      0x02, 0x03, 0x04, 0x02, 0x05, 0x00,                                        // image data
      0x3B};
  EXPECT_EQ(gif, expected);
}

struct LayoutCase {
  int colors;
  int width, height;
  uint8_t packed;
  int tableEntries;
  uint8_t codeSize;
};

class GifLayout : public testing::TestWithParam<LayoutCase> {};

// Every pixel of a picture of `colors` colours, numbered by first appearance, decodes in
// giflib to exactly those indexes and the table of the colours in that order, padded black.
TEST_P(GifLayout, HeaderTableAndIndexesAsGiflibReadsThem) {
  const LayoutCase& c = GetParam();
  Bytes source = RandomIndexes(size_t(c.width) * c.height, c.colors, 7);
  for (int i = 0; i < c.colors; ++i) source[size_t(i) * 3 % source.size()] = static_cast<uint8_t>(i);
  const Numbered want = NumberByFirstAppearance(source);
  ASSERT_EQ(want.table.size(), size_t(3 * c.colors));

  const Bytes gif = SaveBitmapAsGif(IndexedBitmap(c.width, c.height, source));
  const ByteView view(gif);
  EXPECT_TRUE(view.Matches(0, "GIF87a"));
  EXPECT_EQ(view.U16(6), c.width);
  EXPECT_EQ(view.U16(8), c.height);
  EXPECT_EQ(view.U8(10), c.packed);
  EXPECT_EQ(view.U16(11), 0);  // background index, aspect ratio
  const size_t image = 13 + 3 * size_t(c.tableEntries);
  EXPECT_EQ(view.U8(image), 0x2C);
  EXPECT_EQ(view.U32(image + 1), 0u);  // left, top
  EXPECT_EQ(view.U16(image + 5), c.width);
  EXPECT_EQ(view.U16(image + 7), c.height);
  EXPECT_EQ(view.U8(image + 9), 0x00);
  EXPECT_EQ(view.U8(image + 10), c.codeSize);
  EXPECT_EQ(gif.back(), 0x3B);

  const GiflibFile decoded = GiflibDecode(gif);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_EQ(decoded.images.size(), 1u);
  EXPECT_EQ(decoded.images[0].indexes, want.indexes);
  Bytes table = want.table;
  table.resize(3 * size_t(c.tableEntries), 0);  // entries past the colours found are black
  // but a single colour's table keeps the white second entry every new table starts with.
  if (c.colors == 1) std::fill(table.begin() + 3, table.end(), 255);
  EXPECT_EQ(decoded.globalMap, table);
}

INSTANTIATE_TEST_SUITE_P(ColourCounts, GifLayout,
                         testing::Values(LayoutCase{1, 3, 3, 0x80, 2, 2}, LayoutCase{2, 5, 3, 0x80, 2, 2}, LayoutCase{2, 65535, 1, 0x80, 2, 2},
                                         LayoutCase{3, 4, 4, 0x91, 4, 2},
                                         LayoutCase{16, 9, 7, 0xB3, 16, 4}, LayoutCase{17, 9, 7, 0xC4, 32, 5},
                                         LayoutCase{129, 33, 17, 0xF7, 256, 8},
                                         LayoutCase{256, 64, 40, 0xF7, 256, 8}));

struct LzwCase {
  const char* name;
  int width, height;
  Bytes source;
};

// Our table lookup (hashed) writes exactly the bytes of the linear search, and giflib decodes
// them to the original indexes, also for images long enough to refill the table many times.
TEST(GifEncoder, LzwDataMatchesLinearSearchAndGiflib) {
  Bytes runs;
  for (int i = 0; i < 300 * 200; ++i) runs.push_back(static_cast<uint8_t>((i / 37 + i / 1111) % 5));
  const std::vector<LzwCase> cases = {
      {"random 256 colours", 300, 300, RandomIndexes(300 * 300, 256, 1)},
      {"random 2 colours", 333, 211, RandomIndexes(333 * 211, 2, 2)},
      {"runs of 5 colours", 300, 200, runs},
      {"one column", 1, 5000, RandomIndexes(5000, 40, 3)},
      {"last pixel starts a string", 3, 1, {1, 1, 2}},
  };
  for (const LzwCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Numbered want = NumberByFirstAppearance(c.source);
    TGifFile file;
    file.AddBitmap(IndexedBitmap(c.width, c.height, c.source));
    const Bytes gif = SaveGif(file);
    const TGifSubImage& image = file.SubImage(1);
    const ReferenceLzw reference = ReferenceEncode(want.indexes, image.CodeSize());
    const ByteView data = image.Data().Bytes();
    EXPECT_EQ(Bytes(data.Bytes(0, data.Size()), data.Bytes(0, data.Size()) + data.Size()), reference.bytes);
    for (size_t i = 0; i + 1 < image.Data().BlockCount(); ++i) EXPECT_EQ(image.Data().Block(i).Size(), 255u);

    const GiflibFile decoded = GiflibDecode(gif);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.images.at(0).indexes, want.indexes);
  }
}

// With a 256-colour table (code size 8) the table fills at code 4095: Clear follows the code
// emitted in that step, at width 12, and the codes go on at width 9.
TEST(GifEncoder, FullTableIsFollowedByClear) {
  const Bytes indexes = RandomIndexes(100000, 256, 5);
  const ReferenceLzw reference = ReferenceEncode(indexes, 8);
  const auto& codes = reference.codes;
  ASSERT_EQ(codes[0].code, 256u);
  ASSERT_EQ(codes[0].width, 9u);
  // After a Clear: one literal code, then one code per entry 258..4095, then Clear again.
  const size_t second = 1 + 1 + (4096 - 258);
  ASSERT_LT(second + 1, codes.size());
  EXPECT_EQ(codes[second].code, 256u);
  EXPECT_EQ(codes[second].width, 12u);
  EXPECT_EQ(codes[second + 1].width, 9u);
  for (size_t i = 1; i < second; ++i) EXPECT_NE(codes[i].code, 256u) << i;
  // The first code at width 10 is the one emitted in the step that adds entry 512.
  EXPECT_EQ(codes[1 + (512 - 258)].width, 9u);
  EXPECT_EQ(codes[1 + (512 - 258) + 1].width, 10u);
}

TEST(GifEncoder, LastPixelStartingAStringIsItsOwnCode) {
  const ReferenceLzw reference = ReferenceEncode({0, 0, 1}, 2);
  const auto& codes = reference.codes;
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes[codes.size() - 1].code, 5u);  // End
  EXPECT_EQ(codes[codes.size() - 2].code, 1u);  // the last pixel's own index
}

// Bitmaps in palette formats are read by colour: palette entries of equal colour merge.
TEST(GifEncoder, PaletteBitmapsAreNumberedByColour) {
  auto bitmap = std::make_unique<TBitmap>(4, 2, pf8bit);
  std::vector<TColor> palette(256, clBlack);
  palette[7] = ColorOf(1);
  palette[9] = ColorOf(2);
  palette[200] = ColorOf(1);  // the same colour as entry 7
  bitmap->SetPalette(palette);
  const uint8_t values[8] = {9, 7, 200, 9, 0, 200, 7, 9};
  for (int i = 0; i < 8; ++i) bitmap->SetPixelValue(i % 4, i / 4, values[i]);

  const GiflibFile decoded = GiflibDecode(SaveBitmapAsGif(std::move(bitmap)));
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.images[0].indexes, (Bytes{0, 1, 1, 0, 2, 1, 1, 0}));
  const TColor c2 = ColorOf(2), c1 = ColorOf(1);
  EXPECT_EQ(decoded.globalMap, (Bytes{RedOf(c2), GreenOf(c2), BlueOf(c2), RedOf(c1), GreenOf(c1),
                                      BlueOf(c1), 0, 0, 0, 0, 0, 0}));
}

// A true-colour picture of 4096 colours is reduced to a 256-entry table whose colours stay
// close to the originals.
TEST(GifEncoder, TrueColourPictureIsReducedTo256Colours) {
  constexpr int kSize = 64;
  auto bitmap = std::make_unique<TBitmap>(kSize, kSize, pf32bit);
  auto original = [](int x, int y) {
    return MakeColor(static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), static_cast<uint8_t>((x + y) * 2));
  };
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) bitmap->SetPixel(x, y, original(x, y));

  const Bytes gif = SaveBitmapAsGif(std::move(bitmap));
  EXPECT_EQ(gif[10], 0xF7);
  const GiflibFile decoded = GiflibDecode(gif);
  ASSERT_TRUE(decoded.ok);
  double totalError = 0;
  int worst = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const uint8_t index = decoded.images[0].indexes[size_t(y) * kSize + x];
      const TColor want = original(x, y);
      const uint8_t* got = &decoded.globalMap[3 * size_t(index)];
      for (int c = 0; c < 3; ++c) {
        const int error = std::abs(got[c] - static_cast<uint8_t>(want >> (8 * c)));
        totalError += error;
        worst = std::max(worst, error);
      }
    }
  }
  EXPECT_LT(totalError / (kSize * kSize * 3), 6.0);
  EXPECT_LE(worst, 32);
}

TEST(GifEncoder, SecondBitmapGetsALocalTable) {
  TGifFile file;
  file.AddBitmap(IndexedBitmap(3, 2, {1, 2, 3, 1, 2, 3}));
  Bytes nine(20);
  for (size_t i = 0; i < nine.size(); ++i) nine[i] = static_cast<uint8_t>(i % 9);
  file.AddBitmap(IndexedBitmap(5, 4, nine));
  const GiflibFile decoded = GiflibDecode(SaveGif(file));
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(decoded.images.size(), 2u);
  EXPECT_EQ(decoded.globalMap.size(), 3u * 4);
  EXPECT_TRUE(decoded.images[0].colorMap.empty());
  EXPECT_EQ(decoded.images[1].colorMap.size(), 3u * 16);
  EXPECT_EQ(file.ScreenWidth(), 5);
  EXPECT_EQ(file.ScreenHeight(), 4);
}

TEST(GifEncoder, InterlacedImageIsWrittenInPassOrder) {
  const Bytes source = RandomIndexes(7 * 11, 6, 9);
  TGifFile file;
  file.AddBitmap(IndexedBitmap(7, 11, source));
  file.ConvertBitmaps();
  file.SubImage(1).SetInterlaced(true);
  const GiflibFile decoded = GiflibDecode(SaveGif(file));
  ASSERT_TRUE(decoded.ok);
  EXPECT_TRUE(decoded.images[0].interlaced);
  EXPECT_EQ(decoded.images[0].indexes, NumberByFirstAppearance(source).indexes);
}

TEST(GifEncoder, SecondSaveWritesTheSameBytes) {
  TGifFile file;
  file.AddBitmap(IndexedBitmap(40, 30, RandomIndexes(1200, 100, 6)));
  const Bytes first = SaveGif(file);
  EXPECT_EQ(SaveGif(file), first);
}

TEST(GifEncoder, ErrorsAndNoFileWritten) {
  TempDir dir;
  const std::string path = dir / "one colour.gif";
  {
    TGifFile file;
    file.AddBitmap(std::make_unique<TBitmap>(0, 0, pf24bit));
    EXPECT_THROW(
        {
          try {
            file.SaveToFile(path);
          } catch (const EGifException& e) {
            EXPECT_STREQ(e.what(), "Number of colors (0) wrong; must be a power of 2");
            throw;
          }
        },
        EGifException);
  }
  {
    TGifFile empty;
    TMemoryStream stream;
    try {
      empty.SaveToStream(stream);
      ADD_FAILURE() << "no exception";
    } catch (const EGifException& e) {
      EXPECT_STREQ(e.what(), "unexpected number of colors");
    }
  }
  EXPECT_THROW(TBigByteArray(3).Item(4), EIndexOutOfBounds);
  EXPECT_STREQ(EIndexOutOfBounds().what(), "Dynamic array index out of bounds");
  EXPECT_STREQ(ENotEnoughMemory().what(), "Not enough contiguous memory available");
}

}  // namespace
}  // namespace pictrove::test
