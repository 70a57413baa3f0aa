// The overwrite question: which files a save command would replace. With the overwrite option
// on, the window asks once per command, before anything is written, when any file the command
// writes already exists; No writes nothing.
#pragma once

#include <string>
#include <vector>

#include "workflow/lv_item.h"
#include "workflow/save_command_info.h"

namespace pictrove {

inline constexpr const char* kOverwriteCaption = "上書きの確認";
inline constexpr const char* kOverwriteText = "既に存在するファイルを上書きします。\nよろしいですか？";

// The files the command writes to `target` (the chosen folder or file name), each once, in the
// order it writes them. A per-row icon save ends at a row that is neither icon nor cursor, so
// the list ends there too. A GIF save lists every selected row, also a 2-colour one whose
// picture it then leaves unwritten.
std::vector<std::string> SaveTargets(TSaveCommand command, const TLVItemList& items,
                                     const std::vector<size_t>& selected, const std::string& target);

// True when anything is at `path`, a dangling link too; a name that cannot be looked at counts
// as taken, so that nothing is written over it unasked.
bool NameTaken(const std::string& path);

// Those of the command's files that exist already (anything at the name counts).
std::vector<std::string> ExistingSaveTargets(TSaveCommand command, const TLVItemList& items,
                                             const std::vector<size_t>& selected, const std::string& target);

// True when the window must ask before running the command: the option is on, the command's
// dialog has not asked already, and some file would be replaced.
bool AsksBeforeOverwrite(bool overWriteConfirm, TSaveCommand command, const TLVItemList& items,
                         const std::vector<size_t>& selected, const std::string& target);

}  // namespace pictrove
