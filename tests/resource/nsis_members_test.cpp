// The members of NSIS installers, byte for byte those 7-Zip unpacks: makensis's installers of each
// layout, the uninstaller rebuilt from the stub, the one NSIS 2 installer Debian ships, and a data
// block no entry names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/streams.h"
#include "resource/member_source.h"
#include "support/nsis_builder.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::vector<uint8_t>>;

// The members of the installer at `path` (its own, not those of containers inside them), and the
// warnings.
Files Members(const std::string& path, std::vector<std::string>* warnings = nullptr) {
  Files files;
  MemberSource members;
  const std::string display = fs::path(path).filename().string();
  EXPECT_TRUE(members.OpenFile(path, display)) << path;
  while (std::optional<ContainerItem> item = members.Next()) {
    if (item->kind == ContainerItem::Kind::Warning) {
      if (warnings != nullptr) warnings->push_back(item->source + ": " + item->reason);
      continue;
    }
    const std::string name = item->source.substr(display.size() + 2);
    if (name.find("!/") == std::string::npos) files[name] = item->bytes.Take();
  }
  return files;
}

// What 7-Zip unpacks from the installer, by path.
Files Unpacked(const std::string& installer, const std::string& folder) {
  fs::create_directories(folder);
  EXPECT_EQ(test::Shell(folder, "7z x -y '" + installer + "'"), 0);
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = ReadWholeFile(entry.path().string());
  }
  return files;
}

uint32_t Crc32(const uint8_t* bytes, size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0U - (crc & 1)));
  }
  return ~crc;
}

uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes.at(at) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16 | static_cast<uint32_t>(bytes.at(at + 3)) << 24;
}

class NsisMembersTest : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteNsisPayload(dir.Path()); }
  test::TempDir dir;
};

TEST_F(NsisMembersTest, MembersAreTheFiles7ZipUnpacks) {
  for (const test::NsisVariant& variant :
       {test::NsisVariant{"/SOLID lzma", true}, test::NsisVariant{"lzma", false},
        test::NsisVariant{"/SOLID bzip2", false}, test::NsisVariant{"zlib", true}, test::NsisVariant{"off", true}}) {
    const std::string installer = test::BuildNsisInstaller(dir.Path(), variant);
    SCOPED_TRACE(installer);
    const Files got = Members(installer);
    EXPECT_EQ(got, Unpacked(installer, dir / ("x-" + fs::path(installer).filename().string())));
    EXPECT_EQ(got.count("uninst.exe"), 1u);
  }
}

// Debian's one NSIS 2 installer: LZMA, blocks apart, ANSI.
TEST_F(NsisMembersTest, Nsis2Installer) {
  const std::string installer = "/usr/share/clamav-testfiles/clam-nsis.exe";
  const Files got = Members(installer);
  EXPECT_EQ(got.size(), 1u);
  EXPECT_EQ(got, Unpacked(installer, dir / "x-clam"));
}

// An entry's opcode changed to one that extracts nothing leaves its block to no name: the block is
// a member of its own, named by its place among the blocks. The header is stored, so the change is
// made in place and the CRC-32 mended.
TEST_F(NsisMembersTest, BlockNoEntryNamesIsAMemberOfItsOwn) {
  const std::string installer = test::BuildNsisInstaller(dir.Path(), {"off", false});
  std::vector<uint8_t> bytes = ReadWholeFile(installer);
  const std::string signature = "NullsoftInst";
  const size_t first =
      static_cast<size_t>(std::search(bytes.begin(), bytes.end(), signature.begin(), signature.end()) - bytes.begin()) -
      8;
  const size_t header = first + 28 + 4;
  ASSERT_EQ(Le32(bytes, first + 28), Le32(bytes, first + 20));  // stored as it is
  const uint32_t entries = Le32(bytes, header + 4 + 8 * 2);
  const uint32_t count = Le32(bytes, header + 4 + 8 * 2 + 4);
  int extracts = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = header + entries + 28 * i;
    if (Le32(bytes, at) == 20 && ++extracts == 3) bytes[at] = 2;  // lib/tool.dll's entry: a jump
  }
  const size_t end = first + Le32(bytes, first + 24) - 4;
  const uint32_t crc = Crc32(bytes.data() + 512, end - 512);
  for (int i = 0; i < 4; ++i) bytes[end + i] = static_cast<uint8_t>(crc >> (8 * i));
  WriteWholeFile(dir / "patched.exe", ByteView(bytes));

  std::vector<std::string> warnings;
  const Files got = Members(dir / "patched.exe", &warnings);
  EXPECT_EQ(warnings, std::vector<std::string>{});
  EXPECT_EQ(got.count("lib/tool.dll"), 0u);
  ASSERT_EQ(got.count("[block 1]"), 1u);  // app.exe's block is block 0
  EXPECT_EQ(got.at("[block 1]"), ReadWholeFile(dir / "payload/tool.dll"));
}

}  // namespace
}  // namespace pictrove
