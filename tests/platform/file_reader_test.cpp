#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "platform/file_reader.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

// Reads at any offset give the file's bytes, across the edges of the block kept between
// calls and at the end of the file, and leave the reads front to back where they were.
TEST(FileReader, ReadsAtAnyOffsetGiveTheFilesBytes) {
  test::TempDir dir;
  std::vector<uint8_t> bytes(200000);
  std::iota(bytes.begin(), bytes.end(), uint8_t{7});
  const std::string path = dir.Write("f", bytes);
  TFileReader reader(path);
  uint8_t first[10];
  ASSERT_EQ(reader.Read(first, 10), 10u);
  const struct {
    uint64_t offset;
    size_t count;
  } reads[] = {{0, 8},          {4, 8},           {65530, 12},     {65536, 8},     {100, 40000},
               {130000, 30000}, {199990, 8},      {199996, 8},     {200000, 8},    {300000, 8},
               {10, 1},         {199000, 32768},  {65000, 32769},  {131071, 2}};
  for (const auto& r : reads) {
    std::vector<uint8_t> got(r.count, 0xEE);
    const size_t n = reader.ReadAt(r.offset, got.data(), r.count);
    const size_t want = r.offset < bytes.size() ? std::min<size_t>(r.count, bytes.size() - r.offset) : 0;
    ASSERT_EQ(n, want) << r.offset << " " << r.count;
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(n),
                           bytes.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(r.offset, bytes.size()))))
        << r.offset << " " << r.count;
  }
  EXPECT_EQ(reader.Position(), 10u);
  uint8_t next = 0;
  ASSERT_EQ(reader.Read(&next, 1), 1u);
  EXPECT_EQ(next, bytes[10]);
}

// The bytes a look at the start keeps stand for the file's start: reads front to back after
// it, in pieces that cross its end or not, give the whole file and then nothing, whether the
// file is shorter than the look, as long or longer; and again after a rewind.
TEST(FileReader, ReadsAfterALookAtTheHeadGiveTheWholeFile) {
  test::TempDir dir;
  for (const size_t size : {0, 1, 999, 1000, 1001, 5000}) {
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), uint8_t{3});
    TFileReader reader(dir.Write("f" + std::to_string(size), bytes));
    const auto headEnd = bytes.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(size, 1000));
    ASSERT_EQ(reader.Head(1000), std::vector<uint8_t>(bytes.begin(), headEnd));
    for (const size_t piece : {7, 1000, 4096}) {
      reader.Rewind();
      std::vector<uint8_t> got;
      std::vector<uint8_t> buffer(piece);
      while (const size_t n = reader.Read(buffer.data(), piece)) {
        got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
      }
      EXPECT_EQ(got, bytes) << size << " " << piece;
      EXPECT_EQ(reader.Position(), size);
    }
  }
}

}  // namespace
}  // namespace pictrove
