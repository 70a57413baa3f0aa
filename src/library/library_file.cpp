#include "library/library_file.h"

#include <stdexcept>

#include "platform/file_reader.h"
#include "resource/file_names.h"
#include "resource/group_file.h"
#include "resource/group_thumbnail.h"
#include "resource/res_to_icon.h"
#include "workflow/extraction_driver.h"

namespace pictrove::library {

namespace {

constexpr const char* kStandardInputName = ExtractionDriver::kStandardInputName;

}  // namespace

LibraryFile::LibraryFile(std::string path, const LoadSettings& settings)
    : path_(std::move(path)), source_(path_), stem_(ExtractBaseName(path_)), settings_(settings) {}

LibraryFile::LibraryFile(std::vector<uint8_t> bytes, std::optional<std::string> name, const LoadSettings& settings)
    : bytes_(std::move(bytes)),
      source_(name ? *name : kStandardInputName),
      stem_(name ? ExtractBaseName(*name) : kStandardInputName),
      settings_(settings) {}

// As the command line reads one named PATH: a file that cannot be opened is an error; the
// icon-file reader's error ends the file, after its rows when it made some; the image
// finder passes over malformed data quietly, keeping the rows found before it.
void LibraryFile::LoadRows() {
  LoadedFile loaded;
  const bool named = !path_.empty() || source_ != kStandardInputName;
  const ReaderKind kind = named ? NamedFileReader(source_) : ReaderKind::AnyFile;
  if (!path_.empty()) {
    if (kind == ReaderKind::AnyFile) TFileReader probe(path_);  // raises EFOpenError
    loaded = LoadFile(path_, kind, settings_, [] { return false; });
  } else if (kind == ReaderKind::IconFile) {
    loaded = LoadIconFileBytes(bytes_, ExtractFileExt(source_), settings_);
  } else {
    loaded = LoadAnyFileBytes(bytes_, settings_);
  }
  if (loaded.unreadable) throw EFOpenError(path_, *loaded.unreadable);
  if (kind == ReaderKind::IconFile && loaded.records.empty() && loaded.error) std::rethrow_exception(loaded.error);
  const std::string base = ExtractBaseName(source_);
  for (std::unique_ptr<TResource>& record : loaded.records) {
    rows_.push_back({std::move(record), base + "(" + std::to_string(rows_.size()) + ")"});
  }
  if (!loaded.error) return;
  if (kind == ReaderKind::AnyFile) {
    try {
      std::rethrow_exception(loaded.error);
    } catch (const EAbort&) {
      return;  // malformed data
    } catch (const EBoundsError&) {
      return;
    } catch (...) {
    }
  }
  std::rethrow_exception(loaded.error);
}

const std::vector<LibraryRow>& LibraryFile::Rows() {
  if (!rowsRead_) {
    rowsRead_ = true;
    try {
      LoadRows();
    } catch (...) {
      rowsError_ = std::current_exception();
    }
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

// As list --groups reads them: malformed data ends the reading quietly, groups whose images
// cannot be read are passed over.
const std::vector<IconGroup>& LibraryFile::Groups() {
  if (!groups_) {
    RandomSource& source = Source_();
    std::vector<IconGroup> groups;
    std::vector<IconName> names;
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
    iconNames_ = std::move(names);
    groups_ = std::move(groups);
  }
  return *groups_;
}

bool LibraryFile::IsProgram() { return HasProgramSignature(Source_()); }

const std::vector<IconName>& LibraryFile::IconNames() {
  Groups();
  return iconNames_;
}

const IconGroup& LibraryFile::GroupAt(size_t group) {
  const std::vector<IconGroup>& groups = Groups();
  if (group >= groups.size()) throw std::out_of_range("group");
  return groups[group];
}

std::vector<uint8_t> LibraryFile::GroupFile(size_t group) { return BuildGroupFile(Source_(), GroupAt(group)); }

RgbaImage LibraryFile::GroupPicture(size_t group, uint32_t size) {
  std::optional<RgbaImage> picture = pictrove::GroupPicture(Source_(), GroupAt(group), size);
  if (!picture) throw ENoPicture(source_);
  return std::move(*picture);
}

RgbaImage LibraryFile::Thumbnail(uint32_t size) {
  std::optional<RgbaImage> picture = GroupThumbnail(Source_(), size);
  if (!picture) throw ENoPicture(source_);
  return std::move(*picture);
}

}  // namespace pictrove::library
