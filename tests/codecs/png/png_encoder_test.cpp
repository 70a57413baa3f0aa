// The encoder: files decoded by libpng give exactly the pixels written, for every source
// format, interlace, filter, grey mode and alpha; the chunks and their bytes; the errors.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <random>
#include <set>

#include "codecs/png/graphic_helpers.h"
#include "codecs/png/png_error.h"
#include "png_test_support.h"

namespace pictrove {
namespace {

using namespace png_test;

// A bitmap of `format` filled with random pixel bytes and a random palette of `paletteSize`.
TBitmap RandomBitmap(int32_t w, int32_t h, TPixelFormat format, uint32_t seed,
                     int paletteSize = -1) {
  std::mt19937 rng(seed);
  TBitmap bitmap(w, h, format);
  if (IsPaletteFormat(format)) {
    // With no size given, a palette format gets the full 1 << bits entries: 16 for pf4bit, 256 for
    // pf8bit.
    const int n = paletteSize >= 0 ? paletteSize : 1 << PixelFormatBits(format);
    std::vector<TColor> palette(static_cast<size_t>(n));
    // Only the low 24 bits are random, so the top byte of each entry stays zero.
    for (TColor& c : palette) c = static_cast<TColor>(rng() & 0xFFFFFF);
    bitmap.SetPalette(palette);
  }
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    // Every byte of the scan line is random, so any bits past the last pixel of a 1- or 4-bit row
    // are random too.
    for (int32_t i = 0; i < bitmap.ScanLineSize(); ++i) row[i] = static_cast<uint8_t>(rng());
  }
  return bitmap;
}

// An 8-bit mask with a grey palette; its pixel values, not its palette colours, are what Expected
// turns into alpha.
TBitmap RandomAlpha(int32_t w, int32_t h, uint32_t seed) {
  TBitmap alpha = RandomBitmap(w, h, pf8bit, seed);
  alpha.SetPalette(GreyPalette(8));
  return alpha;
}

// The RGBA (0xAABBGGRR) libpng must give for pixel (x, y) of a save of `bitmap`.
uint32_t Expected(const TBitmap& bitmap, int32_t x, int32_t y, bool grey, const TBitmap* alpha) {
  // The colour path takes the low 24 bits of the bitmap's colour as the 0xBBGGRR part; grey mode
  // replaces them with one level repeated in all three channels.
  const TColor c = bitmap.Pixel(x, y);
  uint32_t rgb = static_cast<uint32_t>(c);
  if (grey) {
    const std::vector<TColor>& palette = bitmap.Palette();
    const uint32_t value = bitmap.PixelValue(x, y);
    uint8_t level;
    switch (bitmap.PixelFormat()) {
      case pf1bit: {
        // A 1-bit grey save is written as black and white. When entry 0 is the brighter one, the
        // bits are inverted, so value 0 with a white entry 0 becomes 1 and reads back as 255.
        const bool invert = GreyLevel(palette[0]) > GreyLevel(palette[1]);
        level = (value ^ (invert ? 1u : 0u)) ? 255 : 0;
        break;
      }
      // A 4-bit grey sample is the level cut to its top four bits, which libpng widens by 17:
      // level 200 gives 200 / 16 = 12, read back as 204.
      case pf4bit: level = static_cast<uint8_t>(GreyLevel(palette[value]) / 16 * 17); break;
      case pf8bit: level = GreyLevel(palette[value]); break;
      // Other formats take the grey level of the pixel's own colour.
      default: level = GreyLevel(c); break;
    }
    rgb = level * 0x010101u;
  }
  // Alpha bitmap values are transparency: 0 reads back as opaque 255, and 255 as 0. With no alpha
  // bitmap every pixel is opaque.
  const uint32_t a = alpha ? 255u - alpha->PixelValue(x, y) : 255u;
  return (rgb & 0xFFFFFF) | a << 24;
}

void ExpectSamePixels(const TBitmap& bitmap, const Bytes& file, bool grey, const TBitmap* alpha,
                      const std::string& what) {
  // libpng decodes independently of the encoder and expands every colour type to 8-bit RGBA.
  const LibpngImage image = DecodeWithLibpng(file);
  ASSERT_TRUE(image.Ok) << what;
  ASSERT_EQ(image.Width, static_cast<uint32_t>(bitmap.Width())) << what;
  ASSERT_EQ(image.Height, static_cast<uint32_t>(bitmap.Height())) << what;
  for (int32_t y = 0; y < bitmap.Height(); ++y)
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      const uint32_t have = image.Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
      const uint32_t want = Expected(bitmap, x, y, grey, alpha);
      // The first wrong pixel ends the comparison, so one message names the case and the position.
      if (have != want) {
        FAIL() << what << " at " << x << "," << y << " have " << std::hex << have << " want "
               << want;
      }
    }
}

constexpr TPixelFormat kFormats[] = {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit};
constexpr TPNGFilter kFilters[] = {ftAdaptive, ftNone, ftSub, ftUp, ftAverage, ftPaeth};

TEST(PngEncoder, LibpngDecodesEveryFormatFilterInterlaceAndGreyMode) {
  struct Size {
    int32_t w, h;
  };
  // 1 × 1 and the odd widths make 1- and 4-bit rows end inside a byte, and give interlace passes
  // with no pixels.
  const Size sizes[] = {{13, 7}, {1, 1}, {4, 4}, {33, 9}};
  // Each combination gets its own seed, so every case uses a different bitmap.
  uint32_t seed = 1;
  for (TPixelFormat format : kFormats)
    for (TPNGFilter filter : kFilters)
      for (bool interlaced : {false, true})
        for (bool grey : {false, true})
          for (Size size : sizes) {
            const TBitmap bitmap = RandomBitmap(size.w, size.h, format, seed++);
            TPngGraphic png;
            png.AssignFrom(bitmap);
            png.FilterType = filter;
            png.Interlaced = interlaced;
            png.GrayScale = grey;
            const Bytes file = SaveToBytes(png);
            ExpectSamePixels(bitmap, file, grey, nullptr,
                             "bits " + std::to_string(PixelFormatBits(format)) + " filter " +
                                 std::to_string(filter) + " interlaced " +
                                 std::to_string(interlaced) + " grey " + std::to_string(grey) +
                                 " size " + std::to_string(size.w) + "x" + std::to_string(size.h));
          }
}

TEST(PngEncoder, HeaderFollowsTheFormatTable) {
  struct Case {
    TPixelFormat format;
    bool grey;
    bool alpha;
    uint8_t depth, colorType;
  };
  // Colour types are 0 grey, 2 RGB, 3 palette, 4 grey with alpha and 6 RGBA. Alpha is written only
  // for 8-bit grey and true-colour sources, so 1-, 4- and 8-bit palette images keep type 3 or 0
  // even with HasAlpha set.
  const Case cases[] = {
      {pf1bit, false, true, 1, 3},   {pf4bit, false, false, 4, 3}, {pf8bit, false, true, 8, 3},
      {pf15bit, false, false, 8, 2}, {pf16bit, false, true, 8, 6}, {pf24bit, false, true, 8, 6},
      {pf32bit, false, false, 8, 2}, {pf1bit, true, true, 1, 0},   {pf4bit, true, true, 4, 0},
      {pf8bit, true, false, 8, 0},   {pf8bit, true, true, 8, 4},   {pf16bit, true, false, 8, 0},
      {pf24bit, true, true, 8, 4},   {pf32bit, true, true, 8, 4},
  };
  uint32_t seed = 100;
  for (const Case& c : cases)
    for (bool interlaced : {false, true}) {
      const TBitmap bitmap = RandomBitmap(9, 5, c.format, seed++);
      TPngGraphic png;
      png.AssignFrom(bitmap);
      png.GrayScale = c.grey;
      png.HasAlpha = c.alpha;
      // The mask is set in every case, so HasAlpha and the format alone decide whether it is
      // written.
      png.AlphaBitmap() = RandomAlpha(9, 5, seed++);
      png.Interlaced = interlaced;
      const Bytes file = SaveToBytes(png);
      const std::string what = "bits " + std::to_string(PixelFormatBits(c.format)) + " grey " +
                               std::to_string(c.grey) + " interlaced " + std::to_string(interlaced);
      const LibpngImage image = DecodeWithLibpng(file);
      ASSERT_TRUE(image.Ok) << what;
      EXPECT_EQ(image.BitDepth, c.depth) << what;
      EXPECT_EQ(image.ColorType, c.colorType) << what;
      // Bit 4 of the colour type is PNG's alpha flag, set for types 4 and 6.
      const bool alphaWritten = (c.colorType & 4) != 0;
      ExpectSamePixels(bitmap, file, c.grey, alphaWritten ? &png.AlphaBitmap() : nullptr, what);
    }
}

TEST(PngEncoder, AlphaBitmapIsUsedOnlyWhenItFits) {
  const TBitmap bitmap = RandomBitmap(6, 6, pf24bit, 7);
  struct Case {
    TBitmap alpha;
    const char* what;
  };
  TBitmap wrongFormat = RandomBitmap(6, 6, pf4bit, 8);
  // Each alpha bitmap fails to fit: a width of 5 against 6, a 4-bit mask, or no bitmap at all.
  Case cases[] = {
      {RandomAlpha(5, 6, 9), "other width"}, {wrongFormat, "4-bit"}, {TBitmap(), "empty"}};
  for (Case& c : cases) {
    TPngGraphic png;
    png.AssignFrom(bitmap);
    png.HasAlpha = true;
    png.AlphaBitmap() = c.alpha;
    // Type 2, plain RGB, shows that the mask was dropped rather than rejected with an error.
    EXPECT_EQ(DecodeWithLibpng(SaveToBytes(png)).ColorType, 2) << c.what;
  }
  // ExternalAlpha wins over AlphaBitmap.
  TBitmap external = RandomAlpha(6, 6, 10);
  TPngGraphic png;
  png.AssignFrom(bitmap);
  png.HasAlpha = true;
  png.ExternalAlpha = &external;
  ExpectSamePixels(bitmap, SaveToBytes(png), false, &external, "external alpha");
}

// The fixed parts of the default save of a 16-colour 32 × 32 icon image.
TEST(PngEncoder, DefaultSaveOfA4BitIconHasTheProgramsChunkSequence) {
  const TBitmap bitmap = RandomBitmap(32, 32, pf4bit, 11);
  TPngGraphic png;
  png.AssignFrom(bitmap);
  // Times are taken on both sides of the save, so the test passes even if the clock moves on
  // during it.
  const TPngTime before = TPngTime::Now();
  const Bytes file = SaveToBytes(png);
  const TPngTime after = TPngTime::Now();

  const Bytes signature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  ASSERT_TRUE(std::equal(signature.begin(), signature.end(), file.begin()));
  const std::vector<Chunk> chunks = ParseChunks(file);
  ASSERT_GE(chunks.size(), 7u);
  std::vector<std::string> types;
  for (const Chunk& c : chunks) types.push_back(c.Type);
  const std::vector<std::string> want{"IHDR", "tIME", "tEXt", "tpNg", "PLTE", "IDAT", "IEND"};
  EXPECT_EQ(types, want);

  // 32 × 32, depth 4, colour type 3, then compression, filter and interlace, all 0.
  EXPECT_EQ(chunks[0].Data, (Bytes{0, 0, 0, 32, 0, 0, 0, 32, 4, 3, 0, 0, 0}));
  const Bytes& t = chunks[1].Data;
  ASSERT_EQ(t.size(), 7u);
  // The year is big-endian in two bytes, followed by month, day, hour, minute and second.
  const TPngTime written{static_cast<uint16_t>(t[0] << 8 | t[1]), t[2], t[3], t[4], t[5], t[6]};
  EXPECT_TRUE(written == before || written == after);
  EXPECT_EQ(chunks[2].Data, Text(std::string("Software") + '\0' + "Pictrove PNG ver 3.3"));
  // The program's own chunk: four letters and four zero bytes. Byte 4 becomes 1 when OnWriteRow
  // rewrote the rows.
  EXPECT_EQ(chunks[3].Data, (Bytes{'P', 'T', 'V', '3', 0, 0, 0, 0}));
  Bytes palette;
  // PLTE holds each entry's red, green and blue, so its length is three times the palette size.
  for (TColor c : bitmap.Palette())
    palette.insert(palette.end(), {RedOf(c), GreenOf(c), BlueOf(c)});
  EXPECT_EQ(chunks[4].Data, palette);
  EXPECT_TRUE(chunks.back().Data.empty());
  // The IEND chunk, byte for byte.
  const Bytes iend{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  // The last 12 bytes are the zero length, the type and the fixed CRC of an empty IEND.
  EXPECT_TRUE(std::equal(iend.begin(), iend.end(), file.end() - 12));
  // Every row filtered with None, the pixel bytes as they are in the bitmap.
  const Bytes raw = InflateIdat(file);
  // 32 pixels at 4 bits are 16 bytes, plus the filter byte: 17 bytes a row.
  ASSERT_EQ(raw.size(), 32u * 17);
  for (int32_t y = 0; y < 32; ++y) {
    EXPECT_EQ(raw[static_cast<size_t>(y) * 17], 0);
    EXPECT_TRUE(
        std::equal(raw.begin() + y * 17 + 1, raw.begin() + y * 17 + 17, bitmap.ScanLine(y)));
  }
}

TEST(PngEncoder, IdatSizeSplitsTheZlibStream) {
  const TBitmap bitmap = RandomBitmap(64, 64, pf24bit, 12);
  TPngGraphic png;
  png.AssignFrom(bitmap);
  // 256 is the smallest IDATSize accepted, so the random pixels need many chunks.
  png.IDATSize = 256;
  for (const Road& road : kRoads) {
    png.OneShotLimit = road.limit;
    const Bytes file = SaveToBytes(png);
    std::vector<size_t> sizes;
    for (const Chunk& c : ParseChunks(file))
      if (c.Type == "IDAT") sizes.push_back(c.Data.size());
    ASSERT_GT(sizes.size(), 2u) << road.name;
    // Every chunk but the last holds exactly IDATSize bytes; the last holds the remainder, 1 to
    // 256.
    for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 256u) << road.name;
    EXPECT_GT(sizes.back(), 0u) << road.name;
    EXPECT_LE(sizes.back(), 256u) << road.name;
    ExpectSamePixels(bitmap, file, false, nullptr, std::string("IDATSize 256, ") + road.name);
  }

  // One value below the minimum and one above the maximum.
  for (int32_t bad : {255, 100001}) {
    png.IDATSize = bad;
    TMemoryStream out;
    try {
      png.SavePng(out);
      ADD_FAILURE() << bad;
    } catch (const EPngError& e) {
      EXPECT_STREQ(e.what(), "Write PNG Param: Err IDAT Size(min:256  max:100000)");
    }
    // The size is checked before any byte reaches the stream.
    EXPECT_EQ(out.Size(), 0u);
  }
}

TEST(PngEncoder, AncillaryChunksHoldTheirSettings) {
  TBitmap bitmap = RandomBitmap(8, 8, pf8bit, 13);
  std::vector<TColor> palette = bitmap.Palette();
  // Two entries are placed so that the background and transparent colours set below each have one
  // clear nearest entry.
  palette[5] = MakeColor(10, 200, 30);
  palette[9] = MakeColor(250, 250, 250);
  bitmap.SetPalette(palette);
  TPngGraphic png;
  png.AssignFrom(bitmap);
  png.Comment = "hello";
  // Written as the integer 100000 × gamma, 45455.
  png.Gamma = 0.45455;
  // White point and red, green, blue chromaticities in units of 1/100000, each written as a 4-byte
  // big-endian integer.
  png.Chromaticity = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
  png.GifControl = {1, 2, 3, 4};
  // Read from the low byte up: red 5, green 6, blue 7.
  png.SignificantBits = 0x070605;
  png.BackgroundColor = MakeColor(251, 249, 250);  // nearest: entry 9
  png.TransColor = MakeColor(12, 199, 31);         // nearest: entry 5
  // PhysUnit 2 gives the sizes per inch. They are written per metre with unit byte 1: 72 / 0.0254
  // = 2834.6, kept as 2834.
  png.PhysUnit = 2;
  png.PhysX = 72;
  png.PhysY = 300;
  png.UseCurrentTime = false;
  png.ImageTime = {2024, 2, 29, 23, 59, 60};
  std::vector<std::string> types;
  std::map<std::string, Bytes> data;
  for (const Chunk& c : ParseChunks(SaveToBytes(png))) {
    types.push_back(c.Type);
    // Only the first tEXt is kept; with a Comment set, that is the comment, which comes before the
    // Software text.
    if (c.Type != "tEXt" || !data.count("tEXt")) data[c.Type] = c.Data;
  }
  // bKGD and tRNS, which refer to the palette, follow PLTE; the other ancillary chunks precede it.
  const std::vector<std::string> order{"IHDR", "tIME", "tEXt", "tEXt", "tpNg",
                                       "gIFg", "gAMA", "cHRM", "sBIT", "PLTE",
                                       "bKGD", "tRNS", "pHYs", "IDAT", "IEND"};
  EXPECT_EQ(types, order);
  EXPECT_EQ(data["tIME"], (Bytes{0x07, 0xE8, 2, 29, 23, 59, 60}));
  EXPECT_EQ(data["tEXt"], Text(std::string("Comment") + '\0' + "hello"));
  EXPECT_EQ(data["gIFg"], (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(data["gAMA"], (Bytes{0, 0, 0xB1, 0x8F}));  // 45455
  EXPECT_EQ(data["cHRM"].size(), 32u);
  EXPECT_EQ(Bytes(data["cHRM"].begin(), data["cHRM"].begin() + 4), (Bytes{0, 0, 0x7A, 0x26}));
  EXPECT_EQ(data["sBIT"], (Bytes{5, 6, 7}));
  // The background is written as the index of the nearest palette entry.
  EXPECT_EQ(data["bKGD"], (Bytes{9}));
  // tRNS lists alpha up to the transparent entry 5: opaque 255 for entries 0 to 4 and 0 for entry
  // 5.
  EXPECT_EQ(data["tRNS"], (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
  EXPECT_EQ(data["pHYs"], (Bytes{0, 0, 0x0B, 0x12, 0, 0, 0x2E, 0x23, 1}));  // 2834, 11811 per metre
}

TEST(PngEncoder, ColourAndGreyChunkValues) {
  struct Case {
    TPixelFormat format;
    bool grey;
    Bytes sbit, bkgd, trns;
  };
  const TColor background = MakeColor(200, 100, 50);  // L = (15400 + 15000 + 1450) / 256 = 124
  // 15- and 16-bit sources are saved at depth 8, with sBIT giving the true bits per channel, and
  // bKGD and tRNS as 16-bit samples: 200, 100 and 50 for the background, 255 for white. Grey saves
  // write one sample: the level 124, or 0 and 7 (124 / 16) at 1 and 4 bits; white is the largest
  // sample, 1 or 15.
  const Case cases[] = {
      {pf15bit, false, {5, 5, 5}, {0, 200, 0, 100, 0, 50}, {0, 255, 0, 255, 0, 255}},
      {pf16bit, false, {5, 6, 5}, {0, 200, 0, 100, 0, 50}, {0, 255, 0, 255, 0, 255}},
      {pf24bit, true, {}, {0, 124}, {0, 255}},
      {pf1bit, true, {}, {0, 0}, {0, 1}},
      {pf4bit, true, {}, {0, 7}, {0, 15}},
  };
  for (const Case& c : cases) {
    TBitmap bitmap = RandomBitmap(4, 4, c.format, 14);
    // The first pixel is set to the format's white, so the decode check at the end has a known
    // value.
    if (c.format == pf15bit) StoreU16(bitmap.ScanLine(0), 0x7FFF);
    if (c.format == pf16bit) StoreU16(bitmap.ScanLine(0), 0xFFFF);
    // A transparent bitmap supplies tRNS from its own transparent colour, white here.
    bitmap.SetTransparent(true);
    bitmap.SetTransparentColor(clWhite);
    TPngGraphic png;
    png.AssignFrom(bitmap);
    png.GrayScale = c.grey;
    png.BackgroundColor = background;
    png.TransColor = MakeColor(1, 2, 3);  // not used: the bitmap is Transparent
    std::map<std::string, Bytes> data;
    const Bytes file = SaveToBytes(png);
    for (const Chunk& chunk : ParseChunks(file)) data[chunk.Type] = chunk.Data;
    const std::string what = std::to_string(PixelFormatBits(c.format));
    // A missing sBIT counts as empty, which is what the grey cases expect.
    EXPECT_EQ(data.count("sBIT") ? data["sBIT"] : Bytes{}, c.sbit) << what;
    EXPECT_EQ(data["bKGD"], c.bkgd) << what;
    EXPECT_EQ(data["tRNS"], c.trns) << what;
    if (c.format == pf15bit || c.format == pf16bit) {
      const LibpngImage image = DecodeWithLibpng(file);
      EXPECT_EQ(image.Pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu) << what;  // 7FFF / FFFF become white
    }
  }
}

TEST(PngEncoder, GreyModeComplementsA1BitImageWhoseFirstEntryIsWhite) {
  TBitmap bitmap = RandomBitmap(16, 2, pf1bit, 15);
  // Entry 0 white makes the grey save invert every bit, since PNG grey 0 is black.
  bitmap.SetPalette({clWhite, clBlack});
  TPngGraphic png;
  png.AssignFrom(bitmap);
  png.GrayScale = true;
  const Bytes raw = InflateIdat(SaveToBytes(png));
  // 16 pixels at 1 bit are 2 bytes, plus a filter byte: 3 bytes a row, 2 rows.
  ASSERT_EQ(raw.size(), 6u);
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(raw[static_cast<size_t>(y * 3 + 1 + i)],
                static_cast<uint8_t>(~bitmap.ScanLine(y)[i]));
}

// The filter-type byte of each row of a non-interlaced save.
std::vector<uint8_t> RowFilters(const Bytes& file, size_t rowLength) {
  // Assumes rows of one fixed length, so it fits only non-interlaced saves; each row starts with
  // its filter type.
  const Bytes raw = InflateIdat(file);
  std::vector<uint8_t> types;
  for (size_t p = 0; p < raw.size(); p += rowLength) types.push_back(raw[p]);
  return types;
}

TEST(PngEncoder, AdaptiveFilterChoice) {
  // A smooth gradient: every row has many distinct values and Sub makes it nearly constant.
  TBitmap gradient(64, 4, pf24bit);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 64; ++x)
      gradient.SetPixel(x, y,
                        MakeColor(static_cast<uint8_t>(x * 4), static_cast<uint8_t>(x * 3 + y), 7));
  TPngGraphic png;
  png.AssignFrom(gradient);
  png.FilterType = ftAdaptive;
  // 193 = 64 × 3 + 1. Adaptive must pick some filter other than None on every row.
  for (uint8_t type : RowFilters(SaveToBytes(png), 64 * 3 + 1)) EXPECT_NE(type, 0);

  // At most 8 distinct byte values in a row: None.
  TBitmap few(64, 4, pf24bit);
  for (int32_t x = 0; x < 64; ++x)
    few.SetPixel(x, 0, x % 2 ? MakeColor(1, 2, 3) : MakeColor(200, 100, 9));
  png.AssignFrom(few);
  // FilterType is still ftAdaptive from the first case.
  for (uint8_t type : RowFilters(SaveToBytes(png), 64 * 3 + 1)) EXPECT_EQ(type, 0);

  // 4-bit sources: None on every row.
  png.AssignFrom(RandomBitmap(64, 8, pf4bit, 16));
  // 64 pixels at 4 bits are 32 bytes, plus the filter byte.
  for (uint8_t type : RowFilters(SaveToBytes(png), 33)) EXPECT_EQ(type, 0);
}

TEST(PngEncoder, InterlacedPassesOfSmallImages) {
  // 4 × 4 at 3 bytes a pixel: passes 1 (1 row of 1 pixel), 4 (1 of 1), 5 (1 of 2), 6 (2 of 2)
  // and 7 (2 of 4), each row with its filter byte.
  TPngGraphic png;
  png.AssignFrom(RandomBitmap(4, 4, pf24bit, 17));
  png.Interlaced = true;
  EXPECT_EQ(InflateIdat(SaveToBytes(png)).size(), 4u + 4 + 7 + 2 * 7 + 2 * 13);
  png.AssignFrom(RandomBitmap(1, 1, pf24bit, 18));
  // A 1 × 1 image has pixels only in pass 1: one filter byte and 3 pixel bytes.
  EXPECT_EQ(InflateIdat(SaveToBytes(png)).size(), 4u);
}

TEST(PngEncoder, WriteRowEventRewritesRowsAndMarksTheFile) {
  TPngGraphic png;
  const TBitmap bitmap = RandomBitmap(5, 9, pf24bit, 19);
  png.AssignFrom(bitmap);
  png.Interlaced = true;
  std::vector<int32_t> numbers;
  // The event gets each row's bytes before they are filtered and can change them in place.
  png.OnWriteRow = [&](TPngWriteStream&, std::span<uint8_t> row, const std::string& key, int32_t n,
                       int32_t bytes) {
    EXPECT_EQ(key, "k");
    EXPECT_EQ(static_cast<size_t>(bytes), row.size());
    numbers.push_back(n);
    for (uint8_t& b : row) b = static_cast<uint8_t>(b ^ 0x5A);
  };
  const Bytes unmarked = SaveToBytes(png);  // no key: not called
  EXPECT_TRUE(numbers.empty());
  png.RowKey = "k";
  const Bytes file = SaveToBytes(png);
  ASSERT_FALSE(numbers.empty());
  // Rows are numbered from 0 in the order they are written, across all interlace passes.
  for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<int32_t>(i));
  for (const Chunk& c : ParseChunks(file))
    if (c.Type == "tpNg") {
      // Byte 4 of the program's chunk marks a file whose rows were rewritten.
      EXPECT_EQ(c.Data[4], 1);
    }
  const LibpngImage image = DecodeWithLibpng(file);
  // Every byte of the first pixel was flipped by 0x5A, so libpng reads back the changed bytes.
  EXPECT_EQ(image.Pixel(0, 0) & 0xFFFFFF, (static_cast<uint32_t>(bitmap.Pixel(0, 0)) ^ 0x5A5A5A));
}

// WriteData ignores Interlaced, FilterType and ImageTime: the save is not interlaced, every row
// uses None and tIME holds the current time, while the comment is still written.
TEST(PngEncoder, FormDataIsWrittenWithTheEncoderDefaults) {
  const TBitmap bitmap = RandomBitmap(40, 40, pf24bit, 22);
  TPngGraphic png;
  png.AssignFrom(bitmap);
  png.Interlaced = true;
  png.FilterType = ftPaeth;
  png.IDATSize = 256;
  png.UseCurrentTime = false;
  png.ImageTime = {};  // not valid: no tIME unless the current time is used
  png.Comment = "kept";
  TMemoryStream data;
  png.WriteData(data);
  const Bytes file = data.Bytes();
  const std::vector<Chunk> chunks = ParseChunks(file);
  EXPECT_EQ(chunks[0].Data[12], 0);  // not interlaced
  EXPECT_EQ(chunks[1].Type, "tIME");
  EXPECT_EQ(chunks[2].Data, Text(std::string("Comment") + '\0' + "kept"));
  for (uint8_t type : RowFilters(file, 40 * 3 + 1)) EXPECT_EQ(type, 0);

  TPngGraphic back;
  data.SetPosition(0);
  back.ReadData(data);
  ExpectSamePixels(back.Image(), file, false, nullptr, "form data");
  // Reading back appends a CR LF to the comment.
  EXPECT_EQ(back.Comment, "kept\r\n");
}

TEST(PngEncoder, PhysicalSizeThatDoesNotFitIsARangeError) {
  TPngGraphic png;
  png.AssignFrom(RandomBitmap(2, 2, pf24bit, 23));
  png.PhysUnit = 2;
  // 0x7FFFFFFF per inch is about 84.5 billion per metre, too large for the 32-bit pHYs field.
  png.PhysX = 0x7FFFFFFF;
  png.PhysY = 1;
  TMemoryStream out;
  EXPECT_THROW(png.SavePng(out), ERangeError);
}

// A stream whose writes fail after `room` bytes.
class TFullStream : public TMemoryStream {
 public:
  explicit TFullStream(size_t room) : FRoom(room) {}
  // A write that would pass the room writes nothing and reports 0 bytes, so the stream never holds
  // a partial write.
  size_t Write(const void* buffer, size_t count) override {
    if (Size() + count > FRoom) return 0;
    return TMemoryStream::Write(buffer, count);
  }

 private:
  size_t FRoom;
};

TEST(PngEncoder, FailuresLeaveTheGraphicUsable) {
  for (const Road& road : kRoads) {
    TPngGraphic png;
    png.AssignFrom(RandomBitmap(300, 300, pf24bit, 20));
    // Uncompressed, 300 × 300 × 3 bytes of pixels cannot fit in 1000 bytes, so the write is sure
    // to fail.
    png.CompressionLevel = pcNone;
    png.OneShotLimit = road.limit;
    TFullStream full(1000);
    EXPECT_THROW(png.SavePng(full), EWriteError) << road.name;
    // After a failed write the image is unchanged, and a save to memory still succeeds.
    EXPECT_EQ(png.Width(), 300);
    EXPECT_FALSE(SaveToBytes(png).empty());
    // A row event's own error reaches the caller as it is, after the rows so far were ended.
    png.RowKey = "k";
    png.OnWriteRow = [](TPngWriteStream&, std::span<uint8_t>, const std::string&, int32_t n, int32_t) {
      // Row 150 of 300 throws halfway through the image data.
      if (n == 150) throw ERangeError();
    };
    TMemoryStream out;
    EXPECT_THROW(png.SavePng(out), ERangeError) << road.name;
  }

  TPngGraphic empty;
  TMemoryStream out;
  try {
    empty.SavePng(out);
    ADD_FAILURE();
  } catch (const EPngError& e) {
    EXPECT_STREQ(e.what(), "Write Image (PNG): Write Error");
  }
  // Nothing is written for an empty graphic.
  EXPECT_EQ(out.Size(), 0u);
}

TEST(PngEncoder, ProgressRunsFromStartToEndAlikeOnBothRoads) {
  struct Case {
    int32_t w, h;
    bool interlaced;
  };
  for (const Case& c : {Case{10, 40, false}, Case{7, 3, false}, Case{9, 21, true}}) {
    // One list of percents per road, compared at the end.
    std::vector<int> percents[2];
    for (int road = 0; road < 2; ++road) {
      TPngGraphic png;
      png.AssignFrom(RandomBitmap(c.w, c.h, pf8bit, 21));
      png.Interlaced = c.interlaced;
      png.OneShotLimit = kRoads[road].limit;
      png.OnProgress = [&](TBitmap&, TProgressStage, uint8_t percent, bool, const TRect&,
                           const std::string&) { percents[road].push_back(percent); };
      SaveToBytes(png);
      EXPECT_FALSE(png.Image().OnProgress);  // detached after the save
    }
    const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
    // At least the calls for 0 and 100 and one in between.
    ASSERT_GE(percents[0].size(), 3u) << what;
    EXPECT_EQ(percents[0].front(), 0) << what;
    EXPECT_EQ(percents[0].back(), 100) << what;
    EXPECT_TRUE(std::is_sorted(percents[0].begin(), percents[0].end())) << what;
    // Progress depends only on the rows, not on how they are compressed.
    EXPECT_EQ(percents[0], percents[1]) << what;
  }
}

TEST(PngEncoder, BothRoadsCompressTheSameFilteredRows) {
  struct Size {
    int32_t w, h;
  };
  uint32_t seed = 300;
  for (TPixelFormat format : kFormats)
    for (TPNGFilter filter : kFilters)
      for (bool interlaced : {false, true})
        for (Size size : {Size{13, 7}, Size{1, 1}, Size{33, 9}}) {
          const TBitmap bitmap = RandomBitmap(size.w, size.h, format, seed++);
          Bytes files[2];
          for (int road = 0; road < 2; ++road) {
            TPngGraphic png;
            png.AssignFrom(bitmap);
            png.FilterType = filter;
            png.Interlaced = interlaced;
            png.OneShotLimit = kRoads[road].limit;
            files[road] = SaveToBytes(png);
          }
          const std::string what = "bits " + std::to_string(PixelFormatBits(format)) + " filter " +
                                   std::to_string(filter) + " interlaced " + std::to_string(interlaced) +
                                   " size " + std::to_string(size.w) + "x" + std::to_string(size.h);
          // The inflated streams hold the filtered rows, so equal output means both roads filtered
          // alike.
          EXPECT_EQ(InflateIdat(files[0]), InflateIdat(files[1])) << what;
          ExpectSamePixels(bitmap, files[0], false, nullptr, what);
        }
}

// The zlib stream of `raw` as zlib's deflate writes it at `level`.
Bytes ZlibStream(const Bytes& raw, int level) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  // compress2 writes a complete zlib stream at the given level; the buffer is then cut to the size
  // written.
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level), Z_OK);
  out.resize(size);
  return out;
}

// The zlib stream of `raw` as libdeflate writes it at `level`.
Bytes LibdeflateStream(const Bytes& raw, int level) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
  // libdeflate's zlib format, compressed in one call into a buffer of its bound size.
  Bytes out(libdeflate_zlib_compress_bound(compressor, raw.size()));
  out.resize(libdeflate_zlib_compress(compressor, raw.data(), raw.size(), out.data(), out.size()));
  libdeflate_free_compressor(compressor);
  return out;
}

TEST(PngEncoder, CompressionLevelChoosesTheDeflateLevel) {
  struct Case {
    TPNGCompression setting;
    int oneCallLevel;  // libdeflate's
    int rowLevel;      // zlib's
  };
  // Z_DEFAULT_COMPRESSION is zlib's default level, 6, so pcDefault matches libdeflate level 6 on
  // the one-call road.
  const Case cases[] = {{pcNone, 0, 0}, {pcFastest, 1, 1}, {pcDefault, 6, Z_DEFAULT_COMPRESSION}, {pcBest, 9, 9}};
  // A picture with long repeats and some noise, on which every level writes another stream.
  TBitmap bitmap(96, 64, pf24bit);
  std::mt19937 rng(5);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 96; ++x)
      bitmap.SetPixel(x, y, MakeColor(static_cast<uint8_t>((x / 8) * 20 + (rng() % 3)), static_cast<uint8_t>(y * 3),
                                      static_cast<uint8_t>((x * y) % 7 == 0 ? rng() : 40)));
  std::set<Bytes> oneCallStreams, rowStreams;
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.setting);
    TPngGraphic png;
    png.AssignFrom(bitmap);
    png.CompressionLevel = c.setting;
    png.OneShotLimit = kOneShotLimit;
    const Bytes oneCall = SaveToBytes(png);
    // A limit of 0 forces the row-by-row road.
    png.OneShotLimit = 0;
    const Bytes byRows = SaveToBytes(png);
    // Both roads compress the same raw rows, so one inflate gives the input for both reference
    // streams.
    const Bytes raw = InflateIdat(oneCall);
    // Each saved stream must equal, byte for byte, what its library writes at the expected level.
    EXPECT_EQ(IdatData(oneCall), LibdeflateStream(raw, c.oneCallLevel)) << what;
    EXPECT_EQ(IdatData(byRows), ZlibStream(raw, c.rowLevel)) << what;
    oneCallStreams.insert(IdatData(oneCall));
    rowStreams.insert(IdatData(byRows));
    ExpectSamePixels(bitmap, oneCall, false, nullptr, what);
  }
  // Four distinct streams on each road show that each setting gives its own level.
  EXPECT_EQ(oneCallStreams.size(), 4u);
  EXPECT_EQ(rowStreams.size(), 4u);
}

}  // namespace
}  // namespace pictrove
