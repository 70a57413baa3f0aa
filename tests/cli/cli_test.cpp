#include "cli/cli.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "cli/options.h"
#include "codecs/png/png_graphic.h"
#include "platform/bitmap.h"
#include "resource/dll_image.h"
#include "resource/res_image.h"
#include "support/icon_bytes.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string out;
  std::string err;
};

Result Invoke(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int status = cli::RunCli(args, out, err, false);
  return {status, out.str(), err.str()};
}

class CliTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string Icons(const std::string& name) const {
    return dir.Write(name, test::IconFile(kResIcon, {{test::ImageData(32, 4), 32, 32}, {test::ImageData(16, 8), 16, 16}}));
  }
};

TEST_F(CliTest, ListPrintsOneTabSeparatedLinePerRow) {
  const std::string icons = Icons("in/app.ico");
  const std::string cursor = dir.Write("in/arrow.cur", test::IconFile(kResCursor, {{test::ImageData(32, 1), 32, 32, 4, 4}}));
  const Result r = Invoke({"list", icons, cursor});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "app(0)\t32 x 32\t16\tIcon\t" + icons + "\napp(1)\t16 x 16\t256\tIcon\t" + icons +
                       "\narrow(0)\t32 x 32\t2\tCursor\t" + cursor + "\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(CliTest, MethodsChooseTheGeneralReader) {
  const std::string dll = test::Fixture("cursors_and_icons.dll");
  const std::string listed = Invoke({"list", "--method=pe", dll}).out;
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 5);
  EXPECT_EQ(Invoke({"list", "--method=none", dll}).out, "");
}

TEST_F(CliTest, ModernReadsPngIconsAndPrintsTheirSize) {
  const std::string dll = test::Fixture("modern.dll");
  const Result on = Invoke({"list", "--method=pe", "--modern", dll});
  EXPECT_EQ(on.status, 0) << on.err;
  EXPECT_NE(on.out.find("modern(1)\t48 x 48\t0\tCursor\t"), std::string::npos) << on.out;
  EXPECT_NE(on.out.find("modern(5)\t256 x 256\t0\tIcon\t"), std::string::npos) << on.out;
  // Without the switch the PNG cursor ends the run as before, after the rows read so far.
  const Result off = Invoke({"list", "--method=pe", dll});
  EXPECT_EQ(off.status, 1);
  EXPECT_EQ(off.out, "modern(0)\t32 x 32\t2\tCursor\t" + dll + "\n");
  EXPECT_EQ(off.err, "pictrove-cli: 整数のオーバーフロー\n");
  EXPECT_EQ(Invoke({"list", "--method=pe", test::Fixture("modern64.dll")}).out, "");
  // Saved as PNG pictures: the 256-pixel icon keeps its size.
  const Result saved = Invoke({"save", "--format=png", "--output=" + dir / "png", "--method=pe", "--modern",
                               "--select=5", dll});
  EXPECT_EQ(saved.status, 0) << saved.err;
  TPngGraphic picture;
  picture.LoadPngFile(dir / "png/modern(5).png");
  EXPECT_EQ(picture.Width(), 256);
}

TEST_F(CliTest, ListPrintsTheRowsBeforeTheErrorThatEndsTheRun) {
  const std::string icons = Icons("app.ico");
  const std::string broken = dir / "broken.ico";  // a FIFO: exists, cannot be read
  ASSERT_EQ(::mkfifo(broken.c_str(), 0600), 0);
  const Result r = Invoke({"list", icons, broken, Icons("later.ico")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);
  EXPECT_EQ(r.err, "pictrove-cli: ファイル " + broken + " は開けません\n");

  const std::string missing = dir / "missing.ico";
  const Result m = Invoke({"list", missing, icons});
  EXPECT_EQ(m.status, 1);
  EXPECT_EQ(m.out, "");
  EXPECT_EQ(m.err, "pictrove-cli: ファイル " + missing + " は開けません\n");
}

TEST_F(CliTest, SaveFormats) {
  const std::string icons = Icons("in/app.ico");
  Result r = Invoke({"save", "--format=ico", "--output=" + (dir / "out/ico"), "--select=1", icons});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "out/ico/app(1).ICO"));
  EXPECT_FALSE(fs::exists(dir / "out/ico/app(0).ICO"));

  r = Invoke({"save", "--format=ico", "--output=" + (dir / "out/all"), icons});
  EXPECT_TRUE(fs::exists(dir / "out/all/app(0).ICO") && fs::exists(dir / "out/all/app(1).ICO"));

  r = Invoke({"save", "--format=library", "--output=" + (dir / "lib.x.ico"), icons});
  EXPECT_EQ(r.status, 0) << r.err;
  TResImage library;
  library.LoadFromFile(dir / "lib.ICO");
  EXPECT_EQ(library.Count(), 2u);

  r = Invoke({"save", "--format=dll", "--output=" + (dir / "out.dll"), "--select=0-1", icons});
  EXPECT_EQ(r.status, 0) << r.err;
  TDLLImage dll;
  dll.FStructAnalysis = true;
  dll.LoadFromFile(dir / "out.dll");
  EXPECT_EQ(dll.IconCount(), 2);
}

TEST_F(CliTest, SavePicturesOverTheChosenBackground) {
  const std::string icons =
      dir.Write("in/app.ico", test::IconFile(kResIcon, {{test::ImageData(32, 4), 32, 32}, {test::ImageData(16, 1), 16, 16}}));
  for (const char* format : {"bmp", "gif", "png"}) {
    const Result r = Invoke({"save", std::string("--format=") + format, "--output=" + (dir / format), icons});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  EXPECT_TRUE(fs::exists(dir / "bmp/app(0).bmp") && fs::exists(dir / "bmp/app(1).bmp"));
  EXPECT_TRUE(fs::exists(dir / "gif/app(0).gif"));
  EXPECT_FALSE(fs::exists(dir / "gif/app(1).gif"));  // a 2-colour image has no GIF
  EXPECT_TRUE(fs::exists(dir / "png/app(0).png") && fs::exists(dir / "png/app(1).png"));

  // A fully transparent icon shows nothing but the background.
  test::Bytes clear = test::ImageData(32, 24);
  std::fill(clear.end() - AndMaskSize(ByteView(clear)), clear.end(), 0xFF);
  const std::string clearIcon = dir.Write("in/clear.ico", test::IconFile(kResIcon, {{clear, 32, 32}, {clear, 32, 32}}));
  const Result red = Invoke({"save", "--format=bmp", "--output=" + (dir / "red"), "--background=9", "--select=0", clearIcon});
  EXPECT_EQ(red.status, 0) << red.err;
  EXPECT_FALSE(fs::exists(dir / "red/clear(1).bmp"));
  TBitmap bitmap;
  bitmap.LoadFromFile(dir / "red/clear(0).bmp");
  EXPECT_EQ(bitmap.Pixel(7, 7), MakeColor(255, 0, 0));
  ASSERT_EQ(Invoke({"save", "--format=bmp", "--output=" + (dir / "black"), clearIcon}).status, 0);
  bitmap.LoadFromFile(dir / "black/clear(0).bmp");
  EXPECT_EQ(bitmap.Pixel(7, 7), clBlack);  // index 0 by default
}

TEST_F(CliTest, BitmapAndPngPicturesBecomeIconRows) {
  const std::string bmp = dir / "wide.bmp";
  const std::string png = dir / "logo.PNG";
  ASSERT_EQ(std::system(("convert -size 40x20 xc:white -fill red -draw 'rectangle 4,4 30,15' BMP3:" + bmp).c_str()), 0);
  ASSERT_EQ(std::system(("convert -size 32x32 xc:white -fill blue -draw 'circle 16,16 16,4' PNG24:" + png).c_str()), 0);
  const Result r = Invoke({"list", bmp, png});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "wide(0)\t32 x 32\t256\tIcon\t" + bmp + "\nlogo(0)\t32 x 32\t256\tIcon\t" + png + "\n");

  // A picture that cannot be read ends the run with the bitmap loader's message.
  const std::string broken = dir.Write("broken.bmp", {'B', 'M', 0, 0});
  const Result bad = Invoke({"list", bmp, broken});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "pictrove-cli: ビットマップイメージが不正です\n");
}

TEST_F(CliTest, UsageErrors) {
  const std::string icons = Icons("app.ico");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate", icons},
      {"list"},
      {"list", "--method=magic", icons},
      {"list", "--format=ico", icons},
      {"save", "--output=x", icons},
      {"save", "--format=ico", icons},
      {"save", "--format=png", "--output=x", "--background=-1", icons},
      {"save", "--format=bmp", "--output=x", "--background=red", icons},
      {"save", "--format=tiff", "--output=x", icons},
      {"save", "--format=ico", "--output=x", "--background=16", icons},
      {"save", "--format=ico", "--output=" + (dir / "o"), "--select=5", icons},
      {"save", "--format=ico", "--output=" + (dir / "o"), "--select=1-x", icons},
  };
  for (const auto& args : cases) {
    const Result r = Invoke(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
    EXPECT_NE(r.err.find("usage: pictrove-cli"), std::string::npos);
  }
  EXPECT_EQ(Invoke({"--help"}).status, 0);
  EXPECT_NE(Invoke({"--version"}).out.find("pictrove-cli "), std::string::npos);
}

TEST_F(CliTest, KeepGoingReportsEachFailingFileAndGoesOn) {
  const std::string missing = dir / "missing.ico";
  const std::string broken = dir / "broken.ico";
  ASSERT_EQ(::mkfifo(broken.c_str(), 0600), 0);
  const Result r = Invoke({"save", "--format=ico", "--output=" + (dir / "out"), "--keep-going", missing, broken, Icons("app.ico")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "pictrove-cli: " + missing + ": ファイル " + missing + " は開けません\n" +
                   "pictrove-cli: " + broken + ": ファイル " + broken + " は開けません\n");
  EXPECT_TRUE(fs::exists(dir / "out/app(1).ICO"));
}

TEST(CliSelection, ListsAndRanges) {
  EXPECT_EQ(cli::ParseSelection("0,3,5-7,3", 10), (std::vector<size_t>{0, 3, 5, 6, 7}));
  EXPECT_THROW(cli::ParseSelection("", 10), cli::UsageError);
  EXPECT_THROW(cli::ParseSelection("7-5", 10), cli::UsageError);
  EXPECT_THROW(cli::ParseSelection("1,,2", 10), cli::UsageError);
  EXPECT_THROW(cli::ParseSelection("10", 10), cli::UsageError);
  EXPECT_THROW(cli::ParseSelection("-1", 10), cli::UsageError);
}

TEST_F(CliTest, TheProgramsExitStatus) {
  const std::string cli = PICTROVE_CLI;
  EXPECT_EQ(std::system((cli + " list " + Icons("a.ico") + " >/dev/null").c_str()), 0);
  EXPECT_EQ(WEXITSTATUS(std::system((cli + " list " + (dir / "nope.ico") + " 2>/dev/null").c_str())), 1);
  EXPECT_EQ(WEXITSTATUS(std::system((cli + " bogus 2>/dev/null").c_str())), 2);
}

}  // namespace
}  // namespace pictrove

namespace pictrove {
namespace {

TEST(Samples, TheBundledSamplesHoldTwoIconsAndACursor) {
  const std::string samples = std::string(PICTROVE_SOURCE_DIR) + "/samples";
  const Result pe = Invoke({"list", "--method=pe", samples + "/sample.dll"});
  EXPECT_EQ(pe.out, "sample(0)\t32 x 32\t2\tCursor\t" + samples + "/sample.dll\n" +
                        "sample(1)\t32 x 32\t16\tIcon\t" + samples + "/sample.dll\n" +
                        "sample(2)\t16 x 16\t16\tIcon\t" + samples + "/sample.dll\n");
  const Result files = Invoke({"list", samples + "/gem.ICO", samples + "/arrow.CUR"});
  EXPECT_EQ(std::count(files.out.begin(), files.out.end(), '\n'), 3);
}

}  // namespace
}  // namespace pictrove
