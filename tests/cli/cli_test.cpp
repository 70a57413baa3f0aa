#include "cli/cli.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cli/options.h"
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

// Reading files at once changes nothing a user sees: the printed rows, the messages, the exit
// status and the saved files of --jobs=4 are those of --jobs=1, also when a file met in the
// middle of a tree ends the run.
TEST_F(CliTest, ReadingFilesAtOnceGivesTheOutputOfAOneByOneRun) {
  for (int i = 0; i < 40; ++i) {
    const std::string folder = "tree/d" + std::to_string(i % 3) + "/";
    if (i % 2 == 0) {
      Icons(folder + "i" + std::to_string(i) + ".ico");
    } else {
      test::Bytes blob(8 * i, 0xAA);
      PutBytes(blob, ByteView(test::ImageData(16, 4, static_cast<uint8_t>(i))));
      dir.Write(folder + "b" + std::to_string(i), blob);
    }
  }
  const std::string loose = Icons("loose.ico");
  for (const bool broken : {false, true}) {
    if (broken) fs::create_symlink(dir / "nowhere", dir / "tree/d1/broken.ico");
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"list"}, {"list", "--keep-going"}, {"save", "--format=png"}}) {
      std::vector<Result> results;
      std::vector<std::vector<std::string>> saved;
      for (const char* jobs : {"--jobs=1", "--jobs=4"}) {
        const std::string out = dir / ("out" + std::string(jobs + 7));
        fs::remove_all(out);
        std::vector<std::string> args = command;
        if (command[0] == "save") args.push_back("--output=" + out);
        for (const std::string& more : {std::string(jobs), dir / "tree/d0", dir / "tree/d1", dir / "tree/d2", loose}) {
          args.push_back(more);
        }
        results.push_back(Invoke(args));
        std::vector<std::string> files;
        if (fs::exists(out)) {
          for (const auto& entry : fs::directory_iterator(out)) {
            const std::vector<uint8_t> bytes = ReadWholeFile(entry.path().string());
            files.push_back(entry.path().filename().string() + ":" + std::string(bytes.begin(), bytes.end()));
          }
        }
        std::sort(files.begin(), files.end());
        saved.push_back(files);
      }
      const std::string what = command.back() + (broken ? " with a broken file" : "");
      EXPECT_EQ(results[0].status, broken ? 1 : 0) << what;
      EXPECT_EQ(results[1].status, results[0].status) << what;
      EXPECT_EQ(results[1].out, results[0].out) << what;
      EXPECT_EQ(results[1].err, results[0].err) << what;
      EXPECT_TRUE(saved[1] == saved[0]) << what;
      EXPECT_NE(results[0].out.empty(), command[0] == "list") << what;
      if (command[0] == "save" && !broken) {
        EXPECT_EQ(saved[0].size(), 62u);
      }
    }
  }
  for (const char* bad : {"--jobs=0", "--jobs=", "--jobs=x", "--jobs=2000"}) {
    EXPECT_EQ(Invoke({"list", bad, loose}).status, 2) << bad;
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define PICTROVE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PICTROVE_ASAN 1
#endif
#endif

// Under a 200 MB address-space limit, a 300 MiB file is searched for headers in a window,
// while the structure analysis, which needs the whole file, ends with the out-of-memory text.
TEST_F(CliTest, RunningOutOfMemoryEndsTheRunWithItsOwnText) {
#ifdef PICTROVE_ASAN
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit allows";
#endif
  const std::string big = dir / "big.exe";
  {
    std::FILE* f = std::fopen(big.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("MZ", f);
    ASSERT_EQ(::ftruncate(fileno(f), off_t{300} << 20), 0);
    std::fclose(f);
  }
  const std::string err = dir / "err.txt";
  const auto run = [&](const std::string& method) {
    const std::string command = "ulimit -v 200000; " + std::string(PICTROVE_CLI) + " list --method=" + method +
                                " " + big + " >/dev/null 2>" + err;
    return WEXITSTATUS(std::system(("sh -c '" + command + "'").c_str()));
  };
  EXPECT_EQ(run("header"), 0);
  EXPECT_EQ(run("pe"), 1);
  const std::vector<uint8_t> text = ReadWholeFile(err);
  EXPECT_EQ(std::string(text.begin(), text.end()), "pictrove-cli: メモリが足りません\n");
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
