/*
 * Tests of TResImage, which splits icon and cursor files into records and builds libraries back
 * from records. Each record is a one-entry icon file: a 6-byte directory header, one 16-byte entry
 * whose data offset is 22, then that image's data. Tests build files with the test helpers, load
 * them by bytes or by path, and compare records byte for byte. The library tests then write
 * records out with BuildLibrary or SaveToFile and check the file layout and the names chosen.
 */
#include "resource/res_image.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/icon_bytes.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

using test::Bytes;

// Returns the records in image order. An unrecognised file gives an empty vector; the extension
// goes to LoadFromBytes with the bytes.
std::vector<Bytes> Split(const Bytes& file, const std::string& extension = ".ico") {
  TResImage images;
  images.LoadFromBytes(file, extension);
  std::vector<Bytes> out;
  for (size_t i = 0; i < images.Count(); ++i) out.push_back(images.Items(i).Bytes());
  return out;
}

TEST(IconFile, SplitsIntoOneRecordPerImage) {
  const Bytes a = test::ImageData(32, 4, 1);
  const Bytes b = test::ImageData(24, 8, 2);  // later entries are taken whatever their size
  const Bytes file = test::IconFile(kResIcon, {{a, 32, 32, 1, 4}, {b, 24, 24, 1, 8}});
  const std::vector<Bytes> records = Split(file);
  ASSERT_EQ(records.size(), 2u);
  // A 32 x 32 4-bit image is 40 header + 64 palette + 32 rows of 16 bytes + 32 rows of 4 mask
  // bytes = 744 (0xE8, 0x02) bytes, and it follows the 22 header bytes.
  Bytes expected = {0, 0, 1, 0, 1, 0, 32, 32, 0, 0, 1, 0, 4, 0, 0xE8, 0x02, 0, 0, 22, 0, 0, 0};
  expected.insert(expected.end(), a.begin(), a.end());
  EXPECT_EQ(records[0], expected);
  EXPECT_EQ(Bytes(records[1].begin() + 22, records[1].end()), b);
}

TEST(IconFile, RecognisedByContentAlone) {
  const Bytes image = test::ImageData(32, 4);
  Bytes firstIs24 = test::IconFile(kResIcon, {{test::ImageData(24, 4), 24, 24}, {image, 32, 32}});
  Bytes width256 = test::IconFile(kResIcon, {{image, 0, 0}});
  Bytes notSquare = test::IconFile(kResIcon, {{image, 32, 16}});
  Bytes type3 = test::IconFile(3, {{image, 32, 32}});
  // Each of these files is refused whole: a first entry that is not 32 square, a width byte of 0,
  // a non-square entry, and a type other than icon or cursor.
  EXPECT_TRUE(Split(firstIs24).empty());
  EXPECT_TRUE(Split(width256).empty());
  EXPECT_TRUE(Split(notSquare).empty());
  EXPECT_TRUE(Split(type3).empty());
  // Seven bytes cannot hold even the first entry, so nothing is split.
  EXPECT_TRUE(Split(Bytes{0, 0, 1, 0, 1, 0, 32}).empty());
  // A valid icon file named .png is read as an icon file.
  EXPECT_EQ(Split(test::IconFile(kResIcon, {{image, 32, 32}}), ".png").size(), 1u);
}

TEST(IconFile, CursorsKeepTheirHotSpots) {
  const Bytes image = test::ImageData(32, 1);
  // The entry's planes and bit count words, 5 and 9, are the cursor's hot spot; the record keeps
  // them at offsets 10 and 12.
  const std::vector<Bytes> records = Split(test::IconFile(kResCursor, {{image, 32, 32, 5, 9}}));
  ASSERT_EQ(records.size(), 1u);
  const ByteView v(records[0]);
  EXPECT_EQ(v.U16(2), kResCursor);
  EXPECT_EQ(v.U16(10), 5);
  EXPECT_EQ(v.U16(12), 9);
  test::TempDir dir;
  // The saved file gets the .CUR extension and equals the record, since a one-image record is
  // already a complete cursor file.
  SaveResAsIconFile(test::MakeResource(records[0]), dir / "c");
  EXPECT_EQ(ReadWholeFile(dir / "c.CUR"), records[0]);
}

TEST(IconFile, EntriesOutsideTheFileAreSkipped) {
  const Bytes a = test::ImageData(32, 4, 1);
  const Bytes b = test::ImageData(16, 4, 2);
  Bytes file = test::IconFile(kResIcon, {{a, 32, 32}, {b, 16, 16}});
  // The first entry starts at 6 and its data offset field is 12 bytes into it.
  StoreU32(&file[6 + 12], 0xFFFFFFF0u);  // first image's offset far outside
  std::vector<Bytes> records = Split(file);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Bytes(records[0].begin() + 22, records[0].end()), b);

  Bytes countTooLarge = test::IconFile(kResIcon, {{a, 32, 32}});
  // The directory now claims 500 entries where the file holds one.
  StoreU16(&countTooLarge[4], 500);
  // Entries past the directory are read from the image data as they stand; nothing is read
  // outside the file.
  const std::vector<Bytes> fromLargeCount = Split(countTooLarge);
  ASSERT_GE(fromLargeCount.size(), 1u);
  EXPECT_EQ(Bytes(fromLargeCount[0].begin() + 22, fromLargeCount[0].end()), a);

  Bytes truncated = test::IconFile(kResIcon, {{a, 32, 32}});
  // One byte short, the only image ends past the file, so no record is made.
  truncated.resize(truncated.size() - 1);
  EXPECT_TRUE(Split(truncated).empty());
}

TEST(IconFile, RealFiles) {
  const struct {
    const char* name;
    size_t records;
  } cases[] = {
      {"icons/hopper.ico", 1},          {"icons/python.ico", 3},
      {"icons/deerstalker.cur", 1},     {"icons/black_and_white.ico", 1},
      {"icons/hopper_256x256.ico", 0},  // first entry width 0: 256 pixels
      {"icons/pillow.ico", 0},          {"icons/no_cursors.cur", 0},
      {"icons/hopper_unexpected.ico", 0},
  };
  for (const auto& c : cases) {
    TResImage images;
    images.LoadFromFile(test::TestData(c.name));
    EXPECT_EQ(images.Count(), c.records) << c.name;
  }
  TResImage cursor;
  cursor.LoadFromFile(test::TestData("icons/deerstalker.cur"));
  const Bytes file = ReadWholeFile(test::TestData("icons/deerstalker.cur"));
  // The cursor record keeps the hot spot words the file stores at offset 10.
  EXPECT_EQ(cursor.Items(0).View().U32(10), ByteView(file).U32(10));  // hot spot kept
  EXPECT_THROW(cursor.LoadFromFile("/no/such.ico"), EFOpenError);
}

TEST(Library, OffsetsFollowTheDirectoryWithoutPadding) {
  const Bytes a = test::Record(kResIcon, test::ImageData(32, 4, 1));
  const Bytes b = test::Record(kResIcon, test::ImageData(16, 1, 2));
  const Bytes c = test::Record(kResIcon, test::ImageData(32, 4, 3));
  const TResource ra = test::MakeResource(a), rb = test::MakeResource(b), rc = test::MakeResource(c);
  TResImage library;
  library.Add(ra);
  library.Add(rb);
  library.Add(rc);
  const Bytes out = library.BuildLibrary();
  const ByteView v(out);
  EXPECT_EQ(v.U16(0), 0);
  EXPECT_EQ(v.U16(2), 1);
  EXPECT_EQ(v.U16(4), 3);
  // The directory is 6 + 3 * 16 = 54 bytes; a takes 744 to 798, and b, a 16 x 16 1-bit image of 40
  // + 8 + 64 + 64 = 176 bytes, takes 798 to 974.
  const uint32_t offsets[] = {54, 798, 974};
  const Bytes* records[] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    const int64_t entry = 6 + 16 * i;
    EXPECT_EQ(v.U32(entry + 12), offsets[i]);
    // Width through data size are copied from the record's entry; only the offset is rewritten.
    EXPECT_TRUE(std::equal(records[i]->begin() + 6, records[i]->begin() + 18, out.begin() + entry));
    EXPECT_TRUE(std::equal(records[i]->begin() + 22, records[i]->end(), out.begin() + offsets[i]));
  }
  EXPECT_EQ(out.size(), 974u + 744u);
}

TEST(Library, FileNamesAndKinds) {
  test::TempDir dir;
  const TResource icon = test::MakeResource(test::Record(kResIcon, test::ImageData(16, 4)));
  Bytes cursorBytes = test::Record(kResCursor, test::ImageData(32, 1));
  // Sets the hot spot's x to 3.
  cursorBytes[10] = 3;
  const TResource cursor = test::MakeResource(cursorBytes);
  TResImage icons;
  icons.Add(icon);
  TResImage cursors;
  cursors.Add(cursor);
  icons.SaveToFile(dir / "lib.x.ico");
  // The same name is given twice, yet the icon and cursor files do not collide: lib.x.ico is
  // written as lib.ICO for icons and lib.CUR for cursors.
  cursors.SaveToFile(dir / "lib.x.ico");
  EXPECT_TRUE(std::filesystem::exists(dir / "lib.ICO"));
  const Bytes cur = ReadWholeFile(dir / "lib.CUR");
  EXPECT_EQ(ByteView(cur).U16(2), kResCursor);
  EXPECT_EQ(ByteView(cur).U16(10), 3);  // the cursor keeps its hot spot in the library

  // The library is itself an icon file that splits back into the same records.
  TResImage back;
  back.LoadFromFile(dir / "lib.CUR");
  ASSERT_EQ(back.Count(), 1u);
  EXPECT_EQ(back.Items(0).Bytes(), cursorBytes);

  TResImage empty;
  // An empty library writes no file at all.
  empty.SaveToFile(dir / "none.ico");
  EXPECT_FALSE(std::filesystem::exists(dir / "none.ICO"));
}

TEST(Library, RecordsThatCannotBeDescribed) {
  // An icon file image whose data is PNG-compressed: its measures overflow.
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R'};
  png.resize(64, 0);
  // The PNG entry's width byte of 0 is accepted because only the first entry must be 32 square.
  const std::vector<Bytes> split = Split(test::IconFile(kResIcon, {{test::ImageData(16, 4), 16, 16}, {png, 0, 0}}));
  ASSERT_EQ(split.size(), 2u);
  const TResource pngRecord = test::MakeResource(split[1]);
  TResImage library;
  library.Add(pngRecord);
  // The PNG bytes carry no bitmap measures, so describing the image overflows.
  EXPECT_THROW(library.BuildLibrary(), EIntOverflow);

  // A record whose data is shorter than its measures: refused, never read past.
  Bytes shortRecord = test::Record(kResIcon, test::ImageData(32, 4));
  // 600 bytes cut the 766-byte record inside its image data.
  shortRecord.resize(600);
  const TResource shortRes = test::MakeResource(shortRecord);
  TResImage second;
  second.Add(shortRes);
  EXPECT_THROW(second.BuildLibrary(), EBoundsError);
}

}  // namespace
}  // namespace pictrove
