// How the paths of a drop (or of a command line) are walked: each folder as a whole tree, in
// the order given, then the files together; inside a tree, depth first in the order the file
// system gives the entries. Shared by the extraction driver and the group reads.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pictrove {

struct DropPaths {
  std::vector<std::string> folders;
  std::vector<std::string> files;
};

// Splits the names of a drop. A name whose attributes cannot be read, or that names nothing,
// yields nothing; a name for which `isStandardInput` answers true is a file.
DropPaths SplitDrop(const std::vector<std::string>& names, const std::function<bool(const std::string&)>& isStandardInput);

// Why a drop passes `name` over without a word, in the system's English: it names nothing, or
// cannot be looked up (a folder on its way cannot be searched, a link loop, a name too long),
// or is a folder that cannot be listed. "" for a name a drop reads.
std::string SilentlyPassedOverReason(const std::string& name);

struct FolderWalk {
  // Each file found (anything that is not a folder), as folder + name.
  std::function<void(const std::string& path)> onFile;
  // What is passed over without a word: a link to a folder (never followed, so a link loop
  // cannot recurse), a folder that cannot be read, a path longer than the system opens; with
  // the reason in English.
  std::function<void(const std::string& path, const std::string& reason)> onPassedOver;
  // Asked before each entry; true stops the walk.
  std::function<bool()> cancelled;
  // Called when a folder's entries are all walked (its subfolders' included); may be empty.
  std::function<void()> onFolderDone;
};

// Walks `folder` (ending in '/'); false when `cancelled` stopped it. Each folder's entries are
// read and the folder closed before they are walked, so no folder stays open while its
// subfolders are walked and a tree of any depth is walked to its end.
bool WalkFolder(const std::string& folder, const FolderWalk& walk);

}  // namespace pictrove
