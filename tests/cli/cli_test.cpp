/*
 * Runs the pictrove-cli command line from end to end and checks what a user sees: the
 * tab-separated rows of list, the files save writes in each format, the exit statuses 0, 1 and 2,
 * and the exact texts of warnings and errors. Each test builds its inputs in the CliTest temporary
 * folder (icon files from test::IconFile, pictures made by convert, fifos, links, sparse files) or
 * takes them from fixtures. It then runs the program through test::Invoke, cli::RunCli or a shell
 * command when it needs limits, redirections or a clean environment. Saved files are read back
 * with the project's own loaders, with icotool and wrestool, or as pictures compared pixel by
 * pixel.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "cli/options.h"
#include "codecs/png/png_graphic.h"
#include "platform/bitmap.h"
#include "resource/dll_image.h"
#include "resource/res_image.h"
#include "support/icon_bytes.h"
#include "support/cli_run.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

using test::Invoke;
using test::Result;

// Gives each test its own temporary folder. Icons writes an icon file of two images, 32 x 32 at 4
// bits and 16 x 16 at 8 bits, which list shows as rows (0) and (1) with 16 and 256 colours.
class CliTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  // Returns the path dir.Write gives, so a test can pass it straight to the program and match it
  // against the source column that ends each row.
  std::string Icons(const std::string& name) const {
    return dir.Write(name, test::IconFile(kResIcon, {{test::ImageData(32, 4), 32, 32}, {test::ImageData(16, 8), 16, 16}}));
  }
};

// Each row reads stem(index), width x height, colour count, kind and source, separated by tabs.
// Indexes start again at 0 for each file, so arrow.cur's only row is arrow(0).
TEST_F(CliTest, ListPrintsOneTabSeparatedLinePerRow) {
  const std::string icons = Icons("in/app.ico");
  // A 1-bit image, so its row shows 2 colours.
  const std::string cursor = dir.Write("in/arrow.cur", test::IconFile(kResCursor, {{test::ImageData(32, 1), 32, 32, 4, 4}}));
  const Result r = Invoke({"list", icons, cursor});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "app(0)\t32 x 32\t16\tIcon\t" + icons + "\napp(1)\t16 x 16\t256\tIcon\t" + icons +
                       "\narrow(0)\t32 x 32\t2\tCursor\t" + cursor + "\n");
  EXPECT_EQ(r.err, "");
}

// With --method=pe the DLL's resources give five rows. With --method=none nothing is read and
// nothing is printed, not even an error.
TEST_F(CliTest, MethodsChooseTheGeneralReader) {
  const std::string dll = test::Fixture("cursors_and_icons.dll");
  const std::string listed = Invoke({"list", "--method=pe", dll}).out;
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 5);
  EXPECT_EQ(Invoke({"list", "--method=none", dll}).out, "");
}

// PNG-compressed images list with 0 colours, because they have no bit count of their own to
// report.
TEST_F(CliTest, ModernReadsPngIconsAndPrintsTheirSize) {
  const std::string dll = test::Fixture("modern.dll");
  const Result on = Invoke({"list", "--method=pe", "--modern", dll});
  EXPECT_EQ(on.status, 0) << on.err;
  EXPECT_NE(on.out.find("modern(1)\t48 x 48\t0\tCursor\t"), std::string::npos) << on.out;
  EXPECT_NE(on.out.find("modern(5)\t256 x 256\t0\tIcon\t"), std::string::npos) << on.out;
  // Without the switch the PNG cursor ends the run as before, after the rows read so far.
  const Result off = Invoke({"list", "--method=pe", dll});
  EXPECT_EQ(off.status, 1);
  // Only row 0 comes before the PNG cursor, so the run ends after exactly one printed row and
  // exits with status 1.
  EXPECT_EQ(off.out, "modern(0)\t32 x 32\t2\tCursor\t" + dll + "\n");
  EXPECT_EQ(off.err, "pictrove-cli: " + dll + ": 整数のオーバーフロー: PNG 圧縮の画像です。--modern を付けると読めます\n");
  EXPECT_EQ(Invoke({"list", "--method=pe", test::Fixture("modern64.dll")}).out, "");
  // Saved as PNG pictures: the 256-pixel icon keeps its size.
  const Result saved = Invoke({"save", "--format=png", "--output=" + dir / "png", "--method=pe", "--modern",
                               "--select=5", dll});
  EXPECT_EQ(saved.status, 0) << saved.err;
  TPngGraphic picture;
  picture.LoadPngFile(dir / "png/modern(5).png");
  EXPECT_EQ(picture.Width(), 256);
}

// The broken bitmap ends the run. app.ico's two rows are already printed, and later.ico is written
// before the call but never read, so exactly two lines appear.
TEST_F(CliTest, ListPrintsTheRowsBeforeTheErrorThatEndsTheRun) {
  const std::string icons = Icons("app.ico");
  const std::string broken = dir.Write("broken.bmp", {'B', 'M', 0, 0});
  const Result r = Invoke({"list", icons, broken, Icons("later.ico")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);
  EXPECT_EQ(r.err, "pictrove-cli: " + broken + ": ビットマップイメージが不正です\n");
}

TEST_F(CliTest, SaveFormats) {
  const std::string icons = Icons("in/app.ico");
  // With --format=ico each selected row becomes its own stem(index).ICO under --output. --select=1
  // leaves row 0 unwritten.
  Result r = Invoke({"save", "--format=ico", "--output=" + (dir / "out/ico"), "--select=1", icons});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "out/ico/app(1).ICO"));
  EXPECT_FALSE(fs::exists(dir / "out/ico/app(0).ICO"));

  r = Invoke({"save", "--format=ico", "--output=" + (dir / "out/all"), icons});
  EXPECT_TRUE(fs::exists(dir / "out/all/app(0).ICO") && fs::exists(dir / "out/all/app(1).ICO"));

  // The library written for --output=lib.x.ico is read back from lib.ICO. A count of 2 shows that
  // both rows went into the one file.
  r = Invoke({"save", "--format=library", "--output=" + (dir / "lib.x.ico"), icons});
  EXPECT_EQ(r.status, 0) << r.err;
  TResImage library;
  library.LoadFromFile(dir / "lib.ICO");
  EXPECT_EQ(library.Count(), 2u);

  // The range 0-1 picks both rows. Reading the DLL back must find two icons.
  r = Invoke({"save", "--format=dll", "--output=" + (dir / "out.dll"), "--select=0-1", icons});
  EXPECT_EQ(r.status, 0) << r.err;
  TDLLImage dll;
  dll.FStructAnalysis = true;
  dll.LoadFromFile(dir / "out.dll");
  EXPECT_EQ(dll.IconCount(), 2);
}

// The icon's second image is 1-bit, which is what lets the GIF case below pass it over.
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
  // Setting every byte of the AND mask to 0xFF marks every pixel transparent, so whatever the
  // picture shows comes from the background.
  std::fill(clear.end() - AndMaskSize(ByteView(clear)), clear.end(), 0xFF);
  const std::string clearIcon = dir.Write("in/clear.ico", test::IconFile(kResIcon, {{clear, 32, 32}, {clear, 32, 32}}));
  // Background index 9 draws as pure red (255, 0, 0). --select=0 keeps clear(1).bmp from being
  // written.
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

// Cursors read from an executable point where its resources say (the hot spots the fixture's
// .CUR files gave: 3, 5 and 7, 1), in CUR files, a cursor library and a DLL, as icoutils read them.
TEST_F(CliTest, CursorsFromAnExecutableKeepTheirHotSpots) {
  // Rows 0 and 1 of the fixture are the two cursors. Each format is written first, then all of
  // them are checked against icoutils below.
  const std::string dll = test::Fixture("cursors_and_icons.dll");
  for (const std::string format : {"ico", "library", "dll"}) {
    const std::string output = format == "ico" ? dir / "ico" : dir / ("out." + format);
    const Result r = Invoke({"save", "--format=" + format, "--output=" + output, "--method=pe", "--select=0,1", dll});
    ASSERT_EQ(r.status, 0) << format << ": " << r.err;
  }
  // These are the option texts icotool -l prints for the two hot spots, 3,5 for row 0 and 7,1 for
  // row 1.
  const char* const spots[] = {"--hotspot-x=3 --hotspot-y=5", "--hotspot-x=7 --hotspot-y=1"};
  const std::string library = test::CaptureText("icotool -l '" + (dir / "out.CUR") + "'");
  for (size_t i = 0; i < 2; ++i) {
    const std::string file = test::CaptureText("icotool -l '" + (dir / ("ico/cursors_and_icons(" + std::to_string(i) + ").CUR")) + "'");
    EXPECT_NE(file.find(spots[i]), std::string::npos) << file;
    // icotool numbers library entries from 1 while rows start at 0, so row i is --index=i+1. Row 0
    // is 32 x 32 and row 1 is 16 x 16, both 1-bit with a 2-entry palette.
    EXPECT_NE(library.find("--index=" + std::to_string(i + 1) + " --width=" + (i == 0 ? "32 --height=32" : "16 --height=16") +
                           " --bit-depth=1 --palette-size=2 " + spots[i]),
              std::string::npos)
        << library;
    // Type 1 is RT_CURSOR. Names 1 and 2 are compared raw between the fixture and the written DLL.
    const test::Bytes original = test::Capture("wrestool -x --raw --type=1 --name=" + std::to_string(i + 1) + " '" + dll + "'");
    const test::Bytes written =
        test::Capture("wrestool -x --raw --type=1 --name=" + std::to_string(i + 1) + " '" + (dir / "out.dll") + "'");
    // Without this, an empty extraction from both files would compare equal and pass.
    ASSERT_GE(original.size(), 4u);
    EXPECT_EQ(written, original) << "the RT_CURSOR data, hot spot included";
  }
}

// A tall image (194 x 313) stored as raw RT_ICON data: its rows list at its own size, the run
// goes on to the next file, and its icon files and pictures have its own width and height.
TEST_F(CliTest, TallImagesListAndSaveAtTheirOwnSize) {
  // Three fixtures: rows stored as bitmaps, the same set with a PNG row, and three.ico, which
  // shows that the run goes on after the tall rows.
  const std::string bitmaps = test::Fixture("tall_icons.dll");
  const std::string withPng = test::Fixture("tall_icons_png.dll");
  const std::string later = test::Fixture("three.ico");
  const std::string laterRows = "three(0)\t32 x 32\t16\tIcon\t" + later + "\nthree(1)\t16 x 16\t16\tIcon\t" + later +
                                "\nthree(2)\t48 x 48\t16\tIcon\t" + later + "\n";
  Result r = Invoke({"list", "--method=pe", bitmaps, later});
  EXPECT_EQ(r.status, 0) << r.err;
  // Row 1 is the 8-bit image (256 colours) and row 2 the 4-bit one (16 colours), both listed at
  // 194 x 313 rather than a square size.
  EXPECT_EQ(r.out, "tall_icons(0)\t32 x 32\t16\tIcon\t" + bitmaps + "\ntall_icons(1)\t194 x 313\t256\tIcon\t" +
                       bitmaps + "\ntall_icons(2)\t194 x 313\t16\tIcon\t" + bitmaps + "\n" + laterRows);
  // With --modern the PNG row lists at 194 x 313 with 0 colours, and three.ico's rows still
  // follow.
  r = Invoke({"list", "--method=pe", "--modern", withPng, later});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("tall_icons_png(2)\t194 x 313\t0\tIcon\t" + withPng + "\n" + laterRows), std::string::npos)
      << r.out;
  // Without --method=pe only the 32 x 32 image of tall_icons.dll is found and nothing of
  // tall_icons_png.dll. The run still reaches three.ico with status 0.
  for (const char* modern : {"--modern", "--method=header"}) {
    r = Invoke({"list", modern, bitmaps, withPng, later});
    EXPECT_EQ(r.status, 0) << modern << ": " << r.err;
    EXPECT_EQ(r.out, "tall_icons(0)\t32 x 32\t16\tIcon\t" + bitmaps + "\n" + laterRows) << modern;
  }

  // Rows 0-2: 8-bit, 4-bit and PNG. Each icon file reads back in icoutils at 194 x 313; each
  // picture decodes at that size with the image's pixels, the background where it is clear.
  for (const char* format : {"ico", "bmp", "gif", "png"}) {
    // All rows of the PNG fixture are saved in four formats, each into a folder named after the
    // format.
    r = Invoke({"save", std::string("--format=") + format, "--output=" + (dir / format), "--method=pe", "--modern", withPng});
    ASSERT_EQ(r.status, 0) << format << ": " << r.err;
  }
  // The source picture supplies the expected colours, and its alpha tells which pixels must show
  // the background instead.
  const test::MagickImage source = test::ReadWithMagick(test::Fixture("tall.png"));
  ASSERT_EQ(source.width, 194);
  for (int row = 0; row < 3; ++row) {
    const std::string stem = "tall_icons_png(" + std::to_string(row) + ")";
    const std::string icon = dir / ("ico/" + stem + ".ICO");
    EXPECT_NE(test::CaptureText("icotool -l '" + icon + "'").find("--width=194 --height=313"), std::string::npos) << icon;
    // icotool extracts each written .ICO as a PNG, so the icon file's own pixels are compared as
    // well as the pictures'.
    ASSERT_EQ(std::system(("icotool -x -o '" + (dir / (stem + ".extracted.png")) + "' '" + icon + "'").c_str()), 0);
    std::vector<std::string> pictures = {dir / (stem + ".extracted.png")};
    for (const char* format : {"bmp", "gif", "png"}) pictures.push_back(dir / (std::string(format) + "/" + stem + "." + format));
    for (const std::string& picture : pictures) {
      const test::MagickImage image = test::ReadWithMagick(picture);
      ASSERT_EQ(image.width, 194) << picture;
      ASSERT_EQ(image.height, 313) << picture;
      // Six sample points, spread over the corners, the middle and the lower part of the tall
      // image.
      for (const auto& [x, y] : {std::pair{20, 20}, {97, 230}, {5, 305}, {183, 150}, {0, 0}, {190, 200}}) {
        // The extracted PNG keeps transparency, so its clear pixels have no background colour to
        // check.
        const bool extracted = picture.find(".extracted") != std::string::npos;
        if (source.Alpha(x, y) == 0) {
          if (!extracted) {
            EXPECT_EQ(image.Color(x, y), clBlack) << picture;  // the background, index 0
          }
        } else {
          EXPECT_EQ(image.Color(x, y), source.Color(x, y)) << picture << " at " << x << "," << y;
        }
      }
    }
  }
}

// Both pictures become one 32 x 32, 256-colour row each, whatever their own size: the 40 x 20
// bitmap lists as 32 x 32.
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
  EXPECT_EQ(bad.err, "pictrove-cli: " + broken + ": ビットマップイメージが不正です\n");
}

// Each case must exit with status 2 and print the usage text. The cases cover a missing or unknown
// command, a missing path, an option the command does not take, a missing --format or --output, a
// bad or out-of-range --background, --select past the two rows or malformed, an option without its
// value, and a flag given a value.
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
      {"save", "--format=png", "--output=x", "--background=4294967296", icons},  // not 0 once narrowed
      {"save", "--format=ico", "--output=" + (dir / "o"), "--select=5", icons},
      {"save", "--format=ico", "--output=" + (dir / "o"), "--select=1-x", icons},
      {"list", icons, "--method"},
      {"list", "--number=yes", icons},
      {"list", "-x", icons},
      {"save", "--format=ico", "--output=x", "--number", icons},
  };
  for (const auto& args : cases) {
    const Result r = Invoke(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
    EXPECT_NE(r.err.find("Usage: pictrove-cli"), std::string::npos);
  }
  // Help is not a usage error: it exits with 0.
  EXPECT_EQ(Invoke({"--help"}).status, 0);
  EXPECT_NE(Invoke({"--version"}).out.find("pictrove-cli "), std::string::npos);
}

// With --keep-going each broken file gets its own error line, without the "warning:" prefix. The
// run still saves app.ico's rows and ends with status 1.
TEST_F(CliTest, KeepGoingReportsEachFailingFileAndGoesOn) {
  const std::string broken = dir.Write("broken.bmp", {'B', 'M', 0, 0});
  const std::string bad = dir.Write("bad.BMP", {'B', 'M', 1, 0});
  const Result r = Invoke({"save", "--format=ico", "--output=" + (dir / "out"), "--keep-going", broken, bad, Icons("app.ico")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "pictrove-cli: " + broken + ": ビットマップイメージが不正です\n" +
                   "pictrove-cli: " + bad + ": ビットマップイメージが不正です\n");
  EXPECT_TRUE(fs::exists(dir / "out/app(1).ICO"));
}

// Reading files at once changes nothing a user sees: the printed rows, the messages, the exit
// status and the saved files of --jobs=4 are those of --jobs=1, also when a file met in the
// middle of a tree ends the run.
TEST_F(CliTest, ReadingFilesAtOnceGivesTheOutputOfAOneByOneRun) {
  // PNG files carry the time they were written: both runs write the same one, or a second that
  // passes between them (often under the sanitizers) makes their bytes differ.
  ASSERT_EQ(::setenv("SOURCE_DATE_EPOCH", "1700000000", 1), 0);
  // The destructor unsets the variable even when an ASSERT returns early, so later tests do not
  // inherit the fixed time.
  struct Unset {
    ~Unset() { ::unsetenv("SOURCE_DATE_EPOCH"); }
  } unset;
  // Forty entries spread over d0, d1 and d2 by i % 3. Even i writes a two-row icon file, odd i a
  // blob of 8 * i bytes of 0xAA with an image put into it.
  for (int i = 0; i < 40; ++i) {
    const std::string folder = "tree/d" + std::to_string(i % 3) + "/";
    if (i % 2 == 0) {
      Icons(folder + "i" + std::to_string(i) + ".ico");
    } else {
      // The blob's size grows with i, so each blob is a different length.
      test::Bytes blob(8 * i, 0xAA);
      PutBytes(blob, ByteView(test::ImageData(16, 4, static_cast<uint8_t>(i))));
      dir.Write(folder + "b" + std::to_string(i), blob);
    }
  }
  // A loose file after the three folders checks that the files of every folder come before it in
  // the output.
  const std::string loose = Icons("loose.ico");
  // PNG files hold the time they were written: one time for both runs, so that a second that
  // passes between them does not tell them apart.
  ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  // The second pass adds a dangling link in d1, a file met in the middle of the tree that ends the
  // run.
  for (const bool broken : {false, true}) {
    if (broken) fs::create_symlink(dir / "nowhere", dir / "tree/d1/broken.ico");
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"list"}, {"list", "--keep-going"}, {"save", "--format=png"}}) {
      std::vector<Result> results;
      std::vector<std::vector<std::string>> saved;
      // For each command the one-by-one and four-job runs are made in turn, each with a fresh
      // output folder.
      for (const char* jobs : {"--jobs=1", "--jobs=4"}) {
        // jobs + 7 skips "--jobs=", giving out1 and out4.
        const std::string out = dir / ("out" + std::string(jobs + 7));
        fs::remove_all(out);
        std::vector<std::string> args = command;
        if (command[0] == "save") args.push_back("--output=" + out);
        // Each job count gets the same arguments in the same order, so any difference can only
        // come from the job count.
        for (const std::string& more : {std::string(jobs), dir / "tree/d0", dir / "tree/d1", dir / "tree/d2", loose}) {
          args.push_back(more);
        }
        // The outcome and the saved files (name plus bytes) are kept per run, so the two runs can
        // be compared directly.
        results.push_back(Invoke(args));
        std::vector<std::string> files;
        if (fs::exists(out)) {
          for (const auto& entry : fs::directory_iterator(out)) {
            const std::vector<uint8_t> bytes = ReadWholeFile(entry.path().string());
            files.push_back(entry.path().filename().string() + ":" + std::string(bytes.begin(), bytes.end()));
          }
        }
        // The directory order is the file system's, so names are sorted before comparing.
        std::sort(files.begin(), files.end());
        saved.push_back(files);
      }
      const std::string what = command.back() + (broken ? " with a broken file" : "");
      // Without the link every command succeeds. With it, even the --keep-going list exits with 1.
      EXPECT_EQ(results[0].status, broken ? 1 : 0) << what;
      EXPECT_EQ(results[1].status, results[0].status) << what;
      EXPECT_EQ(results[1].out, results[0].out) << what;
      EXPECT_EQ(results[1].err, results[0].err) << what;
      // A plain == keeps gtest from printing the file bytes when the two runs differ.
      EXPECT_TRUE(saved[1] == saved[0]) << what;
      // list always prints rows, and save prints none to standard output.
      EXPECT_NE(results[0].out.empty(), command[0] == "list") << what;
      if (command[0] == "save" && !broken) {
        // The 20 icon files and loose.ico give 2 rows each, 42 files, and the 20 blobs make up the
        // other 20.
        EXPECT_EQ(saved[0].size(), 62u);
      }
    }
  }
  ::unsetenv("SOURCE_DATE_EPOCH");
  // Zero, empty, non-numeric and too-large job counts are all usage errors.
  for (const char* bad : {"--jobs=0", "--jobs=", "--jobs=x", "--jobs=2000"}) {
    EXPECT_EQ(Invoke({"list", bad, loose}).status, 2) << bad;
  }
}

#if defined(__SANITIZE_ADDRESS__)
// Defined under the address sanitizer, whether the compiler shows it through __SANITIZE_ADDRESS__
// or through __has_feature.
#define PICTROVE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PICTROVE_ASAN 1
#endif
#endif

// Under a 200 MB address-space limit, a 300 MiB file is searched for headers in a window (PNG
// images too), while the structure analysis, which needs the whole file, ends with the
// out-of-memory text.
TEST_F(CliTest, RunningOutOfMemoryEndsTheRunWithItsOwnText) {
#ifdef PICTROVE_ASAN
  // The sanitizer's shadow memory alone would break the 200 MB limit before the program reads
  // anything.
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit allows";
#endif
  const std::string big = dir / "big.exe";
  {
    // The file starts with "MZ" and ftruncate stretches it to 300 MiB (300 << 20 bytes) of zeros,
    // far larger than the limit allows in memory.
    std::FILE* f = std::fopen(big.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("MZ", f);
    ASSERT_EQ(::ftruncate(fileno(f), off_t{300} << 20), 0);
    std::fclose(f);
  }
  const std::string err = dir / "err.txt";
  const auto run = [&](const std::string& method) {
    // ulimit -v counts KiB, so 200000 is about 200 MB of address space for the program alone.
    const std::string command = "ulimit -v 200000; " + std::string(PICTROVE_CLI) + " list --method=" + method +
                                " " + big + " >/dev/null 2>" + err;
    return WEXITSTATUS(std::system(("sh -c '" + command + "'").c_str()));
  };
  // The header search reads through a window, so it finishes with status 0 and writes nothing to
  // the error file.
  EXPECT_EQ(run("header"), 0);
  EXPECT_EQ(run("header --modern"), 0);
  // The structure analysis needs the whole file, so it must fail with status 1 and the
  // out-of-memory message checked next.
  EXPECT_EQ(run("pe"), 1);
  const std::vector<uint8_t> text = ReadWholeFile(err);
  EXPECT_EQ(std::string(text.begin(), text.end()), "pictrove-cli: " + big + ": メモリが足りません\n");
}

// ---- the forms people type ------------------------------------------------------------------

TEST_F(CliTest, OptionFormsAndCaseGiveTheSameRun) {
  const std::string dll = test::Fixture("cursors_and_icons.dll");
  // A file whose name begins with dashes, which can only be given as a path after "--".
  const std::string odd = dir.Write("--odd.ico", test::IconFile(kResIcon, {{test::ImageData(16, 4), 16, 16}}));
  // The reference output is five rows of the fixture, read with the plain --method=pe form.
  const std::string want = Invoke({"list", "--method=pe", dll}).out;
  ASSERT_EQ(std::count(want.begin(), want.end(), '\n'), 5);
  // The value may be a separate argument or given after "=", in any letter case, after the path,
  // or before "--". Every form must print the reference rows.
  const std::vector<std::vector<std::string>> same = {
      {"list", "--method", "pe", dll},
      {"list", "--method=PE", dll},
      {"list", dll, "--method", "Pe"},
      {"list", "--method=pe", "--", dll},
  };
  for (const auto& args : same) {
    const Result r = Invoke(args);
    EXPECT_EQ(r.status, 0) << ::testing::PrintToString(args) << r.err;
    EXPECT_EQ(r.out, want) << ::testing::PrintToString(args);
  }
  // After "--" a name that starts with dashes is a PATH.
  const Result dashed = Invoke({"list", "--", odd});
  EXPECT_EQ(dashed.out, "--odd(0)\t16 x 16\t16\tIcon\t" + odd + "\n");

  // --number puts the index that --select takes first.
  const Result numbered = Invoke({"list", "--number", "--method", "pe", dll});
  // --number puts the row index and a tab before each row, so the first line starts with "0\t".
  ASSERT_EQ(numbered.out.substr(0, 2), "0\t");
  EXPECT_NE(numbered.out.find("\n4\tcursors_and_icons(4)\t"), std::string::npos) << numbered.out;

  // Both the separate-value and "=" forms, with the format in any case, must write the lower-case
  // .png file.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"save", "--format", "PNG", "--output", dir / "a", "--select", "4", "--method=pe", dll},
           {"save", "--format=Png", "--output=" + (dir / "b"), "--select=4", "--method=pe", dll}}) {
    const Result r = Invoke(args);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  EXPECT_TRUE(fs::exists(dir / "a/cursors_and_icons(4).png"));
  EXPECT_TRUE(fs::exists(dir / "b/cursors_and_icons(4).png"));
}

// Each case must print help to standard output with status 0, start with the usage line and end
// with the Examples section.
TEST_F(CliTest, HelpExplainsEachCommandAndEndsWithExamples) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {{"--help"}, {"--method=NAME", "--number", "--format=FORMAT", "--no-clobber", "--version", "~1"}, {}},
      {{"-h"}, {"--transparent"}, {}},
      {{"list", "--help"}, {"--number", "--verbose"}, {"      --format", "      --transparent"}},
      {{"save", "-h", "--format=bogus"}, {"--transparent", "--select=LIST", "--modern"}, {"Print each row's index"}},
      {{"help", "save"}, {"--no-clobber"}, {"Print each row's index"}},
  };
  for (const Case& c : cases) {
    const Result r = Invoke(c.args);
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 0) << what;
    EXPECT_EQ(r.out.rfind("Usage: pictrove-cli ", 0), 0u) << what;
    // 11 is the length of "\nExamples:\n", so the search below starts after that header. Any later
    // ":\n" would be another section header.
    const size_t examples = r.out.find("\nExamples:\n  pictrove-cli ");
    ASSERT_NE(examples, std::string::npos) << what;
    EXPECT_EQ(r.out.find(":\n", examples + 11), std::string::npos) << what << ": Examples is the last section";
    for (const std::string& text : c.present) EXPECT_NE(r.out.find(text), std::string::npos) << what << " " << text;
    for (const std::string& text : c.absent) EXPECT_EQ(r.out.find(text), std::string::npos) << what << " " << text;
    // Every line fits a terminal.
    std::istringstream lines(r.out);
    // 79 columns fit an 80-column terminal without wrapping.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  }
  // --version prints the name and the build's version and nothing else.
  EXPECT_EQ(Invoke({"--version"}).out, std::string("pictrove-cli ") + PICTROVE_VERSION + "\n");
  // The value of an option is not a help request: "-h" as a method is a usage error.
  EXPECT_EQ(Invoke({"list", "--method", "-h", Icons("app.ico")}).status, 2);
}

TEST_F(CliTest, DashReadsStandardInputAsAFileNamedStdin) {
  const test::Bytes dll = ReadWholeFile(test::Fixture("cursors_and_icons.dll"));
  std::ostringstream out, err;
  // The lambda supplies the bytes the program reads for "-". The source column then shows "stdin"
  // instead of a path.
  const int status = cli::RunCli({"list", "--method=pe", "-", Icons("app.ico")}, out, err, false, [&] { return dll; });
  EXPECT_EQ(status, 0) << err.str();
  const std::string text = out.str();
  EXPECT_EQ(text.rfind("stdin(0)\t32 x 32\t", 0), 0u) << text;
  EXPECT_NE(text.find("stdin(4)\t"), std::string::npos);
  // stdin's last row ends with its source, and app.ico's rows follow, so "-" takes its place among
  // the paths in order.
  EXPECT_NE(text.find("\tstdin\napp(0)"), std::string::npos) << text;

  // Standard input that cannot be read is an error that says so, with the system's reason.
  const std::string errFile = dir / "err.txt";
  // Standard input redirected from a folder cannot be read, and the system's reason (EISDIR) ends
  // the message.
  const std::string command = std::string(PICTROVE_CLI) + " list - < " + dir.Path() + " 2>" + errFile;
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
  const test::Bytes said = ReadWholeFile(errFile);
  EXPECT_EQ(std::string(said.begin(), said.end()), "pictrove-cli: ファイル stdin は開けません: Is a directory\n");
}

// ---- nothing fails silently ----------------------------------------------------------------

TEST_F(CliTest, WarningsNameTheFileOrRowAndSetTheExitStatus) {
  const std::string icons = Icons("app.ico");
  const std::string missing = dir / "missing.ico";
  // A path that passes through a regular file fails with ENOTDIR.
  const std::string underFile = icons + "/x.ico";
  const std::string fifo = dir / "pipe";
  // A fifo is refused as not a regular file, rather than blocking the run while it waits for a
  // writer.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The first image is 1-bit and has no GIF; the second is 4-bit and does.
  const std::string mono = dir.Write("mono.ico", test::IconFile(kResIcon, {{test::ImageData(16, 1), 16, 16}, {test::ImageData(16, 4), 16, 16}}));
  const std::string tree = dir / "tree";
  dir.Write("tree/in.ico", test::IconFile(kResIcon, {{test::ImageData(16, 4), 16, 16}}));
  // A link to the tree's own folder inside the tree, which a walk could otherwise follow into
  // itself.
  fs::create_directory_symlink(dir / "tree", dir / "tree/folder.ico");
  // A fifo inside the tree is passed over by the walk instead of being opened.
  ASSERT_EQ(::mkfifo((tree + "/quiet").c_str(), 0600), 0);

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
    size_t rows;
  };
  // Warnings leave the run going: the other files' rows still print, and the status is set to 1.
  const std::string warn = "pictrove-cli: warning: ";
  const Case cases[] = {
      {{"list", missing, icons}, 1, warn + "ファイル " + missing + " は開けません: No such file or directory\n", 2},
      {{"list", icons, underFile}, 1, warn + "ファイル " + underFile + " は開けません: Not a directory\n", 2},
      {{"list", fifo, icons}, 1, warn + "ファイル " + fifo + " は開けません: not a regular file (- reads standard input)\n", 2},
      {{"save", "--format=gif", "--output=" + (dir / "gif"), mono}, 0,
       warn + "row 0 (mono(0)): a 2-colour image has no GIF; not saved (--transparent writes it)\n", 0},
      {{"save", "--format=gif", "--transparent", "--output=" + (dir / "tgif"), mono}, 0, "", 0},
      // What a walk passes over stays quiet unless asked for.
      {{"list", tree}, 0, "", 1},
      {{"list", "--verbose", tree}, 0, "", 1},
  };
  // Each case must give the expected status, stderr and row count.
  for (const Case& c : cases) {
    const Result r = Invoke(c.args);
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, c.status) << what << r.err;
    // The --verbose case writes pass-over notes to stderr, so its text is checked separately
    // below.
    if (c.args[1] != "--verbose") {
      EXPECT_EQ(r.err, c.err) << what;
    }
    // Rows are counted by newlines. The save cases print none.
    EXPECT_EQ(static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n')), c.rows) << what;
  }
  // Without --transparent only mono(1), the 4-bit image, gets a GIF. With it, both images get one.
  EXPECT_TRUE(fs::exists(dir / "gif/mono(1).gif"));
  EXPECT_TRUE(fs::exists(dir / "tgif/mono(0).gif") && fs::exists(dir / "tgif/mono(1).gif"));
  const std::string verbose = Invoke({"list", "--verbose", tree}).err;
  EXPECT_NE(verbose.find("pictrove-cli: passed over " + tree + "/folder.ico: a link to a folder\n"), std::string::npos) << verbose;
  EXPECT_NE(verbose.find("pictrove-cli: passed over " + tree + "/quiet: not a regular file\n"), std::string::npos) << verbose;
}

TEST_F(CliTest, ErrorsAddTheirCauseInEnglish) {
  const std::string icons = Icons("app.ico");
  const Result create = Invoke({"save", "--format=png", "--output=" + icons + "/out", icons});
  EXPECT_EQ(create.status, 1);
  // The output folder would lie under a regular file, so creating the first PNG fails with ENOTDIR
  // and the run ends with status 1.
  EXPECT_EQ(create.err, "pictrove-cli: ファイル " + icons + "/out/app(0).png を作成できません: Not a directory\n");

  // An icon file whose second image is PNG data: listed, but not drawable without --modern.
  test::Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R'};
  png.resize(64, 0);
  const std::string mixed = dir.Write("mixed.ico", test::IconFile(kResIcon, {{test::ImageData(16, 4), 16, 16}, {png, 0, 0}}));
  const std::string cause = "整数のオーバーフロー: PNG 圧縮の画像です。--modern を付けると読めます\n";
  const Result bmp = Invoke({"save", "--format=bmp", "--output=" + (dir / "bmp"), mixed});
  EXPECT_EQ(bmp.status, 1);
  // Saving pictures names the failing row. The library save fails while writing the whole file, so
  // its message names no row.
  EXPECT_EQ(bmp.err, "pictrove-cli: row 1 (mixed(1)): " + cause);
  const Result library = Invoke({"save", "--format=library", "--output=" + (dir / "lib.ico"), mixed});
  EXPECT_EQ(library.status, 1);
  EXPECT_EQ(library.err, "pictrove-cli: " + cause);
}

// The system's own texts in Japanese under the C and Japanese locales, in the window's English
// under every other: decided from LANGUAGE, LC_ALL, LC_MESSAGES and LANG, as the window does.
TEST_F(CliTest, MessagesAreInTheUsersLanguage) {
  const std::string dll = test::Fixture("modern.dll");
  const std::string japanese = "pictrove-cli: " + dll + ": 整数のオーバーフロー: PNG 圧縮の画像です。--modern を付けると読めます\n"
                               "pictrove-cli: warning: ファイル /nonexistent.exe は開けません: No such file or directory\n";
  const std::string english = "pictrove-cli: " + dll + ": Integer overflow: PNG-compressed image; --modern reads it\n"
                              "pictrove-cli: warning: Cannot open file /nonexistent.exe: No such file or directory\n";
  const struct {
    std::string environment;
    // A reference, so each case picks one of the two full texts built above.
    const std::string& expected;
  } cases[] = {
      {"LANG=C", japanese},
      {"LANG=C.UTF-8", japanese},
      {"LANG=ja_JP.UTF-8", japanese},
      {"LANG=en_US.UTF-8", english},
      {"LANG=de_DE.UTF-8", english},
      {"LANG=en_US.UTF-8 LC_MESSAGES=ja_JP.UTF-8", japanese},
      {"LANG=ja_JP.UTF-8 LC_ALL=en_GB.UTF-8", english},
      {"LANG=en_US.UTF-8 LANGUAGE=ja:en", japanese},
      {"LANG=ja_JP.UTF-8 LANGUAGE=de", english},
      {"LANG=C LANGUAGE=de", japanese},  // under the C locale LANGUAGE is not asked, as gettext does
      {"", japanese},
  };
  for (const auto& c : cases) {
    // Each run clears the four variables, then sets only the case's. "2>&1 >/dev/null" sends
    // stderr to the capture and drops stdout, and "; true" lets both commands run even though they
    // fail.
    const std::string command = "env -u LC_ALL -u LC_MESSAGES -u LANGUAGE -u LANG " + c.environment + " '" +
                                std::string(PICTROVE_CLI) + "' list --method=pe '" + dll +
                                "' 2>&1 >/dev/null; env -u LC_ALL -u LC_MESSAGES -u LANGUAGE -u LANG " + c.environment +
                                " '" + std::string(PICTROVE_CLI) + "' list /nonexistent.exe 2>&1 >/dev/null; true";
    // For example, "LANG=ja_JP.UTF-8 LANGUAGE=de" gives English, because LANGUAGE is asked first
    // and names a language that is not Japanese.
    EXPECT_EQ(test::CaptureText(command), c.expected) << c.environment;
  }
}

// An icon-file entry shorter than an info header stays a row with 0 colours, and the rows
// after it are listed too.
TEST_F(CliTest, AnImageShorterThanItsHeaderIsListedWithNoColours) {
  // The middle entry is 10 bytes of 0x28, shorter than a 40-byte info header. It lists at the 32 x
  // 32 its directory entry states, with 0 colours.
  const std::string file = dir.Write("short.ico", test::IconFile(kResIcon, {{test::ImageData(16, 4), 16, 16},
                                                                            {test::Bytes(10, 0x28), 32, 32},
                                                                            {test::ImageData(16, 8), 16, 16}}));
  const Result r = Invoke({"list", file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "short(0)\t16 x 16\t16\tIcon\t" + file + "\nshort(1)\t32 x 32\t0\tIcon\t" + file +
                       "\nshort(2)\t16 x 16\t256\tIcon\t" + file + "\n");
  EXPECT_EQ(Invoke({"save", "--format=ico", "--select=1", "--output=" + (dir / "out"), file}).status, 0);
  // 22 bytes of file header and one directory entry (6 + 16), followed by the entry's 10 bytes
  // copied unchanged.
  EXPECT_EQ(ReadWholeFile(dir / "out/short(1).ICO").size(), 22u + 10);
}

// ---- no silent loss of output --------------------------------------------------------------

TEST_F(CliTest, CollidingRowsGetUniqueNamesAndNoClobberKeepsOldFiles) {
  // The seed makes each file's image data different, so each saved file can be traced back to the
  // row it came from.
  const auto twoIcons = [&](const std::string& name, uint8_t seed) {
    return dir.Write(name, test::IconFile(kResIcon, {{test::ImageData(16, 4, seed), 16, 16}, {test::ImageData(16, 8, seed), 16, 16}}));
  };
  const std::string a = twoIcons("a/x.ico", 1);
  const std::string b = twoIcons("b/x.ico", 2);
  const std::string c = twoIcons("x.ico", 3);
  const std::string out = dir / "out";
  // Rows are numbered across the whole run: a gives rows 0-1, b rows 2-3 and c rows 4-5. Each
  // repeat of a name gets the next ~N suffix.
  const Result r = Invoke({"save", "--format=ico", "--output=" + out, a, b, c});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "pictrove-cli: warning: row 2 (x(0)): " + out + "/x(0).ICO is already written by an earlier row; saved as " + out + "/x(0)~1.ICO\n"
                   "pictrove-cli: warning: row 3 (x(1)): " + out + "/x(1).ICO is already written by an earlier row; saved as " + out + "/x(1)~1.ICO\n"
                   "pictrove-cli: warning: row 4 (x(0)): " + out + "/x(0).ICO is already written by an earlier row; saved as " + out + "/x(0)~2.ICO\n"
                   "pictrove-cli: warning: row 5 (x(1)): " + out + "/x(1).ICO is already written by an earlier row; saved as " + out + "/x(1)~2.ICO\n");
  // Each file holds its own row: the later file's image is the later row's.
  const test::Bytes second = ReadWholeFile(out + "/x(0)~1.ICO");
  // Skipping the 22 header bytes leaves the image, which must be b's (seed 2), not a's.
  EXPECT_EQ(test::Bytes(second.begin() + 22, second.end()), test::ImageData(16, 4, 2));
  const test::Bytes third = ReadWholeFile(out + "/x(1)~2.ICO");
  EXPECT_EQ(test::Bytes(third.begin() + 22, third.end()), test::ImageData(16, 8, 3));

  // --no-clobber: files that were there before the run stay; the others are written.
  const std::string kept = dir.Write("keep/x(0)~1.png", {'o', 'l', 'd'});
  const Result again = Invoke({"save", "--format=png", "--no-clobber", "--verbose", "--output=" + (dir / "keep"), a, b});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ReadWholeFile(kept), (test::Bytes{'o', 'l', 'd'}));
  EXPECT_NE(again.err.find("kept " + kept + " (--no-clobber)"), std::string::npos) << again.err;
  // x(1)~1.png did not exist before the run, so --no-clobber does not stop it from being written.
  for (const char* name : {"x(0).png", "x(1).png", "x(1)~1.png"}) EXPECT_TRUE(fs::exists(dir / ("keep/" + std::string(name)))) << name;
  // The library for --output=out/x(0).ico would land on the existing out/x(0).ICO. --no-clobber
  // keeps the file and writes nothing, still with status 0.
  const Result library = Invoke({"save", "--format=library", "--no-clobber", "--output=" + (dir / "out/x(0).ico"), a});
  EXPECT_EQ(library.status, 0);
  EXPECT_EQ(ReadWholeFile(out + "/x(0).ICO").size(), 22u + test::ImageData(16, 4, 1).size());  // still the single icon
  EXPECT_NE(library.err.find("warning: kept " + out + "/x(0).ICO (--no-clobber); nothing written"), std::string::npos)
      << library.err;
}

// ---- the program itself --------------------------------------------------------------------

// A write error names the file and the system's reason; a file-size limit is such an error,
// not a signal, and the file it would have replaced keeps every byte.
TEST_F(CliTest, WriteErrorsNameTheFileAndTheReason) {
  // A 64 x 64 true-colour icon of noise: about 12 KiB in every format.
  test::Bytes noise = test::InfoHeader(64, 128, 24);
  // A fixed seed, so the noise and the output sizes are the same on every run.
  std::mt19937 random(9);
  // The header's height of 128 is twice 64, covering the colour image and its AND mask. The loop
  // adds every byte of the DIB after the 40-byte header.
  for (int32_t i = 0; i < DibSize(ByteView(noise)) - 40; ++i) noise.push_back(static_cast<uint8_t>(random()));
  const std::string icons = dir.Write("app.ico", test::IconFile(kResIcon, {{noise, 64, 64}}));
  // Every write to /dev/full fails with ENOSPC. The same save to /dev/null succeeds.
  const Result full = Invoke({"save", "--format=dll", "--output=/dev/full", icons});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "pictrove-cli: ストリームの書き込みエラー: /dev/full: No space left on device\n");
  EXPECT_EQ(Invoke({"save", "--format=dll", "--output=/dev/null", icons}).status, 0);

  // ulimit -f counts 1024-byte blocks.
  const test::Bytes old(246, 'o');
  const std::string dll = dir.Write("out/app.dll", old);
  const std::string png = dir.Write("out/app(0).png", old);
  // Each format pairs the --format option with the file that a save would replace.
  for (const auto& [format, target] : {std::pair<std::string, std::string>{"--format=dll", dll}, {"--format=png", png}}) {
    const std::string output = format == "--format=dll" ? dll : dir / "out";
    const std::string err = dir / "err.txt";
    // ulimit -f 1 allows 1024 bytes, well under the output's size. exec makes the program itself
    // the shell's process, so its own exit status is what system returns.
    const int status = std::system(("ulimit -f 1; exec " + std::string(PICTROVE_CLI) + " save " + format +
                                    " --select=0 --output='" + output + "' '" + icons + "' 2>'" + err + "'")
                                       .c_str());
    // A signal ending the program would fail here; the write failure must be an ordinary exit with
    // status 1.
    ASSERT_TRUE(WIFEXITED(status)) << format;
    EXPECT_EQ(WEXITSTATUS(status), 1) << format;
    const test::Bytes message = ReadWholeFile(err);
    EXPECT_EQ(std::string(message.begin(), message.end()),
              "pictrove-cli: ストリームの書き込みエラー: " + target + ": File too large\n");
    // The 246 bytes already in the target must be unchanged after the failed write.
    EXPECT_EQ(ReadWholeFile(target), old) << format;
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "out")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // Only the two old files remain, so a failed write leaves no other files in the folder.
  EXPECT_EQ(names, (std::vector<std::string>{"app(0).png", "app.dll"}));
}

TEST_F(CliTest, SourceDateEpochGivesIdenticalFiles) {
  const std::string icons = Icons("app.ico");
  // The same save runs twice into two folders, with the same fixed SOURCE_DATE_EPOCH.
  for (const char* folder : {"one", "two"}) {
    const std::string command = "SOURCE_DATE_EPOCH=1700000000 " + std::string(PICTROVE_CLI) +
                                " save --format=png --transparent --output=" + (dir / folder) + " " + icons;
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The pause puts the two runs in different seconds, so a file time taken from the clock would
    // make the files differ.
    if (std::string(folder) == "one") ::sleep(1);
  }
  EXPECT_EQ(ReadWholeFile(dir / "one/app(0).png"), ReadWholeFile(dir / "two/app(0).png"));
  EXPECT_EQ(ReadWholeFile(dir / "one/app(1).png"), ReadWholeFile(dir / "two/app(1).png"));
}

// A file without read permission, tried as an unprivileged user (root reads anything).
TEST_F(CliTest, AFileThatCannotBeReadIsAWarningAndExitStatusOne) {
  const std::string icons = Icons("app.ico");
  const std::string secret = Icons("secret.ico");
  // Others may list and enter the folder, so the unprivileged user can reach both files.
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  // app.ico stays readable by others while secret.ico can be read by its owner only.
  fs::permissions(icons, fs::perms::owner_read | fs::perms::others_read);
  fs::permissions(secret, fs::perms::owner_read);
  std::string prefix;
  // As root the program would read secret.ico anyway, so it runs as nobody. The test is skipped if
  // that cannot be done.
  if (::geteuid() == 0) {
    prefix = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
    if (std::system((prefix + PICTROVE_CLI + " --version >/dev/null 2>&1").c_str()) != 0)
      GTEST_SKIP() << "cannot run the program as an unprivileged user";
  }
  const std::string command = prefix + PICTROVE_CLI + " list " + secret + " " + icons + " 2>" + (dir / "err") + " >" + (dir / "out");
  // The redirections are opened by the shell as the caller, before setpriv.
  const int status = std::system(command.c_str());
  // Only the unreadable file is a warning: app.ico's two rows still print, and the status is 1.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const test::Bytes err = ReadWholeFile(dir / "err");
  EXPECT_EQ(std::string(err.begin(), err.end()),
            "pictrove-cli: warning: ファイル " + secret + " は開けません: Permission denied\n");
  const test::Bytes out = ReadWholeFile(dir / "out");
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
}

TEST(CliSelection, ListsAndRanges) {
  // Lists and ranges combine, and the repeated 3 is kept once.
  EXPECT_EQ(cli::ParseSelection("0,3,5-7,3", 10), (std::vector<size_t>{0, 3, 5, 6, 7}));
  // An empty list, a reversed range, an empty item, an index equal to the row count of 10, and a
  // negative index are all usage errors.
  EXPECT_THROW(cli::ParseSelection("", 10), cli::UsageError);
  EXPECT_THROW(cli::ParseSelection("7-5", 10), cli::UsageError);
  EXPECT_THROW(cli::ParseSelection("1,,2", 10), cli::UsageError);
  EXPECT_THROW(cli::ParseSelection("10", 10), cli::UsageError);
  EXPECT_THROW(cli::ParseSelection("-1", 10), cli::UsageError);
}

TEST_F(CliTest, TheProgramsExitStatus) {
  const std::string cli = PICTROVE_CLI;
  // system returns 0 only when the program exits with 0, so no decoding is needed here.
  EXPECT_EQ(std::system((cli + " list " + Icons("a.ico") + " >/dev/null").c_str()), 0);
  // A missing file gives 1 and an unknown command gives 2.
  EXPECT_EQ(WEXITSTATUS(std::system((cli + " list " + (dir / "nope.ico") + " 2>/dev/null").c_str())), 1);
  EXPECT_EQ(WEXITSTATUS(std::system((cli + " bogus 2>/dev/null").c_str())), 2);
}

}  // namespace
}  // namespace pictrove

namespace pictrove {
namespace {

// The bundled samples: the DLL holds a cursor and two icons, and the loose icon and cursor files
// give three rows together.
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
