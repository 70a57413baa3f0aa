/*
 * Works out what kind of file a RandomSource holds and hands its icon and cursor groups, one at a
 * time, to a GroupSink. For an "MZ" program the reader follows e_lfanew to an NE table (handled
 * elsewhere) or a PE resource directory. For a PE file, FindResourceRoot must run first: it fills
 * sections_ and root_, which every later directory, name and data-entry read is offset from. Each
 * group's type, name and language directories lead to a data entry, and each image the group names
 * is resolved through a per-type index built once. The sink's counters bound the work done, and
 * its WorkSpent is turned into EAbort at the public entry.
 */
#include "resource/icon_groups.h"

#include <algorithm>
#include <map>

#include "resource/ani_file.h"
#include "resource/group_sink.h"
#include "resource/ne_groups.h"
#include "resource/pe_layout.h"
#include "resource/pe_resource_types.h"

namespace pictrove {

namespace {

using namespace group_reading;

constexpr uint64_t kDosHeaderSize = 64;
// e_lfanew, the file offset of the NE or PE header, is stored at byte 60 of the 64-byte DOS
// header.
constexpr uint64_t kLfanewOffset = 60;
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
// The resource table is entry 2 of the optional header's data directories.
constexpr uint32_t kResourceDirectoryIndex = 2;

// The only section header fields FileOffset needs, read at offsets 12, 16 and 20 of each section
// header.
struct Section {
  uint32_t virtualAddress = 0;
  uint32_t rawSize = 0;
  uint32_t rawPointer = 0;
};

struct DirectoryEntry {
  uint32_t name = 0;    // an ID, or kResourceNameIsString plus the offset of the string
  uint32_t target = 0;  // offset from the root of the next directory or the data entry
  // Kept unmasked so a passed-over group can report the field exactly as stored; target has the
  // high bit cleared.
  uint32_t targetField = 0;  // the offset field as stored, with its high bit
};

// One RT_ICON or RT_CURSOR resource: its ID, language and data entry.
struct IndexedImage {
  uint32_t id = 0;
  uint32_t language = 0;
  // Offset from root_ of the IMAGE_RESOURCE_DATA_ENTRY, which ReadDataEntry resolves.
  uint32_t dataEntry = 0;
};

class GroupReader {
 public:
  GroupReader(RandomSource& source, const GroupReadOptions& options)
      : source_(source), options_(options), sink_(options) {}

  void Read() {
    if (source_.Size() >= 4) {
      const std::vector<uint8_t> start = source_.Bytes(0, 4);
      // The order of the checks matters: an "MZ" start always means a program, and only then are
      // the ANI chunk layout and the 0, 0, type, 0 icon-directory header tried. A file under 4
      // bytes yields no groups.
      if (start[0] == 'M' && start[1] == 'Z') return ReadProgram();
      if (IsAniFile(source_)) return ReadAnimatedCursor();
      if (start[0] == 0 && start[1] == 0 && start[3] == 0 && (start[2] == kResIcon || start[2] == kResCursor)) {
        return ReadIconFile(start[2]);
      }
    }
  }

 private:
  bool Wanted(uint16_t type) const { return sink_.Wanted(type); }
  static void Spend(uint64_t work, uint32_t& left) { GroupSink::Spend(work, left); }

  template <typename Build>
  bool Deliver(const PassedOverGroup& key, Build build) {
    return sink_.Deliver(key, build);
  }

  // A program: the header e_lfanew names says which kind.
  void ReadProgram() {
    const uint64_t header = ByteView(source_.Bytes(0, kDosHeaderSize)).U32(kLfanewOffset);
    const std::vector<uint8_t> signature = source_.Bytes(header, 2);
    // Any signature other than "NE" goes to ReadPe, whose FindResourceRoot returns false unless it
    // finds "PE\0\0".
    if (signature[0] == 'N' && signature[1] == 'E') return ReadNeGroups(source_, header, sink_);
    ReadPe();
  }

  // --- icon and cursor files ---------------------------------------------------------------

  void ReadIconFile(uint16_t type) {
    if (!Wanted(type)) return;
    PassedOverGroup key;
    key.type = type;
    key.source = GroupSourceKind::IconFile;
    // The whole file is one unnamed group, so its directory is read over the whole file from
    // offset 0.
    Deliver(key, [&](IconGroup& group) { ReadIconDirectory(source_, 0, source_.Size(), sink_, group); });
  }

  // --- animated cursors ----------------------------------------------------------------------

  // One cursor group per frame; an icon frame's images get the hot spot 0,0. A malformed file
  // ends after the frames before its fault.
  void ReadAnimatedCursor() {
    if (!Wanted(kResCursor)) return;
    AniLayout layout = ReadAniLayout(source_);
    // The sequence is handed on before any frame, matching the order GroupReadOptions promises.
    if (options_.onSequence) options_.onSequence(std::move(layout.sequence));
    for (uint32_t i = 0; i < layout.frames.size(); ++i) {
      PassedOverGroup key;
      key.type = kResCursor;
      key.source = GroupSourceKind::AnimatedCursor;
      key.name.id = i;
      const AniFrame& frame = layout.frames[i];
      if (!Deliver(key, [&](IconGroup& group) { ReadIconDirectory(source_, frame.offset, frame.size, sink_, group); })) {
        return;
      }
    }
    // Thrown only after every frame read before the fault has been delivered, so those groups
    // reach onGroup first.
    if (layout.fault) throw EBoundsError();
  }

  // --- PE files ------------------------------------------------------------------------------

  void ReadPe() {
    if (!FindResourceRoot()) return;
    for (const DirectoryEntry& type : ReadDirectory(0)) {
      if (type.name == kRtGroupIcon && Wanted(kResIcon)) {
        // A false result means delivery was told to stop, so no later group type is read either.
        if (!ReadGroupType(kResIcon, type.target)) return;
      } else if (type.name == kRtGroupCursor && Wanted(kResCursor)) {
        if (!ReadGroupType(kResCursor, type.target)) return;
      }
    }
  }

  // Finds the resource directory through the optional header's data directory, as Windows
  // does; false for a file without one (a DOS program, a PE file without resources).
  bool FindResourceRoot() {
    const std::vector<uint8_t> dosBytes = source_.Bytes(0, kDosHeaderSize);
    const ByteView dos(dosBytes);
    const uint64_t nt = dos.U32(kLfanewOffset);
    const std::vector<uint8_t> fileHeader = source_.Bytes(nt, kPeFileHeaderEnd);
    const ByteView header(fileHeader);
    if (!header.Matches(0, std::string_view("PE\0\0", 4))) return false;
    const uint16_t sections = header.U16(6);
    const uint16_t optionalSize = header.U16(20);
    const std::vector<uint8_t> optionalBytes = source_.Bytes(nt + kPeFileHeaderEnd, optionalSize);
    const ByteView optional(optionalBytes);
    if (!optional.Contains(0, 2)) return false;
    const uint16_t magic = optional.U16(0);
    if (magic != kPe32Magic && magic != kPe32PlusMagic) return false;
    // PE32 stores NumberOfRvaAndSizes at 92 and PE32+ at 108. Adding 4, then 8 bytes for each of
    // the two earlier directories, gives the resource entry at 112 or 128.
    const int64_t countAt = magic == kPe32Magic ? 92 : 108;
    const int64_t directoryAt = countAt + 4 + 8 * kResourceDirectoryIndex;
    // The count must exceed 2, otherwise the file declares no resource entry, even if the bytes
    // are present.
    if (!optional.Contains(directoryAt, 8) || optional.U32(countAt) <= kResourceDirectoryIndex) return false;
    const uint32_t resourceRva = optional.U32(directoryAt);
    // An RVA of zero means the program has no resources, which is not an error.
    if (resourceRva == 0) return false;

    // The section table starts right after the optional header, at the size the file header
    // declares.
    const std::vector<uint8_t> table = source_.Bytes(nt + kPeFileHeaderEnd + optionalSize, sections * kPeSectionHeaderSize);
    const ByteView tableView(table);
    sections_.reserve(sections);
    for (uint32_t i = 0; i < sections; ++i) {
      const int64_t at = static_cast<int64_t>(i * kPeSectionHeaderSize);
      sections_.push_back({tableView.U32(at + 12), tableView.U32(at + 16), tableView.U32(at + 20)});
    }
    const std::optional<uint64_t> root = FileOffset(resourceRva);
    // A resource RVA that falls in no section's raw data is a malformed program and is raised,
    // unlike an absent directory.
    if (!root) throw EBoundsError();
    root_ = *root;
    return true;
  }

  // The file offset of a virtual address: in the raw data of the first section that holds it.
  std::optional<uint64_t> FileOffset(uint32_t rva) const {
    for (const Section& section : sections_) {
      // The subtraction happens only after the >= check, so it cannot wrap. Only raw data counts:
      // with virtualAddress 0x1000, rawSize 0x200 and rawPointer 0x400, RVA 0x1010 maps to 0x410
      // and RVA 0x1200 maps to nothing here.
      if (rva >= section.virtualAddress && rva - section.virtualAddress < section.rawSize) {
        return uint64_t{section.rawPointer} + (rva - section.virtualAddress);
      }
    }
    return std::nullopt;
  }

  std::vector<DirectoryEntry> ReadDirectory(uint32_t offset) {
    const uint64_t at = root_ + offset;
    const std::vector<uint8_t> headerBytes = source_.Bytes(at, kResourceDirectoryHeaderSize);
    const ByteView header(headerBytes);
    // The named and ID entry counts are summed in 32 bits, so two counts of 65535 give 131070
    // without wrapping. They are charged to the budget before the entries are read or allocated.
    const uint32_t count = uint32_t{header.U16(12)} + header.U16(14);
    Spend(count, sink_.entriesLeft);
    const std::vector<uint8_t> bytes = source_.Bytes(at + kResourceDirectoryHeaderSize, count * kResourceDirectoryEntrySize);
    const ByteView view(bytes);
    std::vector<DirectoryEntry> entries(count);
    for (uint32_t i = 0; i < count; ++i) {
      // Each entry is 8 bytes, a name field then an offset field; the high bit of the offset field
      // marks a subdirectory and is masked off.
      entries[i].name = view.U32(int64_t{i} * 8);
      entries[i].targetField = view.U32(int64_t{i} * 8 + 4);
      entries[i].target = entries[i].targetField & kResourceOffsetMask;
    }
    return entries;
  }

  ResourceName ReadName(uint32_t field) {
    ResourceName name;
    // With the high bit clear, the field is a numeric ID. Otherwise it points, from root_, at a
    // 16-bit unit count followed by that many UTF-16LE units.
    if ((field & kResourceNameIsString) == 0) {
      name.id = field;
      return name;
    }
    name.isString = true;
    const uint64_t at = root_ + (field & kResourceOffsetMask);
    const uint16_t length = ByteView(source_.Bytes(at, 2)).U16(0);
    // The length is charged before reading, so a string can cost at most 65535 units of the
    // budget.
    Spend(length, sink_.nameUnitsLeft);
    const std::vector<uint8_t> units = source_.Bytes(at + 2, size_t{length} * 2);
    name.text.resize(length);
    for (size_t i = 0; i < length; ++i) name.text[i] = static_cast<char16_t>(units[2 * i] | units[2 * i + 1] << 8);
    return name;
  }

  // The groups of one group type, by name, then language, in stored order; false to stop.
  bool ReadGroupType(uint16_t type, uint32_t directory) {
    for (const DirectoryEntry& nameEntry : ReadDirectory(directory)) {
      PassedOverGroup key;
      key.type = type;
      key.entry.nameField = nameEntry.name;
      key.entry.offsetField = nameEntry.targetField;
      std::vector<DirectoryEntry> languages;
      try {
        key.name = ReadName(nameEntry.name);
        languages = ReadDirectory(nameEntry.target);
      } catch (const EBoundsError&) {
        key.reason = "a resource directory outside the file";
        sink_.PassOver(key);
        continue;
      }
      for (const DirectoryEntry& language : languages) {
        key.language = language.name;
        if (!Deliver(key, [&](IconGroup& group) { ReadGroup(group, language.target); })) return false;
        // key is reused across languages, so each delivered group keeps its name fields and gets
        // its own index among the name's languages.
        ++key.entry.languageIndex;
      }
    }
    return true;
  }

  // The group data (a 6-byte header and 14-byte entries) and every image it names.
  void ReadGroup(IconGroup& group, uint32_t dataEntry) {
    const auto [offset, size] = ReadDataEntry(dataEntry);
    const std::vector<uint8_t> headerBytes = source_.Bytes(offset, kGroupHeaderSize);
    const ByteView header(headerBytes);
    const uint16_t count = header.U16(4);
    if (count == 0) throw GroupFault("no images");
    // The declared size must hold the header and every entry. For example, three entries need 6 +
    // 3 * 14 = 48 bytes.
    if (kGroupHeaderSize + count * kGroupEntrySize > size) throw GroupFault("group data shorter than its entries");
    Spend(count, sink_.entriesLeft);
    const std::vector<uint8_t> entries = source_.Bytes(offset + kGroupHeaderSize, count * kGroupEntrySize);
    const ByteView view(entries);
    // Icon groups name RT_ICON resources and cursor groups name RT_CURSOR resources.
    const uint32_t imageType = group.type == kResCursor ? kRtCursor : kRtIcon;
    for (uint32_t i = 0; i < count; ++i) {
      const auto at = static_cast<int64_t>(i * kGroupEntrySize);
      GroupImage image = ResolveImage(imageType, view.U16(at + static_cast<int64_t>(kGroupEntryIdOffset)), *group.language);
      // Only icon groups keep the entry's own width, height and depth fields.
      if (group.type == kResIcon) image.stored = ReadStoredIconEntry(view.Sub(at, kStoredIconEntrySize));
      group.images.push_back(image);
    }
  }

  // The file offset and size of the data an IMAGE_RESOURCE_DATA_ENTRY names, inside the file.
  std::pair<uint64_t, uint32_t> ReadDataEntry(uint32_t dataEntry) {
    const std::vector<uint8_t> entryBytes = source_.Bytes(root_ + dataEntry, kResourceDataEntrySize);
    const ByteView entry(entryBytes);
    const uint32_t rva = entry.U32(0);
    const uint32_t size = entry.U32(4);
    const std::optional<uint64_t> offset = FileOffset(rva);
    // The data must map through a section, and its whole size must lie in the file; otherwise the
    // group is faulted.
    if (!offset || !source_.Contains(*offset, size)) throw GroupFault("resource data outside the file");
    return {*offset, size};
  }

  // The image of that ID and language, else that ID's first language.
  GroupImage ResolveImage(uint32_t imageType, uint16_t id, uint32_t language) {
    const std::vector<IndexedImage>& index = Index(imageType);
    // The binary search relies on Index being sorted by ID.
    auto [first, last] = std::equal_range(index.begin(), index.end(), IndexedImage{id, 0, 0},
                                          [](const IndexedImage& a, const IndexedImage& b) { return a.id < b.id; });
    if (first == last) {
      throw GroupFault(std::string("no ") + (imageType == kRtCursor ? "RT_CURSOR" : "RT_ICON") + " resource " +
                       std::to_string(id));
    }
    // Looks for the group's language, else falls back to the ID's first language in stored order,
    // which the stable sort keeps first.
    const auto same = std::find_if(first, last, [&](const IndexedImage& image) { return image.language == language; });
    const auto [offset, size] = ReadDataEntry(same != last ? same->dataEntry : first->dataEntry);
    GroupImage image;
    image.id = id;
    image.offset = offset;
    image.size = size;
    // For a cursor, the hot spot is taken before the image head is read, since the image data
    // starts after it.
    if (imageType == kRtCursor) TakeCursorHotSpot(source_, image);
    ReadImageHead(source_, image);
    return image;
  }

  // Every RT_ICON or RT_CURSOR resource with a numeric name, sorted by ID and otherwise in
  // stored order (so an ID's first language comes first); read once, when first needed.
  const std::vector<IndexedImage>& Index(uint32_t imageType) {
    // The entry is created before reading, so a type is read at most once, even when its directory
    // is malformed.
    auto [it, added] = indexes_.try_emplace(imageType);
    if (!added) return it->second;
    std::vector<IndexedImage>& index = it->second;
    try {
      for (const DirectoryEntry& type : ReadDirectory(0)) {
        if (type.name != imageType) continue;
        for (const DirectoryEntry& name : ReadDirectory(type.target)) {
          // String-named images are skipped, because groups name their images by 16-bit ID.
          if ((name.name & kResourceNameIsString) != 0) continue;
          for (const DirectoryEntry& language : ReadDirectory(name.target)) {
            index.push_back({name.name, language.name, language.target});
          }
        }
        // Only the first type entry that matches is indexed.
        break;
      }
    } catch (const EBoundsError&) {
      // A malformed image directory leaves the images read before it; groups naming others
      // are passed over.
    }
    // A stable sort keeps each ID's languages in stored order, which ResolveImage's fallback
    // depends on.
    std::stable_sort(index.begin(), index.end(), [](const IndexedImage& a, const IndexedImage& b) { return a.id < b.id; });
    return index;
  }

  RandomSource& source_;
  const GroupReadOptions& options_;
  GroupSink sink_;
  std::vector<Section> sections_;
  uint64_t root_ = 0;
  std::map<uint32_t, std::vector<IndexedImage>> indexes_;
};

}  // namespace

bool HasProgramSignature(RandomSource& source) {
  // Containment is checked before each read, so a short or truncated file answers false rather
  // than raising.
  if (!source.Contains(0, kDosHeaderSize)) return false;
  const std::vector<uint8_t> dosBytes = source.Bytes(0, kDosHeaderSize);
  const ByteView dos(dosBytes);
  if (dos.U8(0) != 'M' || dos.U8(1) != 'Z') return false;
  const uint64_t nt = dos.U32(kLfanewOffset);
  if (!source.Contains(nt, 2)) return false;
  // Reads up to 4 bytes, fewer near the end of the file: "NE" needs 2 bytes and "PE\0\0" needs all
  // 4.
  const std::vector<uint8_t> signature = source.Bytes(nt, std::min<uint64_t>(4, source.Size() - nt));
  const ByteView view(signature);
  return view.Matches(0, std::string_view("NE", 2)) || (view.Size() == 4 && view.Matches(0, std::string_view("PE\0\0", 4)));
}

void ReadIconGroups(RandomSource& source, const GroupReadOptions& options) {
  try {
    GroupReader(source, options).Read();
  } catch (const WorkSpent&) {
    // The sink's exhausted work budget reaches callers as EAbort, after the groups read before it
    // were handed on.
    throw EAbort();
  }
}

std::vector<IconGroup> ReadIconGroups(RandomSource& source, const std::function<void(const PassedOverGroup&)>& onPassedOver) {
  std::vector<IconGroup> groups;
  GroupReadOptions options;
  // This callback always returns true, so reading never stops early and every group read is
  // collected.
  options.onGroup = [&](IconGroup&& group) {
    groups.push_back(std::move(group));
    return true;
  };
  options.onPassedOver = onPassedOver;
  ReadIconGroups(source, options);
  return groups;
}

}  // namespace pictrove
