// Group files against the peers that write them: Debian's icoextract (a program's icon group,
// byte for byte) and icoutils' wrestool -x (the same bytes, then memory it leaves
// uninitialised; cursor entries that count the hot spot in the size).
#include "resource/group_file.h"

#include <gtest/gtest.h>

#include <map>

#include "resource/file_names.h"
#include "support/icon_bytes.h"
#include "support/pe_builder.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

using test::Bytes;

const char* const kLaunchers[] = {"t32", "t64", "w32", "w64", "t64-arm", "w64-arm"};

std::string Launcher(const std::string& name) { return "/usr/lib/python3/dist-packages/distlib/" + name + ".exe"; }

std::string WrestoolName(const IconGroup& group) {
  return group.name.isString ? PrintableText(group.name.text) : std::to_string(group.name.id);
}

Bytes BuildFromFile(const std::string& path, const IconGroup& group) {
  FileSource source(path);
  return BuildGroupFile(source, group);
}

std::vector<std::string> PeFiles() {
  std::vector<std::string> files = {test::Fixture("groups.dll"), test::Fixture("groups64.dll"),
                                    test::Fixture("stored_entries.dll"), test::Fixture("stored_entries64.dll")};
  for (const char* name : kLaunchers) files.push_back(Launcher(name));
  return files;
}

// icoextract writes the N-th name of RT_GROUP_ICON in its first language. One Python process
// writes every group of every file through icoextract's own export, as its command does.
TEST(GroupFile, IconGroupsEqualIcoextract) {
  const test::TempDir dir;
  const std::vector<std::string> files = PeFiles();
  std::string command =
      "/usr/bin/python3 -c 'import sys\nfrom icoextract import IconExtractor\n"
      "for k, path in enumerate(sys.argv[2:]):\n"
      "  e = IconExtractor(path)\n"
      "  for n in range(len(e.list_group_icons())): e.export_icon(f\"{sys.argv[1]}/{k}-{n}.ico\", num=n)\n' " +
      dir.Path();
  for (const std::string& path : files) command += " '" + path + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(files[k]);
    FileSource source(files[k]);
    int number = -1;
    const ResourceName* previous = nullptr;
    for (const IconGroup& group : ReadIconGroups(source)) {
      if (group.type != kResIcon || (previous != nullptr && *previous == group.name)) continue;
      previous = &group.name;
      ++number;
      EXPECT_EQ(BuildGroupFile(source, group), ReadWholeFile(dir / (std::to_string(k) + "-" + std::to_string(number) + ".ico")))
          << "group " << WrestoolName(group);
    }
    EXPECT_GE(number, 0);
  }
}

// wrestool writes the group's entries, then the images at the offsets their size fields give.
TEST(GroupFile, GroupsEqualWrestool) {
  for (const std::string& path : PeFiles()) {
    SCOPED_TRACE(path);
    FileSource source(path);
    const std::vector<IconGroup> groups = ReadIconGroups(source);
    ASSERT_FALSE(groups.empty());
    for (const IconGroup& group : groups) {
      const bool cursor = group.type == kResCursor;
      const std::string command = std::string("wrestool -x -t") + (cursor ? "12" : "14") + " -n " +
                                  WrestoolName(group) + " -L " + std::to_string(*group.language) + " '" + path + "'";
      const Bytes theirs = test::Capture(command);
      const Bytes ours = BuildFromFile(path, group);
      ASSERT_GE(theirs.size(), ours.size()) << command;
      Bytes expected(theirs.begin(), theirs.begin() + static_cast<std::ptrdiff_t>(ours.size()));
      if (cursor) {
        // wrestool's entries count the hot spot's 4 bytes in the image size.
        for (size_t i = 0; i < group.images.size(); ++i) {
          const size_t sizeField = 6 + 16 * i + 8;
          StoreU32(&expected[sizeField], ByteView(expected).U32(static_cast<int64_t>(sizeField)) - 4);
        }
      }
      EXPECT_EQ(ours, expected) << command;
    }
  }
}

TEST(GroupFile, IconEntriesKeepTheGroupsFieldsCursorEntriesComeFromTheImages) {
  // Group entries whose fields all hold 0x77: a 256-pixel PNG, a 300-pixel-wide bitmap, a cursor.
  Bytes png = ReadWholeFile(test::Fixture("big256.png"));
  const Bytes wide = test::InfoHeader(300, 2 * 20, 32);
  Bytes cursor = {7, 0, 9, 0};
  const Bytes arrow = test::ImageData(32, 1, 5);
  cursor.insert(cursor.end(), arrow.begin(), arrow.end());
  const Bytes pe = test::BuildPe({
      {3, 1u, 0, png},
      {3, 2u, 0, wide},
      {1, 1u, 0, cursor},
      {14, 1u, 0, test::GroupData(1, {1, 2})},
      {12, 1u, 0, test::GroupData(2, {1})},
  });
  MemorySource source{ByteView(pe)};
  const std::vector<IconGroup> groups = ReadIconGroups(source);
  ASSERT_EQ(groups.size(), 2u);
  const Bytes icon = BuildGroupFile(source, groups[0]);
  const uint32_t pngSize = static_cast<uint32_t>(png.size());
  // The stored fields byte for byte; the sizes and offsets of the data written.
  Bytes expected = {0, 0, 1, 0, 2, 0, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77};
  PutU32(expected, pngSize);
  PutU32(expected, 38);
  expected.insert(expected.end(), {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77});
  PutU32(expected, 40);
  PutU32(expected, 38 + pngSize);
  expected.insert(expected.end(), png.begin(), png.end());
  expected.insert(expected.end(), wide.begin(), wide.end());
  EXPECT_EQ(icon, expected);

  // A cursor entry: the image's own sides, colour count 0, the RT_CURSOR data's hot spot.
  const Bytes cur = BuildGroupFile(source, groups[1]);
  Bytes expectedCursor = {0, 0, 2, 0, 1, 0, 32, 32, 0, 0, 7, 0, 9, 0};
  PutU32(expectedCursor, static_cast<uint32_t>(arrow.size()));
  PutU32(expectedCursor, 22);
  expectedCursor.insert(expectedCursor.end(), arrow.begin(), arrow.end());
  EXPECT_EQ(cur, expectedCursor);
}

// A resource compiler copies an icon file's entries into the group: grey + alpha, palette and
// 1-bit PNG images stored as 32 bits, the 194 x 313 image as 0 x 0. The group file is the icon
// file it was built from, in 32- and 64-bit programs alike.
TEST(GroupFile, AProgramsGroupGivesBackTheIconFileItWasBuiltFrom) {
  const Bytes original = ReadWholeFile(test::Fixture("stored_entries.ico"));
  for (const char* name : {"stored_entries.dll", "stored_entries64.dll"}) {
    SCOPED_TRACE(name);
    FileSource source(test::Fixture(name));
    const std::vector<IconGroup> groups = ReadIconGroups(source);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].images.size(), 4u);
    EXPECT_EQ(groups[0].images[0].bitCount, 16);  // what the image is, as listed
    EXPECT_EQ(groups[0].images[0].stored.bitCount, 32);
    EXPECT_EQ(groups[0].images[3].width, 194u);
    EXPECT_EQ(BuildGroupFile(source, groups[0]), original);
  }
}

// icotool's files, written again: the same bytes, but for the colour count that a cursor's
// entries leave 0.
TEST(GroupFile, AnIconFileWrittenAgainIsTheSameFile) {
  for (const char* name : {"three.ico", "modern.ico", "stored_entries.ico", "arrow.cur", "png48.cur"}) {
    SCOPED_TRACE(name);
    FileSource source(test::Fixture(name));
    const std::vector<IconGroup> groups = ReadIconGroups(source);
    ASSERT_EQ(groups.size(), 1u);
    Bytes expected = ReadWholeFile(test::Fixture(name));
    if (groups[0].type == kResCursor) {
      for (size_t i = 0; i < groups[0].images.size(); ++i) expected[6 + 16 * i + 2] = 0;
    }
    EXPECT_EQ(BuildGroupFile(source, groups[0]), expected);
  }
}

TEST(GroupFile, ALargeGroupIsRefused) {
  // One 4 MiB image named 65 times makes a group file above the bound.
  const Bytes pe = test::BuildPe({{3, 1u, 0, test::ImageData(1024, 32, 1)},
                                  {14, 1u, 0, test::GroupData(1, std::vector<uint16_t>(65, 1))}});
  MemorySource source{ByteView(pe)};
  const std::vector<IconGroup> groups = ReadIconGroups(source);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_THROW(BuildGroupFile(source, groups[0]), EGroupTooLarge);
}

}  // namespace
}  // namespace pictrove
