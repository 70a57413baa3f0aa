#include "workflow/overwrite_check.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "resource/file_names.h"
#include "resource/resource.h"
#include "workflow/save_commands.h"

namespace pictrove {

namespace {

const char* PictureExtension(TSaveCommand command) {
  switch (command) {
    case TSaveCommand::Bmp: return ".bmp";
    case TSaveCommand::Gif: return ".gif";
    default: return ".png";
  }
}

void AddOnce(std::vector<std::string>& names, std::string name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
}

bool IconOrCursor(uint16_t type) { return type == kResIcon || type == kResCursor; }

}  // namespace

std::vector<std::string> SaveTargets(TSaveCommand command, const TLVItemList& items,
                                     const std::vector<size_t>& selected, const std::string& target) {
  std::vector<std::string> names;
  switch (command) {
    case TSaveCommand::Icon:
      for (size_t index : selected) {
        const TLVItem& item = items.Items(index);
        const uint16_t type = GetResType(*item.FResource);
        if (!IconOrCursor(type)) break;  // the save ends with the range error here
        AddOnce(names, RowBasePath(target, item) + IconExtension(type));
      }
      break;
    case TSaveCommand::Bmp:
    case TSaveCommand::Gif:
    case TSaveCommand::Png:
      for (size_t index : selected) AddOnce(names, RowBasePath(target, items.Items(index)) + PictureExtension(command));
      break;
    case TSaveCommand::Library:
      names = PackedIconFileNames(items, selected, target);
      break;
    case TSaveCommand::Dll:
      if (items.Count() > 0) names.push_back(target);
      break;
  }
  return names;
}

std::vector<std::string> ExistingSaveTargets(TSaveCommand command, const TLVItemList& items,
                                             const std::vector<size_t>& selected, const std::string& target) {
  std::vector<std::string> existing;
  for (std::string& name : SaveTargets(command, items, selected, target)) {
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(name, error))) existing.push_back(std::move(name));
  }
  return existing;
}

bool AsksBeforeOverwrite(bool overWriteConfirm, TSaveCommand command, const TLVItemList& items,
                         const std::vector<size_t>& selected, const std::string& target) {
  return overWriteConfirm && !SaveCommandInfo(command).FDialogAsksOverwrite &&
         !ExistingSaveTargets(command, items, selected, target).empty();
}

}  // namespace pictrove
