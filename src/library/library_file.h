// The file behind a libpictrove handle: its rows and groups, each read when first asked for,
// as the command line reads them for one named PATH (or for standard input with a name).
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/icon_render.h"
#include "platform/random_source.h"
#include "resource/icon_groups.h"
#include "resource/resource.h"
#include "workflow/file_loads.h"

namespace pictrove::library {

struct LibraryRow {
  std::unique_ptr<TResource> record;
  std::string name;  // name(N)
};

// No image to show: no icon group, or none that decodes.
class ENoPicture : public Error {
 public:
  explicit ENoPicture(const std::string& source) : Error(source + ": no icon to show") {}
};

// A name of a PE file's RT_GROUP_ICON directory, in directory order, at its first language.
struct IconName {
  uint32_t nameField = 0;
  uint32_t offsetField = 0;
  std::optional<size_t> group;  // the index in Groups(); none when the group could not be read
};

class LibraryFile {
 public:
  // A file by path.
  LibraryFile(std::string path, const LoadSettings& settings);
  // Bytes read as a file named `name` would be; without a name, as standard input.
  LibraryFile(std::vector<uint8_t> bytes, std::optional<std::string> name, const LoadSettings& settings);

  const std::string& Source() const { return source_; }
  const std::string& Stem() const { return stem_; }

  // The rows; the first call searches the file. An error that ended the search is raised by
  // every call, after the rows found before it were kept (`rows` below gives them).
  const std::vector<LibraryRow>& Rows();
  const std::vector<LibraryRow>& RowsSoFar() const { return rows_; }
  RgbaImage RowPicture(size_t row);

  // The groups; the first call reads them.
  const std::vector<IconGroup>& Groups();
  std::vector<uint8_t> GroupFile(size_t group);
  RgbaImage GroupPicture(size_t group, uint32_t size);
  RgbaImage Thumbnail(uint32_t size);

  // For programs that number icons as the resource directory lists their names.
  bool IsProgram();
  const std::vector<IconName>& IconNames();

 private:
  void LoadRows();
  RandomSource& Source_();
  const LibraryRow& RowAt(size_t row);
  const IconGroup& GroupAt(size_t group);

  std::string path_;  // "" for bytes in memory
  std::vector<uint8_t> bytes_;
  std::string source_;  // the path or the name rows and errors show
  std::string stem_;
  LoadSettings settings_;
  bool rowsRead_ = false;
  std::vector<LibraryRow> rows_;
  std::exception_ptr rowsError_;
  std::optional<std::vector<IconGroup>> groups_;
  std::vector<IconName> iconNames_;
  std::unique_ptr<RandomSource> random_;
};

}  // namespace pictrove::library
