/*
 * Lists the files a save command would write and checks each against the file system.
 * AsksBeforeOverwrite calls ExistingSaveTargets, which builds the names with SaveTargets and tests
 * each with NameTaken.
 */
#include "workflow/overwrite_check.h"

#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "resource/file_names.h"
#include "resource/resource.h"
#include "workflow/save_commands.h"

namespace pictrove {

namespace {

// Only Bmp, Gif and Png reach this; every command but Bmp and Gif maps to ".png".
const char* PictureExtension(TSaveCommand command) {
  switch (command) {
    case TSaveCommand::Bmp: return ".bmp";
    case TSaveCommand::Gif: return ".gif";
    default: return ".png";
  }
}

// The names in the order they are first added, each once.
class NameList {
 public:
  // A name already in seen_ is dropped, so two rows that both map to "a.png" give one entry, kept
  // at its first place.
  void AddOnce(std::string name) {
    if (seen_.insert(name).second) names_.push_back(std::move(name));
  }
  // Moves names_ out, so a second call returns an empty list.
  std::vector<std::string> Take() { return std::move(names_); }

 private:
  std::vector<std::string> names_;
  std::unordered_set<std::string> seen_;
};

bool IconOrCursor(uint16_t type) { return type == kResIcon || type == kResCursor; }

}  // namespace

std::vector<std::string> SaveTargets(TSaveCommand command, const TLVItemList& items,
                                     const std::vector<size_t>& selected, const std::string& target) {
  NameList names;
  switch (command) {
    case TSaveCommand::Icon:
      for (size_t index : selected) {
        const TLVItem& item = items.Items(index);
        const uint16_t type = GetResType(*item.FResource);
        // Rows selected after the first non-icon, non-cursor row are not listed, even if they are
        // icons.
        if (!IconOrCursor(type)) break;  // the save ends with the range error here
        names.AddOnce(RowBasePath(target, item) + IconExtension(type));
      }
      break;
    case TSaveCommand::Bmp:
    case TSaveCommand::Gif:
    case TSaveCommand::Png:
      for (size_t index : selected) names.AddOnce(RowBasePath(target, items.Items(index)) + PictureExtension(command));
      break;
    case TSaveCommand::Library:
      // This command's names come back as PackedIconFileNames gives them, without NameList.
      return PackedIconFileNames(items, selected, target);
    case TSaveCommand::Dll:
      // One file, the target itself, and only when the list has any row; an empty list gives no
      // names.
      if (items.Count() > 0) names.AddOnce(target);
      break;
  }
  return names.Take();
}

bool NameTaken(const std::string& path) {
  std::error_code error;
  // symlink_status does not follow links, so a dangling link counts; a lookup that fails otherwise
  // yields file_type::none, also counted as taken.
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

std::vector<std::string> ExistingSaveTargets(TSaveCommand command, const TLVItemList& items,
                                             const std::vector<size_t>& selected, const std::string& target) {
  std::vector<std::string> existing;
  for (std::string& name : SaveTargets(command, items, selected, target)) {
    if (NameTaken(name)) existing.push_back(std::move(name));
  }
  return existing;
}

bool AsksBeforeOverwrite(bool overWriteConfirm, TSaveCommand command, const TLVItemList& items,
                         const std::vector<size_t>& selected, const std::string& target) {
  // By short-circuit, the file system is looked at only when the option is on and the dialog has
  // not asked.
  return overWriteConfirm && !SaveCommandInfo(command).FDialogAsksOverwrite &&
         !ExistingSaveTargets(command, items, selected, target).empty();
}

}  // namespace pictrove
