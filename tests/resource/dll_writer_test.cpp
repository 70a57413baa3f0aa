/*
 * Tests `TDLLImage`, which packs icon and cursor records into a resource-only PE file and reads
 * such files back. One test builds the expected 1276-byte file for a single icon field by field.
 * Others check which resource types appear for the kinds added, group-directory entries, cursor
 * hot spots, and reading back through structure analysis, header search and wrestool's listing.
 * Older files whose SizeOfHeaders holds the section size must read the same. A record shorter than
 * its image must leave no file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "resource/dll_image.h"
#include "support/icon_bytes.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

using test::Bytes;

// Writes little-endian values into a fixed buffer; `at` on the field's last byte throws before any
// part lands outside it.
struct Put {
  Bytes& out;
  void U16(size_t at, uint16_t v) { StoreU16(&out.at(at + 1) - 1, v); }
  void U32(size_t at, uint32_t v) { StoreU32(&out.at(at + 3) - 3, v); }
  // A resource directory is 16 bytes with its ID entry count at 14; the named-entry count at 12
  // stays 0.
  void Dir(size_t at, uint16_t ids) { U16(at + 14, ids); }
  // An offset with the top bit set points to a subdirectory, and one without it points to a data
  // entry. Offsets are relative to the section start.
  void Entry(size_t at, uint32_t id, uint32_t offset) {
    U32(at, id);
    U32(at + 4, offset);
  }
  void Data(size_t at, uint32_t rva, uint32_t size) {
    U32(at, rva);
    U32(at + 4, size);
  }
};

TEST(DllWriter, WorkedExampleByteForByte) {
  const Bytes image = test::ImageData(32, 4);
  const TResource icon = test::MakeResource(test::Record(kResIcon, image));
  TDLLImage writer;
  writer.Add(icon);
  const Bytes file = writer.BuildFile();

  // 352 bytes of headers plus a 924-byte resource section.
  Bytes expected(1276, 0);
  Put put{expected};
  expected[0] = 'M';
  expected[1] = 'Z';
  // e_lfarlc is 64, and e_lfanew at 60 puts the PE signature right after the 64-byte DOS header.
  put.U16(24, 64);
  put.U32(60, 64);
  const size_t nt = 64;
  expected[nt] = 'P';
  expected[nt + 1] = 'E';
  // One section, a 224-byte PE32 optional header starting at nt + 24 (magic 0x10B), and an image
  // base of 0x400000.
  put.U16(nt + 6, 1);
  put.U16(nt + 20, 224);
  put.U16(nt + 24, 0x10B);
  put.U32(nt + 52, 0x400000);
  // OS version 1 at optional-header offset 40, subsystem version 4 at 48, and subsystem 2 at 68.
  put.U16(nt + 64, 1);
  put.U16(nt + 72, 4);
  put.U32(nt + 84, 352);  // SizeOfHeaders: where the section's data starts
  put.U16(nt + 92, 2);
  // Sixteen data directories start at nt + 120; entry 2, the resource table, is at nt + 136.
  put.U32(nt + 116, 16);
  put.U32(nt + 136, 0x6000);
  put.U32(nt + 140, 924);
  // The section header follows the optional header: 64 + 24 + 224.
  const size_t sh = 312;
  std::copy_n(".rsrc", 5, expected.begin() + sh);
  // The virtual size is 4096 even though the raw data is 924 bytes.
  put.U32(sh + 8, 4096);
  put.U32(sh + 12, 0x6000);
  put.U32(sh + 16, 924);
  put.U32(sh + 20, 352);
  const size_t s = 352;
  // Root: 16 + 2 × 8 = 32 bytes. Type 3 (icon) points to the name directory at 32 and type 14
  // (group icon) to the one at 56, each 24 bytes.
  put.Dir(s + 0, 2);
  put.Entry(s + 16, 3, 0x80000000 + 32);
  put.Entry(s + 24, 14, 0x80000000 + 56);
  put.Dir(s + 32, 1);
  put.Entry(s + 48, 1, 0x80000000 + 80);
  put.Dir(s + 56, 1);
  put.Entry(s + 72, 1, 0x80000000 + 104);
  // Language directories at 80 and 104 each hold language 0, pointing to the 16-byte data entries
  // at 128 and 144.
  put.Dir(s + 80, 1);
  put.Entry(s + 96, 0, 128);
  put.Dir(s + 104, 1);
  put.Entry(s + 120, 0, 144);
  // The image starts at section offset 160 (RVA 0x60A0) with 744 bytes: 40 + 64 + 512 + 128. The
  // group follows at 160 + 744 = 904 (0x6388) with 6 + 14 bytes, filling 924.
  put.Data(s + 128, 0x60A0, 744);
  put.Data(s + 144, 0x6388, 20);
  std::copy(image.begin(), image.end(), expected.begin() + s + 160);
  const size_t group = s + 904;
  // Group header: type 1 for icons and one entry of 32×32 with 16 colours, 1 plane, 4 bits, 744
  // bytes and resource ID 1.
  put.U16(group + 2, 1);
  put.U16(group + 4, 1);
  expected[group + 6] = 32;
  expected[group + 7] = 32;
  expected[group + 8] = 16;
  put.U16(group + 10, 1);
  put.U16(group + 12, 4);
  put.U32(group + 14, 744);
  put.U16(group + 18, 1);

  EXPECT_EQ(file, expected);
}

std::vector<uint32_t> RootTypes(const Bytes& file) {
  // The resource section starts at 352 in every file these tests build.
  const ByteView section = ByteView(file).Sub(352, file.size() - 352);
  std::vector<uint32_t> types;
  // Reads the root's ID entry count at 14 and the ID of each 8-byte entry after the 16-byte
  // header.
  for (int i = 0; i < section.U16(14); ++i) types.push_back(section.U32(16 + 8 * i));
  return types;
}

TEST(DllWriter, TypesPresentFollowTheKindsAdded) {
  const TResource icon = test::MakeResource(test::Record(kResIcon, test::ImageData(16, 4)));
  const TResource cursor = test::MakeResource(test::Record(kResCursor, test::ImageData(32, 1)));
  Bytes unknownBytes = test::Record(kResIcon, test::ImageData(16, 4));
  // Byte 2 is the record's type field; 7 is neither icon nor cursor, so `Add` drops that record.
  unknownBytes[2] = 7;
  const TResource unknown = test::MakeResource(unknownBytes);

  TDLLImage icons;
  icons.Add(icon);
  icons.Add(unknown);  // ignored
  EXPECT_EQ(RootTypes(icons.BuildFile()), (std::vector<uint32_t>{3, 14}));
  TDLLImage cursors;
  cursors.Add(cursor);
  EXPECT_EQ(RootTypes(cursors.BuildFile()), (std::vector<uint32_t>{1, 12}));
  TDLLImage both;
  both.Add(icon);
  both.Add(cursor);
  // Types appear in ascending order: cursor 1, icon 3, group cursor 12, group icon 14.
  EXPECT_EQ(RootTypes(both.BuildFile()), (std::vector<uint32_t>{1, 3, 12, 14}));

  const Bytes empty = TDLLImage().BuildFile();
  // With nothing added, only the headers are written, yet the section header still gives a virtual
  // size of 4096.
  EXPECT_EQ(empty.size(), 352u);
  EXPECT_EQ(ByteView(empty).U32(312 + 8), 4096u);
}

TEST(DllWriter, ReadBackByTheStructureAnalysisInTheSameOrder) {
  std::vector<std::unique_ptr<TResource>> records;
  const struct {
    uint16_t type;
    int32_t width;
    uint16_t bits;
  } images[] = {{kResIcon, 32, 4}, {kResCursor, 32, 1}, {kResIcon, 48, 32}, {kResCursor, 16, 4}, {kResIcon, 16, 8}};
  TDLLImage writer;
  uint8_t seed = 1;
  for (const auto& image : images) {
    Bytes record = test::Record(image.type, test::ImageData(image.width, image.bits, seed++));
    // The hot spot's low half is the already incremented seed and its high half is 5.
    if (image.type == kResCursor) StoreU32(&record[10], 0x00050000u + seed);  // hot spot (seed, 5)
    records.push_back(std::make_unique<TResource>(test::MakeResource(record)));
    writer.Add(*records.back());
  }
  test::TempDir dir;
  const std::string path = dir / "out.dll";
  writer.SaveToFile(path);

  TDLLImage reader;
  reader.FStructAnalysis = true;
  // Structure analysis must return each kind in the order it was added.
  reader.LoadFromFile(path);
  ASSERT_EQ(reader.CursorCount(), 2);
  ASSERT_EQ(reader.IconCount(), 3);
  const std::vector<size_t> cursorsInOrder = {1, 3}, iconsInOrder = {0, 2, 4};
  for (int32_t i = 0; i < 2; ++i) {
    TResource res;
    reader.GetCursor(i, res);
    EXPECT_EQ(res.Bytes(), records[cursorsInOrder[i]]->Bytes()) << i;
  }
  for (int32_t i = 0; i < 3; ++i) {
    TResource res;
    reader.GetIcon(i, res);
    EXPECT_EQ(res.Bytes(), records[iconsInOrder[i]]->Bytes()) << i;
  }

  // Group records: IDs 1.. per kind; a cursor's size is DibSize + 4; 32 bits gives colour 0.
  const Bytes file = ReadWholeFile(path);
  // wrestool lists each resource with its type, name and size, which the checks below search for.
  const std::string listing = test::CaptureText("wrestool -l " + path);

  for (const char* expected : {
           "--type=1 --name=1 --language=0 [type=cursor offset=",
           "--type=1 --name=2 --language=0 [type=cursor offset=",
           "--type=3 --name=1 --language=0 [type=icon offset=",
           "--type=3 --name=3 --language=0 [type=icon offset=",
           "--type=12 --name=2 --language=0 [type=group_cursor offset=",
           "--type=14 --name=3 --language=0 [type=group_icon offset=",
       }) {
    EXPECT_NE(listing.find(expected), std::string::npos) << expected << "\n" << listing;
  }
  // A 16×16 4-bit image is 40 + 64 + 128 + 64 = 296 bytes; the cursor resource adds its 4 hot-spot
  // bytes.
  EXPECT_NE(listing.find("size=300]"), std::string::npos) << "16x16 4-bit cursor: 296 + 4";
  // Each cursor's data starts with its record's hot spot.
  for (size_t name = 1; name <= 2; ++name) {
    const Bytes raw = test::Capture("wrestool -x --raw --type=1 --name=" + std::to_string(name) + " " + path);
    ASSERT_GE(raw.size(), 4u) << name;
    // The first 4 bytes of the cursor data equal the record's 32-bit hot-spot field at byte 10.
    EXPECT_EQ(ByteView(raw).U32(0), records[cursorsInOrder[name - 1]]->View().U32(10)) << name;
  }
}

// Cursors, then icons, as the finder reads them from a file.
std::vector<Bytes> ReadRecords(const Bytes& file, bool structAnalysis) {
  TDLLImage reader;
  reader.FStructAnalysis = structAnalysis;
  // The two modes are exclusive, so each call tests one reader path.
  reader.FHeaderSearch = !structAnalysis;
  reader.LoadFromBytes(file);
  std::vector<Bytes> found;
  for (int32_t i = 0; i < reader.CursorCount(); ++i) {
    TResource res;
    reader.GetCursor(i, res);
    found.push_back(res.Bytes());
  }
  for (int32_t i = 0; i < reader.IconCount(); ++i) {
    TResource res;
    reader.GetIcon(i, res);
    found.push_back(res.Bytes());
  }
  return found;
}

// Files written before SizeOfHeaders held the size of the headers carry the section size
// there. Past 0x6000 bytes of section Windows cannot find their resources, but every other
// reader takes them as it takes the files written now.
TEST(DllWriter, FilesWithTheSectionSizeAsSizeOfHeadersReadTheSame) {
  std::vector<TResource> records;
  for (uint8_t seed = 1; seed <= 3; ++seed) {
    records.push_back(test::MakeResource(test::Record(kResIcon, test::ImageData(48, 32, seed))));
  }
  records.push_back(test::MakeResource(test::Record(kResCursor, test::ImageData(32, 1, 4))));
  TDLLImage writer;
  for (const TResource& res : records) writer.Add(res);
  const Bytes file = writer.BuildFile();
  Bytes earlier = file;
  const auto sectionSize = static_cast<uint32_t>(file.size() - 352);
  ASSERT_GT(sectionSize, 0x6000u);
  // Offset 84 past the PE signature at 64 is SizeOfHeaders.
  StoreU32(&earlier.at(64 + 84), sectionSize);

  // Cursors come before icons, each kind in the order it was added.
  const std::vector<Bytes> expected = {records[3].Bytes(), records[0].Bytes(), records[1].Bytes(), records[2].Bytes()};
  EXPECT_EQ(ReadRecords(file, true), expected);
  EXPECT_EQ(ReadRecords(earlier, true), expected);
  // Header search is compared between the two files instead of against the records.
  EXPECT_EQ(ReadRecords(earlier, false), ReadRecords(file, false));

  test::TempDir dir;
  const std::string listing = test::CaptureText("wrestool -l " + dir.Write("now.dll", file));
  EXPECT_NE(listing.find("--type=14 --name=3 --language=0 [type=group_icon"), std::string::npos) << listing;
  // wrestool must list both files identically.
  EXPECT_EQ(test::CaptureText("wrestool -l " + dir.Write("earlier.dll", earlier)), listing);
}

TEST(DllWriter, CursorDataStartsWithTheRecordsHotSpot) {
  Bytes cursorBytes = test::Record(kResCursor, test::ImageData(32, 1));
  // Hot spot x = 9 at byte 10 and y = 300 at byte 12.
  StoreU16(&cursorBytes[10], 9);
  StoreU16(&cursorBytes[12], 300);
  const TResource cursor = test::MakeResource(cursorBytes);
  TDLLImage writer;
  writer.Add(cursor);
  const Bytes file = writer.BuildFile();
  const ByteView section = ByteView(file).Sub(352, file.size() - 352);
  // Root (32), two name directories (24 each), two language directories (24 each): data
  // entries at 128 (cursor) and 144 (group).
  const uint32_t size = section.U32(128 + 4);
  // A 32×32 1-bit image is 40 + 8 + 128 + 128 = 304 bytes, plus 4 hot-spot bytes.
  EXPECT_EQ(size, 308u);
  // Subtracting the section's RVA 0x6000 gives the data's offset in the section.
  const uint32_t data = section.U32(128) - 0x6000;
  EXPECT_EQ(section.U16(data), 9);
  EXPECT_EQ(section.U16(data + 2), 300);
  // The info header's biSize follows the 4 hot-spot bytes.
  EXPECT_EQ(section.U8(data + 4), 40);
  const uint32_t group = section.U32(144) - 0x6000;
  // Group type 2 marks cursors; cursor entries hold the width and height as 2-byte fields.
  EXPECT_EQ(section.U16(group + 2), 2);
  EXPECT_EQ(section.U16(group + 6), 32);  // width, 2 bytes
  EXPECT_EQ(section.U16(group + 8), 32);  // height = width
  EXPECT_EQ(section.U32(group + 14), 308u);
  EXPECT_EQ(section.U16(group + 18), 1);
}

// Group entries give each image's own width and height; a measure the field cannot hold is
// stored as 0, as the records store it.
TEST(DllWriter, GroupEntriesMeasureTallAndLargeImages) {
  const struct {
    uint16_t type;
    int32_t width, heightField;
    uint16_t bits;
    uint16_t groupWidth, groupHeight;
  } cases[] = {
      {kResIcon, 194, 626, 4, 194, 0},
      {kResIcon, 256, 512, 1, 0, 0},
      {kResIcon, 48, 32, 8, 48, 16},
      {kResCursor, 194, 626, 4, 194, 313},
      {kResCursor, 32, 128, 1, 32, 64},
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.type) + ":" + std::to_string(c.width) + "x" + std::to_string(c.heightField);
    // The height field is the doubled height, so 626 means a 313-pixel image.
    Bytes image = test::InfoHeader(c.width, c.heightField, c.bits);
    const int32_t dib = DibSize(ByteView(image));
    // The image is padded to its full DIB size with filler so that the record is complete.
    image.resize(static_cast<size_t>(dib), 0x5A);
    const TResource res = test::MakeResource(test::Record(c.type, image));
    TDLLImage writer;
    writer.Add(res);
    const Bytes file = writer.BuildFile();
    const ByteView section = ByteView(file).Sub(352, file.size() - 352);
    const uint32_t group = section.U32(144) - 0x6000;
    // Icon entries have 1-byte fields, so 313 and 256 become 0 there, while cursor entries keep
    // 194 × 313.
    if (c.type == kResCursor) {
      EXPECT_EQ(section.U16(group + 6), c.groupWidth) << what;
      EXPECT_EQ(section.U16(group + 8), c.groupHeight) << what;
    } else {
      EXPECT_EQ(section.U8(group + 6), c.groupWidth) << what;
      EXPECT_EQ(section.U8(group + 7), c.groupHeight) << what;
    }
    // The whole image is written, and the structure analysis reads back the same record.
    EXPECT_EQ(section.U32(128 + 4), static_cast<uint32_t>(dib) + (c.type == kResCursor ? 4 : 0)) << what;
    // The one record, however large, must come back byte for byte.
    const std::vector<Bytes> back = ReadRecords(file, true);
    ASSERT_EQ(back.size(), 1u) << what;
    EXPECT_EQ(back[0], res.Bytes()) << what;
  }
}

TEST(DllWriter, ARecordShorterThanItsImageLeavesNoFile) {
  test::TempDir dir;
  Bytes shortBytes = test::Record(kResIcon, test::ImageData(32, 4));
  // 400 bytes fall short of the 744-byte image the header describes.
  shortBytes.resize(400);
  const TResource shortRecord = test::MakeResource(shortBytes);
  TDLLImage writer;
  writer.Add(shortRecord);
  // The bounds error surfaces from `SaveToFile`, and no partial file remains afterwards.
  EXPECT_THROW(writer.SaveToFile(dir / "short.dll"), EBoundsError);
  EXPECT_FALSE(std::filesystem::exists(dir / "short.dll"));
}

}  // namespace
}  // namespace pictrove
