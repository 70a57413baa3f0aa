// The group reader over 16-bit NE files: programs and .ICL icon libraries built here, checked
// against icoutils' wrestool, damaged tables, and the NE fonts of Debian's Wine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "platform/streams.h"
#include "resource/file_names.h"
#include "resource/icon_groups.h"
#include "support/icon_bytes.h"
#include "support/group_lines.h"
#include "support/ne_builder.h"
#include "support/pe_builder.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

using test::Bytes;
using test::Describe;
using ::testing::ElementsAre;

// Windows resource type numbers as they appear in the NE resource table: the reader reports groups
// of types 12 and 14, whose entries name images of types 1 and 3 by ID.
constexpr uint16_t kRtCursor = 1;
constexpr uint16_t kRtIcon = 3;
constexpr uint16_t kRtGroupCursor = 12;
constexpr uint16_t kRtGroupIcon = 14;

// Collects one run of the reader: each delivered group as a Describe line, each passed-over group
// as its Describe prefix plus the reason, and whether the run ended in an EBoundsError.
struct Read {
  std::vector<std::string> groups;
  std::vector<std::string> passedOver;
  bool malformed = false;
};

// Groups delivered before an EBoundsError stay in the result, so a case can expect both groups and
// malformed at once.
Read ReadBytes(const Bytes& bytes) {
  MemorySource source{ByteView(bytes)};
  Read read;
  GroupReadOptions options;
  options.onGroup = [&](IconGroup&& group) {
    EXPECT_EQ(group.source, GroupSourceKind::Ne);
    read.groups.push_back(Describe(group));
    return true;
  };
  // A passed-over group has no images, so a bare IconGroup carrying only its type and name gives
  // it the same "Icon 2 -:" prefix that delivered groups print.
  options.onPassedOver = [&](const PassedOverGroup& skipped) {
    IconGroup key;
    key.type = skipped.type;
    key.name = skipped.name;
    read.passedOver.push_back(Describe(key) + " " + skipped.reason);
  };
  try {
    ReadIconGroups(source, options);
  } catch (const EBoundsError&) {
    read.malformed = true;
  }
  return read;
}

// Image payloads of distinct sizes and bit counts; kArrow is the one-bit picture the cursor
// resource wraps.
const Bytes kIcon32 = test::ImageData(32, 4, 1);
const Bytes kIcon16 = test::ImageData(16, 4, 2);
const Bytes kIcon16x8 = test::ImageData(16, 8, 3);
const Bytes kArrow = test::ImageData(32, 1, 4);

// Builds one group directory entry with height equal to width and one plane; the colour count is 1
// << bits below 8 bits and 0 from 8 up, so 4 bits gives 16 and 8 bits gives 0.
test::GroupEntry Entry(uint16_t width, uint16_t bits, size_t size, uint16_t id) {
  return {width, width, static_cast<uint8_t>(bits < 8 ? 1 << bits : 0), 1, bits, static_cast<uint32_t>(size), id};
}

// A program of two icon groups (a named one of two sizes, a numbered one) and two cursor
// groups over one cursor, in that table order; icons before the groups, as rc writes them.
std::vector<test::NeResource> Program() {
  // The cursor resource puts hot spot 3,5 before kArrow; both cursor groups point at cursor ID 4
  // and give the whole resource's size as their byte count.
  const Bytes cursor = test::CursorResource(3, 5, kArrow);
  return {
      {kRtCursor, uint16_t{4}, cursor},
      {kRtIcon, uint16_t{1}, kIcon32},
      {kRtIcon, uint16_t{2}, kIcon16},
      {kRtIcon, uint16_t{3}, kIcon16x8},
      {kRtGroupCursor, std::string("POINTER"), test::CompiledGroupData(2, {Entry(32, 1, cursor.size(), 4)})},
      {kRtGroupCursor, uint16_t{2}, test::CompiledGroupData(2, {Entry(32, 1, cursor.size(), 4)})},
      {kRtGroupIcon, std::string("APP"),
       test::CompiledGroupData(1, {Entry(32, 4, kIcon32.size(), 1), Entry(16, 4, kIcon16.size(), 2)})},
      {kRtGroupIcon, uint16_t{7}, test::CompiledGroupData(1, {Entry(16, 8, kIcon16x8.size(), 3)})},
  };
}

// Offsets in the table are scaled by 1 << shift, so 4 places data on 16-byte units and 9 on
// 512-byte units; groups come out in table order, with string names quoted.
TEST(NeGroups, ProgramsWithShiftsOf4And9) {
  for (const uint16_t shift : {uint16_t{4}, uint16_t{9}}) {
    SCOPED_TRACE(shift);
    const Read read = ReadBytes(test::BuildNe(Program(), {shift}));
    EXPECT_THAT(read.groups, ElementsAre("Cursor 'POINTER' -: 32x32/1", "Cursor 2 -: 32x32/1",
                                         "Icon 'APP' -: 32x32/4 16x16/4", "Icon 7 -: 16x16/8"));
    EXPECT_TRUE(read.passedOver.empty());
    EXPECT_FALSE(read.malformed);
  }
}

// The arrow's bytes equal kArrow alone, so the reader steps past the hot-spot words, and sizes
// come from the entries rather than from the padded resource lengths.
TEST(NeGroups, ImagesResolvedToTheirDataWithoutThePadding) {
  const Bytes ne = test::BuildNe(Program(), {9});
  MemorySource source{ByteView(ne)};
  const std::vector<IconGroup> groups = ReadIconGroups(source);
  ASSERT_EQ(groups.size(), 4u);
  const GroupImage& arrow = groups[0].images.at(0);
  EXPECT_EQ(arrow.hotSpotX, 3);
  EXPECT_EQ(arrow.hotSpotY, 5);
  EXPECT_EQ(source.Bytes(arrow.offset, arrow.size), kArrow);
  // groups[2] is 'APP' and image 1 its 16x16 entry; colorCount 16 comes from Entry's 1 << 4.
  const GroupImage& small = groups[2].images.at(1);
  EXPECT_EQ(small.id, 2);
  EXPECT_EQ(source.Bytes(small.offset, small.size), kIcon16);
  EXPECT_EQ(small.colorCount, 16);
}

// An entry whose byte count is 0 or more than the resource holds takes the resource's padded
// length, as wrestool does.
TEST(NeGroups, ByteCountsThatDoNotFitTakeTheResourceLength) {
  // Both groups point at icon 1, one with byte count 0 and one with 100000, more than the resource
  // holds.
  std::vector<test::NeResource> resources = {
      {kRtIcon, uint16_t{1}, kIcon32},
      {kRtGroupIcon, uint16_t{1}, test::CompiledGroupData(1, {Entry(32, 4, 0, 1)})},
      {kRtGroupIcon, uint16_t{2}, test::CompiledGroupData(1, {Entry(32, 4, 100000, 1)})},
  };
  const Bytes ne = test::BuildNe(resources, {9});
  MemorySource source{ByteView(ne)};
  const std::vector<IconGroup> groups = ReadIconGroups(source);
  ASSERT_EQ(groups.size(), 2u);
  // With shift 9 the resource length is rounded up to 512: a 700-byte image would take (700 + 511)
  // / 512 * 512 = 1024.
  for (const IconGroup& group : groups) EXPECT_EQ(group.images.at(0).size, (kIcon32.size() + 511) / 512 * 512);
}

// A file that ends right after its last resource's data, without the padding to the next
// alignment unit: the group and its images are still read.
TEST(NeGroups, TheLastResourcesPaddingMayBeMissing) {
  // With a byte count of 0 the image takes the padded resource length, which now runs past the
  // shortened end, and the group must still be read.
  for (const bool entrySizes : {true, false}) {
    SCOPED_TRACE(entrySizes);
    const Bytes group = test::CompiledGroupData(1, {Entry(32, 4, entrySizes ? kIcon32.size() : 0, 1)});
    // The image last: its data ends the file.
    Bytes ne = test::BuildNe({{kRtGroupIcon, uint16_t{1}, group}, {kRtIcon, uint16_t{1}, kIcon32}}, {9});
    // Removes only the padding after the image: for 700 bytes that is (512 - 188) % 512 = 324, and
    // the outer % 512 removes nothing when the size is already a multiple of 512.
    ne.resize(ne.size() - (512 - kIcon32.size() % 512) % 512);
    const Read imageLast = ReadBytes(ne);
    EXPECT_THAT(imageLast.groups, ElementsAre("Icon 1 -: 32x32/4"));
    // The group last.
    ne = test::BuildNe({{kRtIcon, uint16_t{1}, kIcon32}, {kRtGroupIcon, uint16_t{1}, group}}, {9});
    // The group data is shorter than 512 bytes, so all of its unit after the data is padding.
    ne.resize(ne.size() - (512 - group.size()));
    EXPECT_THAT(ReadBytes(ne).groups, ElementsAre("Icon 1 -: 32x32/4"));
  }
}

// Groups and names in wrestool's listing, and each group's images equal to the ones wrestool
// extracts (whose data may run on through the alignment padding).
TEST(NeGroups, AsWrestoolReadsThem) {
  test::TempDir dir;
  for (const uint16_t shift : {uint16_t{4}, uint16_t{9}}) {
    SCOPED_TRACE(shift);
    const std::string path = dir.Write("prog" + std::to_string(shift) + ".exe", test::BuildNe(Program(), {shift}));
    std::vector<std::string> listed;
    std::istringstream lines(test::CaptureText("wrestool -l '" + path + "'"));
    for (std::string line; std::getline(lines, line);) {
      // Keeps only listing lines for the two group types; substr(7, 2) takes the two digits after
      // "--type=", and the name runs from "--name=" to the next space.
      if (line.rfind("--type=12 ", 0) != 0 && line.rfind("--type=14 ", 0) != 0) continue;
      const size_t at = line.find("--name=") + 7;
      listed.push_back(line.substr(7, 2) + " " + line.substr(at, line.find(' ', at) - at));
    }
    EXPECT_THAT(listed, ElementsAre("12 'POINTER'", "12 2", "14 'APP'", "14 7"));

    FileSource source(path);
    const std::vector<IconGroup> groups = ReadIconGroups(source);
    ASSERT_EQ(groups.size(), 4u);
    for (const IconGroup& group : groups) {
      const std::string name = group.name.isString ? PrintableText(group.name.text) : std::to_string(group.name.id);
      const std::string type = group.type == kResCursor ? "12" : "14";
      const std::string file = dir / ("x" + type + name);
      test::Capture("wrestool -x --type=" + type + " --name=" + name + " -o '" + file + "' '" + path + "'");
      FileSource extracted(file);
      // The file wrestool extracts is read on its own and must give exactly one group with the
      // same image count.
      const std::vector<IconGroup> theirs = ReadIconGroups(extracted);
      ASSERT_EQ(theirs.size(), 1u) << name;
      ASSERT_EQ(theirs[0].images.size(), group.images.size()) << name;
      for (size_t i = 0; i < group.images.size(); ++i) {
        const GroupImage& ours = group.images[i];
        const GroupImage& wrestools = theirs[0].images[i];
        EXPECT_EQ(ours.hotSpotX, wrestools.hotSpotX);
        EXPECT_EQ(ours.hotSpotY, wrestools.hotSpotY);
        EXPECT_EQ(ours.stored, wrestools.stored);
        // wrestool's image may run on through the padding, so it is at least as long, and only our
        // size's bytes are compared.
        ASSERT_GE(wrestools.size, ours.size);
        EXPECT_EQ(extracted.Bytes(wrestools.offset, ours.size), source.Bytes(ours.offset, ours.size)) << name;
      }
    }
  }
}

// Damage, one case a row: what is read, what is passed over and why, and whether the file as
// a whole is malformed.
TEST(NeGroups, DamagedTablesAndData) {
  struct Case {
    const char* what;
    std::function<void(Bytes&, const test::NeOffsets&)> damage;
    std::vector<std::string> groups;
    std::vector<std::string> passedOver;
    bool malformed;
  };
  // nameRecords follow table order: 0 is the icon, 1 is 'FIRST' and 2 is group 2; both groups use
  // icon 1, so damaging the icon's record loses both.
  const std::vector<test::NeResource> resources = {
      {kRtIcon, uint16_t{1}, kIcon32},
      {kRtGroupIcon, std::string("FIRST"), test::CompiledGroupData(1, {Entry(32, 4, kIcon32.size(), 1)})},
      {kRtGroupIcon, uint16_t{2}, test::CompiledGroupData(1, {Entry(32, 4, kIcon32.size(), 1)})},
  };
  // The first word of each name record is its data offset in alignment units, so 0xF000 << 4 lands
  // far past the file; the word at record + 6 is the name ID, and 0x7FF0 has its high bit clear,
  // so it is read as a string offset far beyond the table.
  const std::vector<Case> cases = {
      {"shift above 15",
       [](Bytes& b, const test::NeOffsets& at) { StoreU16(&b[at.table], 16); },
       {},
       {"Icon 'FIRST' -: an alignment shift above 15", "Icon 2 -: an alignment shift above 15"},
       false},
      {"group data past the file",
       [](Bytes& b, const test::NeOffsets& at) { StoreU16(&b[at.nameRecords[2]], 0xF000); },
       {"Icon 'FIRST' -: 32x32/4"},
       {"Icon 2 -: resource data outside the file"},
       false},
      {"image data past the file",
       [](Bytes& b, const test::NeOffsets& at) { StoreU16(&b[at.nameRecords[0]], 0xF000); },
       {},
       {"Icon 'FIRST' -: resource data outside the file", "Icon 2 -: resource data outside the file"},
       false},
      {"a name outside the table",
       [](Bytes& b, const test::NeOffsets& at) { StoreU16(&b[at.nameRecords[1] + 6], 0x7FF0); },
       {"Icon 2 -: 32x32/4"},
       {"Icon '' -: a resource name outside the resource table"},
       false},
      {"a table without its ending type and names",
       [](Bytes& b, const test::NeOffsets& at) {
         // The word at header + 0x26, relative to the header, ends the resource table; here it
         // ends just after the last 12-byte record, cutting off the ending type word and the name
         // strings, so 'FIRST' loses its name while group 2 is still delivered.
         StoreU16(&b[at.header + 0x26], static_cast<uint16_t>(at.nameRecords[2] + 12 - at.header));
       },
       {"Icon 2 -: 32x32/4"},
       {"Icon '' -: a resource name outside the resource table"},
       true},
      {"records past the table",
       [](Bytes& b, const test::NeOffsets& at) {
         // The table ends inside the second group's record: its type's records are all left.
         StoreU16(&b[at.header + 0x26], static_cast<uint16_t>(at.nameRecords[2] + 6 - at.header));
       },
       {},
       {},
       true},
      {"a type count past the table",
       [](Bytes& b, const test::NeOffsets& at) { StoreU16(&b[at.table + 2 + 8 + 12 + 2], 0xFFFF); },
       {},
       {},
       true},
      {"a resident-name table before the resource table",
       [](Bytes& b, const test::NeOffsets& at) { StoreU16(&b[at.header + 0x26], 0x20); },
       {},
       {},
       true},
      {"a group naming a missing icon",
       [](Bytes& b, const test::NeOffsets& at) {
         // The group's data starts at rnOffset << 4; its one entry's ID is the last word.
         const uint32_t data = uint32_t{ByteView(b).U16(at.nameRecords[2])} << 4;
         // Skips the group's 6-byte header; the one entry's ID sits 12 bytes into it, and no icon
         // 9 exists.
         StoreU16(&b[data + 6 + 12], 9);
       },
       {"Icon 'FIRST' -: 32x32/4"},
       {"Icon 2 -: no RT_ICON resource 9"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::NeOffsets at;
    Bytes ne = test::BuildNe(resources, {4}, &at);
    c.damage(ne, at);
    const Read read = ReadBytes(ne);
    EXPECT_EQ(read.groups, c.groups);
    EXPECT_EQ(read.passedOver, c.passedOver);
    EXPECT_EQ(read.malformed, c.malformed);
  }
}

TEST(NeGroups, NamesKeptAsStoredOneUnitPerByte) {
  // A path-like name, an embedded NUL, a run of high bytes and a lone 0xFF: each byte must become
  // one UTF-16 unit, with no decoding.
  const std::string names[] = {"../X", std::string("A\0B", 3), "\xE6\x97\xA5", "\xFF"};
  std::vector<test::NeResource> resources = {{kRtIcon, uint16_t{1}, kIcon16}};
  for (const std::string& name : names) {
    resources.push_back({kRtGroupIcon, name, test::CompiledGroupData(1, {Entry(16, 4, kIcon16.size(), 1)})});
  }
  const Bytes ne = test::BuildNe(resources);
  MemorySource source{ByteView(ne)};
  const std::vector<IconGroup> groups = ReadIconGroups(source);
  ASSERT_EQ(groups.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(groups[i].name.isString);
    std::u16string units;
    // Going through unsigned char keeps 0xFF as U+00FF instead of sign-extending it to 0xFFFF.
    for (const char c : names[i]) units.push_back(static_cast<unsigned char>(c));
    EXPECT_EQ(groups[i].name.text, units);
    // NE groups carry no language and are not file groups.
    EXPECT_FALSE(groups[i].language.has_value());
    EXPECT_FALSE(groups[i].IsFileGroup());
  }
}

// Debian's Wine ships its bitmap fonts as NE files with font resources and no icons.
TEST(NeGroups, WineFontsHaveNoGroups) {
  const std::filesystem::path fonts = "/usr/share/wine/fonts";
  // Skips rather than fails on machines without the font package.
  if (!std::filesystem::exists(fonts)) GTEST_SKIP() << "fonts-wine is not installed";
  size_t read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(fonts)) {
    if (entry.path().extension() != ".fon") continue;
    SCOPED_TRACE(entry.path().string());
    FileSource source(entry.path().string());
    std::vector<std::string> passedOver;
    // The call must neither throw nor return groups, and nothing may be passed over, since these
    // files hold no group resources.
    EXPECT_NO_THROW(EXPECT_TRUE(ReadIconGroups(source, [&](const PassedOverGroup& g) { passedOver.push_back(g.reason); })
                                    .empty()));
    EXPECT_TRUE(passedOver.empty());
    ++read;
  }
  // At least one .fon must be checked, so that an empty directory cannot pass the test.
  EXPECT_GT(read, 0u);
}

}  // namespace
}  // namespace pictrove
