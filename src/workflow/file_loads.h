// Reading one file for the extraction driver, apart from making its rows: the records its
// reader yields, in order, and the error that ended it. Loads are independent of each other
// and of the driver, so they may run ahead of it on other threads.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "resource/resource.h"
#include "workflow/file_groups.h"

namespace pictrove {

// Which reader a file goes to: the icon-file reader or the image finder.
enum class ReaderKind { IconFile, AnyFile };

struct LoadSettings {
  bool headerSearch = true;
  bool structAnalysis = false;
  bool modern = false;
  bool archives = false;  // a container gives its members' records (member_source.h)
  bool readAni = false;  // animated cursors give their frames' rows, not the header search's
  // With archives read: whether a member's search makes its records, and whether it reads the
  // member's groups too (MemberGroups), so that one walk serves rows and groups.
  bool memberRows = true;
  bool memberGroups = false;
  bool operator==(const LoadSettings&) const = default;
};

struct LoadedMember;
struct ContainerItem;
class MemberPipeline;

struct LoadedFile {
  std::vector<std::unique_ptr<TResource>> records;
  // The error that ended the reading, raised once the records have become rows; none when
  // the file was read to its end.
  std::exception_ptr error;
  // Why the image finder could not open or read the file, which then yields nothing.
  std::optional<std::string> unreadable;
  // With archives read: the file is a container (or the container reader module could not be
  // loaded: then `error` says so). Its members, each read as a file of its own, and the
  // warnings of the walk, in order, as they are read (member_pipeline.h); a walk ended by an
  // error ends with a member holding that error. Its own records (above) are those of an
  // executable followed by an archive, which is read as a file too (`readAsFile`) before its
  // members.
  bool container = false;
  bool readAsFile = false;
  // An icon file that gave nothing as only modern images read it (a 256-pixel first entry).
  bool modernWouldRead = false;
  std::shared_ptr<MemberPipeline> members;
};

// A member's groups, read with the load settings' memberGroups as list --groups reads a file.
struct MemberGroups {
  FileGroups read;
  // The member's bytes, kept when it has groups: their images are read from them.
  std::vector<uint8_t> bytes;
  // Why no groups were read: the member is too large to hold (container_bounds.h), or an
  // error other than malformed data (out of memory) ended the read.
  std::optional<std::string> passedOver;
  std::exception_ptr error;
};

// A member of a container, read as the folder walk reads a file of its name and content; or,
// with `warning` set, a member passed over or a container that ended early. An item with
// neither records nor groups read whose `file.error` is set is the error that ended the walk.
struct LoadedMember {
  std::string source;  // CONTAINER!/MEMBER
  std::string name;    // the member's own file name
  ReaderKind kind = ReaderKind::AnyFile;
  LoadedFile file;
  std::optional<std::string> warning;
  std::optional<MemberGroups> groups;  // with memberGroups, for each member
};

// A container's item as the driver takes it: a member read by the reader its name chooses (a
// member too large to hold by the header search alone, through its stream), or a warning.
// `cancelled` is asked during long searches.
LoadedMember LoadContainerItem(ContainerItem& item, const LoadSettings& settings, const std::function<bool()>& cancelled);

// Reads `path` as the driver's step for `kind` does: the icon-file reader's records, or the
// image finder's cursors and then its icons. `cancelled` is asked during long searches.
// Running out of memory is reported as EOutOfMemory.
LoadedFile LoadFile(const std::string& path, ReaderKind kind, const LoadSettings& settings,
                    const std::function<bool()>& cancelled);

// The image finder's records of a file already in memory (standard input, named `name`);
// with archives read, a container's members.
LoadedFile LoadAnyFileBytes(std::vector<uint8_t> bytes, const LoadSettings& settings,
                            const std::string& name = "stdin");

// The reader a member of that name goes to, as the folder walk dispatches a file.
ReaderKind MemberReaderKind(const std::string& name);

// The icon-file reader's records of a file already in memory, as LoadFile reads a file of
// that kind and name (its extension chooses the format; with archives read, a container's
// members, shown from NAME!/MEMBER).
LoadedFile LoadIconFileBytes(std::vector<uint8_t> bytes, const std::string& name, const LoadSettings& settings);

// The reader a file named on its own goes to by its extension: the icon-file reader for .ICO,
// .CUR, .BMP and .PNG (their first four characters, ignoring case), else the image finder.
ReaderKind NamedFileReader(const std::string& path);

// Hands the driver each file it reaches, in the order of a one-by-one run.
class IFileLoads {
 public:
  virtual ~IFileLoads() = default;
  virtual LoadedFile Take(const std::string& path, ReaderKind kind, const LoadSettings& settings,
                          const std::function<bool()>& cancelled) = 0;
  // Whether the driver's thread may read and search itself while it waits (a window's thread
  // only waits, so that it stays live).
  virtual bool DriverReads() const { return true; }
};

}  // namespace pictrove
