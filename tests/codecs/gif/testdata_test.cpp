// Our reader on the GIF files of the bundled test data, against giflib's decode.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "codecs/gif/gif_errors.h"
#include "codecs/gif/gif_file.h"
#include "giflib_oracle.h"
#include "support/temp_dir.h"

namespace pictrove::test {
namespace {

// Files that giflib cannot read either, and what our reader says of them.
const std::map<std::string, std::string> kRejected = {
    {"decompression_bomb.gif", "Not enough contiguous memory available"},  // 65535 x 1321
    {"zero_width.gif", "Bad code Size"},
    {"issue_2811.gif", "Bad code Size"},
};

// Every image that giflib decodes has the same size, indexes and colour tables in ours.
TEST(GifTestData, SameImagesAsGiflib) {
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TestData("gif"))) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const Bytes bytes = ReadWholeFile(entry.path().string());
    const GiflibFile want = GiflibDecode(bytes);
    TGifFile file;
    std::string error;
    try {
      LoadGif(file, bytes);
    } catch (const Error& e) {
      error = e.what();
    }
    const auto rejected = kRejected.find(name);
    EXPECT_EQ(error, rejected == kRejected.end() ? "" : rejected->second);
    if (want.ok) {
      ASSERT_EQ(size_t(file.SubImageCount()), want.images.size());
      if (!want.globalMap.empty()) {
        EXPECT_EQ(TableBytes(file.GlobalColorTable()), want.globalMap);
      }
    }
    const size_t n = std::min<size_t>(want.images.size(), file.SubImageCount());
    for (size_t i = 0; i < n; ++i) {
      const GiflibImage& w = want.images[i];
      const TGifSubImage& image = file.SubImage(static_cast<int32_t>(i + 1));
      if (w.indexes.empty()) continue;
      EXPECT_EQ(image.Width(), w.width);
      EXPECT_EQ(image.Height(), w.height);
      EXPECT_EQ(Indexes(image), w.indexes) << "image " << i;
      if (!w.colorMap.empty()) {
        EXPECT_EQ(TableBytes(image.ColorTable()), w.colorMap) << "image " << i;
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 100);
}

}  // namespace
}  // namespace pictrove::test
