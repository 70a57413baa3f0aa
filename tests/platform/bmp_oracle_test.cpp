// BMP reading and writing checked against an independent decoder (ImageMagick): our files as
// it reads them, its files as we read them, and the bmpsuite conformance files.
#include <gtest/gtest.h>

#include "support/shell.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/streams.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

using test::Capture;

// Appends a redirect so the command prints nothing, and returns true only when std::system reports
// exit status zero, so a missing program and a failed command both give false.
bool RunShell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// ImageMagick's decode of a picture as R,G,B bytes, rows top-down.
std::vector<uint8_t> MagickRgb(const fs::path& file) {
  // Asks convert for headerless 8-bit samples, three bytes per pixel in row order, so the result
  // holds width × height × 3 bytes laid out as ExpectSamePixels indexes them.
  return Capture("convert '" + file.string() + "' -depth 8 rgb:-");
}

fs::path TempDir(const std::string& name) {
  // The process id keeps concurrent runs (two builds' test suites) apart.
  const fs::path dir = fs::path(testing::TempDir()) / ("pictrove_bmp_" + name + "_" + std::to_string(getpid()));
  // Clears whatever an earlier run with the same process id left, so each test starts from an
  // empty directory.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Compares every pixel with the oracle's bytes; `tolerance` allows for fields of fewer than
// 8 bits, which decoders widen to 8 bits in slightly different ways.
void ExpectSamePixels(const TBitmap& bitmap, const std::vector<uint8_t>& rgb, int tolerance) {
  // An ASSERT inside a void helper returns only from the helper, so a size mismatch stops the
  // comparison before rgb is indexed past its end.
  ASSERT_EQ(rgb.size(), static_cast<size_t>(bitmap.Width()) * static_cast<size_t>(bitmap.Height()) * 3);
  int mismatches = 0;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      const TColor have = bitmap.Pixel(x, y);
      // Row-major offset; in a 13-wide picture, pixel (2,1) starts at (1*13+2)*3 = 45.
      const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(bitmap.Width()) + static_cast<size_t>(x)) * 3;
      const int want[3] = {rgb[i], rgb[i + 1], rgb[i + 2]};
      const int got[3] = {RedOf(have), GreenOf(have), BlueOf(have)};
      for (int c = 0; c < 3; ++c) {
        // Every differing channel is counted, but the short-circuit means only the first three add
        // a failure message, keeping the output short when the whole picture is wrong.
        if (std::abs(got[c] - want[c]) > tolerance && ++mismatches <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " have " << got[0] << " " << got[1] << " " << got[2]
                        << " want " << want[0] << " " << want[1] << " " << want[2];
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

class BmpOracleTest : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp skips every test of the fixture instead of failing them when convert
    // cannot run.
    if (!RunShell("convert -version")) GTEST_SKIP() << "ImageMagick is not installed";
  }
};

TEST_F(BmpOracleTest, OurFilesReadByImageMagick) {
  const fs::path dir = TempDir("save");
  for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(PixelFormatBits(format));
    TBitmap bitmap(13, 7, format);
    if (IsPaletteFormat(format)) {
      std::vector<TColor> palette;
      // Builds a table of 2, 16 or 256 entries. Green is 255 - i, so no two entries are equal and
      // a wrong index shows up as a wrong colour.
      for (int i = 0; i < (1 << StorageBits(format)); ++i)
        palette.push_back(MakeColor(static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3)));
      bitmap.SetPalette(palette);
    }
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 13; ++x)
        bitmap.SetPixelValue(x, y, static_cast<uint32_t>(x * 2654435761u + y * 40503u) & (format == pf32bit ? 0xFFFFFFu : 0xFFFFFFFFu));
    const fs::path file = dir / ("f" + std::to_string(PixelFormatBits(format)) + ".bmp");
    bitmap.SaveToFile(file.string());
    // Capture returns bytes, so the expected "13 7" is spelled out character by character.
    EXPECT_EQ(Capture("identify -format '%w %h' '" + file.string() + "'"), (std::vector<uint8_t>{'1', '3', ' ', '7'}));
    // The 15- and 16-bit formats hold 5- and 6-bit fields, so a difference of 1 is allowed there.
    ExpectSamePixels(bitmap, MagickRgb(file), format == pf15bit || format == pf16bit ? 1 : 0);
  }
  fs::remove_all(dir);
}

TEST_F(BmpOracleTest, ImageMagickFilesLoadWithTheirPixels) {
  const fs::path dir = TempDir("load");
  // A 17 x 9 picture of many colours, reduced and written by ImageMagick in each form.
  std::string ppm = "P6 17 9 255\n";
  // Binary P6 triples. For example, pixel (2,1) is ((74+11), (10+60), (4+3)) = (85, 70, 7).
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 17; ++x)
      ppm += {static_cast<char>((x * 37 + y * 11) % 256), static_cast<char>((x * 5 + y * 60) % 256),
              static_cast<char>((x * x + y * 3) % 256)};
  const fs::path source = dir / "source.ppm";
  WriteWholeFile(source.string(), ByteView(reinterpret_cast<const uint8_t*>(ppm.data()), ppm.size()));
  struct Case {
    const char* name;
    const char* options;
    TPixelFormat format;
    int tolerance;
  };
  // Each case gives convert's options, ending in the BMP variant prefix, together with the pixel
  // format the reader must report and the tolerance.
  const Case cases[] = {
      {"1bit", "-colors 2 -type palette -compress none BMP3:", pf1bit, 0},
      {"4bit", "-colors 12 -type palette -compress none BMP3:", pf4bit, 0},
      {"8bit", "-colors 40 -type palette -compress none BMP3:", pf8bit, 0},
      {"rle8", "-colors 40 -type palette -compress RLE BMP3:", pf8bit, 0},
      {"24bit", "-type truecolor BMP3:", pf24bit, 0},
      {"32bit", "-alpha set -channel A -evaluate set 60% +channel BMP:", pf32bit, 0},
      {"565", "-define bmp:subtype=RGB565 BMP:", pf16bit, 1},
      {"555", "-define bmp:subtype=RGB555 BMP:", pf15bit, 1},
      {"os2", "-colors 40 -type palette BMP2:", pf8bit, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / (std::string(c.name) + ".bmp");
    // The options end in a prefix such as BMP3:, which is joined directly to the quoted output
    // path to choose the variant.
    ASSERT_TRUE(RunShell("convert '" + source.string() + "' " + c.options + "'" + file.string() + "'"));
    TBitmap bitmap;
    bitmap.LoadFromFile(file.string());
    EXPECT_EQ(bitmap.Width(), 17);
    EXPECT_EQ(bitmap.Height(), 9);
    EXPECT_EQ(bitmap.PixelFormat(), c.format);
    // The colours as ImageMagick reads its own file, alpha left aside.
    ExpectSamePixels(bitmap, MagickRgb(file), c.tolerance);
  }
  fs::remove_all(dir);
}

std::vector<fs::path> SuiteFiles(const std::string& folder) {
  std::vector<fs::path> files;
  // When the folder is absent the list is empty, and the callers then fail on it instead of
  // skipping.
  const fs::path dir = fs::path(PICTROVE_TESTDATA_DIR) / "bmpsuite" / folder;
  if (!fs::is_directory(dir)) return files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".bmp") files.push_back(entry.path());
  // Sorting fixes the visiting order, which the directory iterator does not.
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(BmpOracleTest, BmpSuiteGoodFilesMatchImageMagick) {
  const std::vector<fs::path> files = SuiteFiles("g");
  ASSERT_FALSE(files.empty()) << "no bmpsuite in the test data";
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    TBitmap bitmap;
    // The first good file that throws stops the whole test.
    ASSERT_NO_THROW(bitmap.LoadFromFile(file.string()));
    // The suite's files are not labelled, so the tolerance follows the format the reader chose.
    const bool narrowFields = bitmap.PixelFormat() == pf15bit || bitmap.PixelFormat() == pf16bit;
    ExpectSamePixels(bitmap, MagickRgb(file), narrowFields ? 1 : 0);
  }
}

// Malformed and unusual files: refused with the invalid-bitmap error or loaded, never worse.
TEST_F(BmpOracleTest, BmpSuiteBadAndQuestionableFilesNeverBreakTheReader) {
  std::vector<fs::path> files = SuiteFiles("b");
  const std::vector<fs::path> questionable = SuiteFiles("q");
  files.insert(files.end(), questionable.begin(), questionable.end());
  ASSERT_FALSE(files.empty()) << "no bmpsuite in the test data";
  int refused = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    TBitmap bitmap;
    // Any exception other than EInvalidGraphic escapes the try and fails the test.
    try {
      bitmap.LoadFromFile(file.string());
      EXPECT_GT(bitmap.Width(), 0);
      EXPECT_GT(bitmap.Height(), 0);
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "ビットマップイメージが不正です");
      ++refused;
    }
  }
  // Requiring at least one refusal keeps a reader that accepts everything from passing.
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace pictrove
