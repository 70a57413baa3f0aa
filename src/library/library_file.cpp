#include "library/library_file.h"

#include <map>
#include <stdexcept>

#include "platform/file_reader.h"
#include "resource/file_names.h"
#include "resource/group_file.h"
#include "resource/group_thumbnail.h"
#include "resource/res_to_icon.h"
#include "workflow/extraction_driver.h"
#include "workflow/group_reads.h"
#include "workflow/lv_item.h"

namespace pictrove::library {

namespace {

constexpr const char* kStandardInputName = ExtractionDriver::kStandardInputName;

// Hands the driver the bytes in memory as the file of the name it asks for.
class MemoryLoads : public IFileLoads {
 public:
  explicit MemoryLoads(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  LoadedFile Take(const std::string& name, ReaderKind kind, const LoadSettings& settings,
                  const std::function<bool()>& /*cancelled*/) override {
    if (kind == ReaderKind::IconFile) return LoadIconFileBytes(bytes_, name, settings);
    return LoadAnyFileBytes(bytes_, settings, name);
  }

 private:
  const std::vector<uint8_t>& bytes_;
};

}  // namespace

LibraryFile::LibraryFile(std::string path, const LoadSettings& settings)
    : path_(std::move(path)), source_(path_), stem_(ExtractBaseName(path_)), settings_(settings) {}

LibraryFile::LibraryFile(std::vector<uint8_t> bytes, std::optional<std::string> name, const LoadSettings& settings)
    : bytes_(std::move(bytes)),
      source_(name ? *name : kStandardInputName),
      stem_(name ? ExtractBaseName(*name) : kStandardInputName),
      standardInput_(!name),
      settings_(settings) {}

// The name the file is read under: its path, its name, or "-" for bytes without a name (read as
// standard input).
std::string LibraryFile::ReadName() const {
  if (!path_.empty()) return path_;
  return standardInput_ ? ExtractionDriver::kStandardInputPath : source_;
}

void LibraryFile::AddWarning(const std::string& source, const std::string& reason) {
  readWarnings_.push_back(source + ": " + reason);
}

// The warnings of the read that ended join those kept. The rows and the groups walk the same
// container: a warning kept from the other read is not kept again (as often as one read gave it).
void LibraryFile::KeepWarnings() {
  std::map<std::string, size_t> kept;
  for (const std::string& text : warnings_) ++kept[text];
  std::map<std::string, size_t> seen;
  for (std::string& text : readWarnings_) {
    if (++seen[text] > kept[text]) warnings_.push_back(std::move(text));
  }
  readWarnings_.clear();
}

// As the command line reads one named PATH, by the extraction driver itself: a file that
// cannot be opened is an error; the icon-file reader's error ends the file, after its rows
// when it made some; the image finder passes over malformed data quietly, keeping the rows
// found before it; a container gives its members' rows.
void LibraryFile::LoadRows() {
  // The driver passes over a file it cannot open, as a folder walk does; a named one is an error.
  if (!path_.empty() && NamedFileReader(path_) == ReaderKind::AnyFile) TFileReader probe(path_);
  TLVItemList items;
  IProgress progress;
  IRowView view;
  ExtractionDriver driver(items, progress, view);
  driver.UseSettings(settings_);
  driver.OnWarning = [this](const std::string& source, const std::string& reason) { AddWarning(source, reason); };
  if (settings_.archives) {
    LoadSettings settings = settings_;
    settings.memberGroups = true;
    driver.UseSettings(settings);
    walkGroups_.emplace();
    driver.OnContainer = [this](bool readAsFile) {
      walkGroups_->container = true;
      walkGroups_->readAsFile = readAsFile;
    };
    driver.OnMember = [this](LoadedMember& member) { TakeMemberGroups(member); };
  }
  MemoryLoads loads(bytes_);
  const std::string name = ReadName();
  if (standardInput_) {
    driver.ReadStandardInput = [this] { return bytes_; };
  } else if (path_.empty()) {
    driver.Loads = &loads;
  }
  std::exception_ptr error;
  try {
    driver.ExtractFileList({name});
  } catch (...) {
    error = std::current_exception();
  }
  for (size_t i = 0; i < items.Count(); ++i) {
    TLVItem& item = items.Items(i);
    rows_.push_back({std::move(item.FResource), std::move(item.FName), item.FSource.str()});
  }
  if (error) {
    walkGroups_.reset();
    std::rethrow_exception(error);
  }
}

// Keeps what the groups' own walk would make of a container's item: a member's groups and its
// bytes, or a warning; an error ends it, as it would end that walk.
void LibraryFile::TakeMemberGroups(LoadedMember& member) {
  if (!walkGroups_ || walkGroups_->error) return;
  WalkGroups& walk = *walkGroups_;
  if (!member.groups) {
    if (member.warning) {
      walk.warnings.push_back(member.source + ": " + *member.warning);
    } else {
      walk.error = member.file.error;  // the error that ended the container's walk
    }
    return;
  }
  MemberGroups& read = *member.groups;
  if (read.passedOver) return walk.warnings.push_back(member.source + ": " + *read.passedOver);
  if (read.error) {
    walk.error = read.error;
    return;
  }
  if (read.read.groups.empty()) return;
  GroupOrigin origin{member.source, ExtractBaseName(member.name), false, {}};
  walk.members.emplace_back(std::move(origin), std::move(read.read.groups));
}

const std::vector<LibraryRow>& LibraryFile::Rows() {
  if (!rowsRead_) {
    rowsRead_ = true;
    try {
      LoadRows();
    } catch (...) {
      rowsError_ = std::current_exception();
    }
    KeepWarnings();
  }
  if (rowsError_) std::rethrow_exception(rowsError_);
  return rows_;
}

const LibraryRow& LibraryFile::RowAt(size_t row) {
  if (!rowsRead_) {
    try {
      Rows();
    } catch (...) {
      // The rows found before the error stay reachable.
    }
  }
  if (row >= rows_.size()) throw std::out_of_range("row");
  return rows_[row];
}

RgbaImage LibraryFile::RowPicture(size_t row) { return ResToIcon(*RowAt(row).record); }

RandomSource& LibraryFile::Source_() {
  if (!random_) {
    if (path_.empty()) {
      random_ = std::make_unique<MemorySource>(ByteView(bytes_));
    } else {
      random_ = std::make_unique<FileSource>(path_);
    }
  }
  return *random_;
}

// The file's own groups as list --groups reads them: malformed data ends the reading quietly,
// groups whose images cannot be read are passed over. And the names of a program's icon groups.
void LibraryFile::ReadOwnGroups(std::vector<IconGroup>& groups, std::vector<IconName>& names) {
  RandomSource& source = Source_();
  GroupReadOptions options;
  options.onGroup = [&](IconGroup&& group) {
    const bool program = group.source == GroupSourceKind::Pe || group.source == GroupSourceKind::Ne;
    if (group.type == kResIcon && program && group.entry.languageIndex == 0) {
      names.push_back({group.entry.nameField, group.entry.offsetField, groups.size()});
    }
    groups.push_back(std::move(group));
    return true;
  };
  options.onPassedOver = [&](const PassedOverGroup& group) {
    // A program's group (a PE one whose language directory could not be read has no language).
    const bool program = group.source == GroupSourceKind::Ne || group.language || group.entry.offsetField != 0;
    if (group.type == kResIcon && program && group.entry.languageIndex == 0) {
      names.push_back({group.entry.nameField, group.entry.offsetField, std::nullopt});
    }
  };
  try {
    ReadIconGroups(source, options);
  } catch (const EAbort&) {
  } catch (const EBoundsError&) {
  }
}

// The groups of list --groups --archives for the one file: a container's members each as a
// file of its own, read from its bytes (kept), after the file's own groups when it is read as
// a file too. Warnings go to the read under way when `warn`.
std::vector<GroupSourceFile> LibraryFile::WalkArchiveGroups(bool warn) {
  GroupReadHooks hooks;
  hooks.openArchives = true;
  hooks.keepMemberBytes = true;
  if (warn) hooks.onWarning = [this](const std::string& source, const std::string& reason) { AddWarning(source, reason); };
  if (standardInput_) {
    hooks.readStandardInput = [this] { return bytes_; };
  } else if (path_.empty()) {
    hooks.readFileBytes = [this](const std::string&) { return bytes_; };
  }
  return ReadDropGroups({ReadName()}, hooks);
}

void LibraryFile::AddGroups(GroupOrigin origin, std::vector<IconGroup>& groups) {
  for (IconGroup& group : groups) {
    groups_.push_back(std::move(group));
    groupOrigin_.push_back(origins_.size());
  }
  origins_.push_back(std::move(origin));
}

void LibraryFile::ReadArchiveGroups() {
  if (!path_.empty()) Source_();  // a file that cannot be opened is an error, as without archives
  const std::string name = ReadName();
  for (GroupSourceFile& file : WalkArchiveGroups(true)) {
    GroupOrigin origin;
    origin.source = file.standardInput ? kStandardInputName : file.path;
    origin.stem = file.stem;
    origin.own = file.path == name;  // a member's path is CONTAINER!/MEMBER
    if (!origin.own) origin.bytes = std::move(file.bytes);
    AddGroups(std::move(origin), file.groups);
  }
}

// The groups the rows' walk kept, after the file's own when it is no container or is read as a
// file too: as ReadArchiveGroups would read them, without the members' bytes.
void LibraryFile::UseWalkGroups() {
  WalkGroups walk = std::move(*walkGroups_);
  walkGroups_.reset();
  if (!walk.container || walk.readAsFile) {
    FileGroups own = ReadFileGroups(Source_());
    if (!own.groups.empty()) AddGroups({source_, stem_, true, {}}, own.groups);
  }
  for (auto& [origin, groups] : walk.members) AddGroups(std::move(origin), groups);
  memberBytesPending_ = !walk.members.empty();
  readWarnings_ = std::move(walk.warnings);
  if (walk.error) std::rethrow_exception(walk.error);
}

// The members' bytes, for the images of their groups, when the groups came from the rows'
// walk: the container's groups are walked again, and must be the groups listed.
void LibraryFile::FetchMemberBytes() {
  const std::string name = ReadName();
  std::vector<GroupSourceFile> files = WalkArchiveGroups(false);
  std::erase_if(files, [&](const GroupSourceFile& file) { return file.path == name; });
  std::vector<size_t> counts(origins_.size());
  for (const size_t origin : groupOrigin_) ++counts[origin];
  size_t next = 0;
  for (size_t i = 0; i < origins_.size(); ++i) {
    if (origins_[i].own) continue;
    if (next == files.size() || files[next].path != origins_[i].source || files[next].groups.size() != counts[i]) {
      throw Error(source_ + ": the file changed while it was read");
    }
    origins_[i].bytes = std::move(files[next++].bytes);
  }
  memberBytesPending_ = false;
}

const std::vector<IconGroup>& LibraryFile::Groups() {
  if (!groupsRead_) {
    groupsRead_ = true;
    try {
      if (settings_.archives && walkGroups_) {
        UseWalkGroups();
      } else if (settings_.archives) {
        ReadArchiveGroups();
      } else {
        std::vector<IconName> names;
        ReadOwnGroups(groups_, names);
        iconNames_ = std::move(names);
        origins_.push_back({source_, stem_, true, {}});
        groupOrigin_.assign(groups_.size(), 0);
      }
    } catch (...) {
      groupsError_ = std::current_exception();
    }
    KeepWarnings();
  }
  if (groupsError_) std::rethrow_exception(groupsError_);
  return groups_;
}

const GroupOrigin& LibraryFile::OriginOf(size_t group) {
  GroupAt(group);
  return origins_[groupOrigin_[group]];
}

bool LibraryFile::IsProgram() { return HasProgramSignature(Source_()); }

// The names of the file's own resource directory. With archives read, the file's own groups
// come first when it is read as a file, in the same order; a pure container's have none.
const std::vector<IconName>& LibraryFile::IconNames() {
  Groups();
  if (!iconNames_) {
    std::vector<IconGroup> own;
    std::vector<IconName> names;
    ReadOwnGroups(own, names);
    size_t listed = 0;
    while (listed < groupOrigin_.size() && origins_[groupOrigin_[listed]].own) ++listed;
    for (IconName& name : names) {
      if (name.group && *name.group >= listed) name.group.reset();
    }
    iconNames_ = std::move(names);
  }
  return *iconNames_;
}

const IconGroup& LibraryFile::GroupAt(size_t group) {
  const std::vector<IconGroup>& groups = Groups();
  if (group >= groups.size()) throw std::out_of_range("group");
  return groups[group];
}

// Runs `use` with the bytes of the file the group was read from.
template <typename Use>
auto LibraryFile::WithSource(size_t group, Use use) {
  const GroupOrigin& origin = OriginOf(group);
  if (origin.own) return use(Source_());
  if (memberBytesPending_) FetchMemberBytes();
  MemorySource member{ByteView(origin.bytes)};
  return use(member);
}

std::vector<uint8_t> LibraryFile::GroupFile(size_t group) {
  return WithSource(group, [&](RandomSource& source) { return BuildGroupFile(source, GroupAt(group)); });
}

RgbaImage LibraryFile::GroupPicture(size_t group, uint32_t size) {
  std::optional<RgbaImage> picture =
      WithSource(group, [&](RandomSource& source) { return pictrove::GroupPicture(source, GroupAt(group), size); });
  if (!picture) throw ENoPicture(source_);
  return std::move(*picture);
}

RgbaImage LibraryFile::Thumbnail(uint32_t size) {
  std::optional<RgbaImage> picture;
  if (!settings_.archives || (!Groups().empty() && OriginOf(0).own)) picture = GroupThumbnail(Source_(), size);
  if (settings_.archives) {
    for (size_t group = 0; !picture && group < Groups().size(); ++group) {
      if (OriginOf(group).own || groups_[group].type != kResIcon) continue;
      picture = WithSource(group, [&](RandomSource& source) { return pictrove::GroupPicture(source, groups_[group], size); });
    }
  }
  if (!picture) throw ENoPicture(source_);
  return std::move(*picture);
}

}  // namespace pictrove::library
