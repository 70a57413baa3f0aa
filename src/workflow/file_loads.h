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

namespace pictrove {

// Which reader a file goes to: the icon-file reader or the image finder.
enum class ReaderKind { IconFile, AnyFile };

struct LoadSettings {
  bool headerSearch = true;
  bool structAnalysis = false;
  bool modern = false;
  bool readAni = false;  // animated cursors give their frames' rows, not the header search's
  bool operator==(const LoadSettings&) const = default;
};

struct LoadedFile {
  std::vector<std::unique_ptr<TResource>> records;
  // The error that ended the reading, raised once the records have become rows; none when
  // the file was read to its end.
  std::exception_ptr error;
  // Why the image finder could not open or read the file, which then yields nothing.
  std::optional<std::string> unreadable;
};

// Reads `path` as the driver's step for `kind` does: the icon-file reader's records, or the
// image finder's cursors and then its icons. `cancelled` is asked during long searches.
// Running out of memory is reported as EOutOfMemory.
LoadedFile LoadFile(const std::string& path, ReaderKind kind, const LoadSettings& settings,
                    const std::function<bool()>& cancelled);

// The image finder's records of a file already in memory (standard input).
LoadedFile LoadAnyFileBytes(std::vector<uint8_t> bytes, const LoadSettings& settings);

// The icon-file reader's records of a file already in memory, as LoadFile reads a file of
// that kind with this extension (dot included).
LoadedFile LoadIconFileBytes(std::vector<uint8_t> bytes, const std::string& extension, const LoadSettings& settings);

// The reader a file named on its own goes to by its extension: the icon-file reader for .ICO,
// .CUR, .BMP and .PNG (their first four characters, ignoring case), else the image finder.
ReaderKind NamedFileReader(const std::string& path);

// Hands the driver each file it reaches, in the order of a one-by-one run.
class IFileLoads {
 public:
  virtual ~IFileLoads() = default;
  virtual LoadedFile Take(const std::string& path, ReaderKind kind, const LoadSettings& settings,
                          const std::function<bool()>& cancelled) = 0;
};

}  // namespace pictrove
