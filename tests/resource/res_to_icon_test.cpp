// The display picture of a record: a hand-made record, the real icons split from their files
// compared with ImageMagick's decode of the same record, and records that cannot be shown.
#include "resource/res_to_icon.h"

#include <gtest/gtest.h>

#include "support/shell.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "resource/res_image.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// A 32 x 32 record at 4 bits per pixel: colour index (x + y) mod 16 from the standard
// 16-colour table, the two left columns transparent.
TResource FourBitRecord(uint16_t type) {
  std::vector<uint8_t> data;
  PutU32(data, 40);
  PutU32(data, 32);
  PutU32(data, 64);
  PutU16(data, 1);
  PutU16(data, 4);
  for (int i = 0; i < 6; ++i) PutU32(data, 0);
  for (uint32_t i = 0; i < 16; ++i) PutU32(data, i * 0x00100F01);  // B,G,R = i, 15i, 16i
  for (int32_t y = 31; y >= 0; --y)
    for (int32_t x = 0; x < 32; x += 2)
      PutU8(data, static_cast<uint8_t>(((x + y) % 16) << 4 | ((x + 1 + y) % 16)));
  for (int32_t y = 0; y < 32; ++y) PutU32(data, 0x000000C0);  // first byte 0xC0: columns 0 and 1
  TResource res;
  AppendDirHeader(res, 0, type);
  AppendDirEntry(res, ByteView(data), static_cast<int32_t>(data.size()));
  res.WriteBuffer(data.data(), data.size());
  return res;
}

TEST(ResToIconTest, RendersTheRecordsImageData) {
  const TResource icon = FourBitRecord(kResIcon);
  ASSERT_EQ(icon.View().Size(), 766u);  // 22 + DibSize 744
  const RgbaImage image = ResToIcon(icon);
  ASSERT_EQ(image.width, 32);
  ASSERT_EQ(image.height, 32);
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 32; ++x) {
      const size_t at = (static_cast<size_t>(y) * 32 + static_cast<size_t>(x)) * 4;
      const std::vector<uint8_t> have(image.rgba.begin() + static_cast<std::ptrdiff_t>(at),
                                      image.rgba.begin() + static_cast<std::ptrdiff_t>(at + 4));
      const auto i = static_cast<uint8_t>((x + y) % 16);
      const std::vector<uint8_t> want = x < 2 ? std::vector<uint8_t>{0, 0, 0, 0}
                                              : std::vector<uint8_t>{static_cast<uint8_t>(16 * i), static_cast<uint8_t>(15 * i), i, 255};
      ASSERT_EQ(have, want) << x << "," << y;
    }
  }
  // A cursor shows by its picture alone.
  EXPECT_EQ(ResToIcon(FourBitRecord(kResCursor)).rgba, image.rgba);
}

TEST(ResToIconTest, RecordsThatCannotBeShownRaiseErrors) {
  TResource res = FourBitRecord(kResIcon);
  res.SetSize(res.Size() - 1);  // one mask byte missing
  EXPECT_THROW(ResToIcon(res), EBoundsError);
  TResource headerOnly;
  headerOnly.Assign(std::vector<uint8_t>(30, 0));
  EXPECT_THROW(ResToIcon(headerOnly), Error);
  TResource bad = FourBitRecord(kResIcon);
  StoreU16(bad.Memory() + 22 + 14, 16);  // biBitCount 16: its measure is larger than the record
  EXPECT_THROW(ResToIcon(bad), Error);
}

using test::Capture;

// Every record of the sample icon and cursor files either renders as ImageMagick decodes the
// same record (alpha everywhere, colour where a pixel is not fully transparent) or raises an
// error; PNG-compressed images are among the ones refused.
TEST(ResToIconTest, RealIconsMatchImageMagick) {
  const fs::path icons = fs::path(PICTROVE_TESTDATA_DIR) / "icons";
  ASSERT_TRUE(fs::is_directory(icons)) << "no sample icons in the test data";
  const bool haveMagick = !Capture("convert -version").empty();
  const fs::path temp = fs::path(testing::TempDir()) / ("pictrove_res_to_icon_" + std::to_string(getpid()));
  fs::create_directories(temp);
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(icons)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  int rendered = 0, compared = 0, refused = 0;
  for (const fs::path& file : files) {
    const std::vector<uint8_t> bytes = ReadWholeFile(file.string());
    if (bytes.size() < 6) continue;
    TResImage split;
    split.LoadIconFile(ByteView(bytes));  // every entry, also those the content test would skip
    for (size_t i = 0; i < split.Count(); ++i) {
      SCOPED_TRACE(file.filename().string() + " image " + std::to_string(i));
      const TResource& res = split.Items(i);
      RgbaImage image;
      try {
        image = ResToIcon(res);
      } catch (const Error&) {
        ++refused;
        continue;
      }
      ++rendered;
      if (!haveMagick) continue;
      const fs::path single = temp / ("record" + std::string(GetResType(res) == kResCursor ? ".cur" : ".ico"));
      res.SaveToFile(single.string());
      const std::vector<uint8_t> want = Capture("convert '" + single.string() + "' -depth 8 rgba:-");
      ASSERT_EQ(want.size(), image.rgba.size());
      ++compared;
      int mismatches = 0;
      for (size_t p = 0; p < want.size(); p += 4) {
        const bool same = image.rgba[p + 3] == want[p + 3] &&
                          (want[p + 3] == 0 || std::equal(want.begin() + static_cast<std::ptrdiff_t>(p),
                                                          want.begin() + static_cast<std::ptrdiff_t>(p + 3),
                                                          image.rgba.begin() + static_cast<std::ptrdiff_t>(p)));
        if (!same && ++mismatches <= 3)
          ADD_FAILURE() << "pixel " << p / 4 << " have " << int{image.rgba[p]} << " " << int{image.rgba[p + 1]} << " "
                        << int{image.rgba[p + 2]} << " " << int{image.rgba[p + 3]} << " want " << int{want[p]} << " "
                        << int{want[p + 1]} << " " << int{want[p + 2]} << " " << int{want[p + 3]};
      }
    }
  }
  fs::remove_all(temp);
  EXPECT_GE(rendered, 10);
  EXPECT_GE(refused, 2);  // the PNG images and the decompression bomb
  if (haveMagick) {
    EXPECT_EQ(compared, rendered);
  }
}

}  // namespace
}  // namespace pictrove
