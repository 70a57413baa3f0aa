/*
 * Tests the thumbnailer: how an icon group's image is chosen for a size, what the PNG it writes
 * holds, how it scales, how it fails, its arguments, NE icon libraries, an output held open by its
 * caller, input URIs, and the built program itself. Most tests call RunThumbnailer in the same
 * process through Thumbnail, which keeps the exit status and standard error. Written PNG files are
 * read back with libpng's simplified API and compared with the fixture's own pixels or with
 * RenderGroupImage, so the checks do not depend on the thumbnailer's own decoding.
 */
#include "thumbnailer/thumbnailer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "platform/streams.h"
#include "resource/group_thumbnail.h"
#include "support/icon_bytes.h"
#include "support/ne_builder.h"
#include "support/pe_builder.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

struct Result {
  int status;
  std::string err;
};

// Standard output is discarded; only the status and the error text are kept.
Result Thumbnail(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = thumbnailer::RunThumbnailer(args, out, err);
  return {status, err.str()};
}

// libpng's decoding of a PNG file as 8-bit RGBA; width 0 when it cannot read it.
RgbaImage LibPng(const std::string& path) {
  png_image image{};
  // The simplified API needs the version set before begin_read.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  // PNG_IMAGE_SIZE is computed from width, height and format, so the format must be set to RGBA
  // first.
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks for rows packed one after another, with no background colour and no
  // colour map.
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return {};
  out.width = static_cast<int32_t>(image.width);
  out.height = static_cast<int32_t>(image.height);
  return out;
}

// A square directory entry: width and height both `width`, with 1000 bytes of data unless given.
GroupImage Image(uint32_t width, uint16_t bits, uint32_t size = 1000) {
  GroupImage image;
  image.width = width;
  image.height = width;
  image.bitCount = bits;
  image.size = size;
  return image;
}

// In "each size its own" at 128, indexes 0 and 1 are both 128 pixels and the 32-bit one (1) wins;
// at 256 and 512 the image of exactly that size wins. With "small only", nothing reaches 128, so
// the largest size, 48, is taken, and of the three 48s the 32-bit index 2.
TEST(ThumbnailChoice, SmallestAtLeastTheSizeElseTheLargest) {
  struct Case {
    const char* what;
    std::vector<GroupImage> images;
    int at128, at256, at512;  // the index chosen, -1 for none
  };
  const Case cases[] = {
      {"sizes up to 256", {Image(16, 32), Image(32, 32), Image(48, 32), Image(256, 32)}, 3, 3, 3},
      {"small only, the deepest of the largest", {Image(32, 4), Image(48, 8), Image(48, 32), Image(48, 4)}, 2, 2, 2},
      {"each size its own", {Image(128, 8), Image(128, 32), Image(256, 32), Image(512, 32)}, 1, 2, 3},
      {"equal images: the first", {Image(256, 32), Image(256, 32)}, 0, 0, 0},
      {"above the pixel bound, never", {Image(2048, 32), Image(64, 32)}, 1, 1, 1},
      {"too much data, never", {Image(256, 32, kMaxThumbnailBytes + 1), Image(48, 32)}, 1, 1, 1},
      {"nothing left", {Image(4096, 32)}, -1, -1, -1},
  };
  for (const Case& c : cases) {
    IconGroup group;
    group.images = c.images;
    const int sizes[] = {128, 256, 512};
    const int wanted[] = {c.at128, c.at256, c.at512};
    for (int i = 0; i < 3; ++i) {
      const std::optional<size_t> chosen = ChooseThumbnailImage(group, static_cast<uint32_t>(sizes[i]));
      EXPECT_EQ(chosen ? static_cast<int>(*chosen) : -1, wanted[i]) << c.what << " at " << sizes[i];
    }
  }
  IconGroup group;
  group.images = {Image(16, 32), Image(256, 32), Image(48, 32)};
  // With the mask, index 1 (the 256 image) is left out, so no image reaches 128 and the 48 at
  // index 2 is taken.
  EXPECT_EQ(ChooseThumbnailImage(group, 128, {false, true, false}), std::optional<size_t>(2));
}

class ThumbnailerTest : public ::testing::Test {
 protected:
  test::TempDir dir;
};

// The 256-pixel PNG image of the first icon group, written unscaled: libpng reads the same
// pixels from our thumbnail as from the image itself.
TEST_F(ThumbnailerTest, AnUnscaledImageKeepsItsPixels) {
  const std::string out = dir / "t.png";
  const Result r = Thumbnail({"-s", "256", test::Fixture("groups.dll"), out});
  ASSERT_EQ(r.status, 0) << r.err;
  const RgbaImage ours = LibPng(out);
  const RgbaImage theirs = LibPng(test::Fixture("big256.png"));
  ASSERT_EQ(theirs.width, 256);
  EXPECT_EQ(ours.width, 256);
  EXPECT_EQ(ours.height, 256);
  // The pixels match exactly because the chosen image is already the requested size and is not
  // resampled.
  EXPECT_EQ(ours.rgba, theirs.rgba);

  // A bitmap image: the 48-pixel 32-bit image of a launcher at its own size.
  const std::string launcher = "/usr/lib/python3/dist-packages/distlib/w32.exe";
  ASSERT_EQ(Thumbnail({"-s", "48", "file://" + launcher, out}).status, 0);
  FileSource source(launcher);
  const std::vector<IconGroup> groups = ReadIconGroups(source);
  ASSERT_FALSE(groups.empty());
  const std::optional<size_t> chosen = ChooseThumbnailImage(groups[0], 48);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(groups[0].images[*chosen].bitCount, 32);
  const RgbaImage image = RenderGroupImage(source, groups[0].images[*chosen]);
  const RgbaImage written = LibPng(out);
  EXPECT_EQ(written.width, 48);
  EXPECT_EQ(written.rgba, image.rgba);
}

TEST_F(ThumbnailerTest, ScaledDownToFitNeverUp) {
  // An icon's bitmap header counts the image and its mask together, so its height is twice the 32
  // rows.
  Bytes nonSquare = test::InfoHeader(64, 2 * 32, 32);  // 64 x 32: a non-square bitmap
  // 40 header bytes, 64 × 32 pixels of 4 bytes, and a 1-bit mask of 8 bytes per 64-pixel row for
  // 32 rows.
  nonSquare.resize(40 + 64 * 32 * 4 + 8 * 32, 0x80);
  // Resource type 3 holds icon images and type 14 icon groups; the group names image 1.
  const std::string pe = dir.Write("wide.exe", test::BuildPe({{3, 1u, 0, nonSquare}, {14, 1u, 0, test::GroupData(1, {1})}}));
  const struct {
    std::string input;
    const char* size;
    int width, height;
  } cases[] = {
      {test::Fixture("groups.dll"), "100", 100, 100},
      {test::Fixture("groups.dll"), "512", 256, 256},
      {"/usr/lib/python3/dist-packages/distlib/t64.exe", "128", 48, 48},
      {"/usr/lib/python3/dist-packages/distlib/t64.exe", "20", 20, 20},
      {pe, "16", 16, 8},
      {pe, "256", 64, 32},
  };
  // The image is scaled to fit within the size and never enlarged: 256 at "100" gives 100 × 100,
  // 256 at "512" stays 256, and 64 × 32 at "16" is divided by 4 into 16 × 8.
  for (const auto& c : cases) {
    const std::string out = dir / "t.png";
    ASSERT_EQ(Thumbnail({"-s", c.size, c.input, out}).status, 0) << c.input;
    const RgbaImage written = LibPng(out);
    EXPECT_EQ(written.width, c.width) << c.input << " at " << c.size;
    EXPECT_EQ(written.height, c.height) << c.input << " at " << c.size;
  }
}

TEST_F(ThumbnailerTest, NoUsableIconWritesNothing) {
  const Bytes png = ReadWholeFile(test::Fixture("big256.png"));
  const Bytes cutPng(png.begin(), png.begin() + 100);  // IHDR whole, the image data gone
  Bytes compressed = test::ImageData(32, 8, 1);
  StoreU32(&compressed[16], 1);  // biCompression: run-length, which icons never are
  // Group 1 names two images that cannot be decoded, and group 2 names image 7, which does not
  // exist.
  const std::string damaged = dir.Write("damaged.exe", test::BuildPe({
      {3, 1u, 0, cutPng},
      {3, 2u, 0, compressed},
      {14, 1u, 0, test::GroupData(1, {1, 2})},
      {14, 2u, 0, test::GroupData(1, {7})},
  }));
  // A file of only bitmaps, a path that does not exist, the damaged file, 5000 bytes of text and a
  // folder each exit with 1, write no file and report with the program's prefix.
  for (const std::string& input : {test::Fixture("bitmaps_only.dll"), test::Fixture("cursors_and_icons.dll") + ".none",
                                   damaged, dir.Write("text.exe", Bytes(5000, 'x')), dir.Path()}) {
    const std::string out = dir / "none.png";
    const Result r = Thumbnail({input, out});
    EXPECT_EQ(r.status, 1) << input;
    EXPECT_FALSE(fs::exists(out)) << input;
    // rfind at position 0 is a test that the text starts with the prefix.
    EXPECT_EQ(r.err.rfind("pictrove-thumbnailer: ", 0), 0u) << r.err;
  }
}

TEST_F(ThumbnailerTest, DamagedGroupsAndImagesArePassedOver) {
  const Bytes png = ReadWholeFile(test::Fixture("big256.png"));
  const Bytes cutPng(png.begin(), png.begin() + 100);
  const std::string pe = dir.Write("app.exe", test::BuildPe({
      {3, 1u, 0, cutPng},
      {3, 2u, 0, test::ImageData(32, 4, 1)},
      {14, 1u, 0, test::GroupData(1, {9})},     // names an image that is not there
      {14, 2u, 0, test::GroupData(1, {1, 2})},  // its best image does not decode
  }));
  const std::string out = dir / "t.png";
  // The first group is skipped, and in the second the cut PNG fails, so the 32-pixel 4-bit image
  // is written.
  ASSERT_EQ(Thumbnail({"-s", "256", pe, out}).status, 0);
  EXPECT_EQ(LibPng(out).width, 32);

  // Decodes are bounded: behind as many groups of damaged data, a good group is not reached.
  std::vector<test::TestResource> many = {{3, 1u, 0, cutPng}, {3, 2u, 0, test::ImageData(32, 4, 1)}};
  // Each of these groups names only the cut PNG, so each one costs a failed decode before group
  // 1000 with the good image.
  for (uint32_t id = 1; id <= kMaxThumbnailDecodes; ++id) many.push_back({14, id, 0, test::GroupData(1, {1})});
  many.push_back({14, 1000u, 0, test::GroupData(1, {2})});
  EXPECT_EQ(Thumbnail({dir.Write("many.exe", test::BuildPe(many)), dir / "many.png"}).status, 1);
}

// An icon library (.icl: an NE file of icon groups) gives its first group's picture, as the
// same images in an icon file do.
TEST_F(ThumbnailerTest, IconLibrariesOfNeFiles) {
  const Bytes big = test::ImageData(32, 8, 5);
  const Bytes small = test::ImageData(16, 4, 6);
  const Bytes icl = test::BuildNe({
      {3, uint16_t{1}, small},
      {3, uint16_t{2}, big},
      {14, std::string("FIRST"), test::GroupData(1, {1, 2})},
      {14, std::string("SECOND"), test::GroupData(1, {1})},
  }, {9});
  const std::string ours = dir / "icl.png";
  ASSERT_EQ(Thumbnail({"-s", "128", dir.Write("set.icl", icl), ours}).status, 0);
  const std::string same = dir / "ico.png";
  // No image reaches 128, so both take the 32-pixel image; the icon file gives the pixels expected
  // from the library.
  ASSERT_EQ(Thumbnail({"-s", "128", dir.Write("set.ico", test::IconFile(1, {{small, 16, 16}, {big, 32, 32}})), same})
                .status,
            0);
  const RgbaImage picture = LibPng(ours);
  EXPECT_EQ(picture.width, 32);
  EXPECT_EQ(picture.rgba, LibPng(same).rgba);
}

TEST_F(ThumbnailerTest, UsageAndOutputErrors) {
  const std::string dll = test::Fixture("groups.dll");
  // Each is a usage error with status 2: no arguments, no output, size 0, a size that is not a
  // number, -s with no value, an extra argument, and an unknown option.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {dll}, {"-s", "0", dll, "x.png"}, {"-s", "big", dll, "x.png"}, {"-s"}, {dll, "a.png", "b.png"}, {"-x", dll, "x.png"}}) {
    EXPECT_EQ(Thumbnail(args).status, 2) << ::testing::PrintToString(args);
  }
  // The size may also be attached to -s or given as --size=.
  EXPECT_EQ(Thumbnail({"-s64", dll, dir / "a.png"}).status, 0);
  EXPECT_EQ(Thumbnail({"--size=64", dll, dir / "b.png"}).status, 0);
  // An OUTPUT that cannot be written, even as root: a path under a regular file.
  const std::string file = dir.Write("file", Bytes{1});
  const Result r = Thumbnail({dll, file + "/t.png"});
  EXPECT_EQ(r.status, 1);
  // The message names the output path.
  EXPECT_NE(r.err.find(file + "/t.png"), std::string::npos) << r.err;
}

// A thumbnail service (tumbler) makes OUTPUT itself, keeps it open, and reads the thumbnail
// back through its own descriptor after the program ends.
TEST_F(ThumbnailerTest, AnOutputTheCallerHoldsOpenGetsTheThumbnail) {
  // The output already exists, empty, before the run.
  const std::string out = dir.Write("tumbler-ABC123.png", Bytes{});
  const int held = ::open(out.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(Thumbnail({"-s", "48", test::Fixture("groups.dll"), out}).status, 0);
  const Bytes written = ReadWholeFile(out);
  // One byte more than was written, so that a longer read would show up.
  Bytes seen(written.size() + 1);
  // The held descriptor sees the thumbnail only if the existing file was written in place; a new
  // file renamed over the path would leave it on the old, empty one.
  EXPECT_EQ(::pread(held, seen.data(), seen.size(), 0), static_cast<ssize_t>(written.size()));
  seen.resize(written.size());
  EXPECT_EQ(seen, written);
  EXPECT_EQ(LibPng(out).width, 48);
  ::close(held);
}

// Plain and relative paths are kept; file URIs are percent-decoded, may name localhost, and lose
// their query and fragment; another host, an encoded NUL byte, a cut-off escape or any other
// scheme gives an empty path.
TEST(ThumbnailerInput, PathsAndLocalFileUris) {
  const struct {
    const char* input;
    const char* path;
  } cases[] = {
      {"/plain/app.exe", "/plain/app.exe"},
      {"relative.exe", "relative.exe"},
      {"file:///a/b%20c.exe", "/a/b c.exe"},
      {"file://localhost/x/%E6%97%A5.dll", "/x/\xE6\x97\xA5.dll"},
      {"file:///x.exe?query#part", "/x.exe"},
      {"file://otherhost/x.exe", ""},
      {"file:///a%00b.exe", ""},
      {"file:///a%2", ""},
      {"smb://server/share/x.exe", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(thumbnailer::InputPath(c.input), c.path) << c.input;
}

// The program itself: the exit status, and the limits it sets do not stop a real file.
TEST(ThumbnailerProgram, WritesThumbnailsAndExitsOneWithoutIcon) {
  const test::TempDir dir;
  const std::string out = dir / "t.png";
  const std::string program = PICTROVE_THUMBNAILER;
  // std::system returns 0 only when the program exits with 0.
  EXPECT_EQ(std::system((program + " -s 128 /usr/lib/python3/dist-packages/distlib/w64.exe " + out).c_str()), 0);
  EXPECT_EQ(LibPng(out).width, 48);
  const int status = std::system((program + " " + test::Fixture("bitmaps_only.dll") + " " + dir / "n.png 2>/dev/null").c_str());
  // WEXITSTATUS takes the exit code out of the wait status that std::system returns.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_FALSE(fs::exists(dir / "n.png"));
}

}  // namespace
}  // namespace pictrove
