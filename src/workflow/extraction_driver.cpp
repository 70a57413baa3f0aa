#include "workflow/extraction_driver.h"

#include <algorithm>
#include <chrono>

#include "resource/file_names.h"
#include "workflow/member_pipeline.h"
#include "workflow/path_walk.h"

namespace pictrove {

namespace {

// How often a member's reading place is looked at while the driver waits for it.
constexpr std::chrono::milliseconds kPlaceInterval{50};

}  // namespace

std::string ExtractionDriver::TotalText(size_t rowCount) { return "Total Item = " + std::to_string(rowCount); }

std::string ExtractionDriver::CheckingText(size_t rowCount, const std::string& path) {
  return TotalText(rowCount) + " Now Checking = " + path;
}

// Runs one command: progress shown, list updates suspended, and in every case the update
// ended, the progress closed and the list refreshed. Cancel ends it without a message.
template <typename Work>
void ExtractionDriver::RunCommand(Work work) {
  cancelled_ = false;
  progress_.Show();
  view_.BeginUpdate();
  auto finish = [this] {
    ShowNow();
    view_.EndUpdate();
    progress_.Close();
    view_.RefreshList(FItems.Count());
  };
  try {
    work();
  } catch (const EAbort&) {
    cancelled_ = true;
  } catch (const std::bad_alloc&) {
    finish();
    throw EOutOfMemory();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// Runs the work for one file; with an error handler set, errors other than cancel are
// reported and the command goes on.
template <typename Work>
void ExtractionDriver::GuardFile(const std::string& path, Work work) {
  if (!OnFileError) return work();
  try {
    work();
  } catch (const EAbort&) {
    throw;
  } catch (const std::bad_alloc&) {
    const EOutOfMemory error;
    if (!OnFileError(path, error)) throw error;
  } catch (const std::exception& error) {
    if (!OnFileError(path, error)) throw;
  }
}

void ExtractionDriver::ExtractFileList(const std::vector<std::string>& paths) {
  RunCommand([&] {
    for (const std::string& path : paths) {
      if (progress_.Cancelled()) {
        cancelled_ = true;
        break;
      }
      const std::string extension = ExtractFileExt(path);
      GuardFile(path, [&] {
        if (ExtensionStartsWith(extension, ".BMP") || ExtensionStartsWith(extension, ".PNG")) {
          ExtractIconFile(path);
        } else {
          ExtractFile(path);
        }
      });
    }
    ShowNow();
  });
}

void ExtractionDriver::ExtractDirectoryTree(const std::string& folder) {
  RunCommand([&] { ExtractDirectory(AddTrailingSlash(folder)); });
}

void ExtractionDriver::FileDrop(const std::vector<std::string>& names) {
  const DropPaths drop = SplitDrop(names, [this](const std::string& name) { return IsStandardInput(name); });
  for (const std::string& folder : drop.folders) {
    ExtractDirectoryTree(folder);
    if (cancelled_) return;
  }
  if (!drop.files.empty()) ExtractFileList(drop.files);
}

// Depth first, in the order the file system gives the entries. Links to folders are passed
// over whatever their name (a link loop cannot recurse); a folder that cannot be read is
// skipped like a file that cannot be opened.
void ExtractionDriver::ExtractDirectory(const std::string& folder) {
  FolderWalk walk;
  walk.onFile = [this](const std::string& path) { GuardFile(path, [&] { ExtractFile(path); }); };
  walk.onPassedOver = [this](const std::string& path, const std::string& reason) { PassOver(path, reason); };
  walk.cancelled = [this] { return progress_.Cancelled(); };
  walk.onFolderDone = [this] { ShowNow(); };
  if (!WalkFolder(folder, walk)) cancelled_ = true;
}

void ExtractionDriver::ExtractFile(const std::string& path) {
  view_.SetStatusText(CheckingText(FItems.Count(), IsStandardInput(path) ? kStandardInputName : path));
  const std::string extension = ExtractFileExt(path);
  if (ExtensionStartsWith(extension, ".ICO") || ExtensionStartsWith(extension, ".CUR")) {
    ExtractIconFile(path);
  } else {
    ExtractAnyFile(path);
  }
}

bool ExtractionDriver::IsStandardInput(const std::string& path) const {
  return ReadStandardInput && path == kStandardInputPath;
}

void ExtractionDriver::PassOver(const std::string& path, const std::string& reason) {
  if (OnPassedOver) OnPassedOver(path, reason);
}

void ExtractionDriver::ShowNow() {
  view_.ShowStatusNow();
  progress_.ShowCounterNow();
}

std::string ExtractionDriver::ReadingText(size_t rowCount, const std::string& member, uint64_t reached, uint64_t size) {
  std::string text = CheckingText(rowCount, member);
  if (size != 0) {
    const double part = static_cast<double>(std::min(reached, size)) / static_cast<double>(size);
    text += " (" + std::to_string(static_cast<int>(part * 100)) + "%)";
  }
  return text;
}

void ExtractionDriver::StartFile(const std::string& source, const std::string& name) {
  FFileItemCount = 0;
  FSourcePath = source;
  FBaseName = ExtractBaseName(name);
}

void ExtractionDriver::UseSettings(const LoadSettings& settings) {
  FBmpHdrSearch = settings.headerSearch;
  FDLL32Analize = settings.structAnalysis;
  FModernImages = settings.modern;
  FOpenArchives = settings.archives;
  FReadAni = settings.readAni;
  memberGroups_ = settings.memberGroups;
}

LoadSettings ExtractionDriver::Settings() const {
  LoadSettings settings{FBmpHdrSearch, FDLL32Analize, FModernImages, FOpenArchives, FReadAni};
  settings.memberGroups = memberGroups_;
  return settings;
}

LoadedFile ExtractionDriver::Load(const std::string& path, ReaderKind kind) {
  const std::function<bool()> cancelled = [this] { return progress_.Cancelled(); };
  if (Loads != nullptr) return Loads->Take(path, kind, Settings(), cancelled);
  return LoadFile(path, kind, Settings(), cancelled);
}

// Standard input is named on the command line: a read that fails is an error, never quiet.
LoadedFile ExtractionDriver::LoadStandardInput() {
  return LoadAnyFileBytes(ReadStandardInput(), Settings(), kStandardInputName);
}

// The file's records become rows, then the error that ended its reading is raised.
void ExtractionDriver::AddLoaded(LoadedFile& file) {
  for (std::unique_ptr<TResource>& res : file.records) AddResource(std::move(res));
  if (file.error) std::rethrow_exception(file.error);
}

void ExtractionDriver::ExtractIconFile(const std::string& path) {
  FFileItemCount = 0;
  LoadedFile file = Load(path, ReaderKind::IconFile);
  if (file.container) return AddContainer(path, ReaderKind::IconFile, file);
  AddIconFile(path, path, file);
}

void ExtractionDriver::AddIconFile(const std::string& source, const std::string& name, LoadedFile& file) {
  if (file.modernWouldRead) ++FModernOnlyFiles;
  // A file the icon-file reader cannot read ends the command before anything of it is kept.
  if (file.records.empty() && file.error) std::rethrow_exception(file.error);
  StartFile(source, name);
  AddLoaded(file);
}

// Cancel or a malformed file ends the file quietly; its rows stay.
template <typename Work>
void ExtractionDriver::EndQuietly(const std::string& path, Work work) {
  try {
    work();
  } catch (const ECancel&) {
    // Cancelled while the file was searched: nothing of it is kept, nothing more is read.
    cancelled_ = true;
  } catch (const EAbort&) {
    if (!cancelled_) PassOver(path, "malformed data");
  } catch (const EBoundsError&) {
    // A read outside the loaded data of a malformed file ends the file quietly too.
    PassOver(path, "malformed data");
  }
}

void ExtractionDriver::ExtractAnyFile(const std::string& path) {
  const bool standardInput = IsStandardInput(path);
  const std::string source = standardInput ? kStandardInputName : path;
  StartFile(source, source);
  LoadedFile file;
  bool loaded = false;
  EndQuietly(path, [&] {
    file = standardInput ? LoadStandardInput() : Load(path, ReaderKind::AnyFile);
    loaded = true;
  });
  if (!loaded) return;
  if (file.container) return AddContainer(source, ReaderKind::AnyFile, file);
  AddAnyFile(path, file);
}

void ExtractionDriver::AddAnyFile(const std::string& path, LoadedFile& file) {
  EndQuietly(path, [&] {
    // A file that cannot be read yields nothing, as the reader's own load from a file does.
    if (file.unreadable) return PassOver(path, *file.unreadable);
    // Cancelled while the file was read: the search may not have asked, or the file may have
    // been read ahead; either way nothing of it is kept.
    if (!file.error && progress_.Cancelled()) throw ECancel();
    AddLoaded(file);
  });
}

// An executable followed by an archive is read as a file first; then each member, in the
// container's order, as the file of its name and content it is: its errors end the command
// or are handed to the error handler with its path CONTAINER!/MEMBER.
void ExtractionDriver::AddContainer(const std::string& source, ReaderKind kind, LoadedFile& file) {
  // However the driver leaves the container (its members done, a cancel, an error), work on
  // the members no one will take stops: the read-ahead's workers may still hold the pipeline.
  struct AbandonOnExit {
    MemberPipeline* members;
    ~AbandonOnExit() {
      if (members != nullptr) members->Abandon();
    }
  } abandon{file.members.get()};
  if (OnContainer) OnContainer(file.readAsFile);
  if (file.readAsFile) {
    if (kind == ReaderKind::IconFile) {
      AddIconFile(source, source, file);
    } else {
      StartFile(source, source);
      AddAnyFile(source, file);
    }
    if (cancelled_) return;
  } else if (file.error) {
    std::rethrow_exception(file.error);
  }
  if (!file.members) return;
  // Members come as they are read; waiting for one, the driver works on them itself where it
  // reads files, shows the member being read and how far into the file, and asks the cancel
  // check.
  MemberPipeline& members = *file.members;
  const bool help = Loads == nullptr || Loads->DriverReads();
  std::chrono::steady_clock::time_point shown;
  const auto waiting = [this, &members, &shown] {
    if (const auto now = std::chrono::steady_clock::now(); now - shown >= kPlaceInterval) {
      shown = now;
      const MemberSource::Place place = members.Where();
      if (!place.member.empty()) view_.SetStatusText(ReadingText(FItems.Count(), place.member, place.reached, place.size));
    }
    return progress_.Cancelled();
  };
  while (std::optional<LoadedMember> member = members.Next(waiting, help)) {
    if (OnMember) OnMember(*member);
    if (member->warning) {
      if (OnWarning) OnWarning(member->source, *member->warning);
      continue;
    }
    GuardFile(member->source, [&] { AddMember(*member); });
    if (cancelled_ || progress_.Cancelled()) {
      cancelled_ = true;
      return;
    }
  }
  if (members.Abandoned()) cancelled_ = true;
}

void ExtractionDriver::AddMember(LoadedMember& member) {
  view_.SetStatusText(CheckingText(FItems.Count(), member.source));
  if (member.kind == ReaderKind::IconFile) {
    FFileItemCount = 0;
    return AddIconFile(member.source, member.name, member.file);
  }
  StartFile(member.source, member.name);
  AddAnyFile(member.source, member.file);
}

void ExtractionDriver::AddResource(std::unique_ptr<TResource> res) {
  auto item = std::make_unique<TLVItem>();
  item->FName = FBaseName + "(" + std::to_string(FFileItemCount) + ")";
  item->FSource = FSourcePath;
  item->FImageIndex = view_.AddPicture(*res);
  item->FResource = std::move(res);
  FItems.Add(std::move(item));
  ++FFileItemCount;
  progress_.SetCounter(FFileItemCount);
  if (progress_.Cancelled()) {
    cancelled_ = true;
    throw EAbort();
  }
}

}  // namespace pictrove
