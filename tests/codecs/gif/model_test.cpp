// The colour table's starting entries and count rounding, and the sub-block buffer.
#include <gtest/gtest.h>

#include "codecs/gif/byte_buffer.h"
#include "codecs/gif/color_table.h"
#include "giflib_oracle.h"

namespace pictrove::test {
namespace {

// Reads count triples straight from the table's storage whatever Count() is, so it can look at
// entries past a count of 0 or 2.
Bytes Entries(const TColorTable& table, int count) {
  return Bytes(table.Triples(), table.Triples() + 3 * count);
}

TEST(GifColorTable, StartingEntries) {
  // Counts 0 and 2 both start with black, white, then black in the third slot.
  for (int count : {0, 2}) {
    const TColorTable table(count);
    EXPECT_EQ(table.Count(), count);
    EXPECT_EQ(Entries(table, 3), (Bytes{0, 0, 0, 255, 255, 255, 0, 0, 0}));
  }
  const Bytes sixteen = {0,   0,   0,   128, 0,   0,   0,   128, 0,   128, 128, 0,   0,   0,   128, 128,
                         0,   128, 0,   128, 128, 128, 128, 128, 192, 192, 192, 255, 0,   0,   0,   255,
                         0,   255, 255, 0,   0,   0,   255, 255, 0,   255, 0,   255, 255, 255, 255, 255};
  // A 16-entry table starts with this fixed list, 256 gives a grey ramp where entry n is n in each
  // channel (200 → 0xC8C8C8), and 8 starts all black.
  EXPECT_EQ(Entries(TColorTable(16), 16), sixteen);
  const TColorTable grey(256);
  EXPECT_EQ(grey.Value(0), 0u);
  EXPECT_EQ(grey.Value(200), 0xC8C8C8u);
  EXPECT_EQ(Entries(grey, 256)[3 * 255 + 2], 255);
  EXPECT_EQ(Entries(TColorTable(8), 8), Bytes(24, 0));
}

TEST(GifColorTable, RoundUpCount) {
  // Counts round up to a power of two: 1 becomes 2, 0 stays 0, and 128 and 256 are kept.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 2}, {2, 2}, {3, 4}, {5, 8}, {9, 16}, {17, 32},
                                       {33, 64}, {65, 128}, {128, 128}, {129, 256}, {255, 256}, {256, 256}};
  for (const auto& [count, rounded] : cases) {
    TColorTable table(0);
    table.SetCount(count);
    table.RoundUpCount();
    EXPECT_EQ(table.Count(), rounded) << count;
  }
}

// Every closed block holds 255 bytes except the last, which holds 1 to 255.
TEST(GifByteBuffer, BlocksOf255) {
  // Sizes around the 255 boundary: 511 bytes close as blocks of 255, 255 and 1.
  for (size_t total : {1, 254, 255, 256, 510, 511}) {
    TByteBuffer buffer;
    for (size_t i = 0; i < total; ++i) buffer.AddByte(static_cast<uint8_t>(i));
    buffer.Flush();
    EXPECT_EQ(buffer.TotalCount(), total);
    ASSERT_EQ(buffer.BlockCount(), (total + 254) / 255) << total;
    for (size_t b = 0; b + 1 < buffer.BlockCount(); ++b) EXPECT_EQ(buffer.Block(b).Size(), 255u);
    EXPECT_EQ(buffer.Block(buffer.BlockCount() - 1).Size(), total - 255 * (buffer.BlockCount() - 1));
    // The last block starts at byte 255 * (blocks - 1), whose value wraps to 8 bits: for 511 bytes
    // it starts at byte 510, value 254.
    EXPECT_EQ(buffer.Block(buffer.BlockCount() - 1).U8(0), static_cast<uint8_t>(255 * (buffer.BlockCount() - 1)));
  }
}

}  // namespace
}  // namespace pictrove::test
