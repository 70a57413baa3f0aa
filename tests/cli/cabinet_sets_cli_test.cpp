// --archives over the cabinets libarchive cannot read, which libmspack reads: sets of volumes
// and Quantum folders (listed with --modern: the large icons are PNG images). The sets are written by tests/support/cab_builder.h and checked first with
// cabextract, the oracle: the rows of the volumes are the rows of the files cabextract extracts,
// name by name, each file once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <set>

#include "platform/streams.h"
#include "support/cab_builder.h"
#include "support/cli_run.h"
#include "support/member_rows.h"
#include "support/icon_bytes.h"
#include "support/pe_builder.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using test::CabFile;
using test::Invoke;
using test::Lines;
using test::Result;
using test::Shell;

// The rows of a listing by the member they come from: the part of its source after "!/", or
// after `folder` for files of a folder (with none, their paths). Every member is one volume's
// alone.
std::map<std::string, std::vector<std::string>> RowsByMember(const std::string& listing, const std::string& folder) {
  std::map<std::string, std::vector<std::string>> rows;
  std::map<std::string, std::string> volumeOf;
  for (const std::string& line : Lines(listing)) {
    const size_t tab = line.rfind('\t');
    const std::string source = line.substr(tab + 1);
    const size_t inside = source.find("!/");
    std::string member = source;  // a file outside any container: its path, after `folder`
    if (inside != std::string::npos) {
      member = source.substr(inside + 2);
    } else if (!folder.empty()) {
      member = source.substr(folder.size() + 1);
    }
    const std::string volume = source.substr(0, inside);
    EXPECT_EQ(volumeOf.emplace(member, volume).first->second, volume) << member << " comes from two volumes";
    rows[member].push_back(line.substr(0, tab));
  }
  return rows;
}

class CabinetSetsCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto data = [](const std::string& name) { return ReadWholeFile(test::TestData("icons/" + name)); };
    const test::Bytes icon = test::ImageData(32, 8, 3);
    tool = test::BuildPe({{3, 1u, 0, icon}, {14, 1u, 0, test::GroupData(1, {1})}});
    hopper = {"icons\\hopper.ico", data("hopper.ico")};
    pillow = {"icons\\pillow.ico", data("pillow.ico")};  // 100 KiB
    big = {"icons\\hopper_256x256.ico", data("hopper_256x256.ico")};  // 200 KiB
    python = {"icons\\python.ico", data("python.ico")};
    cursor = {"cursors\\deerstalker.cur", data("deerstalker.cur")};
    program = {"bin\\tool.exe", tool};
    readme = {"readme.txt", {'h', 'i', '\n'}};
  }

  // Writes the volumes of a set under `folder`, named as the set names them.
  void WriteSet(const std::string& folder, const std::vector<std::vector<uint8_t>>& volumes,
                const std::vector<std::string>& names) {
    for (size_t i = 0; i < volumes.size(); ++i) dir.Write(folder + "/" + names[i], volumes[i]);
  }

  // The oracle: cabextract extracts the whole set from its first volume, each file as it was;
  // the volumes listed together, and each alone, give the rows of the files it extracted.
  void ExpectOracle(const std::string& folder, const std::vector<std::string>& names, const std::vector<CabFile>& files) {
    SCOPED_TRACE(folder);
    const std::string set = dir / folder;
    ASSERT_EQ(Shell(dir.Path(), "cabextract -q -d '" + folder + ".out' '" + set + "/" + names[0] + "'"), 0);
    for (const CabFile& file : files) {
      std::string path = file.name;
      std::replace(path.begin(), path.end(), '\\', '/');
      EXPECT_EQ(ReadWholeFile(dir / (folder + ".out/" + path)), file.data) << path;
    }
    const Result ours = Invoke({"list", "--modern", "--archives", set});
    ASSERT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.err, "");
    const Result theirs = Invoke({"list", "--modern", dir / (folder + ".out")});
    const auto got = RowsByMember(ours.out, set);
    EXPECT_EQ(got, RowsByMember(theirs.out, dir / (folder + ".out")));
    EXPECT_EQ(got.size(), files.size() - 1);  // all but readme.txt
    std::multiset<std::string> alone;  // the folder's own order is the file system's
    for (const std::string& name : names) {
      const Result volume = Invoke({"list", "--modern", "--archives", set + "/" + name});
      EXPECT_EQ(volume.status, 0) << volume.err;
      EXPECT_EQ(volume.err, "");
      for (const std::string& line : Lines(volume.out)) alone.insert(line);
    }
    const std::vector<std::string> lines = Lines(ours.out);
    EXPECT_EQ(alone, std::multiset<std::string>(lines.begin(), lines.end()));
  }

  test::TempDir dir;
  std::vector<uint8_t> tool;
  CabFile hopper, pillow, big, python, cursor, program, readme;
};

// Two volumes, pillow.ico going on from the first into the second; three, the large icon
// passing through the second, which holds nothing else. cabextract lists what the builder wrote.
TEST_F(CabinetSetsCliTest, TheVolumesOfASetGiveEachFileOnce) {
  const std::vector<std::string> two = {"disk1.cab", "disk2.cab"};
  const std::vector<CabFile> twoFiles = {hopper, python, pillow, cursor, program, readme};
  WriteSet("two", test::BuildCabinetSet(twoFiles, two, 60000), two);
  const std::vector<std::string> three = {"a1.cab", "a2.cab", "a3.cab"};
  const std::vector<CabFile> threeFiles = {hopper, python, cursor, program, big, pillow, readme};
  WriteSet("three", test::BuildCabinetSet(threeFiles, three, 70000), three);
  const std::string listed = test::CaptureText("cabextract -l '" + dir / "three/a1.cab" + "'");
  EXPECT_THAT(listed, HasSubstr("204862 | 01.01.2025 12:00:00 | icons/hopper_256x256.ico"));
  ExpectOracle("two", two, twoFiles);
  ExpectOracle("three", three, threeFiles);
  // The middle volume of three holds no file of its own, and is no file with rows either.
  const Result middle = Invoke({"list", "--modern", "--archives", dir / "three/a2.cab"});
  EXPECT_EQ(middle.status, 0);
  EXPECT_EQ(middle.out + middle.err, "");
}

// A volume that cannot be had ends the set on its side: a warning names it, the member whose data
// needs it is passed over with it named, and every other member is read: those of the first
// volume before the cut, and the last volume's that start a folder of their own.
TEST_F(CabinetSetsCliTest, AVolumeThatCannotBeHadIsNamedAndTheRestIsRead) {
  const std::vector<std::string> names = {"a1.cab", "a2.cab", "a3.cab"};
  const std::vector<CabFile> files = {hopper, python, cursor, program, big, pillow, readme};
  const auto volumes = test::BuildCabinetSet(files, names, 70000);
  const auto other = test::BuildCabinetSet({python, big, hopper}, names, 50000);
  const struct {
    std::string folder;
    std::vector<uint8_t> middle;  // none: missing
    std::string why;
  } cases[] = {
      {"missing", {}, "cannot be opened"},
      {"foreign", other[1], "does not belong to this set (libmspack refuses to join it)"},
      {"garbage", std::vector<uint8_t>(100, 'x'), "is not a cabinet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    dir.Write(c.folder + "/a1.cab", volumes[0]);
    dir.Write(c.folder + "/a3.cab", volumes[2]);
    if (!c.middle.empty()) dir.Write(c.folder + "/a2.cab", c.middle);
    const std::string first = dir / (c.folder + "/a1.cab");
    const Result r = Invoke({"list", "--modern", "--archives", dir / c.folder});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pictrove-cli: warning: " + first + ": the next cabinet a2.cab " + c.why +
                         "; the members whose data needs it are passed over\n"
                         "pictrove-cli: warning: " + first + "!/icons/hopper_256x256.ico: cannot be decoded (its data needs "
                         "the next cabinet a2.cab, which " + c.why + "); passed over\n");
    const auto got = RowsByMember(r.out, dir / c.folder);
    EXPECT_EQ(got.count("icons/hopper_256x256.ico"), 0u);
    for (const char* member :
         {"icons/hopper.ico", "icons/python.ico", "cursors/deerstalker.cur", "bin/tool.exe", "icons/pillow.ico"}) {
      EXPECT_EQ(got.count(member), 1u) << member;
    }
  }
}

// The names a volume states for its neighbours are opened only as plain names beside it: one
// that would reach elsewhere is never opened, even where a volume lies there.
TEST_F(CabinetSetsCliTest, AVolumeNamedByAPathIsNeverOpened) {
  const struct {
    std::string next;     // as the first volume names it
    std::string reached;  // where it would lead, from the folder "set"
  } cases[] = {{"../disk2.cab", "disk2.cab"}, {"sub/disk2.cab", "set/sub/disk2.cab"},
               {"sub\\disk2.cab", "set/sub\\disk2.cab"}, {"..", "x"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.next);
    const auto volumes = test::BuildCabinetSet({hopper, pillow, python}, {"disk1.cab", c.next}, 40000);
    const std::string first = dir.Write("set/disk1.cab", volumes[0]);
    dir.Write(c.reached, volumes[1]);
    const Result r = Invoke({"list", "--modern", "--archives", first});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, ::testing::StartsWith("pictrove-cli: warning: " + first + ": the next cabinet " + c.next +
                                             " is not a plain file name, and is not opened; "));
    EXPECT_EQ(RowsByMember(r.out, "").size(), 1u);  // hopper.ico alone
    EXPECT_THAT(r.out, HasSubstr(first + "!/icons/hopper.ico\n"));
    fs::remove_all(dir / "set");
  }
}

// A set on a disk image or in a tar: the other volumes are the members beside the first, found
// whatever their letters' case (a plain ISO 9660 image shows A2.CAB where the set says a2.cab).
TEST_F(CabinetSetsCliTest, TheVolumesOfASetInsideAContainerAreTheMembersBesideIt) {
  const std::vector<std::string> names = {"a1.cab", "a2.cab", "a3.cab"};
  const std::vector<CabFile> files = {hopper, python, cursor, program, big, pillow, readme};
  WriteSet("disk/set", test::BuildCabinetSet(files, names, 70000), names);
  const Result direct = Invoke({"list", "--modern", "--archives", dir / "disk/set"});
  ASSERT_EQ(direct.status, 0) << direct.err;
  const auto want = RowsByMember(direct.out, dir / "disk/set");
  const struct {
    const char* container;
    std::string make;
  } cases[] = {{"rock.iso", "xorriso -as mkisofs -quiet -R -J -o rock.iso disk"},
               {"plain.iso", "xorriso -as mkisofs -quiet -o plain.iso disk"},
               {"set.tar", "tar cf set.tar -C disk set"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.container);
    ASSERT_EQ(Shell(dir.Path(), c.make), 0);
    const Result r = Invoke({"list", "--modern", "--archives", dir / c.container});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::map<std::string, std::vector<std::string>> got;
    for (const std::string& line : Lines(r.out)) {
      const size_t tab = line.rfind('\t');
      std::string member = line.substr(line.rfind("!/") + 2);
      std::transform(member.begin(), member.end(), member.begin(), [](unsigned char ch) { return std::tolower(ch); });
      got[member].push_back(line.substr(0, tab));
    }
    EXPECT_EQ(got, want);
  }
}

// From standard input a volume has no folder, so no neighbour: what it holds alone is read.
TEST_F(CabinetSetsCliTest, AVolumeFromStandardInputReadsWhatItHoldsAlone) {
  const std::vector<std::string> names = {"disk1.cab", "disk2.cab"};
  const auto volumes = test::BuildCabinetSet({hopper, python, pillow, cursor}, names, 60000);
  const std::string path = dir.Write("disk1.cab", volumes[0]);
  dir.Write("disk2.cab", volumes[1]);
  const Result fromFile = Invoke({"list", "--modern", "--archives", path});
  const Result r = Invoke({"list", "--modern", "--archives", "-"}, [&] { return volumes[0]; });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "pictrove-cli: warning: stdin: the next cabinet disk2.cab cannot be opened; the members whose "
                   "data needs it are passed over\n"
                   "pictrove-cli: warning: stdin!/icons/pillow.ico: cannot be decoded (its data needs the next cabinet "
                   "disk2.cab, which cannot be opened); passed over\n");
  auto expected = RowsByMember(fromFile.out, "");
  expected.erase("icons/pillow.ico");
  EXPECT_EQ(RowsByMember(r.out, ""), expected);
  EXPECT_EQ(expected.size(), 2u);
}

// A cabinet whose folder says Quantum is libmspack's: its stored folder is read, and damaged
// Quantum data is libmspack's failure, not libarchive's "Unsupported CAB compression"; a
// Quantum window libmspack does not decode passes its members over.
TEST_F(CabinetSetsCliTest, AQuantumFolderIsReadThroughLibmspack) {
  const uint16_t quantum = 0x1202;  // a window of 2^18 bytes
  std::vector<uint8_t> damaged =
      test::BuildCabinet({{{hopper, program}, 0}, {{python}, quantum}}, /*checksums=*/true);
  damaged[damaged.size() - 100] ^= 0xFF;  // in the Quantum folder's data: it fails its checksum
  const std::string path = dir.Write("q.cab", damaged);
  const std::string plain = dir.Write("plain.cab", test::BuildCabinet({{{hopper, program}, 0}}));
  const Result r = Invoke({"list", "--modern", "--archives", path});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "pictrove-cli: warning: " + path + "!/icons/python.ico: the container cannot be read further: the "
                       "compressed data cannot be decoded (libmspack error 9)\n");
  const Result stored = Invoke({"list", "--modern", "--archives", plain});
  EXPECT_EQ(RowsByMember(r.out, ""), RowsByMember(stored.out, ""));
  EXPECT_EQ(RowsByMember(r.out, "").size(), 2u);

  const std::string wide = dir.Write("wide.cab", test::BuildCabinet({{{python}, 0x1902}, {{hopper}, 0}}));
  const Result w = Invoke({"list", "--modern", "--archives", wide});
  EXPECT_EQ(w.status, 1);
  EXPECT_EQ(w.err, "pictrove-cli: warning: " + wide + "!/icons/python.ico: cannot be decoded (its folder states a "
                       "Quantum window of 2^25 bytes, which libmspack does not decode); passed over\n");
  EXPECT_THAT(w.out, HasSubstr(wide + "!/icons/hopper.ico\n"));
}

// A volume of a set or a Quantum cabinet kept in a program is read by libmspack over its range,
// the set's other volumes beside the program.
TEST_F(CabinetSetsCliTest, ACabinetInsideAProgramNeedingLibmspack) {
  const std::vector<std::string> names = {"setup.cab", "disk2.cab"};
  const auto volumes = test::BuildCabinetSet({hopper, pillow, python}, names, 40000);
  const test::Bytes icon = test::ImageData(32, 8, 1);
  const auto programWith = [&](std::vector<uint8_t> cabinet) {
    return test::BuildPe({{3, 1u, 0, icon}, {14, 1u, 0, test::GroupData(1, {1})}, {10, 7u, 0, std::move(cabinet)}});
  };
  const std::string setup = dir.Write("setup.exe", programWith(volumes[0]));
  dir.Write("disk2.cab", volumes[1]);
  const Result r = Invoke({"list", "--modern", "--archives", setup});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string set = dir.Write("set/setup.cab", volumes[0]);
  dir.Write("set/disk2.cab", volumes[1]);
  const Result plain = Invoke({"list", "--modern", "--archives", set});
  const auto rows = RowsByMember(r.out, "");
  EXPECT_EQ(rows.size(), 3u);  // the program's own rows, hopper.ico, pillow.ico
  for (const auto& [member, memberRows] : RowsByMember(plain.out, "")) EXPECT_EQ(rows.at(member), memberRows) << member;

  std::vector<uint8_t> damaged = test::BuildCabinet({{{python}, 0x1202}}, true);
  damaged[damaged.size() - 100] ^= 0xFF;
  const std::string quantum = dir.Write("quantum.exe", programWith(damaged));
  const Result q = Invoke({"list", "--modern", "--archives", quantum});
  EXPECT_EQ(q.status, 1);
  EXPECT_EQ(q.err, "pictrove-cli: warning: " + quantum + "!/icons/python.ico: the container cannot be read further: "
                       "the compressed data cannot be decoded (libmspack error 9)\n");
}

}  // namespace
}  // namespace pictrove
