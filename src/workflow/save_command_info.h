// What the window needs to run each of the six save commands: the dialog that chooses the
// target (caption, filter, default extension, start folder), the folder remembered afterwards
// and the file side of the save.
#pragma once

#include <string>
#include <vector>

#include "platform/color.h"
#include "workflow/lv_item.h"
#include "workflow/settings_values.h"

namespace pictrove {

enum class TSaveCommand { Icon, Bmp, Gif, Png, Library, Dll };

struct TSaveCommandInfo {
  // True: a folder dialog chooses the folder that receives one file per selected row, and
  // nothing happens without a selection. False: a save-file dialog chooses one file name, and
  // without a selection every row is written.
  bool FPerRow;
  const char* FCaption;     // the folder dialog's caption; "" for the save-file dialog
  const char* FFilter;      // the save-file dialog's filter as "caption|pattern|..."; "" for folders
  const char* FDefaultExt;  // appended by the save-file dialog to a name without one; "" for none
  // The remembered folder: the dialog starts there and the command stores its target there.
  std::string TSettingsValues::*FFolder;
  // The save-file dialog itself asks before an existing name is chosen, when the overwrite
  // option is on (the DLL save writes exactly the chosen name).
  bool FDialogAsksOverwrite;
};

const TSaveCommandInfo& SaveCommandInfo(TSaveCommand command);

// The folder a command remembers after its dialog chose `target`: a chosen folder with a
// trailing '/' (a root "/" stays as it is); for a chosen file name its folder part with the
// trailing '/'.
std::string FolderToRemember(TSaveCommand command, const std::string& target);

// The file side of the command: writes the rows to `target` (the chosen folder or file name).
// `selected` holds the selected rows in ascending order. Errors pass on and end the command at
// the failing row; files written before it stay. `transparent`: the GIF and PNG saves keep
// the icon's transparency instead of drawing it over `backColor`.
void RunSaveCommand(TSaveCommand command, const TLVItemList& items, const std::vector<size_t>& selected,
                    const std::string& target, TColor backColor, bool transparent = false);

}  // namespace pictrove
