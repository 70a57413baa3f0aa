/*
 * Holds a fixed description of each save command and sends each command to its file-side save.
 * SaveCommandInfo maps a command to one of six constant records. FolderToRemember uses that
 * record's per-row flag to choose between the target itself and its folder part. RunSaveCommand
 * calls the matching function of save_commands, passing the colour and transparency only to the
 * saves that use them.
 */
#include "workflow/save_command_info.h"

#include <stdexcept>

#include "resource/file_names.h"
#include "workflow/save_commands.h"

namespace pictrove {

namespace {

// The four per-row saves choose a folder, so their filter and default extension stay empty and no
// save-file dialog asks about overwriting.
const TSaveCommandInfo kIcon{true, "ICO / CUR 形式で保存するディレクトリの選択", "", "",
                             &TSettingsValues::FIconSaveDir, false};
const TSaveCommandInfo kBmp{true, "Bitmap形式で保存するディレクトリの選択", "", "",
                            &TSettingsValues::FBmpSaveDir, false};
const TSaveCommandInfo kGif{true, "GIF形式で保存するディレクトリの選択", "", "",
                            &TSettingsValues::FGifSaveDir, false};
const TSaveCommandInfo kPng{true, "PNG形式で保存するディレクトリの選択", "", "",
                            &TSettingsValues::FPngSaveDir, false};
// The library save writes other names than the one typed (stem + ".ICO" / ".CUR"), so its
// dialog never asks; the command asks about the real names.
const TSaveCommandInfo kLibrary{false, "", "All Files|*.*|", "", &TSettingsValues::FIconSaveDir, false};
// Of all the records, only the DLL record lets its dialog ask about overwriting and gives a
// default extension.
const TSaveCommandInfo kDll{false, "", "DLL File (*.DLL)|*.DLL", "DLL", &TSettingsValues::FDllSaveDir, true};

}  // namespace

const TSaveCommandInfo& SaveCommandInfo(TSaveCommand command) {
  switch (command) {
    case TSaveCommand::Icon: return kIcon;
    case TSaveCommand::Bmp: return kBmp;
    case TSaveCommand::Gif: return kGif;
    case TSaveCommand::Png: return kPng;
    case TSaveCommand::Library: return kLibrary;
    case TSaveCommand::Dll: return kDll;
  }
  // Reached only by a value outside the listed enumerators, since every listed command returns
  // above.
  throw std::invalid_argument("unknown save command");
}

std::string FolderToRemember(TSaveCommand command, const std::string& target) {
  // For example, Png with "/a/b" gives "/a/b/", while Library with "/a/b/x.ico" gives "/a/b/".
  return SaveCommandInfo(command).FPerRow ? AddTrailingSlash(target) : ExtractFilePath(target);
}

void RunSaveCommand(TSaveCommand command, const TLVItemList& items, const std::vector<size_t>& selected,
                    const std::string& target, TColor backColor, bool transparent) {
  switch (command) {
    case TSaveCommand::Icon: return SaveResAsIcon(items, selected, target);
    case TSaveCommand::Bmp: return SaveResAsBmp(items, selected, target, backColor);
    case TSaveCommand::Gif: return SaveResAsGif(items, selected, target, backColor, transparent);
    case TSaveCommand::Png: return SaveResAsPng(items, selected, target, backColor, transparent);
    case TSaveCommand::Library: return SaveResAsPackedIcon(items, selected, target);
    case TSaveCommand::Dll: return SaveResAsDLL(items, selected, target);
  }
}

}  // namespace pictrove
