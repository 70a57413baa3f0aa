// The extraction driver: turns chosen files, directory trees and dropped paths into rows.
// Each file goes to the icon-file reader or the image finder by its extension; every record a
// reader yields becomes a row named after its file and numbered within it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "workflow/extraction_hooks.h"
#include "workflow/file_loads.h"
#include "workflow/lv_item.h"

namespace pictrove {

class ExtractionDriver {
 public:
  ExtractionDriver(TLVItemList& items, IProgress& progress, IRowView& view)
      : FItems(items), progress_(progress), view_(view) {}

  // Extraction method options.
  bool FBmpHdrSearch = true;
  bool FDLL32Analize = false;
  bool FModernImages = false;  // also read PNG-compressed icons and 64-bit PE files
  // Also read the members of archives, disk images and compressed files: a container gives
  // its members' rows, each member read as a walked file of its name and content, the rows
  // named after the member's own file name and shown from CONTAINER!/MEMBER.
  bool FOpenArchives = false;
  bool FReadAni = false;       // animated cursors give their frames as a cursor file's rows

  // Icon files that gave no rows as only modern images read them (a 256-pixel first entry).
  size_t FModernOnlyFiles = 0;

  // Sets the options above as a file load's settings say; Settings gives them as such.
  void UseSettings(const LoadSettings& settings);
  LoadSettings Settings() const;

  // With a handler set, an error that would end the command is handed to it with the path
  // of the failing file, and the command goes on with the next file when it returns true.
  std::function<bool(const std::string& path, const std::exception& error)> OnFileError;

  // Reads the files; when not set, each file is read when the driver reaches it. Standard
  // input is always read by the driver itself.
  IFileLoads* Loads = nullptr;

  // Told of what is passed over without a word (a link to a folder in a walk, a folder or
  // file that cannot be read, malformed data), with the path and the reason in English.
  std::function<void(const std::string& path, const std::string& reason)> OnPassedOver;

  // Told of a container member passed over (encrypted, undecodable) and of a container that
  // ended early (damaged, a bound reached): the path CONTAINER!/MEMBER and the reason.
  std::function<void(const std::string& source, const std::string& reason)> OnWarning;

  // For a reader of rows and groups in one walk (the load settings' memberGroups): told of each
  // container the driver reaches (whether it is read as a file too), then of each item its
  // walk gives (LoadedMember), before the item's rows.
  std::function<void(bool readAsFile)> OnContainer;
  std::function<void(LoadedMember& member)> OnMember;

  // With a reader set, the path "-" in a drop or file list is standard input: read by the
  // general reader as a file of that content named "stdin". A read that fails raises its
  // error like any file's.
  std::function<std::vector<uint8_t>()> ReadStandardInput;

  // The commands. Each shows the progress display, ends in every case with the display
  // closed and the list refreshed, and ends quietly on cancel. Other errors pass on after
  // that, with the rows added before them kept.
  void ExtractFileList(const std::vector<std::string>& paths);
  void ExtractDirectoryTree(const std::string& folder);
  // A drop: each folder as a tree at once, in order; then all files together.
  void FileDrop(const std::vector<std::string>& names);

  // Steps, public for tests.
  void ExtractDirectory(const std::string& folder);
  void ExtractFile(const std::string& path);
  void ExtractIconFile(const std::string& path);
  void ExtractAnyFile(const std::string& path);
  void AddResource(std::unique_ptr<TResource> res);

  // The status line: the row count, and while a file is read, that file too.
  static std::string TotalText(size_t rowCount);
  static std::string CheckingText(size_t rowCount, const std::string& path);
  // While a container's member is read: the member, and how far into the top-level file the
  // reads have reached (shown as a percentage of `size`, when that is known).
  static std::string ReadingText(size_t rowCount, const std::string& member, uint64_t reached, uint64_t size);

  static constexpr const char* kStandardInputPath = "-";
  static constexpr const char* kStandardInputName = "stdin";

 private:
  template <typename Work>
  void RunCommand(Work work);
  template <typename Work>
  void GuardFile(const std::string& path, Work work);
  void StartFile(const std::string& source, const std::string& name);
  LoadedFile Load(const std::string& path, ReaderKind kind);
  LoadedFile LoadStandardInput();
  void AddLoaded(LoadedFile& file);
  void AddIconFile(const std::string& source, const std::string& name, LoadedFile& file);
  void AddAnyFile(const std::string& path, LoadedFile& file);
  template <typename Work>
  void EndQuietly(const std::string& path, Work work);
  void AddContainer(const std::string& source, ReaderKind kind, LoadedFile& file);
  void AddMember(LoadedMember& member);
  bool IsStandardInput(const std::string& path) const;
  void PassOver(const std::string& path, const std::string& reason);
  void ShowNow();

  TLVItemList& FItems;
  IProgress& progress_;
  IRowView& view_;
  SharedPath FSourcePath;  // shared by the rows of the file
  std::string FBaseName;
  int32_t FFileItemCount = 0;
  bool cancelled_ = false;
  bool memberGroups_ = false;  // the load settings' memberGroups
};

}  // namespace pictrove
