/*
 * Tests the commands that turn selected rows into files. The ICO/CUR, BMP, GIF and PNG saves write
 * one file per row into a folder, the packed save splits icons and cursors into two library files,
 * and the DLL save writes a single file. The fixture adds rows whose image bytes differ by row
 * index and lists a folder's file names in sorted order, so a test can compare what reached the
 * disk. GridColor's sixteen colours are checked as well, because the picture saves draw over one
 * of them.
 */
#include "workflow/save_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/bitmap.h"
#include "resource/res_image.h"
#include "support/icon_bytes.h"
#include "support/temp_dir.h"
#include "workflow/grid_colors.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

class SaveCommandsTest : public ::testing::Test {
 protected:
  TLVItemList items;
  test::TempDir dir;

  void AddRow(const std::string& name, uint16_t type, int32_t width = 16) {
    auto item = std::make_unique<TLVItem>();
    item->FName = name;
    item->FResource = std::make_unique<TResource>(
        test::MakeResource(test::Record(type, test::ImageData(width, 4, static_cast<uint8_t>(items.Count())))));
    items.Add(std::move(item));
  }

  std::vector<std::string> Files(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SaveCommandsTest, PerRowSaveWritesTheSelectedRowsUnderTheirNames) {
  AddRow("shell32(3)", kResIcon);
  AddRow("arrow(0)", kResCursor);
  AddRow("skipped(0)", kResIcon);
  AddRow("shell32(3)", kResIcon);  // same name: the later row wins
  // Rows 0, 1 and 3 are selected. Icons get ".ICO" and the cursor gets ".CUR", both upper case.
  // Row 2 is not selected, so no file takes its name.
  SaveResAsIcon(items, {0, 1, 3}, dir.Path());
  EXPECT_EQ(Files(dir.Path()), (std::vector<std::string>{"arrow(0).CUR", "shell32(3).ICO"}));
  EXPECT_EQ(ReadWholeFile(dir / "shell32(3).ICO"), items.Items(3).FResource->Bytes());
  // An empty selection writes nothing and does not create the target folder either.
  SaveResAsIcon(items, {}, dir / "none");
  EXPECT_FALSE(fs::exists(dir / "none"));
  // RowBasePath joins the folder and the row name with a single '/', also when the folder is the
  // root.
  EXPECT_EQ(RowBasePath("/", items.Items(0)), "/shell32(3)");
  EXPECT_EQ(RowBasePath("/out", items.Items(0)), "/out/shell32(3)");
}

TEST_F(SaveCommandsTest, PerRowSaveStopsAtARowOfNoKind) {
  AddRow("a(0)", kResIcon);
  AddRow("b(0)", kResIcon);
  AddRow("c(0)", kResIcon);
  // Zeroes the 16-bit word at offset 2 of row b's record, which leaves it with no kind.
  StoreU16(items.Items(1).FResource->Memory() + 2, 0);
  EXPECT_THROW(SaveResAsIcon(items, {0, 1, 2}, dir.Path()), ERangeError);
  // Only row a's file exists: the save throws at b, never reaches c, and keeps the file it had
  // already written.
  EXPECT_EQ(Files(dir.Path()), (std::vector<std::string>{"a(0).ICO"}));
}

TEST_F(SaveCommandsTest, LibrarySaveSplitsIconsAndCursors) {
  AddRow("i0", kResIcon);
  AddRow("c0", kResCursor);
  AddRow("i1", kResIcon, 32);
  // Everything from the first dot of the typed file name onward is replaced, so
  // "icons-only.lib.ico" becomes "icons-only.ICO". No cursor is selected, so no ".CUR" file is
  // made.
  SaveResAsPackedIcon(items, {0, 2}, dir / "icons-only.lib.ico");
  EXPECT_EQ(Files(dir.Path()), (std::vector<std::string>{"icons-only.ICO"}));

  // An empty selection takes every row: the two icons go into all.ICO in row order and the cursor
  // goes into all.CUR.
  SaveResAsPackedIcon(items, {}, dir / "all.ico");
  TResImage icons, cursors;
  icons.LoadFromFile(dir / "all.ICO");
  cursors.LoadFromFile(dir / "all.CUR");
  ASSERT_EQ(icons.Count(), 2u);
  ASSERT_EQ(cursors.Count(), 1u);
  // Entry 1 of the icon file is row 2, because the cursor row went to the other file. Each entry
  // holds its row's record bytes unchanged.
  EXPECT_EQ(icons.Items(1).Bytes(), items.Items(2).FResource->Bytes());
  EXPECT_EQ(cursors.Items(0).Bytes(), items.Items(1).FResource->Bytes());
}

// Told to keep what has a name, the library save writes both files or neither, also when the
// second name is taken after the command looked.
TEST_F(SaveCommandsTest, LibrarySaveThatKeepsFilesWritesBothOrNeither) {
  AddRow("i0", kResIcon);
  AddRow("c0", kResCursor);
  const std::string cursors = dir.Write("lib.CUR", {'o', 'l', 'd'});
  // With NoReplace and lib.CUR already present, the save throws EFileExists before writing either
  // file. No lib.ICO appears and the old lib.CUR keeps its bytes.
  EXPECT_THROW(SaveResAsPackedIcon(items, {}, dir / "lib.ico", WriteMode::NoReplace), EFileExists);
  EXPECT_EQ(Files(dir.Path()), std::vector<std::string>{"lib.CUR"});
  EXPECT_EQ(ReadWholeFile(cursors), (std::vector<uint8_t>{'o', 'l', 'd'}));
  // Without the mode, existing files are replaced: both files are written and lib.CUR gets new
  // bytes.
  SaveResAsPackedIcon(items, {}, dir / "lib.ico");
  EXPECT_EQ(Files(dir.Path()), (std::vector<std::string>{"lib.CUR", "lib.ICO"}));
  EXPECT_NE(ReadWholeFile(cursors), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST_F(SaveCommandsTest, DllSaveTakesTheSelectionOrEveryRow) {
  // With no rows there is nothing to put in a DLL, so no file is created.
  SaveResAsDLL(items, {}, dir / "empty.dll");
  EXPECT_FALSE(fs::exists(dir / "empty.dll"));
  AddRow("i0", kResIcon);
  AddRow("c0", kResCursor);
  AddRow("i1", kResIcon);
  SaveResAsDLL(items, {}, dir / "all.dll");
  SaveResAsDLL(items, {2}, dir / "one.dll");
  // An empty selection takes all three rows, so its DLL is larger than the one built from row 2
  // alone.
  EXPECT_GT(fs::file_size(dir / "all.dll"), fs::file_size(dir / "one.dll"));
}

TEST_F(SaveCommandsTest, PictureSavesWriteTheSelectedRowsWithLowerCaseExtensions) {
  AddRow("sample(3)", kResIcon, 32);
  AddRow("skipped(0)", kResIcon);
  AddRow("arrow(0)", kResCursor);
  auto mono = std::make_unique<TLVItem>();
  mono->FName = "mono(0)";
  // This is a 32-pixel image at 1 bit per pixel, a two-colour picture.
  mono->FResource = std::make_unique<TResource>(test::MakeResource(test::Record(kResIcon, test::ImageData(32, 1))));
  items.Add(std::move(mono));

  for (const char* folder : {"bmp", "gif", "png"}) fs::create_directories(dir / folder);
  // Row 1 is left out of every save, and the picture saves use lower-case extensions, unlike the
  // ICO/CUR save.
  SaveResAsBmp(items, {0, 2, 3}, dir / "bmp", clWhite);
  SaveResAsGif(items, {0, 2, 3}, dir / "gif", clWhite);
  SaveResAsPng(items, {0, 2, 3}, dir / "png", clWhite);
  EXPECT_EQ(Files(dir / "bmp"), (std::vector<std::string>{"arrow(0).bmp", "mono(0).bmp", "sample(3).bmp"}));
  EXPECT_EQ(Files(dir / "gif"), (std::vector<std::string>{"arrow(0).gif", "sample(3).gif"}));  // no 2-colour GIF
  EXPECT_EQ(Files(dir / "png"), (std::vector<std::string>{"arrow(0).png", "mono(0).png", "sample(3).png"}));

  SaveResAsPng(items, {}, dir / "none", clWhite);
  EXPECT_FALSE(fs::exists(dir / "none"));
}

TEST_F(SaveCommandsTest, PictureSavesDrawOverTheBackgroundTheyAreGiven) {
  // A fully transparent 24-bit icon shows nothing but the background.
  test::Bytes image = test::ImageData(16, 24);
  // Sets every byte of the trailing AND mask to 0xFF, which marks every pixel transparent.
  std::fill(image.end() - AndMaskSize(ByteView(image)), image.end(), 0xFF);
  auto item = std::make_unique<TLVItem>();
  item->FName = "clear(0)";
  item->FResource = std::make_unique<TResource>(test::MakeResource(test::Record(kResIcon, image)));
  items.Add(std::move(item));
  // By the table below, indexes 0, 9 and 15 are black, red and white, so three distinct
  // backgrounds are tried.
  for (int32_t index : {0, 9, 15}) {
    const std::string folder = dir / std::to_string(index);
    fs::create_directories(folder);
    SaveResAsBmp(items, {0}, folder, GridColor(index));
    TBitmap bitmap;
    bitmap.LoadFromFile(folder + "/clear(0).bmp");
    // Pixel (3, 5) lies inside the 16x16 image, so it must show the background colour exactly.
    EXPECT_EQ(bitmap.Pixel(3, 5), GridColor(index)) << index;
  }
}

TEST(GridColors, TheSixteenColoursByIndex) {
  const std::vector<TColor> expected = {
      MakeColor(0, 0, 0),       MakeColor(128, 0, 0),   MakeColor(0, 128, 0),   MakeColor(128, 128, 0),
      MakeColor(0, 0, 128),     MakeColor(128, 0, 128), MakeColor(0, 128, 128), MakeColor(192, 192, 192),
      MakeColor(128, 128, 128), MakeColor(255, 0, 0),   MakeColor(0, 255, 0),   MakeColor(255, 255, 0),
      MakeColor(0, 0, 255),     MakeColor(255, 0, 255), MakeColor(0, 255, 255), MakeColor(255, 255, 255)};
  // The table lists the eight dark colours first, then light grey, grey and the bright colours.
  for (int32_t i = 0; i < kGridColorCount; ++i) EXPECT_EQ(GridColor(i), expected[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(GridColor(9), 0x0000FF);  // red in the low byte
  // Indexes outside 0 to 15 give black and do not fail.
  EXPECT_EQ(GridColor(-1), clBlack);
  EXPECT_EQ(GridColor(16), clBlack);
}

}  // namespace
}  // namespace pictrove
