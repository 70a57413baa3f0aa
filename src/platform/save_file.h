// Writing a file whole or not at all. Every file the programs write goes through TSaveFile,
// most through WriteWholeFile (streams.h), which uses it.
//
// A missing target, or a regular file with one link, is written as a temporary file in the
// target's folder (unnamed with O_TMPFILE where the file system has it, else a short hidden
// name) and put in place only by Commit: a new target with a hard link, which fails when the
// name was taken meanwhile, a replaced one by rename with the replaced file's mode and owner.
// Until then, and after any failure, the old file is as it was and no temporary file is left.
// Nothing is synced to the disk: a crash of the system may still lose the newest data.
//
// Written in place, as a plain create-or-truncate does: an existing target under
// WriteMode::InPlace, what cannot be replaced by rename
// (a device such as /dev/null, a FIFO, a file with several hard links, whose other names must
// see the new bytes), and a writable target beside which no temporary file can be made (a
// folder the user may not write) or whose owner a new file cannot be given.
//
// An existing target that may not be written is refused (EFCreateError), never replaced.
// Symbolic links are followed to the file they name, and a dangling one creates it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/streams.h"

namespace pictrove {

class TSaveFile : public TStream {
 public:
  // How the temporary file is made. Named is what file systems without O_TMPFILE get.
  enum class Temporary { Unnamed, Named };

  // Opens the target for writing; raises EFCreateError with the system's reason, and
  // EFileExists when `mode` keeps what has the name.
  explicit TSaveFile(std::string path, WriteMode mode = WriteMode::Replace,
                     Temporary temporary = Temporary::Unnamed);
  // Without Commit, removes the temporary file and leaves the target as it was.
  ~TSaveFile() override;
  TSaveFile(const TSaveFile&) = delete;
  TSaveFile& operator=(const TSaveFile&) = delete;

  // Nothing can be read back.
  size_t Read(void* buffer, size_t count) override;
  // Writes every byte or raises EWriteError with the path and the system's reason.
  size_t Write(const void* buffer, size_t count) override;
  uint64_t Seek(int64_t offset, SeekOrigin origin) override;
  uint64_t Size() override;

  // Puts the written file in place; raises EWriteError, EFCreateError, EFileExists.
  void Commit();

 private:
  enum class Kind { InPlace, Unnamed, Named };

  bool OpenTemporary(Temporary temporary, bool replacing);
  bool KeepOwner();
  void OpenInPlace();
  void PlaceNew();
  void PlaceOver();
  int LinkUnnamed(const std::string& name) const;
  std::string LinkUnnamedToHiddenName();
  void CloseFile();
  void Discard() noexcept;

  std::string path_;    // as the caller gave it: the name errors show
  std::string target_;  // the file written, symbolic links followed
  std::string folder_;  // the target's folder
  std::string temp_;    // the named temporary file
  WriteMode mode_;
  Kind kind_ = Kind::InPlace;
  bool exists_ = false;   // the target existed when opened
  bool created_ = false;  // written in place under a name this object created
  struct stat old_ {};    // the replaced file
  int fd_ = -1;
  bool committed_ = false;
};

// Removes the file or symbolic link named `path` (never a folder), so that the write that
// follows makes a new file and never writes through a link left there; nothing when the name
// is free. Raises EFCreateError with the system's reason.
void RemoveExistingName(const std::string& path);

// Makes `path` a symbolic link to `target` (as given: relative to the link's folder), removing
// a file or link of that name first. Raises EFCreateError with the system's reason.
void WriteSymbolicLink(const std::string& path, const std::string& target);

// Makes a write past the file-size limit (ulimit -f) fail with EFBIG, an EWriteError, instead
// of ending the process with SIGXFSZ. Every program calls it first thing.
void IgnoreFileSizeSignal();

}  // namespace pictrove
