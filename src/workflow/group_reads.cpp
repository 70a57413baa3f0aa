/*
 * Reads the icon and cursor groups of dropped files and folders, and returns only the files that
 * have any groups. DropGroupReader walks each folder's files, then reads the loose files. Each
 * file goes through Guard, so an error is handed to onFileError, and the read goes on with the
 * next file when the handler returns true. With archives opened, a container's members come
 * through a MemberPipeline that reads groups only, and they are reported in the container's order.
 * groupCount_ grows across files, so onFile is told the running total before each file.
 */
#include "workflow/group_reads.h"

#include <new>

#include "resource/member_source.h"
#include "resource/file_names.h"
#include "workflow/extraction_driver.h"
#include "workflow/member_pipeline.h"
#include "workflow/path_walk.h"

namespace pictrove {

namespace {

constexpr const char* kStandardInputPath = ExtractionDriver::kStandardInputPath;

class DropGroupReader {
 public:
  explicit DropGroupReader(const GroupReadHooks& hooks) : hooks_(hooks) {}

  // Every folder is walked before any loose file is read, so a folder's files come first in the
  // result even when a file was dropped ahead of it.
  std::vector<GroupSourceFile> Read(const std::vector<std::string>& names) {
    // Files held in memory are no business of the file system.
    const DropPaths drop = SplitDrop(
        names, [this](const std::string& name) { return IsStandardInput(name) || hooks_.readFileBytes != nullptr; });
    FolderWalk walk;
    walk.onFile = [this](const std::string& path) { ReadFile(path); };
    walk.onPassedOver = [this](const std::string& path, const std::string& reason) { PassOver(path, reason); };
    for (const std::string& folder : drop.folders) WalkFolder(AddTrailingSlash(folder), walk);
    for (const std::string& file : drop.files) ReadFile(file);
    return std::move(files_);
  }

 private:
  // "-" means standard input only when a reader for it is set; otherwise it is an ordinary path.
  bool IsStandardInput(const std::string& path) const {
    return hooks_.readStandardInput && path == kStandardInputPath;
  }

  void PassOver(const std::string& path, const std::string& reason) const {
    if (hooks_.onPassedOver) hooks_.onPassedOver(path, reason);
  }

  // A file's name text is "stdin" for standard input, else the path's base name.
  void ReadFile(const std::string& path) {
    if (hooks_.onFile) hooks_.onFile(path, groupCount_);
    GroupSourceFile file;
    file.path = path;
    file.stem = IsStandardInput(path) ? ExtractionDriver::kStandardInputName : ExtractBaseName(path);
    Guard(path, [&] {
      if (IsStandardInput(path)) {
        file.standardInput = true;
        file.inMemory = true;
        file.bytes = hooks_.readStandardInput();
      } else if (hooks_.readFileBytes) {
        file.inMemory = true;
        file.bytes = hooks_.readFileBytes(path);
      }
      if (!hooks_.openArchives) return ReadGroups(file);
      auto members = std::make_unique<MemberSource>();
      members->SetStreamLargeMembers(false);
      const std::string display = file.standardInput ? ExtractionDriver::kStandardInputName : path;
      const bool container = file.inMemory ? members->OpenBytes(MemberBytes(ByteView(file.bytes), nullptr), display)
                                           : members->OpenFile(path, path);
      // A file that is no container is read as itself; a self-extracting one is read as itself
      // too, before its members.
      if (!container || members->SelfExtracting()) ReadGroups(file);
      if (container) {
        // This Keep keeps the container's own groups ahead of its members and empties file.groups,
        // so the Keep after Guard adds nothing twice. When an error is handled, that later Keep
        // still keeps any groups read before the error.
        Keep(file);
        ReadMembers(MemberPipeline(std::move(members), display, MemberGroupSettings()));
      }
    });
    Keep(file);
  }

  // The member pipeline reads each member's groups, and nothing else.
  static LoadSettings MemberGroupSettings() {
    LoadSettings settings;
    settings.archives = true;
    settings.memberRows = false;
    settings.memberGroups = true;
    return settings;
  }

  // An out-of-memory failure reaches the handler as EOutOfMemory, and it is that error that is
  // thrown when the handler declines. Other standard exceptions are rethrown unchanged.
  template <typename Work>
  void Guard(const std::string& path, Work work) {
    try {
      work();
    } catch (const std::bad_alloc&) {
      const EOutOfMemory error;
      if (!Handled(path, error)) throw error;
    } catch (const std::exception& error) {
      if (!Handled(path, error)) throw;
    }
  }

  // Counts the file's groups and keeps it when it has any; then it is empty.
  void Keep(GroupSourceFile& file) {
    groupCount_ += file.groups.size();
    if (!file.groups.empty()) files_.push_back(std::move(file));
    file.groups.clear();
  }

  // Each member, a file of its own read from its bytes in memory; its errors are a file's.
  // The pipeline reads the groups; they are told here, in the container's order.
  void ReadMembers(MemberPipeline&& members) {
    // Runs inside the container's Guard, so an error rethrown here counts as the container file's
    // error.
    while (std::optional<LoadedMember> member = members.Next(nullptr)) {
      if (member->warning) {
        if (hooks_.onWarning) hooks_.onWarning(member->source, *member->warning);
        continue;
      }
      // With memberGroups set, a read member carries groups, so one without groups marks the end
      // of the walk.
      if (!member->groups) {  // the error that ended the walk
        if (member->file.error) std::rethrow_exception(member->file.error);
        continue;
      }
      MemberGroups& read = *member->groups;
      // A member too large to hold gives no groups and is reported as a warning, not as a file.
      if (read.passedOver) {
        if (hooks_.onWarning) hooks_.onWarning(member->source, *read.passedOver);
        continue;
      }
      if (hooks_.onFile) hooks_.onFile(member->source, groupCount_);
      GroupSourceFile file;
      file.path = member->source;
      file.stem = ExtractBaseName(member->name);
      file.inMemory = true;
      // A member's own read error is guarded under its CONTAINER!/MEMBER path, so a handled error
      // skips only that member.
      Guard(member->source, [&] {
        if (read.error) std::rethrow_exception(read.error);
        file.bytes = std::move(read.bytes);
        MemorySource source{ByteView(file.bytes)};
        Report(file, std::move(read.read), source);
      });
      // Only a save of chosen groups opens the member again, after the walk.
      if (!hooks_.keepMemberBytes) file.bytes = {};
      Keep(file);
    }
  }

  // A file that cannot be opened is passed over with its cause, or with the error text when the
  // cause is empty.
  void ReadGroups(GroupSourceFile& file) {
    std::unique_ptr<RandomSource> source;
    if (file.inMemory) {
      source = std::make_unique<MemorySource>(ByteView(file.bytes));
    } else {
      try {
        source = std::make_unique<FileSource>(file.path);
      } catch (const EFOpenError& error) {
        // As for rows: a file that cannot be read yields nothing.
        return PassOver(file.path, error.Cause().empty() ? error.what() : error.Cause());
      }
    }
    Report(file, ReadFileGroups(*source), *source);
  }

  // Tells the hooks what reading the file's groups gave, and keeps the groups.
  void Report(GroupSourceFile& file, FileGroups&& read, RandomSource& source) {
    for (const std::string& reason : read.passedOver) PassOver(file.path, reason);
    file.groups = std::move(read.groups);
    file.sequence = std::move(read.sequence);
    if (hooks_.onNote && file.sequence) {
      for (const std::string& note : file.sequence->notes) hooks_.onNote(file.path, note);
      for (size_t i = 0; i < file.sequence->steps.size(); ++i) {
        const AnimationStep& step = file.sequence->steps[i];
        hooks_.onNote(file.path, "step " + std::to_string(i) + ": frame " + std::to_string(step.frame) + ", " +
                                     std::to_string(step.jiffies) + " jiffies");
      }
    }
    if (hooks_.onFileRead && !file.groups.empty()) hooks_.onFileRead(file, source);
  }

  // Without a handler, every error ends the read.
  bool Handled(const std::string& path, const std::exception& error) const {
    return hooks_.onFileError && hooks_.onFileError(path, error);
  }

  const GroupReadHooks& hooks_;
  std::vector<GroupSourceFile> files_;
  size_t groupCount_ = 0;
};

}  // namespace

std::vector<GroupSourceFile> ReadDropGroups(const std::vector<std::string>& names, const GroupReadHooks& hooks) {
  return DropGroupReader(hooks).Read(names);
}

std::unique_ptr<RandomSource> OpenGroupSource(const GroupSourceFile& file) {
  if (file.inMemory) return std::make_unique<MemorySource>(ByteView(file.bytes));
  return std::make_unique<FileSource>(file.path);
}

// Lists each image as width x height / bit count, separated by spaces; for example "16x16/4
// 32x32/32". A group with no images gives an empty text.
std::string GroupImagesText(const IconGroup& group) {
  std::string out;
  for (const GroupImage& image : group.images) {
    if (!out.empty()) out += ' ';
    out += std::to_string(image.width) + "x" + std::to_string(image.height) + "/" + std::to_string(image.bitCount);
  }
  return out;
}

}  // namespace pictrove
