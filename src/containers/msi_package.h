// An MSI package read through libmsi, as a container: the streams of its Binary and Icon
// tables are members named TABLE.KEY as stored (Icon.app.ico), and each cabinet the Media
// table embeds (#name) gives its files, named by the File table's long names (the part after
// '|'), falling back to their keys, as NAME!/FILE.
#pragma once

#include <archive.h>
#include <libmsi.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class MsiPackage {
 public:
  MsiPackage() = default;
  ~MsiPackage();
  MsiPackage(const MsiPackage&) = delete;
  MsiPackage& operator=(const MsiPackage&) = delete;

  enum class Opened { Package, NotPackage, Damaged };
  // Opens the package at `path`: none when it is no package or holds no member; damaged (Error
  // says why) when its compound file cannot be read.
  Opened Open(const char* path);
  // The next member: 0 with its name, 1 at the end, -1 when the package cannot be read on.
  int Next(std::string& name);
  // The current member's bytes: a count, 0 at its end, -1 undecodable, -2 damaged.
  long Read(void* buffer, size_t size);
  // The raw bytes read from the package so far.
  uint64_t Consumed() const;
  const std::string& Error() const { return error_; }

 private:
  struct Entry {
    std::string table;  // Binary, Icon, or _Streams for a cabinet
    std::string key;
    bool cabinet = false;
  };

  std::vector<std::string> Column(const char* query);
  bool OpenStream(const Entry& entry);
  bool OpenCabinet(const std::string& name);
  void CloseMember();
  static la_ssize_t ReadCabinet(archive* reader, void* self, const void** buffer);

  LibmsiDatabase* database_ = nullptr;
  std::vector<Entry> entries_;
  size_t next_ = 0;
  std::map<std::string, std::string> longNames_;  // File key -> long file name
  LibmsiQuery* query_ = nullptr;
  LibmsiRecord* record_ = nullptr;
  GInputStream* stream_ = nullptr;
  archive* cabinet_ = nullptr;
  std::string cabinetName_;
  std::vector<char> block_;  // the cabinet's bytes as they come from its stream
  uint64_t consumed_ = 0;
  std::string error_;
};
