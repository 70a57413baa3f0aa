// The module's quick look before any archive reader: ordinary files are plainly no container; every
// kind of start a reader bids on, and an executable followed by an archive, may be one.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/streams.h"
#include "resource/container_module.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

bool Sniff(const std::vector<uint8_t>& bytes) {
  const size_t head = std::min<size_t>(bytes.size(), PICTROVE_LOOK_HEAD);
  const size_t tail = std::min<size_t>(bytes.size(), PICTROVE_LOOK_TAIL);
  return ContainerApi().may_contain(bytes.data(), head, bytes.data() + (bytes.size() - tail), tail, bytes.size()) != 0;
}

std::vector<uint8_t> Random(size_t size, unsigned seed) {
  std::vector<uint8_t> bytes(size);
  std::mt19937 random(seed);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() % 200 + 40);  // no signature by chance
  return bytes;
}

std::vector<uint8_t> With(std::vector<uint8_t> bytes, size_t at, const std::string& text) {
  std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

TEST(ContainerSniff, OrdinaryFilesAreNone) {
  EXPECT_FALSE(Sniff(Random(3000, 1)));
  EXPECT_FALSE(Sniff(Random(200000, 2)));
  EXPECT_FALSE(Sniff(With(Random(100, 3), 0, "\x89PNG\r\n\x1A\n")));
  EXPECT_FALSE(Sniff(With(Random(100, 4), 0, "BM")));
  EXPECT_FALSE(Sniff(std::vector<uint8_t>{'h', 'i'}));
  // An executable and DLL with nothing after their sections but a symbol table.
  EXPECT_FALSE(Sniff(ReadWholeFile(test::Fixture("cursors_and_icons.dll"))));
  EXPECT_FALSE(Sniff(ReadWholeFile("/usr/lib/python3/dist-packages/distlib/w32.exe")));
}

TEST(ContainerSniff, EachReadersStartMayBeOne) {
  const std::vector<std::pair<size_t, std::string>> starts = {
      {0, "\x1F\x8B"}, {0, "BZh9"}, {0, std::string("\xFD" "7zXZ\0", 6)}, {0, "\x28\xB5\x2F\xFD"}, {0, "\x04\x22\x4D\x18"},
      {0, "\x1F\x9D"}, {0, "\xED\xAB\xEE\xDB"}, {0, std::string("\x5D\x00\x00\x80\x00", 5)},
      {0, "PK\x03\x04"}, {0, "7z\xBC\xAF\x27\x1C"}, {0, "MSCF"}, {0, "Rar!\x1A\x07"}, {2, "-lh0-"},
      {0, "070701"}, {0, "xar!"}, {0, "!<arch>\n"}, {32769, "CD001"}, {2990, "PK\x05\x06"}};
  for (const auto& [at, text] : starts) EXPECT_TRUE(Sniff(With(Random(40000, 5), at, text))) << at << " " << text;
  // A tar header: its checksum matches.
  std::vector<uint8_t> tar(1024, 0);
  std::copy_n("a.ico", 5, tar.begin());
  unsigned sum = 0;
  for (size_t i = 0; i < 512; ++i) sum += i >= 148 && i < 156 ? ' ' : tar[i];
  snprintf(reinterpret_cast<char*>(tar.data() + 148), 8, "%06o", sum);
  tar[155] = ' ';
  EXPECT_TRUE(Sniff(tar));
  tar[0] = 'b';
  EXPECT_FALSE(Sniff(tar));
  // An executable followed by a cabinet.
  std::vector<uint8_t> sfx = ReadWholeFile("/usr/lib/python3/dist-packages/distlib/w32.exe");
  for (const char c : std::string("MSCF\0\0\0\0", 8)) sfx.push_back(static_cast<uint8_t>(c));
  EXPECT_TRUE(Sniff(sfx));
}

}  // namespace
}  // namespace pictrove
