// The data the window's save commands run on, and the overwrite question.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/icon_bytes.h"
#include "support/temp_dir.h"
#include "workflow/overwrite_check.h"
#include "workflow/save_command_info.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// In this fixture every row carries the same image bytes; only the names and kinds of the rows
// differ.
class SaveTargetsTest : public ::testing::Test {
 protected:
  TLVItemList items;
  test::TempDir dir;

  void AddRow(const std::string& name, uint16_t type) {
    auto item = std::make_unique<TLVItem>();
    item->FName = name;
    item->FResource = std::make_unique<TResource>(test::MakeResource(test::Record(type, test::ImageData(16, 4))));
    items.Add(std::move(item));
  }
  // Shorthand for SaveTargets, which lists the paths a save command would write for a selection
  // and a chosen folder or file.
  Names Targets(TSaveCommand command, const std::vector<size_t>& selected, const std::string& target) {
    return SaveTargets(command, items, selected, target);
  }
};

TEST(SaveCommandInfoTest, DialogsAndRememberedFolders) {
  struct Case {
    TSaveCommand command;
    bool perRow;
    std::string caption;
    std::string filter;
    std::string defaultExt;
    std::string TSettingsValues::*folder;
  };
  // The per-row commands ask for a folder, with a caption and no filter. The library and DLL saves
  // ask for a file through a filter. The library save shares its remembered folder with the
  // ICO/CUR save.
  const Case cases[] = {
      {TSaveCommand::Icon, true, "ICO / CUR 形式で保存するディレクトリの選択", "", "", &TSettingsValues::FIconSaveDir},
      {TSaveCommand::Bmp, true, "Bitmap形式で保存するディレクトリの選択", "", "", &TSettingsValues::FBmpSaveDir},
      {TSaveCommand::Gif, true, "GIF形式で保存するディレクトリの選択", "", "", &TSettingsValues::FGifSaveDir},
      {TSaveCommand::Png, true, "PNG形式で保存するディレクトリの選択", "", "", &TSettingsValues::FPngSaveDir},
      {TSaveCommand::Library, false, "", "All Files|*.*|", "", &TSettingsValues::FIconSaveDir},
      {TSaveCommand::Dll, false, "", "DLL File (*.DLL)|*.DLL", "DLL", &TSettingsValues::FDllSaveDir},
  };
  for (const Case& c : cases) {
    const TSaveCommandInfo& info = SaveCommandInfo(c.command);
    EXPECT_EQ(info.FPerRow, c.perRow);
    EXPECT_EQ(info.FCaption, c.caption);
    EXPECT_EQ(info.FFilter, c.filter);
    EXPECT_EQ(info.FDefaultExt, c.defaultExt);
    EXPECT_EQ(info.FFolder, c.folder) << c.caption << c.filter;
    // Only the DLL dialog asks about overwriting by itself, which is why AsksBeforeOverwrite below
    // never asks for the DLL save.
    EXPECT_EQ(info.FDialogAsksOverwrite, c.command == TSaveCommand::Dll);
  }

  // a chosen folder keeps a single '/'; a chosen file leaves its folder
  EXPECT_EQ(FolderToRemember(TSaveCommand::Png, "/"), "/");
  // A folder without a trailing '/' gets one, and a folder that already has one is kept as it is.
  EXPECT_EQ(FolderToRemember(TSaveCommand::Icon, "/out"), "/out/");
  EXPECT_EQ(FolderToRemember(TSaveCommand::Bmp, "/out/"), "/out/");
  // For the commands that choose a file, the file name is dropped and its folder is kept with a
  // trailing '/'.
  EXPECT_EQ(FolderToRemember(TSaveCommand::Library, "/out/lib.ico"), "/out/");
  EXPECT_EQ(FolderToRemember(TSaveCommand::Dll, "/icons.DLL"), "/");
}

TEST_F(SaveTargetsTest, PerRowSavesNameOneFilePerSelectedRow) {
  AddRow("shell32(3)", kResIcon);
  AddRow("arrow(0)", kResCursor);
  AddRow("shell32(3)", kResIcon);  // the same file again: listed once
  // Rows 0 and 2 map to the same path, which is listed once at its first place in the selection.
  EXPECT_EQ(Targets(TSaveCommand::Icon, {0, 1, 2}, "/out"), (Names{"/out/shell32(3).ICO", "/out/arrow(0).CUR"}));
  // Joining with the root, or with a folder that already ends in '/', gives no doubled separator.
  EXPECT_EQ(Targets(TSaveCommand::Bmp, {1}, "/"), Names{"/arrow(0).bmp"});
  EXPECT_EQ(Targets(TSaveCommand::Gif, {1}, "/out/"), Names{"/out/arrow(0).gif"});
  EXPECT_EQ(Targets(TSaveCommand::Png, {0, 1}, "/out"), (Names{"/out/shell32(3).png", "/out/arrow(0).png"}));
  for (TSaveCommand command : {TSaveCommand::Icon, TSaveCommand::Bmp, TSaveCommand::Gif, TSaveCommand::Png}) {
    // An empty selection names no targets for the per-row commands, while for the library and DLL
    // saves it means every row.
    EXPECT_TRUE(Targets(command, {}, "/out").empty());
  }
}

TEST_F(SaveTargetsTest, IconSaveEndsAtARowOfNoKind) {
  AddRow("a(0)", kResIcon);
  AddRow("b(0)", kResUnknown);
  AddRow("c(0)", kResIcon);
  // The row of unknown kind ends the list, so row c is not named even though it is selected, just
  // as the per-row save throws there.
  EXPECT_EQ(Targets(TSaveCommand::Icon, {0, 1, 2}, "/out"), Names{"/out/a(0).ICO"});
}

TEST_F(SaveTargetsTest, LibraryAndDllNameWhatTheyReallyWrite) {
  // With no rows at all, neither command names a file, although an empty selection means every
  // row.
  EXPECT_TRUE(Targets(TSaveCommand::Library, {}, "/out/lib.dat").empty());
  EXPECT_TRUE(Targets(TSaveCommand::Dll, {}, "/out/icons.DLL").empty());
  AddRow("a(0)", kResIcon);
  AddRow("b(0)", kResCursor);
  AddRow("c(0)", kResUnknown);
  // the typed name's stem with ".ICO" / ".CUR", never the typed name itself
  EXPECT_EQ(Targets(TSaveCommand::Library, {}, "/out.d/my.lib.ico"), (Names{"/out.d/my.ICO", "/out.d/my.CUR"}));
  EXPECT_EQ(Targets(TSaveCommand::Library, {0}, "/out/lib"), Names{"/out/lib.ICO"});
  // The row of unknown kind goes into neither file, so rows 1 and 2 give only the cursor file, and
  // row 2 alone gives nothing.
  EXPECT_EQ(Targets(TSaveCommand::Library, {1, 2}, "/out/lib"), Names{"/out/lib.CUR"});
  EXPECT_TRUE(Targets(TSaveCommand::Library, {2}, "/out/lib").empty());
  // The DLL save names the typed file as it is, even when the only selected row has no kind.
  EXPECT_EQ(Targets(TSaveCommand::Dll, {2}, "/out/icons.DLL"), Names{"/out/icons.DLL"});
}

TEST_F(SaveTargetsTest, AsksOnlyWhenAFileWouldBeReplaced) {
  AddRow("a(0)", kResIcon);
  AddRow("b(0)", kResCursor);
  const std::string folder = dir.Path();
  const std::vector<size_t> both = {0, 1};
  // No target exists yet, so nothing is asked even with the confirmation option on.
  EXPECT_FALSE(AsksBeforeOverwrite(true, TSaveCommand::Icon, items, both, folder));

  dir.Write("b(0).CUR", {1});
  // ExistingSaveTargets keeps only the targets already on disk, and a(0).ICO is not there.
  EXPECT_EQ(ExistingSaveTargets(TSaveCommand::Icon, items, both, folder), Names{dir / "b(0).CUR"});
  EXPECT_TRUE(AsksBeforeOverwrite(true, TSaveCommand::Icon, items, both, folder));
  // The first argument is the overwrite-confirm option; when it is off, nothing is ever asked.
  EXPECT_FALSE(AsksBeforeOverwrite(false, TSaveCommand::Icon, items, both, folder));
  // Row 0 alone targets a(0).ICO, which does not exist.
  EXPECT_FALSE(AsksBeforeOverwrite(true, TSaveCommand::Icon, items, {0}, folder));
  // The PNG save targets b(0).png, not the ".CUR" file.
  EXPECT_FALSE(AsksBeforeOverwrite(true, TSaveCommand::Png, items, both, folder));

  // the library save asks about its real names, not the name typed in its dialog
  dir.Write("lib.dat", {1});
  // lib.dat itself is never written, so its presence asks nothing.
  EXPECT_FALSE(AsksBeforeOverwrite(true, TSaveCommand::Library, items, {0}, dir / "lib.dat"));
  dir.Write("lib.ICO", {1});
  EXPECT_TRUE(AsksBeforeOverwrite(true, TSaveCommand::Library, items, {0}, dir / "lib.dat"));
  // Row 1 is a cursor and targets lib.CUR, which does not exist.
  EXPECT_FALSE(AsksBeforeOverwrite(true, TSaveCommand::Library, items, {1}, dir / "lib.dat"));

  // the DLL save's own dialog has asked already
  dir.Write("icons.DLL", {1});
  EXPECT_EQ(ExistingSaveTargets(TSaveCommand::Dll, items, {}, dir / "icons.DLL"), Names{dir / "icons.DLL"});
  // The file is listed as existing, yet nothing is asked, because the DLL dialog does its own
  // asking.
  EXPECT_FALSE(AsksBeforeOverwrite(true, TSaveCommand::Dll, items, {}, dir / "icons.DLL"));

  // a name taken by a folder or a dangling link would be replaced too, or fail
  fs::create_directory(dir / "a(0).png");
  fs::create_symlink(dir / "nowhere", dir / "b(0).png");
  // Any directory entry counts as existing, including a folder or a symlink whose target is
  // missing.
  EXPECT_EQ(ExistingSaveTargets(TSaveCommand::Png, items, both, folder), (Names{dir / "a(0).png", dir / "b(0).png"}));
}

TEST_F(SaveTargetsTest, RunSaveCommandWritesTheTargetsItNames) {
  AddRow("a(0)", kResIcon);
  AddRow("b(0)", kResCursor);
  for (TSaveCommand command : {TSaveCommand::Icon, TSaveCommand::Bmp, TSaveCommand::Gif, TSaveCommand::Png}) {
    // Each per-row command writes into the same folder with background index 0, and every name
    // SaveTargets lists must exist afterwards.
    RunSaveCommand(command, items, {0, 1}, dir.Path(), 0);
    for (const std::string& name : SaveTargets(command, items, {0, 1}, dir.Path())) EXPECT_TRUE(fs::exists(name)) << name;
  }
  for (TSaveCommand command : {TSaveCommand::Library, TSaveCommand::Dll}) {
    const std::string target = dir / "all.DLL";
    // From an empty selection, the library save turns all.DLL into all.ICO and all.CUR, and the
    // DLL save writes all.DLL itself.
    RunSaveCommand(command, items, {}, target, 0);
    for (const std::string& name : SaveTargets(command, items, {}, target)) EXPECT_TRUE(fs::exists(name)) << name;
  }
}

}  // namespace
}  // namespace pictrove
