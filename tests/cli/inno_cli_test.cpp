// --archives over Inno Setup installers made by the Inno Setup 6.0 compiler (tests/data/inno),
// each checked against the tree innoextract unpacks from it; inside a zip and an ISO image, with
// the slices beside it there; and damaged, cut and sliceless installers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/streams.h"
#include "support/cli_run.h"
#include "support/member_rows.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using test::Invoke;
using test::Result;
using ::testing::HasSubstr;

const char* const kInstallers[] = {"inno-lzma2-solid", "inno-lzma", "inno-zlib",  "inno-bzip",
                                   "inno-none",        "inno-icon", "inno-slices"};

std::string Installer(const std::string& name) { return test::TestData("inno/" + name + ".exe"); }

// The names innoextract lists, each of a group of files sharing their data.
std::set<std::string> InnoextractNames(const std::string& installer) {
  std::set<std::string> names;
  for (const std::string& line : test::Lines(test::CaptureText("innoextract -l '" + installer + "'"))) {
    for (size_t at = line.find('"'); at != std::string::npos; at = line.find('"', line.find('"', at + 1) + 1)) {
      const size_t end = line.find('"', at + 1);
      if (end == std::string::npos) break;
      names.insert(line.substr(at + 1, end - at - 1));
    }
  }
  return names;
}

class InnoCliTest : public ::testing::Test {
 protected:
  test::TempDir dir;
};

// Each compression, solid and not, and data in slices: the rows of the members equal the rows of
// the files innoextract unpacks, name by name, in the file entries' order.
TEST_F(InnoCliTest, EachInstallerGivesTheRowsOfInnoextractsTree) {
  for (const char* name : kInstallers) {
    SCOPED_TRACE(name);
    const std::string installer = Installer(name);
    const std::string unpacked = dir / name;
    fs::create_directories(unpacked);
    ASSERT_EQ(test::Shell(unpacked, "innoextract -q -e '" + installer + "'"), 0);
    const Result ours = Invoke({"list", "--archives", installer});
    ASSERT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.err, "");
    const Result theirs = Invoke({"list", unpacked});
    const test::MemberRows got = test::MembersOf(ours.out, installer);
    EXPECT_EQ(got.rows, test::ByMember(theirs.out, unpacked + "/").rows);
    std::vector<std::string> order = {"app/w32.exe", "app/bin/t32.exe", "app/bin64/w64.exe", "app/app.ico",
                                      "app/copy/same-bytes.exe"};
    if (std::string(name) == "inno-slices") order.insert(order.begin(), "app/data.bin");
    std::erase_if(order, [&](const std::string& member) { return got.rows.count(member) == 0; });
    EXPECT_EQ(got.order, order);
    std::set<std::string> names(got.order.begin(), got.order.end());
    std::set<std::string> listed = InnoextractNames(installer);
    std::erase_if(listed, [&](const std::string& member) { return got.rows.count(member) == 0; });
    EXPECT_EQ(names, listed);
  }
}

// Inside a zip and an ISO image, the slices beside the program there: the same rows with the
// outer path in front. From standard input a sliced installer has no slices: a warning naming
// the slice, and the installer's own rows.
TEST_F(InnoCliTest, InsideContainersAndFromStandardInput) {
  fs::create_directories(dir / "disk");
  for (const char* file : {"inno-slices.exe", "inno-slices-1.bin", "inno-slices-2.bin", "inno-lzma2-solid.exe"}) {
    fs::copy_file(test::TestData(std::string("inno/") + file), dir / ("disk/" + std::string(file)));
  }
  ASSERT_EQ(test::Shell(dir.Path(), "cd disk && zip -q ../disk.zip *"), 0);
  ASSERT_EQ(test::Shell(dir.Path(), "xorriso -as mkisofs -quiet -R -J -o disk.iso disk"), 0);
  for (const char* name : {"inno-slices", "inno-lzma2-solid"}) {
    const std::string path = dir / ("disk/" + std::string(name) + ".exe");
    const Result direct = Invoke({"list", "--archives", path});
    ASSERT_EQ(direct.status, 0) << direct.err;
    for (const char* container : {"disk.zip", "disk.iso"}) {
      SCOPED_TRACE(std::string(name) + " in " + container);
      const Result inside = Invoke({"list", "--archives", dir / container});
      EXPECT_EQ(inside.status, 0) << inside.err;
      EXPECT_EQ(test::MembersOf(inside.out, dir / container + "!/" + name + ".exe").rows,
                test::MembersOf(direct.out, path).rows);
    }
  }
  const std::vector<uint8_t> sliced = ReadWholeFile(Installer("inno-slices"));
  const Result fromStdin = Invoke({"list", "--archives", "-"}, [&] { return sliced; });
  EXPECT_EQ(fromStdin.status, 1);
  EXPECT_THAT(fromStdin.err, HasSubstr("stdin!/app/data.bin"));
  EXPECT_THAT(fromStdin.err, HasSubstr("slice"));
  const std::vector<uint8_t> solid = ReadWholeFile(Installer("inno-lzma2-solid"));
  const Result solidStdin = Invoke({"list", "--archives", "-"}, [&] { return solid; });
  EXPECT_EQ(solidStdin.status, 0) << solidStdin.err;
  EXPECT_EQ(
      test::MembersOf(solidStdin.out, "stdin").rows,
      test::MembersOf(Invoke({"list", "--archives", Installer("inno-lzma2-solid")}).out, Installer("inno-lzma2-solid"))
          .rows);
}

// Cut, flipped and sliceless installers: a warning naming what could not be read, the rows read
// before it, and never a crash.
TEST_F(InnoCliTest, DamagedInstallersEndWithAWarning) {
  const std::vector<uint8_t> solid = ReadWholeFile(Installer("inno-lzma2-solid"));
  const std::vector<uint8_t> apart = ReadWholeFile(Installer("inno-zlib"));
  // Where setup-0 (the setup data) and setup-1 (the files' data) start, as the offset table says.
  const auto offsets = [](const std::vector<uint8_t>& bytes) {
    const std::string id = "rDlPtS";
    const size_t table =
        static_cast<size_t>(std::search(bytes.begin(), bytes.end(), id.begin(), id.end()) - bytes.begin());
    const auto le32 = [&](size_t at) {
      return bytes.at(at) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16 |
             static_cast<size_t>(bytes.at(at + 3)) << 24;
    };
    return std::pair{le32(table + 32), le32(table + 36)};
  };
  struct Damage {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* says;
  };
  std::vector<Damage> cases;
  const auto [solidSetup, solidData] = offsets(solid);
  cases.push_back({"cut_program.exe",
                   std::vector<uint8_t>(solid.begin(), solid.begin() + static_cast<ptrdiff_t>(solidSetup + 2000)),
                   "cut short"});
  std::vector<uint8_t> header = solid;
  header.at(solidSetup + 64 + 20) ^= 0x40;  // inside the first block: its CRC-32 fails
  cases.push_back({"flip_header.exe", header, "CRC-32"});
  std::vector<uint8_t> data = apart;
  data.at(offsets(apart).second + 5000) ^= 0x40;  // inside the first file's compressed data
  cases.push_back({"flip_data.exe", data, "app/w32.exe"});
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.name);
    const std::string path = dir.Write(damage.name, damage.bytes);
    const Result got = Invoke({"list", "--archives", path});
    EXPECT_EQ(got.status, 1);
    EXPECT_THAT(got.err, HasSubstr(damage.name));
    EXPECT_THAT(got.err, HasSubstr(damage.says));
  }
  // A slice cut short, and one missing: the file whose data reaches into it is named.
  fs::create_directories(dir / "cut");
  fs::copy_file(Installer("inno-slices"), dir / "cut/inno-slices.exe");
  fs::copy_file(test::TestData("inno/inno-slices-1.bin"), dir / "cut/inno-slices-1.bin");
  const std::vector<uint8_t> second = ReadWholeFile(test::TestData("inno/inno-slices-2.bin"));
  dir.Write("cut/inno-slices-2.bin", std::vector<uint8_t>(second.begin(), second.begin() + 300000));
  fs::create_directories(dir / "missing");
  fs::copy_file(Installer("inno-slices"), dir / "missing/inno-slices.exe");
  fs::copy_file(test::TestData("inno/inno-slices-1.bin"), dir / "missing/inno-slices-1.bin");
  for (const char* folder : {"cut", "missing"}) {
    SCOPED_TRACE(folder);
    const std::string path = dir / (std::string(folder) + "/inno-slices.exe");
    const Result got = Invoke({"list", "--archives", path});
    EXPECT_EQ(got.status, 1);
    EXPECT_THAT(got.err, HasSubstr(path + "!/app/data.bin"));
  }
}

}  // namespace
}  // namespace pictrove
