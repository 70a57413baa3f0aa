#include "platform/random_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "support/temp_dir.h"

namespace pictrove {
namespace {

// Reads of every size at offsets across block boundaries, back and forth, give the file's
// bytes; a read that runs past the end raises EBoundsError.
TEST(RandomSource, FileReadsEqualTheBytes) {
  const test::TempDir dir;
  std::vector<uint8_t> bytes(200000);
  std::mt19937 random(5);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  const std::string path = dir.Write("f.bin", bytes);
  FileSource file(path);
  MemorySource memory{ByteView(bytes)};
  ASSERT_EQ(file.Size(), bytes.size());
  for (int i = 0; i < 2000; ++i) {
    const size_t count = random() % 3 == 0 ? random() % 70000 : random() % 64;
    const uint64_t offset = random() % (bytes.size() - count + 1);
    ASSERT_EQ(file.Bytes(offset, count), memory.Bytes(offset, count)) << offset << " " << count;
  }
  EXPECT_THROW(file.Bytes(bytes.size() - 3, 4), EBoundsError);
  EXPECT_THROW(memory.Bytes(UINT64_MAX - 1, 4), EBoundsError);
  EXPECT_EQ(file.Bytes(bytes.size(), 0).size(), 0u);
}

TEST(RandomSource, AFileCutShortWhileOpenEndsTheReads) {
  const test::TempDir dir;
  const std::string path = dir.Write("f.bin", std::vector<uint8_t>(100000, 7));
  FileSource file(path);
  ASSERT_EQ(::truncate(path.c_str(), 1000), 0);
  EXPECT_EQ(file.Bytes(10, 10), std::vector<uint8_t>(10, 7));
  EXPECT_THROW(file.Bytes(50000, 10), EBoundsError);
}

}  // namespace
}  // namespace pictrove
