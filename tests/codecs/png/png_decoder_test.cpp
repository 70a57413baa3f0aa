// The decoder: the PNG conformance images give libpng's pixels; corrupt files end with one of
// the codec's texts; chunk handling, transparency and the limits on what a file may claim.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <set>

#include "codecs/png/graphic_helpers.h"
#include "codecs/png/png_error.h"
#include "png_test_support.h"

namespace pictrove {
namespace {

using namespace png_test;

const std::string kSuite = std::string(PICTROVE_TESTDATA_DIR) + "/pngsuite/png";

const std::set<std::string> kMessages = {
    "PNG LoadStream: Not PNG Format",      "Read Header(PNG): appear two IHDR",
    "Read Header(PNG): Error ColorType",   "Read Header(PNG): not support Compression",
    "Read Header(PNG): not supprt Filter", "Read Header(PNG): not interlace type",
    "Read Header(PNG): Error Bitdepth",    "Read Header(PNG): not Use AlphaChannel",
    "Read Header(PNG): Error BitDepth",    "PNG LoadStream: Error ZLIB",
    "Read Image (PNG): Read Error"};

// The message a load of `file` ends with; empty when it succeeds.
std::string LoadError(const Bytes& file, TPngGraphic& png) {
  try {
    LoadFromBytes(png, file);
  } catch (const EPngError& e) {
    return e.what();
  }
  return {};
}

std::string LoadError(const Bytes& file) {
  TPngGraphic png;
  return LoadError(file, png);
}

// The message a check of `file` ends with on the road `limit` chooses; empty when it passes.
std::string CheckError(const Bytes& file, size_t limit) {
  try {
    TMemoryStream stream;
    stream.Assign(file);
    CheckPng(stream, limit);
  } catch (const EPngError& e) {
    return e.what();
  }
  return {};
}

TEST(PngDecoder, ConformanceImagesGiveLibpngsPixelsOnBothRoads) {
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kSuite)) {
    for (const Road& road : kRoads) {
      const std::string name = entry.path().filename().string() + ", " + road.name;
      if (name[0] == 'x') continue;
      const Bytes file = ReadFile(entry.path().string());
      const LibpngImage want = DecodeWithLibpng(file);
      ASSERT_TRUE(want.Ok) << name;
      EXPECT_EQ(CheckError(file, road.limit), "") << name;
      TPngGraphic png;
      png.OneShotLimit = road.limit;
      try {
        LoadFromBytes(png, file);
      } catch (const Error& e) {
        ADD_FAILURE() << name << ": " << e.what();
        continue;
      }
      const TBitmap& image = png.Image();
      ASSERT_EQ(image.Width(), static_cast<int32_t>(want.Width)) << name;
      ASSERT_EQ(image.Height(), static_cast<int32_t>(want.Height)) << name;
      const bool alphaChannel = (want.ColorType & 4) != 0;
      EXPECT_EQ(png.Interlaced, want.Interlace == 1) << name;
      // The bitmap format by the format table.
      const int depth = want.BitDepth;
      int bits = want.ColorType == 2 || want.ColorType == 6 ? 24
                 : depth == 2                               ? 4
                 : depth == 16                              ? 8
                                                            : depth;
      EXPECT_EQ(PixelFormatBits(image.PixelFormat()), bits) << name;
      for (uint32_t y = 0; y < want.Height; ++y)
        for (uint32_t x = 0; x < want.Width; ++x) {
          const uint32_t expect = want.Pixel(x, y);
          const auto have =
              static_cast<uint32_t>(image.Pixel(static_cast<int32_t>(x), static_cast<int32_t>(y)));
          if ((have & 0xFFFFFF) != (expect & 0xFFFFFF)) {
            FAIL() << name << " at " << x << "," << y << " have " << std::hex << have << " want "
                   << expect;
          }
          const uint32_t wantAlpha = expect >> 24;
          if (png.HasAlpha) {
            const uint32_t haveAlpha =
                255 - png.AlphaBitmap().PixelValue(static_cast<int32_t>(x), static_cast<int32_t>(y));
            if (haveAlpha != wantAlpha)
              FAIL() << name << " alpha at " << x << "," << y << " have " << haveAlpha << " want "
                     << wantAlpha;
          } else if (wantAlpha == 0) {
            // A transparent colour (tRNS): the pixel has it.
            ASSERT_TRUE(image.Transparent()) << name;
            EXPECT_EQ(have & 0xFFFFFF, static_cast<uint32_t>(image.TransparentColor())) << name;
          }
        }
      if (alphaChannel) {
        EXPECT_TRUE(png.HasAlpha) << name;
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 2 * 150);
}

TEST(PngDecoder, CorruptConformanceImagesEndWithTheSameCodecTextOnBothRoads) {
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kSuite)) {
    for (const Road& road : kRoads) {
      const std::string name = entry.path().filename().string();
      if (name[0] != 'x') continue;
      const Bytes file = ReadFile(entry.path().string());
      TPngGraphic png;
      png.OneShotLimit = road.limit;
      const std::string message = LoadError(file, png);
      EXPECT_TRUE(kMessages.count(message)) << name << ", " << road.name << ": '" << message << "'";
      EXPECT_EQ(message, LoadError(file)) << name << ", " << road.name;
      EXPECT_EQ(CheckError(file, road.limit), message) << name << ", " << road.name;
      // Whatever was set up is a consistent bitmap: later steps can read and save it.
      if (!png.Image().Empty()) {
        EXPECT_NE(png.Image().Pixel(0, 0), clNone) << name;
        TPngGraphic copy;
        copy.AssignFrom(png.Image());
        EXPECT_FALSE(SaveToBytes(copy).empty()) << name;
      }
      ++checked;
    }
  }
  EXPECT_EQ(checked, 2 * 14);
}

// An 8-bit palette image of `w` × 1 with `palette` entries and the given extra chunks before IDAT.
Bytes PaletteImage(const std::vector<TColor>& palette, const Bytes& pixels,
                   const std::vector<Bytes>& extra) {
  Bytes plte;
  for (TColor c : palette) plte.insert(plte.end(), {RedOf(c), GreenOf(c), BlueOf(c)});
  Bytes raw{0};
  raw.insert(raw.end(), pixels.begin(), pixels.end());
  std::vector<Bytes> chunks{
      MakeChunk("IHDR", IhdrData(static_cast<uint32_t>(pixels.size()), 1, 8, 3)),
      MakeChunk("PLTE", plte)};
  chunks.insert(chunks.end(), extra.begin(), extra.end());
  chunks.push_back(MakeChunk("IDAT", Deflate(raw)));
  chunks.push_back(MakeChunk("IEND", {}));
  return PngFile(chunks);
}

TEST(PngDecoder, PaletteTransparencyBecomesAColourOrAMask) {
  const std::vector<TColor> palette{clBlack, MakeColor(1, 2, 3), clWhite};
  TPngGraphic png;
  LoadFromBytes(png, PaletteImage(palette, {0, 1, 2}, {MakeChunk("tRNS", {255, 0, 255})}));
  EXPECT_TRUE(png.Image().Transparent());
  EXPECT_TRUE(png.Transparent());
  EXPECT_EQ(png.Image().TransparentColor(), MakeColor(1, 2, 3));
  EXPECT_EQ(png.TransColor, MakeColor(1, 2, 3));
  EXPECT_FALSE(png.HasAlpha);

  LoadFromBytes(png, PaletteImage(palette, {0, 1, 2}, {MakeChunk("tRNS", {128, 64})}));
  EXPECT_FALSE(png.Image().Transparent());
  ASSERT_TRUE(png.HasAlpha);
  EXPECT_EQ(png.AlphaBitmap().PixelFormat(), pf8bit);
  EXPECT_EQ(png.AlphaBitmap().PixelValue(0, 0), 127u);
  EXPECT_EQ(png.AlphaBitmap().PixelValue(1, 0), 191u);
  EXPECT_EQ(png.AlphaBitmap().PixelValue(2, 0), 0u);
}

TEST(PngDecoder, TwoBitGreyBecomesFourBitsWithFourGreys) {
  TPngGraphic png;
  LoadFromBytes(png, ReadFile(kSuite + "/basn0g02.png"));
  EXPECT_EQ(png.Image().PixelFormat(), pf4bit);
  EXPECT_EQ(png.Image().Palette(), (std::vector<TColor>{0, 0x555555, 0xAAAAAA, 0xFFFFFF}));
  EXPECT_TRUE(png.GrayScale);
  EXPECT_EQ(png.SourceBitCount, 2);
  LoadFromBytes(png, ReadFile(kSuite + "/basn2c16.png"));
  EXPECT_EQ(png.Image().PixelFormat(), pf24bit);
  EXPECT_EQ(png.SourceBitCount, 48);
}

TEST(PngDecoder, AncillaryChunksReachTheGraphic) {
  const std::string a = std::string("Comment") + '\0' + "A";
  const std::string b = std::string("Comment") + '\0' + "B";
  TPngGraphic png;
  LoadFromBytes(
      png,
      PaletteImage(
          {clBlack, MakeColor(9, 8, 7)}, {0, 1},
          {MakeChunk("tEXt", Text(a)), MakeChunk("tEXt", Text(std::string("Title") + '\0' + "x")),
           MakeChunk("bKGD", {1}), MakeChunk("pHYs", {0, 0, 0x0B, 0x12, 0, 0, 0, 5, 1}),
           MakeChunk("tIME", {0x07, 0xE8, 2, 29, 23, 59, 60}), MakeChunk("tEXt", Text(b))}));
  EXPECT_EQ(png.Comment, "A\r\n\r\nB\r\n");
  EXPECT_EQ(png.BackgroundColor, MakeColor(9, 8, 7));
  EXPECT_EQ(png.PhysX, 2834);
  EXPECT_EQ(png.PhysY, 5);
  EXPECT_EQ(png.PhysUnit, 1);
  EXPECT_EQ(png.ImageTime, (TPngTime{2024, 2, 29, 23, 59, 60}));
  EXPECT_EQ(png.Gamma, 0.0);
  EXPECT_EQ(png.Chromaticity, TPngChromaticity{});

  // The encoder's settings come back.
  TPngGraphic source;
  source.AssignFrom(TBitmap(3, 3, pf24bit));
  source.Gamma = 0.45455;
  source.Chromaticity = {1, 2, 3, 4, 5, 6, 7, 8};
  source.GifControl = {9, 8, 7, 6};
  source.SignificantBits = 0x070605;
  LoadFromBytes(png, SaveToBytes(source));
  EXPECT_DOUBLE_EQ(png.Gamma, 0.45455);
  EXPECT_EQ(png.Chromaticity, source.Chromaticity);
  EXPECT_EQ(png.GifControl, source.GifControl);
  EXPECT_EQ(png.SignificantBits, 0x070605);
  EXPECT_EQ(png.Comment, "");
}

TEST(PngDecoder, HeaderErrors) {
  struct Case {
    Bytes ihdr;
    const char* message;
  };
  const Case cases[] = {
      {IhdrData(1, 1, 8, 1), "Read Header(PNG): Error ColorType"},
      {IhdrData(1, 1, 8, 2, 0, 2), "Read Header(PNG): not support Compression"},
      {IhdrData(1, 1, 8, 2, 0, 0, 2), "Read Header(PNG): not supprt Filter"},
      {IhdrData(1, 1, 8, 2, 2), "Read Header(PNG): not interlace type"},
      {IhdrData(1, 1, 3, 0), "Read Header(PNG): Error Bitdepth"},
      {IhdrData(1, 1, 2, 4), "Read Header(PNG): not Use AlphaChannel"},
      {IhdrData(1, 1, 4, 2), "Read Header(PNG): Error BitDepth"},
      {IhdrData(1, 1, 16, 3), "Read Header(PNG): Error BitDepth"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LoadError(PngFile({MakeChunk("IHDR", c.ihdr),
                                 MakeChunk("IDAT", Deflate({0, 0, 0, 0, 0, 0, 0, 0, 0})),
                                 MakeChunk("IEND", {})})),
              c.message);
  EXPECT_EQ(LoadError(PngFile({MakeChunk("IHDR", IhdrData(1, 1, 8, 0)),
                               MakeChunk("IHDR", IhdrData(1, 1, 8, 0))})),
            "Read Header(PNG): appear two IHDR");
  EXPECT_EQ(LoadError(Text("GIF89a")), "PNG LoadStream: Not PNG Format");
}

TEST(PngDecoder, ImageDataChunks) {
  const Bytes ihdr = MakeChunk("IHDR", IhdrData(4, 2, 8, 0));
  const Bytes z = Deflate({0, 10, 20, 30, 40, 2, 1, 1, 1, 1});
  const Bytes first(z.begin(), z.begin() + 5), rest(z.begin() + 5, z.end());
  // Split over two IDAT chunks; a later IDAT after the image data is skipped; nothing after
  // IEND is read.
  TPngGraphic png;
  LoadFromBytes(png, PngFile({ihdr, MakeChunk("IDAT", first), MakeChunk("IDAT", rest),
                              MakeChunk("tEXt", Text("x")), MakeChunk("IDAT", Text("junk")),
                              MakeChunk("IEND", {}), Text("trailing bytes")}));
  EXPECT_EQ(png.Image().PixelValue(3, 0), 40u);
  EXPECT_EQ(png.Image().PixelValue(3, 1), 41u);

  // An empty first IDAT chunk is valid PNG: the data starts in the next one, as libpng reads it.
  const Bytes emptyFirst = PngFile({ihdr, MakeChunk("IDAT", {}), MakeChunk("IDAT", first), MakeChunk("IDAT", rest),
                                    MakeChunk("IEND", {})});
  ASSERT_TRUE(DecodeWithLibpng(emptyFirst).Ok);
  TPngGraphic late;
  LoadFromBytes(late, emptyFirst);
  EXPECT_EQ(late.Image().PixelValue(3, 0), 40u);
  EXPECT_EQ(late.Image().PixelValue(3, 1), 41u);
  EXPECT_EQ(LoadError(PngFile({ihdr, MakeChunk("IDAT", {}), MakeChunk("IEND", {})})), "Read Image (PNG): Read Error");

  // A zero-length IDAT chunk in the middle of the image data.
  EXPECT_EQ(LoadError(PngFile({ihdr, MakeChunk("IDAT", first), MakeChunk("IDAT", {}),
                               MakeChunk("IDAT", rest), MakeChunk("IEND", {})})),
            "Read Image (PNG): Read Error");
  // Data that ends before the last row; a filter type above 4; a wrong CRC on image data.
  const Bytes shortData = Deflate({0, 10, 20, 30, 40});
  EXPECT_EQ(LoadError(PngFile({ihdr, MakeChunk("IDAT", shortData), MakeChunk("IEND", {})})),
            "Read Image (PNG): Read Error");
  EXPECT_EQ(LoadError(PngFile({ihdr, MakeChunk("IDAT", Deflate({5, 1, 1, 1, 1, 0, 1, 1, 1, 1})),
                               MakeChunk("IEND", {})})),
            "Read Image (PNG): Read Error");
  Bytes badCrc = MakeChunk("IDAT", z);
  badCrc.back() ^= 1;
  EXPECT_EQ(LoadError(PngFile({ihdr, badCrc, MakeChunk("IEND", {})})),
            "Read Image (PNG): Read Error");
  // Truncated inside the image data: an error, and the bitmap that was set up is whole.
  const Bytes full = PngFile({ihdr, MakeChunk("IDAT", z), MakeChunk("IEND", {})});
  EXPECT_EQ(LoadError(Bytes(full.begin(), full.begin() + 40), png), "Read Image (PNG): Read Error");
  EXPECT_EQ(png.Image().Width(), 4);
  EXPECT_EQ(png.Image().Palette().size(), 256u);
  // No image data at all.
  EXPECT_EQ(LoadError(PngFile({ihdr, MakeChunk("IEND", {})})), "Read Image (PNG): Read Error");
  EXPECT_EQ(LoadError(PngFile({MakeChunk("IDAT", z), MakeChunk("IEND", {})})),
            "Read Image (PNG): Read Error");
}

TEST(PngDecoder, ClaimedSizesAreBounded) {
  // A decompression bomb: a huge size in a tiny file is refused before anything is allocated.
  for (const auto& [w, h] : {std::pair<uint32_t, uint32_t>{60000, 60000},
                             {0x7FFFFFFF, 1},
                             {1, 0},
                             {0, 1},
                             {0xFFFFFFFF, 0xFFFFFFFF}}) {
    const Bytes file = PngFile({MakeChunk("IHDR", IhdrData(w, h, 8, 6)),
                                MakeChunk("IDAT", Deflate(Bytes(4096, 0))), MakeChunk("IEND", {})});
    EXPECT_EQ(LoadError(file), "Read Image (PNG): Read Error") << w << "x" << h;
  }
  // Chunk lengths that run past the end of the file end the chunk loop quietly.
  Bytes lying = MakeChunk("tEXt", Text("Comment"));
  lying[0] = 0x7F;
  Bytes file = PaletteImage({clBlack}, {0}, {});
  file.insert(file.end() - 12, lying.begin(), lying.end());
  EXPECT_EQ(LoadError(file), "");
}

TEST(PngDecoder, OwnFilesComeBackInTheirFormat) {
  for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf24bit}) {
    TBitmap bitmap(17, 5, format);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 17; ++x)
        bitmap.SetPixelValue(x, y,
                             static_cast<uint32_t>(x * 7919 + y * 104729) &
                                 ((1u << StorageBits(format)) - 1) & 0xFFFFFF);
    for (bool interlaced : {false, true}) {
      TPngGraphic source;
      source.AssignFrom(bitmap);
      source.Interlaced = interlaced;
      TPngGraphic png;
      LoadFromBytes(png, SaveToBytes(source));
      EXPECT_EQ(png.Image().PixelFormat(), format);
      EXPECT_EQ(png.Image().Palette(), bitmap.Palette());
      for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 17; ++x)
          ASSERT_EQ(png.Image().PixelValue(x, y), bitmap.PixelValue(x, y));
    }
  }
}

TEST(PngDecoder, FileStreamsAndMacBinaryHeadersGiveTheSamePicture) {
  const Bytes file = ReadFile(kSuite + "/basi6a16.png");
  TPngGraphic want;
  LoadFromBytes(want, file);
  Bytes wrapped(128, 0);  // a MacBinary header: bytes 0 and 74 are zero
  wrapped[1] = 5;
  wrapped.insert(wrapped.end(), file.begin(), file.end());
  wrapped.insert(wrapped.end(), {'t', 'a', 'i', 'l'});
  const std::string path = ::testing::TempDir() + "/pictrove_macbinary.png";
  WriteWholeFile(path, ByteView(wrapped));
  TFileStream stream(path, TFileStream::Mode::OpenRead);
  TPngGraphic png;
  png.LoadPng(stream);
  EXPECT_EQ(stream.Position(), wrapped.size() - 4);  // right behind IEND
  EXPECT_EQ(png.Image().Bits(), want.Image().Bits());
  EXPECT_EQ(png.AlphaBitmap().Bits(), want.AlphaBitmap().Bits());
  std::remove(path.c_str());
}

TEST(PngDecoder, HighColourAndRowEvents) {
  // sBIT 5,6,5 with AllowHighColor: a 5-6-5 bitmap.
  TBitmap bitmap(3, 2, pf16bit);
  bitmap.SetPixelValue(0, 0, 0xF81F);
  bitmap.SetPixelValue(2, 1, 0x07E0);
  TPngGraphic source;
  source.AssignFrom(bitmap);
  source.RowKey = "key";
  source.OnWriteRow = [](TPngWriteStream&, std::span<uint8_t> row, const std::string&, int32_t,
                         int32_t) {
    for (uint8_t& b : row) b = static_cast<uint8_t>(~b);
  };
  const Bytes file = SaveToBytes(source);
  TPngGraphic png;
  png.AllowHighColor = true;
  png.RowKey = "other";
  png.OnRowKey = [](TPngReadStream&, std::string& key) { key = "key"; };
  std::vector<int32_t> rows;
  png.OnReadRow = [&](TPngReadStream&, std::span<uint8_t> row, const std::string& key, int32_t n,
                      int32_t) {
    EXPECT_EQ(key, "key");
    rows.push_back(n);
    for (uint8_t& b : row) b = static_cast<uint8_t>(~b);
  };
  LoadFromBytes(png, file);
  EXPECT_EQ(rows, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(png.Image().PixelFormat(), pf16bit);
  EXPECT_EQ(png.SourceBitCount, 16);
  EXPECT_EQ(png.Image().PixelValue(0, 0), 0xF81Fu);
  EXPECT_EQ(png.Image().PixelValue(2, 1), 0x07E0u);
}

// A 16 × 8, 8-bit grey image's filtered rows: every filter type, varied bytes.
Bytes GreyRows() {
  Bytes raw;
  for (int y = 0; y < 8; ++y) {
    raw.push_back(static_cast<uint8_t>(y % 5));
    for (int x = 0; x < 16; ++x) raw.push_back(static_cast<uint8_t>(x * 13 + y * 7));
  }
  return raw;
}

// That image with `stream` as its image data, cut into IDAT chunks at `cuts` (offsets into the
// stream), and `after` between the last IDAT chunk and IEND.
Bytes GreyImage(const Bytes& stream, const std::vector<size_t>& cuts = {}, const std::vector<Bytes>& after = {}) {
  std::vector<Bytes> chunks{MakeChunk("IHDR", IhdrData(16, 8, 8, 0))};
  size_t from = 0;
  for (size_t cut : cuts) {
    chunks.push_back(MakeChunk("IDAT", Bytes(stream.begin() + static_cast<long>(from), stream.begin() + static_cast<long>(cut))));
    from = cut;
  }
  chunks.push_back(MakeChunk("IDAT", Bytes(stream.begin() + static_cast<long>(from), stream.end())));
  chunks.insert(chunks.end(), after.begin(), after.end());
  chunks.push_back(MakeChunk("IEND", {}));
  return PngFile(chunks);
}

// zlib's stream of `raw` made with a window of 2^`windowBits` bytes.
Bytes DeflateWithWindow(const Bytes& raw, int windowBits) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&z, static_cast<uLong>(raw.size())));
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Whether a load of `file` decompresses its image data in one call.
bool ReadInOneCall(const Bytes& file) {
  TMemoryStream stream;
  stream.Assign(file);
  TPngReadStream reader;
  TBitmap bitmap;
  try {
    reader.LoadImage(bitmap, stream, 0);
  } catch (const EPngError&) {
  }
  return reader.ReadInOneCall();
}

// Streams that differ only in how they end give, on both roads and in a check, the result they
// give row by row: rows are read until the image is full, so what follows the last row counts
// only where zlib reaches it on the way.
TEST(PngDecoder, StreamsThatEndDifferentlyGiveTheSameResultOnBothRoads) {
  const Bytes raw = GreyRows();
  const Bytes z = Deflate(raw);
  Bytes longer = raw;
  longer.insert(longer.end(), raw.begin(), raw.begin() + 17);
  Bytes wrongAdler = z;
  wrongAdler.back() ^= 1;
  Bytes trailing = z;
  trailing.insert(trailing.end(), {1, 2, 3, 4, 5});
  Bytes reservedBlock = z;
  reservedBlock[2] |= 6;  // the first block's type becomes 3, which deflate reserves
  const Bytes noAdler(z.begin(), z.end() - 4);
  const Bytes half(z.begin(), z.begin() + static_cast<long>(z.size() / 2));
  // A larger image in a stream whose header declares a 512-byte window.
  Bytes bigRaw;
  for (int y = 0; y < 8; ++y) {
    bigRaw.push_back(1);
    for (int x = 0; x < 200; ++x) bigRaw.push_back(static_cast<uint8_t>((x * x + y) % 251));
  }
  const Bytes smallWindow = DeflateWithWindow(bigRaw, 9);
  ASSERT_EQ(smallWindow[0] >> 4, 1);
  std::vector<Bytes> bigChunks{MakeChunk("IHDR", IhdrData(200, 8, 8, 0)), MakeChunk("IDAT", smallWindow), MakeChunk("IEND", {})};

  const std::string kReadError = "Read Image (PNG): Read Error";
  struct Case {
    const char* name;
    Bytes file;
    std::string message;  // empty: the image is read
    bool oneCall;         // the one-call road takes it whole
  };
  const Case cases[] = {
      {"whole", GreyImage(z), "", true},
      {"in three IDAT chunks", GreyImage(z, {5, 40}), "", true},
      {"the Adler-32 in a chunk of its own", GreyImage(z, {z.size() - 4}), "", true},
      {"followed by an empty IDAT chunk", GreyImage(z, {}, {MakeChunk("IDAT", {})}), "", true},
      {"longer than the image", GreyImage(Deflate(longer)), "", false},
      {"longer, over two chunks", GreyImage(Deflate(longer), {9}), "", false},
      {"bytes after the Adler-32", GreyImage(trailing), "", true},
      {"no Adler-32", GreyImage(noAdler), "", false},
      // zlib checks the Adler-32 when it reaches it right behind the last row...
      {"a wrong Adler-32", GreyImage(wrongAdler), kReadError, false},
      // ...and not when it is in the next chunk, which the last row does not need.
      {"a wrong Adler-32 in a chunk of its own", GreyImage(wrongAdler, {z.size() - 4}), "", false},
      {"cut inside the rows", GreyImage(half), kReadError, false},
      {"cut inside the rows, then an empty IDAT chunk", GreyImage(half, {}, {MakeChunk("IDAT", {})}), kReadError, false},
      {"a reserved block type", GreyImage(reservedBlock), kReadError, false},
      {"a window smaller than the image", PngFile(bigChunks), "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadInOneCall(c.file), c.oneCall) << c.name;
    Bytes pixels[2];
    for (int road = 0; road < 2; ++road) {
      const std::string what = std::string(c.name) + ", " + kRoads[road].name;
      TPngGraphic png;
      png.OneShotLimit = kRoads[road].limit;
      EXPECT_EQ(LoadError(c.file, png), c.message) << what;
      EXPECT_EQ(CheckError(c.file, kRoads[road].limit), c.message) << what;
      pixels[road] = png.Image().Bits();
    }
    EXPECT_EQ(pixels[0], pixels[1]) << c.name;
    if (c.message.empty() && c.file.size() < 1000) {
      TPngGraphic png;
      LoadFromBytes(png, c.file);
      // What libpng reads from the rows.
      const LibpngImage want = DecodeWithLibpng(GreyImage(z));
      for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x)
          ASSERT_EQ(png.Image().PixelValue(static_cast<int32_t>(x), static_cast<int32_t>(y)), want.Pixel(x, y) & 0xFF)
              << c.name;
    }
  }
}

// Deflate streams written bit by bit, least significant bit first.
class DeflateBits {
 public:
  void Put(uint32_t value, int count) {
    for (int i = 0; i < count; ++i, ++FBits) {
      if (FBits % 8 == 0) FBytes.push_back(0);
      if ((value >> i) & 1) FBytes.back() = static_cast<uint8_t>(FBytes.back() | 1 << (FBits % 8));
    }
  }
  // A Huffman code, most significant bit first.
  void Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Put((code >> i) & 1, 1);
  }
  // A literal/length symbol of the fixed code.
  void Fixed(uint32_t symbol) {
    if (symbol < 144) Code(0x30 + symbol, 8);
    else if (symbol < 256) Code(0x190 + symbol - 144, 9);
    else if (symbol < 280) Code(symbol - 256, 7);
    else Code(0xC0 + symbol - 280, 8);
  }
  const Bytes& Stream() const { return FBytes; }

 private:
  Bytes FBytes;
  size_t FBits = 0;
};

// A known difference of the two roads. libdeflate reads some streams that deflate's format
// rules out and zlib refuses, among them the fixed code's length symbols 286 and 287 (as a
// length of 258): such data is read in one call where it was refused row by row.
TEST(PngDecoder, LengthSymbolsZlibRefusesAreReadInOneCall) {
  // One row of 259 grey pixels of 0: filter byte 0, pixel 0, then 258 more as a match.
  DeflateBits bits;
  bits.Put(0x78, 8);
  bits.Put(0x01, 8);
  bits.Put(1, 1);  // the last block
  bits.Put(1, 2);  // fixed codes
  bits.Fixed(0);
  bits.Fixed(0);
  bits.Fixed(286);   // length 258 to libdeflate, no symbol to zlib
  bits.Code(0, 5);   // distance 1
  bits.Fixed(256);   // end of block
  Bytes stream = bits.Stream();
  const Bytes row(260, 0);
  const uLong adler = adler32(1, row.data(), static_cast<uInt>(row.size()));
  for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<uint8_t>(adler >> shift));
  const Bytes file = PngFile({MakeChunk("IHDR", IhdrData(259, 1, 8, 0)), MakeChunk("IDAT", stream), MakeChunk("IEND", {})});
  EXPECT_EQ(LoadError(file), "");
  EXPECT_TRUE(ReadInOneCall(file));
  EXPECT_EQ(CheckError(file, kOneShotLimit), "");
  TPngGraphic png;
  png.OneShotLimit = 0;
  EXPECT_EQ(LoadError(file, png), "Read Image (PNG): Read Error");
  EXPECT_EQ(CheckError(file, 0), "Read Image (PNG): Read Error");
  EXPECT_FALSE(DecodeWithLibpng(file).Ok);
}

TEST(PngDecoder, RowEventsRewriteRowsAfterTheirFilterIsUndoneOnBothRoads) {
  TBitmap bitmap(23, 9, pf24bit);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 23; ++x) bitmap.SetPixel(x, y, MakeColor(static_cast<uint8_t>(x * 11), static_cast<uint8_t>(y * 29), 77));
  auto flip = [](auto&, std::span<uint8_t> row, const std::string&, int32_t, int32_t) {
    for (uint8_t& b : row) b = static_cast<uint8_t>(b ^ 0x5A);
  };
  for (bool interlaced : {false, true}) {
    TPngGraphic source;
    source.AssignFrom(bitmap);
    source.FilterType = ftPaeth;  // every row depends on the one above
    source.Interlaced = interlaced;
    source.RowKey = "k";
    source.OnWriteRow = flip;
    const Bytes file = SaveToBytes(source);
    for (const Road& road : kRoads) {
      TPngGraphic png;
      png.OneShotLimit = road.limit;
      png.RowKey = "k";
      png.OnReadRow = flip;
      LoadFromBytes(png, file);
      EXPECT_EQ(png.Image().Bits(), bitmap.Bits()) << road.name << " interlaced " << interlaced;
    }
  }
}

}  // namespace
}  // namespace pictrove
