/*
 * Tests the reading of icon and cursor groups from PE programs and from .ico/.cur files, each
 * group listed with its images resolved to their data. A group that cannot be read whole is
 * reported to a callback with a reason, and reading goes on with the next group. A malformed
 * header or directory throws instead. ReadBytes runs the reader over bytes in memory and turns
 * groups and reports into comparable strings. The options tests show filtering to one type,
 * stopping from onGroup, and a cap on passed-over groups that ends the read with EAbort.
 */
#include "resource/icon_groups.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/streams.h"
#include "resource/file_names.h"
#include "support/icon_bytes.h"
#include "support/group_lines.h"
#include "support/pe_builder.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

using test::Bytes;
using test::Describe;
using test::TestResource;
using ::testing::ElementsAre;

// Standard Windows resource type IDs for cursor, icon and their group directories; resources built
// by test::BuildPe are keyed by these.
constexpr uint32_t kRtCursor = 1;
constexpr uint32_t kRtIcon = 3;
constexpr uint32_t kRtGroupCursor = 12;
constexpr uint32_t kRtGroupIcon = 14;

// What one read gave, in the order the reader delivered it: described groups, and passed-over
// groups as their description plus the reason.
struct Read {
  std::vector<std::string> groups;
  std::vector<std::string> passedOver;
};

// A passed-over group's type, source, name and language are copied into an IconGroup so Describe
// prints the same prefix as for a read group, e.g. "Icon 4 0: no images".
Read ReadBytes(const Bytes& bytes) {
  MemorySource source{ByteView(bytes)};
  Read read;
  for (const IconGroup& group : ReadIconGroups(source, [&](const PassedOverGroup& skipped) {
         IconGroup key;
         key.type = skipped.type;
         key.source = skipped.source;
         key.name = skipped.name;
         key.language = skipped.language;
         read.passedOver.push_back(Describe(key) + " " + skipped.reason);
       })) {
    read.groups.push_back(Describe(group));
  }
  return read;
}

TEST(IconGroups, WindresProgramsIn32And64Bits) {
  // Stored order: types by ID, names (strings first), languages by ID.
  for (const char* dll : {"groups.dll", "groups64.dll"}) {
    SCOPED_TRACE(dll);
    FileSource source(test::Fixture(dll));
    std::vector<std::string> seen;
    for (const IconGroup& group : ReadIconGroups(source)) seen.push_back(Describe(group));
    EXPECT_THAT(seen, ElementsAre("Cursor 'POINTER' 1033: 48x48/32", "Cursor 1 1033: 32x32/1",
                                  "Icon 'APP' 1033: 16x16/32 32x32/32 48x48/32 256x256/32",
                                  "Icon 'PROG' 1033: 32x32/32",
                                  "Icon 7 1033: 16x16/8", "Icon 101 1031: 32x32/4",
                                  "Icon 101 1033: 32x32/4 16x16/4 48x48/4"));
  }
}

TEST(IconGroups, ImagesResolvedToTheirData) {
  FileSource source(test::Fixture("groups.dll"));
  const std::vector<IconGroup> groups = ReadIconGroups(source);
  // The seven groups in the stored order shown in the previous test: [0] is the PNG cursor
  // 'POINTER', [1] cursor 1, [5] Icon 101 in language 1031.
  ASSERT_EQ(groups.size(), 7u);
  // The PNG cursor: hot spot from the RT_CURSOR data, image data after it.
  const GroupImage& pointer = groups[0].images.at(0);
  EXPECT_TRUE(pointer.png);
  EXPECT_EQ(pointer.hotSpotX, 9);
  EXPECT_EQ(pointer.hotSpotY, 11);
  EXPECT_EQ(source.Bytes(pointer.offset, 8), Bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
  const GroupImage& arrow = groups[1].images.at(0);
  EXPECT_EQ(arrow.hotSpotX, 3);
  EXPECT_EQ(arrow.hotSpotY, 5);
  EXPECT_FALSE(arrow.png);
  // A bitmap image starts with its info header, whose first field is its own size, 40.
  EXPECT_EQ(ByteView(source.Bytes(arrow.offset, 4)).U32(0), 40u);
  // A 4-bit image: planes and bits from its info header, 16 colours.
  const GroupImage& red = groups[5].images.at(0);
  EXPECT_EQ(red.planes, 1);
  EXPECT_EQ(red.colorCount, 16);
  // 744 = 40-byte info header + 16 colours × 4 = 64 palette bytes + 32 rows × 16 bytes of 4-bit
  // pixels (512) + 32 rows × 4 bytes of 1-bit mask (128).
  EXPECT_EQ(red.size, 744u);
}

Bytes Image(int32_t width, uint16_t bits, uint8_t seed) { return test::ImageData(width, bits, seed); }

TEST(IconGroups, ImageOfTheGroupsLanguageElseTheFirstLanguage) {
  const Bytes german = Image(16, 4, 1);
  const Bytes english = Image(32, 4, 2);
  // Group 1031 finds RT_ICON 5 in its own language, the 16-pixel image; group 1041 has no 1041
  // image, so it takes the 1033 one, 32 pixels.
  const Bytes pe = test::BuildPe({
      {kRtIcon, 5u, 1033, english},
      {kRtIcon, 5u, 1031, german},
      {kRtGroupIcon, 1u, 1031, test::GroupData(1, {5})},
      {kRtGroupIcon, 1u, 1041, test::GroupData(1, {5})},
  });
  EXPECT_THAT(ReadBytes(pe).groups, ElementsAre("Icon 1 1031: 16x16/4", "Icon 1 1041: 32x32/4"));
}

TEST(IconGroups, DamagedGroupsArePassedOverWhole) {
  const Bytes notAnImage(100, 0);
  // Groups 1 to 5 and the cursor group each fail one way: a missing RT_ICON 9, data that is no
  // image, a zero-sized info header, no entries, 6 bytes claiming 3 entries, and cursor data of
  // only a hot spot. Group 6 names image 1 twice and both are kept.
  const Bytes pe = test::BuildPe({
      {kRtIcon, 1u, 0, Image(32, 8, 3)},
      {kRtIcon, 2u, 0, notAnImage},
      {kRtIcon, 3u, 0, Bytes(test::InfoHeader(0, 0, 8))},
      {kRtCursor, 1u, 0, Bytes{1, 0, 2, 0}},
      {kRtGroupIcon, 1u, 0, test::GroupData(1, {1, 9})},
      {kRtGroupIcon, 2u, 0, test::GroupData(1, {1, 2})},
      {kRtGroupIcon, 3u, 0, test::GroupData(1, {3})},
      {kRtGroupIcon, 4u, 0, test::GroupData(1, {})},
      {kRtGroupIcon, 5u, 0, Bytes{0, 0, 1, 0, 3, 0}},
      {kRtGroupCursor, 1u, 0, test::GroupData(2, {1})},
      {kRtGroupIcon, 6u, 0, test::GroupData(1, {1, 1})},
  });
  const Read read = ReadBytes(pe);
  EXPECT_THAT(read.groups, ElementsAre("Icon 6 0: 32x32/8 32x32/8"));
  EXPECT_THAT(read.passedOver,
              ElementsAre("Icon 1 0: no RT_ICON resource 9",
                          "Icon 2 0: image data that is neither a bitmap info header nor PNG",
                          "Icon 3 0: a bitmap info header with impossible measures", "Icon 4 0: no images",
                          "Icon 5 0: group data shorter than its entries",
                          "Cursor 1 0: cursor data without an image"));
}

TEST(IconGroups, ImageDataRunningPastTheEndPassesTheGroupOver) {
  Bytes pe = test::BuildPe({
      {kRtGroupIcon, 1u, 0, test::GroupData(1, {1})},
      {kRtIcon, 1u, 0, Image(32, 4, 1)},
  });
  // RT_ICON 1 is the last resource built, so cutting 100 bytes leaves its data entry pointing past
  // the end.
  pe.resize(pe.size() - 100);
  EXPECT_THAT(ReadBytes(pe).passedOver, ElementsAre("Icon 1 0: resource data outside the file"));
}

TEST(IconGroups, NamesKeptAsStored) {
  // A path, an embedded NUL and newline, a lone high surrogate and non-ASCII text; each must come
  // back unchanged as a string name.
  const std::u16string hostile[] = {u"../../etc/x", std::u16string(u"a\0b\n", 4), u"\xD800z", u"日本"};
  std::vector<TestResource> resources = {{kRtIcon, 1u, 0, Image(16, 4, 1)}};
  for (const std::u16string& name : hostile) resources.push_back({kRtGroupIcon, name, 0, test::GroupData(1, {1})});
  const Bytes pe = test::BuildPe(resources);
  MemorySource source{ByteView(pe)};
  const std::vector<IconGroup> groups = ReadIconGroups(source);
  ASSERT_EQ(groups.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(groups[i].name.isString);
    EXPECT_EQ(groups[i].name.text, hostile[i]);
  }
}

TEST(IconGroups, IconAndCursorFilesAreOneGroup) {
  EXPECT_THAT(ReadBytes(ReadWholeFile(test::Fixture("three.ico"))).groups,
              ElementsAre("Icon - -: 32x32/4 16x16/4 48x48/4"));
  FileSource cursor(test::Fixture("arrow.cur"));
  const std::vector<IconGroup> groups = ReadIconGroups(cursor);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_TRUE(groups[0].IsFileGroup());
  EXPECT_EQ(groups[0].images.at(0).hotSpotX, 3);
  EXPECT_EQ(groups[0].images.at(0).hotSpotY, 5);
  // An entry whose data lies outside the file passes the file's group over.
  Bytes cut = ReadWholeFile(test::Fixture("three.ico"));
  // Losing one byte leaves the last entry's image data outside the file.
  cut.resize(cut.size() - 1);
  EXPECT_THAT(ReadBytes(cut).passedOver, ElementsAre("Icon - -: image data outside the file"));
}

TEST(IconGroups, FilesWithoutGroups) {
  EXPECT_TRUE(ReadBytes(ReadWholeFile(test::Fixture("bitmaps_only.dll"))).groups.empty());
  EXPECT_TRUE(ReadBytes(Bytes{'M', 'Z'}).groups.empty());
  EXPECT_TRUE(ReadBytes(Bytes(1000, 0x20)).groups.empty());
  Bytes dos(128, 0);
  dos[0] = 'M';
  dos[1] = 'Z';
  // e_lfanew, at offset 60, points to offset 64, which holds zeros rather than a "PE" signature.
  dos[60] = 64;
  EXPECT_TRUE(ReadBytes(dos).groups.empty());  // a DOS program: no "PE" signature
}

TEST(IconGroups, MalformedHeadersOrDirectoryEndTheFile) {
  Bytes pe = test::BuildPe({{kRtGroupIcon, 1u, 0, test::GroupData(1, {1})}, {kRtIcon, 1u, 0, Image(16, 4, 1)}});
  Bytes lfanew = pe;
  // An e_lfanew far past the end is a bounds error, not a file without groups.
  StoreU32(&lfanew[60], 0x7FFFFFF0);
  EXPECT_THROW(ReadBytes(lfanew), EBoundsError);
  Bytes root = pe;
  StoreU16(&root[0x400 + 14], 0xFFFF);  // the root directory claims more entries than there are
  EXPECT_THROW(ReadBytes(root), EBoundsError);
}

// Directories that share each other's entries make a small file name billions of groups; the
// bounded work ends it.
TEST(IconGroups, SharedDirectoriesEndInBoundedWork) {
  // A resource section built by hand: a root directory whose one ID entry has the high bit set,
  // marking a subdirectory, at 24 = 16-byte header + one 8-byte entry.
  Bytes section;
  auto directory = [&](uint16_t ids) {
    for (int i = 0; i < 14; ++i) section.push_back(0);
    PutU16(section, ids);
  };
  directory(1);
  PutU32(section, kRtGroupIcon);
  PutU32(section, 0x80000000u | 24);
  directory(0xFFFF);  // names, all sharing one language directory
  // The language directory follows the name directory's header and its 65535 entries: 24 + 16 +
  // 524280 = 524320.
  const uint32_t languages = 24 + 16 + 8 * 0xFFFF;
  for (uint32_t i = 0; i < 0xFFFF; ++i) {
    PutU32(section, i);
    PutU32(section, 0x80000000u | languages);
  }
  directory(0xFFFF);  // languages, all sharing one data entry
  const uint32_t dataEntry = languages + 16 + 8 * 0xFFFF;
  for (uint32_t i = 0; i < 0xFFFF; ++i) {
    PutU32(section, i);
    PutU32(section, dataEntry);
  }
  // The shared data entry: the RVA of the group data placed right after this 16-byte entry, size
  // 20 (6-byte header + one 14-byte entry), then two zero fields.
  PutU32(section, test::ResourceRva({}) + dataEntry + 16);
  PutU32(section, 20);
  PutU32(section, 0);
  PutU32(section, 0);
  const Bytes group = test::GroupData(1, {1});
  section.insert(section.end(), group.begin(), group.end());
  const Bytes pe = test::BuildPeAround(section);
  MemorySource source{ByteView(pe)};
  size_t passedOver = 0;
  GroupReadOptions options;
  options.onPassedOver = [&](const PassedOverGroup&) { ++passedOver; };
  // Each of the 65535 × 65535 name and language pairs is a group naming a missing RT_ICON 1. The
  // read passes over exactly kMaxPassedOverGroups of them and then throws.
  EXPECT_THROW(ReadIconGroups(source, options), EAbort);
  EXPECT_EQ(passedOver, size_t{kMaxPassedOverGroups});
}

TEST(IconGroups, StopsWhenAskedAndReadsOneTypeOnly) {
  FileSource source(test::Fixture("groups.dll"));
  std::vector<std::string> seen;
  GroupReadOptions options;
  options.onlyType = kResIcon;
  options.onGroup = [&](IconGroup&& group) {
    seen.push_back(Describe(group));
    // Returning false after the second group stops the read, so only two groups are seen.
    return seen.size() < 2;
  };
  ReadIconGroups(source, options);
  EXPECT_THAT(seen, ElementsAre("Icon 'APP' 1033: 16x16/32 32x32/32 48x48/32 256x256/32", "Icon 'PROG' 1033: 32x32/32"));
}

}  // namespace
}  // namespace pictrove
