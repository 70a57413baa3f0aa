// save --format=xcursor: X cursor files per cursor source, and cursor themes from a map.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "cli/cli.h"
#include "platform/streams.h"
#include "support/ani_builder.h"
#include "support/cli_run.h"
#include "support/icon_bytes.h"
#include "support/ne_builder.h"
#include "support/pe_builder.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

using test::Invoke;
using test::Result;

// Collects the names of the folder's direct entries, links included, without descending; a set, so
// tests compare names regardless of the order the directory yields them.
std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Gives the target text stored in the link, not the resolved path, so tests can check that an
// alias points at a sibling name; a regular or missing file gives a marker that no expected target
// equals.
std::string LinkTarget(const std::string& path) {
  return fs::is_symlink(path) ? fs::read_symlink(path).string() : std::string("(not a link)");
}

// SetUp builds four cursor sources in one folder, and each test passes that folder as its only
// input.
class XcursorCliTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string in;

  void SetUp() override {
    // The same arrow bytes are reused as the first frame of busy.ani.
    const test::Bytes arrow = test::IconFile(kResCursor, {{test::ImageData(32, 1, 1), 32, 32, 3, 5}});
    dir.Write("in/arrow.cur", arrow);
    dir.Write("in/beam.cur", test::IconFile(kResCursor, {{test::ImageData(32, 4, 2), 32, 32, 16, 16}}));
    test::AniParts parts;
    parts.frames = {arrow, test::IconFile(kResCursor, {{test::ImageData(32, 8, 3), 32, 32, 1, 1}})};
    dir.Write("in/busy.ani", test::BuildAni(parts));
    // A program with a cursor group and an icon group, which is no cursor.
    dir.Write("in/app.dll", test::BuildPe({{1, 1u, 0, test::CursorResource(2, 2, test::ImageData(32, 1, 4))},
                                           {3, 1u, 0, test::ImageData(32, 4, 5)},
                                           {12, std::u16string(u"HAND"), 1033, test::GroupData(2, {1})},
                                           {14, 1u, 1033, test::GroupData(1, {1})}}));
    in = dir / "in";
  }
};

// Names are the source file stems; the program yields one file per cursor group, named stem-group,
// and its icon group yields none.
TEST_F(XcursorCliTest, OneFilePerCursorSource) {
  const std::string out = dir / "out";
  const Result r = Invoke({"save", "--format=xcursor", "--output=" + out, in});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FilesIn(out), (std::set<std::string>{"arrow", "beam", "busy", "app-HAND"}));
  const std::vector<uint8_t> busy = ReadWholeFile(out + "/busy");
  ASSERT_GE(busy.size(), 16u);
  // In the Xcursor header the word at offset 12 counts the table-of-contents entries; the two
  // same-sized frames of busy.ani give two.
  EXPECT_EQ(ByteView(busy).U32(12), 2u);  // two steps of one size
}

// The map mixes a comment, a blank line and uneven spaces around '=', so each must parse; 'wait'
// and the link 'left_ptr' exist before the save.
TEST_F(XcursorCliTest, ThemeFromAMapWithAliases) {
  const std::string out = dir / "icons";
  const std::string text = "# Windows set\nleft_ptr = arrow\n\npointer=app-HAND\n  watch =  busy \n";
  const std::string map = dir.Write("map.txt", std::vector<uint8_t>(text.begin(), text.end()));
  // What has the names first: a file, and a link to a file outside that must stay as it is.
  const std::string cursors = out + "/Win/cursors";
  fs::create_directories(cursors);
  const std::string outside = dir.Write("outside", test::Bytes{1, 2, 3});
  fs::create_symlink(outside, cursors + "/left_ptr");
  dir.Write("icons/Win/cursors/wait", test::Bytes{9});

  // Skipped sources are reported only with --verbose.
  const Result r = Invoke({"save", "--format=xcursor", "--output=" + out, "--theme=Win", "--map=" + map, "--verbose", in});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("pictrove-cli: skipped beam (not in --map)\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("skipped arrow"), std::string::npos) << r.err;
  EXPECT_EQ(ReadWholeFile(outside), (test::Bytes{1, 2, 3}));
  // The link is replaced by a regular file rather than written through, which would have changed
  // 'outside'.
  EXPECT_FALSE(fs::is_symlink(cursors + "/left_ptr"));
  const std::vector<uint8_t> index = ReadWholeFile(out + "/Win/index.theme");
  EXPECT_EQ(std::string(index.begin(), index.end()),
            "[Icon Theme]\nName=Win\nComment=Win cursors, made by Pictrove\nInherits=Adwaita\n");
  // Besides the three mapped names, the theme holds alias names for each, and 'wait' is replaced
  // by an alias.
  EXPECT_EQ(FilesIn(cursors), (std::set<std::string>{"left_ptr", "default", "arrow", "top_left_arrow", "pointer",
                                                     "hand2", "hand1", "watch", "wait"}));
  // Targets are bare names, so aliases resolve inside the cursors folder wherever the theme is
  // moved.
  for (const char* alias : {"default", "arrow", "top_left_arrow"}) EXPECT_EQ(LinkTarget(cursors + "/" + alias), "left_ptr");
  EXPECT_EQ(LinkTarget(cursors + "/hand2"), "pointer");
  EXPECT_EQ(LinkTarget(cursors + "/hand1"), "pointer");
  EXPECT_EQ(LinkTarget(cursors + "/wait"), "watch");
}

// A mapped cursor is written with the same bytes the plain save gives its source, so only its name
// and aliases differ.
TEST_F(XcursorCliTest, ThemeFilesAreThePlainSavesFiles) {
  const std::string text = "xterm = beam\n";
  const std::string map = dir.Write("map.txt", std::vector<uint8_t>(text.begin(), text.end()));
  ASSERT_EQ(Invoke({"save", "--format=xcursor", "--output=" + (dir / "plain"), in}).status, 0);
  ASSERT_EQ(Invoke({"save", "--format=xcursor", "--output=" + (dir / "t"), "--theme=T", "--map=" + map, in}).status, 0);
  EXPECT_EQ(ReadWholeFile(dir / "t/T/cursors/xterm"), ReadWholeFile(dir / "plain/beam"));
  EXPECT_EQ(LinkTarget(dir / "t/T/cursors/text"), "xterm");
}

// Each bad map must fail with status 1 and leave no theme folder, so the map is checked in full
// before anything is written.
TEST_F(XcursorCliTest, BadMapsWriteNothing) {
  const std::pair<std::string, std::string> cases[] = {
      {"left_ptr = nothing\n", "line 1: no cursor is named 'nothing' (the cursors are "},
      {"\n../x = arrow\n", "line 2: '../x' is not a cursor name"},
      {"left_ptr arrow\n", "line 1: not XCURSORNAME = SOURCE"},
      {"a = arrow\na = beam\n", "line 2: 'a' is given twice"},
  };
  for (const auto& [text, message] : cases) {
    // The map file and output folder are reused by every case; a case that wrote anything would
    // also fail the cases after it.
    const std::string map = dir.Write("bad.txt", std::vector<uint8_t>(text.begin(), text.end()));
    const std::string out = dir / "bad";
    const Result r = Invoke({"save", "--format=xcursor", "--output=" + out, "--theme=T", "--map=" + map, in});
    EXPECT_EQ(r.status, 1) << text;
    // The message is found as a substring, so the first case checks only the start before the
    // listed cursor names.
    EXPECT_NE(r.err.find("--map " + map + ": " + message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out + "/T")) << text;
  }
  // Option combinations are refused with status 2, apart from the status 1 of a bad map's content.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"save", "--format=xcursor", "--output=x", "--theme=T", in},
           {"save", "--format=xcursor", "--output=x", "--select=0", in},
           {"save", "--format=groups", "--output=x", "--theme=T", "--map=m", in},
       }) {
    EXPECT_EQ(Invoke(args).status, 2) << ::testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace pictrove
