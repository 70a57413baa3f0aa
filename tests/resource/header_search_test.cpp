#include <gtest/gtest.h>

#include "resource/dll_image.h"
#include "resource/res_image.h"
#include "support/icon_bytes.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

using test::Bytes;

// Places each piece at its offset in a zero-filled buffer of `size` bytes.
Bytes Layout(size_t size, const std::vector<std::pair<size_t, Bytes>>& pieces) {
  Bytes out(size, 0);
  for (const auto& [offset, bytes] : pieces) {
    if (out.size() < offset + bytes.size()) out.resize(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  return out;
}

std::vector<size_t> Search(Bytes file) {
  TDLLImage finder;
  finder.FHeaderSearch = true;
  finder.LoadFromBytes(std::move(file));
  EXPECT_EQ(finder.CursorCount(), 0);
  return finder.IconPositions();
}

TEST(HeaderSearch, FindsIconShapedHeadersAtFourAlignedOffsets) {
  const Bytes image = test::ImageData(32, 4);
  const Bytes plainBitmap = test::InfoHeader(32, 32, 4);
  const Bytes wide24 = test::InfoHeader(24, 48, 4);
  const Bytes wide256 = test::InfoHeader(256, 512, 4);
  const Bytes noPalette = test::ImageData(48, 32);
  const struct {
    const char* name;
    Bytes file;
    std::vector<size_t> found;
  } cases[] = {
      {"at offset 24", Layout(24, {{24, image}}), {24}},
      {"at offset 22 (unaligned)", Layout(22, {{22, image}}), {}},
      {"height equal to width", Layout(8, {{8, plainBitmap}}), {}},
      {"width 24", Layout(8, {{8, wide24}}), {}},
      {"width 256", Layout(8, {{8, wide256}}), {}},
      {"32 bits, no colour table", Layout(4, {{4, noPalette}}), {4}},
      {"back to back", Layout(0, {{0, image}, {744, image}}), {0, 744}},
      {"non-icon 40 then icon at 4", Layout(0, {{0, plainBitmap}, {4, image}}), {4}},
      {"shorter than 4 bytes", Bytes{40, 0, 0}, {}},
      {"40 in the last 39 bytes", Layout(0, {{0, Bytes{40, 0, 0, 0, 32, 0, 0, 0}}}), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Search(c.file), c.found) << c.name;
}

TEST(HeaderSearch, AnImageRunningPastTheEndStopsTheSearch) {
  const Bytes image = test::ImageData(16, 1);  // 176 bytes
  Bytes truncated = test::ImageData(32, 4);
  truncated.resize(100);
  // A real icon, then a header whose image would run past the end, then another real icon
  // inside that image's claimed extent: only the first is found.
  EXPECT_EQ(Search(Layout(0, {{0, image}, {176, truncated}, {400, image}})), (std::vector<size_t>{0}));

  // A chance match: value 40, width 32, height 64, bit count 1000 claims 128168 bytes.
  const Bytes chance = test::InfoHeader(32, 64, 1000);
  EXPECT_EQ(DibSize(ByteView(chance)), 128168);
  EXPECT_TRUE(Search(Layout(0, {{64, chance}, {1024, image}})).empty());
}

TEST(HeaderSearch, RecordsAreIconsWithZeroHotSpotAndTheImageBytes) {
  // Cursor image data embedded in a file is found as an icon.
  const Bytes image = test::ImageData(32, 1, 9);
  TDLLImage finder;
  finder.FHeaderSearch = true;
  finder.LoadFromBytes(Layout(12, {{12, image}, {12 + image.size(), image}}));
  ASSERT_EQ(finder.IconCount(), 2);  // the same image twice gives two records
  for (int32_t i = 0; i < 2; ++i) {
    TResource res;
    finder.GetIcon(i, res);
    EXPECT_EQ(res.Bytes(), test::Record(kResIcon, image));
    EXPECT_EQ(res.View().U32(10), 0u);
  }
}

TEST(HeaderSearch, ASingleImageIconFileIsNotFoundButItsImageMovedTo24Is) {
  const Bytes image = test::ImageData(32, 4);
  const Bytes file = test::IconFile(kResIcon, {{image, 32, 32}});
  EXPECT_TRUE(Search(file).empty());
  Bytes moved(24, 0);
  moved.insert(moved.end(), image.begin(), image.end());
  EXPECT_EQ(Search(moved), (std::vector<size_t>{24}));
}

TEST(HeaderSearch, MethodSwitchesAndUnreadableFiles) {
  const Bytes file = Layout(0, {{0, test::ImageData(16, 4)}});
  TDLLImage neither;
  neither.LoadFromBytes(file);
  EXPECT_EQ(neither.IconCount(), 0);

  TDLLImage missing;
  missing.FHeaderSearch = true;
  EXPECT_NO_THROW(missing.LoadFromFile("/no/such/file"));
  EXPECT_EQ(missing.IconCount(), 0);

  test::TempDir dir;
  TDLLImage folder;
  folder.FHeaderSearch = true;
  EXPECT_NO_THROW(folder.LoadFromFile(dir.Path()));
  EXPECT_EQ(folder.IconCount(), 0);
}

TEST(HeaderSearch, RealIconFilesShiftedToAnAlignedOffset) {
  // The images of real icon files, laid at 4-aligned offsets, are all found.
  for (const char* name : {"icons/hopper.ico", "icons/python.ico", "icons/black_and_white.ico"}) {
    TResImage icons;
    icons.LoadFromFile(test::TestData(name));
    ASSERT_GT(icons.Count(), 0u) << name;
    Bytes file;
    std::vector<size_t> expected;
    for (size_t i = 0; i < icons.Count(); ++i) {
      const ByteView image = GetResImageData(icons.Items(i));
      expected.push_back(file.size());
      PutBytes(file, image);
    }
    EXPECT_EQ(Search(file), expected) << name;
  }
}

}  // namespace
}  // namespace pictrove
