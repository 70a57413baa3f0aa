/*
 * Tests that WriteRowIconFiles writes the record bytes of each selected row to a file of its own
 * in a folder, names it from the row name, and throws ERangeError at a row whose record has no
 * kind. The fixture gives each row image data seeded by its index, so files from rows with the
 * same name can still be told apart by their bytes.
 */
#include "workflow/row_files.h"

#include <gtest/gtest.h>

#include "support/icon_bytes.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

class RowFilesTest : public ::testing::Test {
 protected:
  TLVItemList items;
  test::TempDir dir;

  void AddRow(const std::string& name, uint16_t type) {
    auto item = std::make_unique<TLVItem>();
    item->FName = name;
    item->FResource = std::make_unique<TResource>(
        test::MakeResource(test::Record(type, test::ImageData(16, 4, static_cast<uint8_t>(items.Count())))));
    items.Add(std::move(item));
  }
};

// Names from the rows stay inside the folder, and two rows named alike write two files.
TEST_F(RowFilesTest, RowsBecomeFilesOfTheirOwnUnderSafeUniqueNames) {
  const std::pair<std::string, uint16_t> rows[] = {
      {"shell32(3)", kResIcon}, {"arrow(0)", kResCursor}, {"skipped", kResIcon},
      {"shell32(3)", kResIcon}, {"../up/x", kResIcon},    {"tab\there", kResCursor},
  };
  for (const auto& [name, type] : rows) AddRow(name, type);
  // Row 2 is left out of the selection, so no file gets its name. The second "shell32(3)" gets
  // "~1" rather than replacing the first. The name holding a path and the one holding a tab become
  // plain names inside the folder.
  const std::vector<std::string> written = WriteRowIconFiles(items, {0, 1, 3, 4, 5}, dir.Path());
  const std::string expected[] = {"shell32(3).ICO", "arrow(0).CUR", "shell32(3)~1.ICO", "__up_x.ICO", "tab_here.CUR"};
  const size_t sources[] = {0, 1, 3, 4, 5};
  ASSERT_EQ(written.size(), std::size(expected));
  for (size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(written[i], dir / expected[i]);
    // the bytes the per-row ICO/CUR save writes: the record itself
    EXPECT_EQ(ReadWholeFile(written[i]), items.Items(sources[i]).FResource->Bytes()) << expected[i];
  }
}

TEST_F(RowFilesTest, ARowOfNoKindEndsTheWritingThere) {
  AddRow("a", kResIcon);
  AddRow("b", kResIcon);
  // Zeroes the 16-bit word at offset 2 of row b's record, which gives the row no kind.
  StoreU16(items.Items(1).FResource->Memory() + 2, 0);
  EXPECT_THROW(WriteRowIconFiles(items, {0, 1}, dir.Path()), ERangeError);
  // Row a was written before the throw and stays on disk: the rows are written in selection order,
  // and what is already written is not removed.
  EXPECT_EQ(ReadWholeFile(dir / "a.ICO"), items.Items(0).FResource->Bytes());
}

}  // namespace
}  // namespace pictrove
