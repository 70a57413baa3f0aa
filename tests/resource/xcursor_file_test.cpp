// X cursor files: byte for byte what xcursorgen (x11-apps) writes from the same pictures, as
// ImageMagick decodes them, and config; read back by libXcursor.
#include "resource/xcursor_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/streams.h"
#include "support/ani_builder.h"
#include "support/icon_bytes.h"
#include "support/shell.h"
#include "support/temp_dir.h"

// Last: Xlib's header defines macros (None, Bool, Status) that no header after it should see.
#include <X11/Xcursor/Xcursor.h>

namespace pictrove {
namespace {

using test::Bytes;

class XcursorFileTest : public ::testing::Test {
 protected:
  test::TempDir dir;

  // The picture of one image as ImageMagick decodes it from an icon file of that image alone,
  // written as a PNG for xcursorgen; returns the PNG's path.
  std::string MagickPng(const std::string& name, const Bytes& image, int side) {
    const std::string ico = dir.Write(name + ".ico", test::IconFile(kResIcon, {{image, static_cast<uint8_t>(side), static_cast<uint8_t>(side)}}));
    const test::MagickImage decoded = test::ReadWithMagick(ico);
    EXPECT_EQ(decoded.width, side);
    const std::string rgba = dir.Write(name + ".rgba", decoded.rgba);
    const std::string png = dir / (name + ".png");
    test::Capture("convert -size " + std::to_string(side) + "x" + std::to_string(side) + " -depth 8 'rgba:" + rgba +
                  "' 'PNG32:" + png + "'");
    return png;
  }

  Bytes Xcursorgen(const std::string& config) {
    const std::string file = dir.Write("xcursorgen.cfg", Bytes(config.begin(), config.end()));
    const std::string out = dir / "xcursorgen.out";
    test::Capture("cd '" + dir.Path() + "' && xcursorgen '" + file + "' '" + out + "'");
    return ReadWholeFile(out);
  }
};

// A cursor of two sizes, a shallower image of the small size that is left out, and a hot spot
// past its image that is clamped.
TEST_F(XcursorFileTest, StillCursorAsXcursorgenWritesIt) {
  const Bytes big = test::ImageData(32, 32, 1);
  const Bytes small = test::ImageData(16, 32, 2);
  const Bytes shallow = test::ImageData(16, 4, 3);
  const Bytes cur = test::IconFile(kResCursor, {{shallow, 16, 16, 1, 1}, {big, 32, 32, 40, 3}, {small, 16, 16, 5, 6}});
  MemorySource source{ByteView(cur)};
  const std::vector<IconGroup> groups = ReadIconGroups(source);
  ASSERT_EQ(groups.size(), 1u);
  const Bytes ours = BuildXcursorFile(StillCursorImages(source, groups[0]));

  const std::string config = "16 5 6 " + MagickPng("small", small, 16) + "\n32 31 3 " + MagickPng("big", big, 32) + "\n";
  const Bytes theirs = Xcursorgen(config);
  ASSERT_FALSE(theirs.empty());
  EXPECT_EQ(ours, theirs);
}

// An animated cursor: for each size, one image per step with its delay.
TEST_F(XcursorFileTest, AnimatedCursorAsXcursorgenWritesIt) {
  const Bytes a = test::ImageData(32, 32, 4);
  const Bytes b = test::ImageData(32, 32, 5);
  test::AniParts parts;
  parts.frames = {test::IconFile(kResCursor, {{a, 32, 32, 2, 3}}), test::IconFile(kResCursor, {{b, 32, 32, 4, 5}})};
  parts.seq = std::vector<uint32_t>{0, 1, 1};
  parts.rate = std::vector<uint32_t>{6, 1, 0};
  const Bytes ani = test::BuildAni(parts);
  MemorySource source{ByteView(ani)};
  std::vector<IconGroup> groups;
  AnimationSequence sequence;
  GroupReadOptions options;
  options.onGroup = [&](IconGroup&& group) {
    groups.push_back(std::move(group));
    return true;
  };
  options.onSequence = [&](AnimationSequence&& s) { sequence = std::move(s); };
  ReadIconGroups(source, options);
  ASSERT_EQ(groups.size(), 2u);
  const Bytes ours = BuildXcursorFile(AnimatedCursorImages(source, {&groups[0], &groups[1]}, sequence.steps));

  const std::string pngA = MagickPng("a", a, 32);
  const std::string pngB = MagickPng("b", b, 32);
  // 6 jiffies are 100 ms; 1 jiffy 16 ms; 0 jiffies the least delay, 1 ms.
  const Bytes theirs = Xcursorgen("32 2 3 " + pngA + " 100\n32 4 5 " + pngB + " 16\n32 4 5 " + pngB + " 1\n");
  ASSERT_FALSE(theirs.empty());
  EXPECT_EQ(ours, theirs);
}

// Pixels of an image drawn with its mask: transparent, opaque, and inverting ones.
TEST(XcursorPixels, MaskAlphaAndInvertingPixels) {
  // A 1-bit image 8 x 1: colours white, white, black, black; mask 1, 0, 1, 0 for the pairs.
  Bytes image = test::InfoHeader(8, 2, 1);
  image.insert(image.end(), {0, 0, 0, 0, 255, 255, 255, 0});  // black, white
  image.insert(image.end(), {0b11001100, 0, 0, 0});           // colour row
  image.insert(image.end(), {0b10101010, 0, 0, 0});           // mask row
  const RgbaImage colors = RenderIconColors(ByteView(image));
  const std::vector<uint32_t> pixels = XcursorPixels(RenderIconImage(ByteView(image)), &colors);
  // white+mask: inverts -> opaque black; white: white; black+mask: transparent; black: black.
  EXPECT_THAT(pixels, ::testing::ElementsAre(0xFF000000u, 0xFFFFFFFFu, 0u, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0u,
                                             0xFF000000u));
  // Premultiplied with rounding: (200 * 128 + 127) / 255 = 100, 10 gives 5, 1 gives 1.
  RgbaImage half{1, 1, {200, 10, 1, 128}};
  EXPECT_EQ(XcursorPixels(half), std::vector<uint32_t>{0x80640501u});
  EXPECT_EQ(XcursorDelay(0), 1u);
  EXPECT_EQ(XcursorDelay(3), 50u);
}

// libXcursor reads every image back: sizes, hot spots, delays and pixels as written.
TEST_F(XcursorFileTest, LibXcursorReadsItBack) {
  std::vector<XcursorImage> images(3);
  for (uint32_t i = 0; i < 3; ++i) {
    XcursorImage& image = images[i];
    image.nominalSize = image.width = image.height = 16 << (i / 2);
    image.xhot = i;
    image.yhot = 2 * i;
    image.delay = 10 + i;
    for (uint32_t p = 0; p < image.width * image.height; ++p) image.pixels.push_back(0xFF000000u | (p * 2654435761u >> 8));
  }
  const std::string path = dir.Write("cursor", BuildXcursorFile(images));
  XcursorImages* read = XcursorFilenameLoadAllImages(path.c_str());
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->nimage, 3);
  for (int i = 0; i < 3; ++i) {
    const XcursorImage& want = images[static_cast<size_t>(i)];
    const ::XcursorImage* got = read->images[i];
    EXPECT_EQ(got->size, want.nominalSize);
    EXPECT_EQ(got->width, want.width);
    EXPECT_EQ(got->xhot, want.xhot);
    EXPECT_EQ(got->yhot, want.yhot);
    EXPECT_EQ(got->delay, want.delay);
    EXPECT_TRUE(std::equal(want.pixels.begin(), want.pixels.end(), got->pixels));
  }
  XcursorImagesDestroy(read);
}

}  // namespace
}  // namespace pictrove
