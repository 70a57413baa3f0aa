// The groups save of the command line: one .ico or .cur file per chosen group in a folder,
// named STEM-NAME (STEM-NAME-LANG where the file holds the name in several languages, STEM
// for an icon or cursor file's own group), with the unique-name rule and the no-clobber
// choice of the per-row saves.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "workflow/group_reads.h"
#include "workflow/unique_names.h"

namespace pictrove {

// The file stem of each of a file's groups: STEM, STEM-NAME, or STEM-NAME-LANG when the file
// holds the same type and name in several languages (PE groups only: NE has no languages).
// NAME is the number in decimal or the string name as a safe stem (SafeFileStem); LANG is
// decimal.
std::vector<std::string> GroupFileStems(const GroupSourceFile& file);

// ".ico" for an icon group, ".cur" for a cursor group.
const char* GroupFileExtension(const IconGroup& group);

enum class GroupSkip {
  Existed,   // the file existed before the save, and noClobber keeps it
  TooLarge,  // the group file would be larger than kMaxGroupFileSize
};

struct GroupSaveEvents {
  // An earlier group of this save wrote `wanted`; this group is written as `written`.
  std::function<void(size_t index, const std::string& wanted, const std::string& written)> OnRenamed;
  // The group's file `file` is not written.
  std::function<void(size_t index, const std::string& file, GroupSkip why)> OnSkipped;
};

// The save, one file after another, as the files are read or afterwards.
class GroupSaver {
 public:
  // `indexes` as SaveGroups takes them; `folder` must exist.
  GroupSaver(std::string folder, bool noClobber, std::vector<size_t> indexes, GroupSaveEvents events = {});

  // Writes the chosen groups of the next file, reading their images through `source`, or
  // through the file opened again (OpenGroupSource) when it is not given.
  void SaveFile(const GroupSourceFile& file, RandomSource* source = nullptr);

 private:
  std::string folder_;
  bool noClobber_;
  std::vector<size_t> indexes_;
  GroupSaveEvents events_;
  UniqueFileNames names_;
  size_t index_ = 0;  // of the next group, over all files
  size_t next_ = 0;   // the next of indexes_ to write
};

// Writes the groups with the given indexes (ascending, counted over all files' groups in
// order; all of them when `indexes` is empty) into `folder`, which must exist. Each file is read once
// more for its images; an error reading one (a file gone or cut short) ends the save.
void SaveGroups(const std::vector<GroupSourceFile>& files, const std::vector<size_t>& indexes,
                const std::string& folder, bool noClobber, const GroupSaveEvents& events = {});

}  // namespace pictrove
