// list --groups and save --format=groups.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "cli/cli.h"
#include "platform/streams.h"
#include "support/ani_builder.h"
#include "support/icon_bytes.h"
#include "support/ne_builder.h"
#include "support/pe_builder.h"
#include "support/cli_run.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

using test::Invoke;
using test::Result;

using test::Lines;

// Splits each line of text on tabs and returns field number `column` (0-based) of every line. The
// loop reads `column`+1 fields and keeps the last one read. For example, column 2 of
// "0\tquoted_number\t'101'\t1033..." reads three fields and yields "'101'".
std::vector<std::string> Column(const std::string& text, size_t column) {
  std::vector<std::string> out;
  for (const std::string& line : Lines(text)) {
    std::istringstream fields(line);
    std::string field;
    for (size_t i = 0; i <= column; ++i) std::getline(fields, field, '\t');
    out.push_back(field);
  }
  return out;
}

// Collects only the entries directly inside `folder`, without recursing. A set is used so that
// tests compare names regardless of directory order.
std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Each test gets its own temporary directory, so every "out" folder starts empty.
class GroupsCliTest : public ::testing::Test {
 protected:
  test::TempDir dir;
};

// Each line holds the group index, input stem, name, language, kind, size/depth and path,
// separated by tabs. Indexes run on across inputs, so the cursor file's only group is 2. The
// string name "101" is quoted to keep it apart from the numeric ID 101. A standalone .cur has no
// name or language, so both print as "-".
TEST_F(GroupsCliTest, ListPrintsOneLinePerGroup) {
  const std::string quoted = test::Fixture("quoted_number.dll");
  const std::string cursor = test::Fixture("arrow.cur");
  const Result r = Invoke({"list", "--groups", "--method=none", quoted, cursor});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(Lines(r.out), ElementsAre("0\tquoted_number\t'101'\t1033\tIcon\t32x32/4\t" + quoted,
                                        "1\tquoted_number\t101\t1033\tIcon\t16x16/8\t" + quoted,
                                        "2\tarrow\t-\t-\tCursor\t32x32/1\t" + cursor));
}

// Names and languages as wrestool -l writes them, in the same order.
TEST_F(GroupsCliTest, NamesAndLanguagesAsWrestoolListsThem) {
  // Builds the expected name-and-language pairs from wrestool's own listing and compares them, in
  // order, with columns 2 and 3 of ours.
  for (const char* name : {"groups.dll", "quoted_number.dll"}) {
    const std::string dll = test::Fixture(name);
    std::vector<std::string> expected;
    for (const std::string& line : Lines(test::CaptureText("wrestool -l '" + dll + "'"))) {
      // Keeps only resource types 12 and 14, the group cursor and group icon types; every other
      // resource line is skipped.
      if (line.find("--type=12 ") != 0 && line.find("--type=14 ") != 0) continue;
      // The +7 skips "--name=". The language value starts 12 characters after " --language="
      // begins, and runs to the next space. For example, "--type=14 --name=101 --language=1033
      // ..." gives "101 1033".
      const size_t at = line.find("--name=") + 7;
      const size_t language = line.find(" --language=");
      expected.push_back(line.substr(at, language - at) + " " +
                         line.substr(language + 12, line.find(' ', language + 12) - language - 12));
    }
    const std::string out = Invoke({"list", "--groups", dll}).out;
    const std::vector<std::string> names = Column(out, 2);
    const std::vector<std::string> languages = Column(out, 3);
    std::vector<std::string> ours;
    for (size_t i = 0; i < names.size(); ++i) ours.push_back(names[i] + " " + languages[i]);
    EXPECT_EQ(ours, expected) << name;
  }
}

// Group indexes across the three inputs are 0 to 6 for groups.dll, 7 for three.ico, and 8 and 9
// for quoted_number's '101' and 101. A name found in two languages gets the language appended
// (101-1031, 101-1033). A plain .ico input keeps its own file name.
TEST_F(GroupsCliTest, SaveNamesEachGroupsFile) {
  const std::string out = dir / "out";
  const Result r = Invoke({"save", "--format=groups", "--output=" + out, test::Fixture("groups.dll"),
                           test::Fixture("three.ico"), test::Fixture("quoted_number.dll")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FilesIn(out), (std::set<std::string>{"groups-POINTER.cur", "groups-1.cur", "groups-APP.ico",
                                                 "groups-PROG.ico", "groups-7.ico", "groups-101-1031.ico",
                                                 "groups-101-1033.ico", "three.ico", "quoted_number-101.ico",
                                                 "quoted_number-101~1.ico"}));
  // '101' and 101 both map to "quoted_number-101.ico". Group 9 comes later, so it takes the "~1"
  // suffix and the warning names it.
  EXPECT_EQ(r.err, "pictrove-cli: warning: group 9: " + out + "/quoted_number-101.ico is already written by an "
                   "earlier group; saved as " + out + "/quoted_number-101~1.ico\n");
  // An .ico input with one group is written back byte for byte.
  EXPECT_EQ(ReadWholeFile(out + "/three.ico"), ReadWholeFile(test::Fixture("three.ico")));
}

TEST_F(GroupsCliTest, SelectAndNoClobber) {
  const std::string out = dir / "out";
  const std::string dll = test::Fixture("groups.dll");
  // Selecting indexes 2 and 6 picks APP and 101-1033, matching the list order.
  EXPECT_EQ(Invoke({"save", "--format=groups", "--output=" + out, "--select=2,6", dll}).status, 0);
  EXPECT_EQ(FilesIn(out), (std::set<std::string>{"groups-APP.ico", "groups-101-1033.ico"}));
  // Emptying the file lets the test tell whether --no-clobber left it untouched.
  WriteWholeFile(out + "/groups-APP.ico", ByteView());
  // The range 2-3 covers APP, which already exists and is kept, and PROG, which is new and
  // written.
  const Result kept = Invoke({"save", "--format=groups", "--output=" + out, "--no-clobber", "--verbose", "--select=2-3", dll});
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(kept.err, "pictrove-cli: kept " + out + "/groups-APP.ico (--no-clobber)\n");
  EXPECT_TRUE(ReadWholeFile(out + "/groups-APP.ico").empty());
  EXPECT_TRUE(fs::exists(out + "/groups-PROG.ico"));
  // Indexes are 0-based, so 7 is one past the last of the 7 groups. This is a usage error with
  // status 2.
  const Result missing = Invoke({"save", "--format=groups", "--output=" + out, "--select=7", dll});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("--select: group 7 does not exist (7 groups)"), std::string::npos) << missing.err;
}

TEST_F(GroupsCliTest, NamesFromTheFileStayInsideTheFolder) {
  const test::Bytes image = test::ImageData(16, 4, 1);
  // One RT_ICON (type 3) with ID 1; each group added below lists icon 1. The group names cover
  // path traversal, a newline, a lone surrogate and an embedded NUL.
  std::vector<test::TestResource> resources = {{3, 1u, 0, image}};
  for (const std::u16string& name : {std::u16string(u"../../evil"), std::u16string(u"a\nb"), std::u16string(u"\xD800"),
                                     std::u16string(u"x/\0y", 4)}) {
    resources.push_back({14, name, 0, test::GroupData(1, {1})});
  }
  const std::string pe = dir.Write("in/app.exe", test::BuildPe(resources));
  const std::string out = dir / "out";
  const Result r = Invoke({"save", "--format=groups", "--output=" + out, pe});
  EXPECT_EQ(r.status, 0) << r.err;
  // The file names are rewritten so every file lands directly in out, and the lone surrogate
  // becomes U+FFFD.
  EXPECT_EQ(FilesIn(out), (std::set<std::string>{"app-____evil.ico", "app-a_b.ico", "app-\uFFFD.ico", "app-x__y.ico"}));
  // The list output keeps "../../evil" and the slash but still replaces the newline and the NUL,
  // so each record stays on one tab-separated line.
  EXPECT_THAT(Column(Invoke({"list", "--groups", pe}).out, 2),
              ElementsAre("'../../evil'", "'a_b'", "'\uFFFD'", "'x/_y'"));
}

TEST_F(GroupsCliTest, StandardInputAndPassedOverGroups) {
  const test::Bytes pe = test::BuildPe({{3, 1u, 0, test::ImageData(32, 8, 1)},
                                        {14, 1u, 0, test::GroupData(1, {1})},
                                        {14, 2u, 0, test::GroupData(1, {1, 9})}});
  // "-" reads the input from the callback as standard input; "stdin" serves as both stem and path.
  const Result r = Invoke({"list", "--groups", "--verbose", "-"}, [&] { return pe; });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0\tstdin\t1\t0\tIcon\t32x32/8\tstdin\n");
  // Group 2 lists a missing icon 9, so it is passed over rather than failing the run. --verbose
  // reports this, and only group 1 is listed and saved.
  EXPECT_EQ(r.err, "pictrove-cli: passed over -: icon group 2 language 0 passed over: no RT_ICON resource 9\n");
  const std::string out = dir / "out";
  EXPECT_EQ(Invoke({"save", "--format=groups", "--output=" + out, "-"}, [&] { return pe; }).status, 0);
  EXPECT_EQ(FilesIn(out), std::set<std::string>{"stdin-1.ico"});
}

// NE groups have names but no languages; a name stored twice takes the unique-name rule.
TEST_F(GroupsCliTest, NeGroupsListAndSaveWithoutLanguages) {
  // 'BAD' lists a missing icon, so it is passed over and takes no index. The second 'STAR'
  // therefore gets index 2, and is saved as STAR~1.
  const test::Bytes image = test::ImageData(16, 4, 1);
  const std::string icl = dir.Write("in/set.icl", test::BuildNe({
      {3, uint16_t{1}, image},
      {14, std::string("STAR"), test::GroupData(1, {1})},
      {14, uint16_t{5}, test::GroupData(1, {1})},
      {14, std::string("STAR"), test::GroupData(1, {1})},
      {14, std::string("BAD"), test::GroupData(1, {9})},
  }));
  const Result listed = Invoke({"list", "--groups", "--verbose", icl});
  EXPECT_EQ(listed.status, 0) << listed.err;
  // NE resources carry no language, so column 3 is "-" for every group.
  EXPECT_THAT(Lines(listed.out), ElementsAre("0\tset\t'STAR'\t-\tIcon\t16x16/4\t" + icl,
                                             "1\tset\t5\t-\tIcon\t16x16/4\t" + icl,
                                             "2\tset\t'STAR'\t-\tIcon\t16x16/4\t" + icl));
  EXPECT_EQ(listed.err, "pictrove-cli: passed over " + icl + ": icon group 'BAD' passed over: no RT_ICON resource 9\n");
  const std::string out = dir / "out";
  const Result saved = Invoke({"save", "--format=groups", "--output=" + out, icl});
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(FilesIn(out), (std::set<std::string>{"set-STAR.ico", "set-5.ico", "set-STAR~1.ico"}));
}

// An animated cursor: one cursor group per frame, named by its index; --verbose adds the
// sequence and where the header's counts differ.
TEST_F(GroupsCliTest, AnimatedCursorFramesAreGroups) {
  test::AniParts parts;
  parts.frames = {test::IconFile(2, {{test::ImageData(32, 1, 1), 32, 32, 3, 5}}),
                  test::IconFile(1, {{test::ImageData(16, 4, 2), 16, 16, 1, 4}})};
  // seq gives the frame shown at each step, and rate gives that step's length in jiffies.
  parts.seq = std::vector<uint32_t>{1, 0};
  parts.rate = std::vector<uint32_t>{4, 20};
  // The header claims 3 frames while only 2 are present. --verbose reports this mismatch instead
  // of rejecting the file.
  parts.headerFrames = 3;
  const std::string ani = dir.Write("in/busy.ani", test::BuildAni(parts));
  const Result listed = Invoke({"list", "--groups", "--verbose", ani});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_THAT(Lines(listed.out), ElementsAre("0\tbusy\t0\t-\tCursor\t32x32/1\t" + ani,
                                             "1\tbusy\t1\t-\tCursor\t16x16/4\t" + ani));
  EXPECT_EQ(listed.err, "pictrove-cli: " + ani + ": anih gives 3 frames, the file holds 2\n"
                        "pictrove-cli: " + ani + ": step 0: frame 1, 4 jiffies\n"
                        "pictrove-cli: " + ani + ": step 1: frame 0, 20 jiffies\n");
  // Without --verbose, neither the count mismatch nor the sequence is reported.
  EXPECT_EQ(Invoke({"list", "--groups", ani}).err, "");
  const std::string out = dir / "out";
  const Result saved = Invoke({"save", "--format=groups", "--output=" + out, ani});
  EXPECT_EQ(saved.status, 0) << saved.err;
  // Each frame is saved as a cursor named by its frame index, even frame 1, which is stored as an
  // icon.
  EXPECT_EQ(FilesIn(out), (std::set<std::string>{"busy-0.cur", "busy-1.cur"}));
  // The icon frame as a cursor file: type 2, hot spot 0,0.
  const std::vector<uint8_t> iconFrame = ReadWholeFile(out + "/busy-1.cur");
  // Offset 2 of the icon/cursor header is the file type: 1 for icon, 2 for cursor.
  EXPECT_EQ(ByteView(iconFrame).U16(2), 2);
  // The first directory entry starts at offset 6. Its bytes 4 to 7 hold the hot spot X and Y in a
  // cursor, so reading them as one U32 checks that both are 0.
  EXPECT_EQ(ByteView(iconFrame).U32(6 + 4), 0u);
}

TEST_F(GroupsCliTest, UsageErrors) {
  const std::string dll = test::Fixture("groups.dll");
  // --background and --transparent have no meaning for group output, and --groups belongs to list,
  // not save. Each case must exit with status 2 and print the usage text.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"save", "--format=groups", "--output=x", "--background=3", dll},
           {"save", "--format=groups", "--output=x", "--transparent", dll},
           {"save", "--groups", "--format=ico", "--output=x", dll},
       }) {
    const Result r = Invoke(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
    EXPECT_NE(r.err.find("Usage: pictrove-cli"), std::string::npos);
  }
}

}  // namespace
}  // namespace pictrove
