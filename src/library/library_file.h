// The file behind a libpictrove handle: its rows and groups, each read when first asked for,
// as the command line reads them for one named PATH (or for standard input with a name), with
// or without archives read.
#pragma once

#include <cstdint>
#include <deque>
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
#include "workflow/group_reads.h"

namespace pictrove::library {

struct LibraryRow {
  std::shared_ptr<TResource> record;
  std::string name;    // name(N)
  std::string source;  // the file, or CONTAINER!/MEMBER for a container's member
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

// The file a group was read from: the handle's own, or a container's member (its bytes).
struct GroupOrigin {
  std::string source;  // as list --groups shows it
  std::string stem;
  bool own = false;
  std::vector<uint8_t> bytes;  // a member's (read when first needed)
};

// What the rows' walk of a container saw of its members' groups (LibraryFile keeps it).
struct WalkGroups {
  bool container = false;
  bool readAsFile = false;
  std::vector<std::pair<GroupOrigin, std::vector<IconGroup>>> members;
  std::vector<std::string> warnings;  // those the groups' own walk would give
  std::exception_ptr error;           // what would end the groups' own walk
};

class LibraryFile {
 public:
  // A file by path.
  LibraryFile(std::string path, const LoadSettings& settings);
  // Bytes read as a file named `name` would be; without a name, as standard input.
  LibraryFile(std::vector<uint8_t> bytes, std::optional<std::string> name, const LoadSettings& settings);

  // The rows; the first call searches the file. An error that ended the search is raised by
  // every call, after the rows found before it were kept (`rows` below gives them).
  const std::vector<LibraryRow>& Rows();
  const std::vector<LibraryRow>& RowsSoFar() const { return rows_; }
  RgbaImage RowPicture(size_t row);

  // The groups; the first call reads them. With archives read, a container's members' groups,
  // as list --groups --archives reads them.
  const std::vector<IconGroup>& Groups();
  const GroupOrigin& OriginOf(size_t group);
  std::vector<uint8_t> GroupFile(size_t group);
  RgbaImage GroupPicture(size_t group, uint32_t size);
  // The file's own thumbnail; with archives read, the first of its own and its members' that
  // there is, in the order of the groups.
  RgbaImage Thumbnail(uint32_t size);

  // What the container reader warned of (a damaged container, a member passed over, a bound
  // reached) while the rows or the groups were read: "SOURCE: REASON", as one read gives them.
  const std::deque<std::string>& Warnings() const { return warnings_; }

  // For programs that number icons as the resource directory lists their names.
  bool IsProgram();
  const std::vector<IconName>& IconNames();

 private:
  void LoadRows();
  std::string ReadName() const;
  void ReadOwnGroups(std::vector<IconGroup>& groups, std::vector<IconName>& names);
  void ReadArchiveGroups();
  std::vector<GroupSourceFile> WalkArchiveGroups(bool warn);
  void AddGroups(GroupOrigin origin, std::vector<IconGroup>& groups);
  void TakeMemberGroups(LoadedMember& member);
  void UseWalkGroups();
  void FetchMemberBytes();
  RandomSource& Source_();
  template <typename Use>
  auto WithSource(size_t group, Use use);
  const LibraryRow& RowAt(size_t row);
  const IconGroup& GroupAt(size_t group);
  void AddWarning(const std::string& source, const std::string& reason);
  void KeepWarnings();

  std::string path_;  // "" for bytes in memory
  std::vector<uint8_t> bytes_;
  std::string source_;  // the path or the name rows and errors show
  std::string stem_;
  bool standardInput_ = false;  // bytes without a name
  LoadSettings settings_;
  bool rowsRead_ = false;
  std::vector<LibraryRow> rows_;
  std::exception_ptr rowsError_;
  bool groupsRead_ = false;
  std::vector<IconGroup> groups_;
  std::exception_ptr groupsError_;
  std::vector<size_t> groupOrigin_;  // by group, its index in origins_
  std::vector<GroupOrigin> origins_;
  std::optional<std::vector<IconName>> iconNames_;
  // With archives read, the members' groups as the rows' walk read them, so that listing the
  // groups does not walk the container again; their bytes are not kept (a program that asks
  // only for rows holds no more), and are read again when an image is asked for. Dropped when
  // that walk ended with an error: Groups() then walks on its own.
  std::optional<WalkGroups> walkGroups_;
  bool memberBytesPending_ = false;  // the members' origins still lack their bytes
  std::deque<std::string> warnings_;  // a deque: texts handed out stay where they are
  std::vector<std::string> readWarnings_;  // those of the read under way
  std::unique_ptr<RandomSource> random_;
};

}  // namespace pictrove::library
