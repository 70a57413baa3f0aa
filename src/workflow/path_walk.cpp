#include "workflow/path_walk.h"

#include <filesystem>
#include <system_error>

namespace pictrove {

namespace fs = std::filesystem;

DropPaths SplitDrop(const std::vector<std::string>& names, const std::function<bool(const std::string&)>& isStandardInput) {
  DropPaths drop;
  for (const std::string& name : names) {
    if (isStandardInput && isStandardInput(name)) {
      drop.files.push_back(name);
      continue;
    }
    std::error_code error;
    const fs::file_status status = fs::status(name, error);
    if (error || status.type() == fs::file_type::not_found) continue;
    (fs::is_directory(status) ? drop.folders : drop.files).push_back(name);
  }
  return drop;
}

bool WalkFolder(const std::string& folder, const FolderWalk& walk) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    if (walk.cancelled && walk.cancelled()) return false;
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    const bool isFolder = it->is_directory(typeError);
    if (isFolder && it->is_symlink(typeError)) {
      if (walk.onPassedOver) walk.onPassedOver(folder + name, "a link to a folder");
    } else if (isFolder) {
      if (!WalkFolder(folder + name + "/", walk)) return false;
    } else {
      walk.onFile(folder + name);
    }
  }
  if (error && walk.onPassedOver) walk.onPassedOver(folder, error.message());
  return true;
}

}  // namespace pictrove
