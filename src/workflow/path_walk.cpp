#include "workflow/path_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/errors.h"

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

std::string SilentlyPassedOverReason(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return SystemReason(errno);
  if (!S_ISDIR(st.st_mode)) return "";
  DIR* folder = ::opendir(name.c_str());
  if (folder == nullptr) return SystemReason(errno);
  ::closedir(folder);
  return "";
}

namespace {

// What a walk does with a folder entry: a link to a folder is passed over, a folder walked,
// anything else read as a file.
enum class EntryKind { File, Folder, FolderLink };

struct FolderEntry {
  std::string name;
  EntryKind kind;
};

// The entries of `folder` in the order the file system gives them. The folder is closed again
// before any of them is walked, so a deep tree holds no open folders however deep it goes.
std::vector<FolderEntry> ReadFolder(const std::string& folder, std::error_code& error) {
  std::vector<FolderEntry> entries;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code typeError;
    const bool isFolder = it->is_directory(typeError);
    const EntryKind kind = !isFolder                    ? EntryKind::File
                           : it->is_symlink(typeError) ? EntryKind::FolderLink
                                                       : EntryKind::Folder;
    entries.push_back({it->path().filename().string(), kind});
  }
  return entries;
}

// The longest path the system opens (PATH_MAX counts the closing NUL).
constexpr size_t kMaxPathLength = PATH_MAX - 1;

}  // namespace

bool WalkFolder(const std::string& folder, const FolderWalk& walk) {
  std::error_code error;
  const std::vector<FolderEntry> entries = ReadFolder(folder, error);
  for (const FolderEntry& entry : entries) {
    if (walk.cancelled && walk.cancelled()) return false;
    const std::string path = folder + entry.name;
    // A folder's own entries are reached through its path with the '/' added.
    const size_t opened = entry.kind == EntryKind::Folder ? path.size() + 1 : path.size();
    if (opened > kMaxPathLength) {
      if (walk.onPassedOver) walk.onPassedOver(path, std::strerror(ENAMETOOLONG));
    } else if (entry.kind == EntryKind::FolderLink) {
      if (walk.onPassedOver) walk.onPassedOver(path, "a link to a folder");
    } else if (entry.kind == EntryKind::Folder) {
      if (!WalkFolder(path + "/", walk)) return false;
    } else {
      walk.onFile(path);
    }
  }
  if (error && walk.onPassedOver) walk.onPassedOver(folder, error.message());
  if (walk.onFolderDone) walk.onFolderDone();
  return true;
}

}  // namespace pictrove
