/*
 * Writes each chosen group of the read files as its own .ico or .cur file in one folder.
 * GroupFileStems names every group of a file and GroupFileExtension picks its extension.
 * GroupSaver walks the files in the order given, keeping a running group index over all files and
 * a cursor into the ascending index list, so it writes only the chosen groups. One UniqueFileNames
 * covers the whole save, and a file's bytes are opened again only when one of its chosen groups
 * needs them.
 */
#include "workflow/group_saves.h"

#include <map>
#include <memory>
#include <tuple>

#include "platform/streams.h"
#include "resource/file_names.h"
#include "resource/group_file.h"
#include "workflow/overwrite_check.h"
#include "workflow/unique_names.h"

namespace pictrove {

namespace {

using NameKey = std::tuple<uint16_t, bool, uint32_t, std::u16string>;

// The type and name of a group without its language, so groups that share a key differ only in
// language.
NameKey KeyOf(const IconGroup& group) { return {group.type, group.name.isString, group.name.id, group.name.text}; }

}  // namespace

std::vector<std::string> GroupFileStems(const GroupSourceFile& file) {
  // Counts the groups of each type and name: icon group 1 held in languages 1033 and 1031 gives
  // STEM-1-1033 and STEM-1-1031, while a lone icon group 1 gives STEM-1.
  std::map<NameKey, size_t> languages;
  for (const IconGroup& group : file.groups) ++languages[KeyOf(group)];
  std::vector<std::string> stems;
  stems.reserve(file.groups.size());
  for (const IconGroup& group : file.groups) {
    if (group.IsFileGroup()) {
      stems.push_back(file.stem);
      continue;
    }
    std::string stem = file.stem + "-";
    stem += group.name.isString ? SafeFileStem(group.name.text) : std::to_string(group.name.id);
    // A PE name held in several languages; NE groups have none, and a name stored twice
    // takes the unique-name rule.
    if (group.language && languages[KeyOf(group)] > 1) stem += "-" + std::to_string(*group.language);
    stems.push_back(std::move(stem));
  }
  return stems;
}

const char* GroupFileExtension(const IconGroup& group) { return group.type == kResCursor ? ".cur" : ".ico"; }

GroupSaver::GroupSaver(std::string folder, bool noClobber, std::vector<size_t> indexes, GroupSaveEvents events)
    : folder_(AddTrailingSlash(folder)), noClobber_(noClobber), indexes_(std::move(indexes)), events_(std::move(events)) {}

void GroupSaver::SaveFile(const GroupSourceFile& file, RandomSource* source) {
  std::unique_ptr<RandomSource> opened;
  std::vector<std::string> stems;
  for (size_t i = 0; i < file.groups.size(); ++i) {
    const IconGroup& group = file.groups[i];
    // The index counts every group of every file, chosen or not, so it lines up with the caller's
    // indexes; it must be taken before the skip.
    const size_t current = index_++;
    if (!indexes_.empty()) {
      // As indexes_ is ascending, only its next entry can match: with {2, 5} and a first file of
      // three groups, group 2 is written and next_ then waits for 5 in a later file.
      if (next_ == indexes_.size() || indexes_[next_] != current) continue;
      ++next_;
    }
    const std::string extension = GroupFileExtension(group);
    // Stems are worked out once per file, and only once a group of it is chosen.
    if (stems.empty()) stems = GroupFileStems(file);
    const std::string wanted = folder_ + stems[i];
    // The name is claimed before the no-clobber look, so a group kept back by noClobber still
    // holds its name and no later group is given it.
    const std::string basePath = names_.Claim(wanted, extension);
    if (basePath != wanted && events_.OnRenamed) events_.OnRenamed(current, wanted + extension, basePath + extension);
    if (noClobber_ && NameTaken(basePath + extension)) {
      if (events_.OnSkipped) events_.OnSkipped(current, basePath + extension, GroupSkip::Existed);
      continue;
    }
    // The file is opened again at most once per call, for the first group that passes both skips;
    // the opened source lives until the call returns.
    if (source == nullptr) {
      opened = OpenGroupSource(file);
      source = opened.get();
    }
    std::vector<uint8_t> bytes;
    try {
      bytes = BuildGroupFile(*source, group);
    } catch (const EGroupTooLarge&) {
      if (events_.OnSkipped) events_.OnSkipped(current, basePath + extension, GroupSkip::TooLarge);
      continue;
    }
    try {
      WriteWholeFile(basePath + extension, ByteView(bytes), noClobber_ ? WriteMode::NoReplace : WriteMode::Replace);
    } catch (const EFileExists&) {
      // Taken between the look above and the write: kept all the same.
      if (events_.OnSkipped) events_.OnSkipped(current, basePath + extension, GroupSkip::Existed);
    }
  }
}

void SaveGroups(const std::vector<GroupSourceFile>& files, const std::vector<size_t>& indexes,
                const std::string& folder, bool noClobber, const GroupSaveEvents& events) {
  GroupSaver saver(folder, noClobber, indexes, events);
  for (const GroupSourceFile& file : files) saver.SaveFile(file);
}

}  // namespace pictrove
