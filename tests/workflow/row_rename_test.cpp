/*
 * Checks which row names RenameRefusal turns down, and that the dot names it accepts still save
 * inside the chosen folder.
 */
#include "workflow/row_rename.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/icon_bytes.h"
#include "support/temp_dir.h"
#include "workflow/grid_colors.h"
#include "workflow/save_commands.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

TEST(RowRename, OnlyTheFolderSeparatorAndNulAreRefused) {
  // These are the two refusal texts the cases expect. Each case names one of them, or none.
  const std::string slash = "名前に使えない文字（/）が含まれています";
  const std::string nul = "名前に使えない文字（NUL）が含まれています";
  struct Case {
    std::string name;
    std::optional<std::string> refusal;
  };
  const Case cases[] = {
      {"../escaped", slash},
      {"/", slash},
      {"a/b", slash},
      {std::string("a\0b", 3), nul},
      {"..", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
      {"ｱｲｺﾝ", std::nullopt},
      {"a\\b:c*?", std::nullopt},
      {"\x83\x41\x83\x43", std::nullopt},  // Shift-JIS bytes
  };
  // Only a '/' or a NUL byte draws a refusal. Dot names, the empty name, backslashes, colons,
  // wildcards and raw Shift-JIS bytes all pass with no message.
  for (const Case& c : cases) EXPECT_EQ(RenameRefusal(c.name), c.refusal) << c.name;
}

// The saves add an extension to every name, so the dot names accepted above stay in the folder.
TEST(RowRename, DotNamesAreSavedInsideTheChosenFolder) {
  test::TempDir dir;
  TLVItemList items;
  for (const char* name : {"..", "."}) {
    auto item = std::make_unique<TLVItem>();
    item->FName = name;
    item->FResource = std::make_unique<TResource>(test::MakeResource(test::Record(kResIcon, test::ImageData(16, 4))));
    items.Add(std::move(item));
  }
  fs::create_directory(dir / "out");
  // The rows named ".." and "." become "...png" and "..png", which are plain file names, so
  // nothing is written to the parent folder.
  SaveResAsPng(items, {0, 1}, dir / "out", GridColor(0));
  std::vector<std::string> inside;
  for (const auto& entry : fs::directory_iterator(dir / "out")) inside.push_back(entry.path().filename().string());
  std::sort(inside.begin(), inside.end());
  EXPECT_EQ(inside, (std::vector<std::string>{"...png", "..png"}));
  // The temp folder holds only "out", so no saved file escaped to the level above it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace pictrove
