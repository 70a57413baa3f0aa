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

NameKey KeyOf(const IconGroup& group) { return {group.type, group.name.isString, group.name.id, group.name.text}; }

}  // namespace

std::vector<std::string> GroupFileStems(const GroupSourceFile& file) {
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
    if (languages[KeyOf(group)] > 1) stem += "-" + std::to_string(*group.language);
    stems.push_back(std::move(stem));
  }
  return stems;
}

const char* GroupFileExtension(const IconGroup& group) { return group.type == kResCursor ? ".cur" : ".ico"; }

void SaveGroups(const std::vector<GroupSourceFile>& files, const std::vector<size_t>& indexes,
                const std::string& folder, bool noClobber, const GroupSaveEvents& events) {
  UniqueFileNames names;
  size_t index = 0;
  size_t next = 0;  // the next of `indexes` to write
  for (const GroupSourceFile& file : files) {
    std::unique_ptr<RandomSource> source;
    std::vector<std::string> stems;
    for (size_t i = 0; i < file.groups.size(); ++i) {
      const IconGroup& group = file.groups[i];
      const size_t current = index++;
      if (!indexes.empty()) {
        if (next == indexes.size() || indexes[next] != current) continue;
        ++next;
      }
      const std::string extension = GroupFileExtension(group);
      if (stems.empty()) stems = GroupFileStems(file);
      const std::string wanted = AddTrailingSlash(folder) + stems[i];
      const std::string basePath = names.Claim(wanted, extension);
      if (basePath != wanted && events.OnRenamed) events.OnRenamed(current, wanted + extension, basePath + extension);
      if (noClobber && NameTaken(basePath + extension)) {
        if (events.OnSkipped) events.OnSkipped(current, basePath + extension, GroupSkip::Existed);
        continue;
      }
      if (!source) source = OpenGroupSource(file);
      std::vector<uint8_t> bytes;
      try {
        bytes = BuildGroupFile(*source, group);
      } catch (const EGroupTooLarge&) {
        if (events.OnSkipped) events.OnSkipped(current, basePath + extension, GroupSkip::TooLarge);
        continue;
      }
      WriteWholeFile(basePath + extension, ByteView(bytes));
    }
  }
}

}  // namespace pictrove
