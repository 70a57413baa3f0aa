#include "containers/embedded_archive.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "containers/cab_header.h"
#include "containers/container_sniff.h"
#include "containers/source_bytes.h"

namespace pictrove::containers {

namespace {

// How far after a program's sections a 7z or a cabinet may start (a self-extractor may keep
// its settings before the archive).
constexpr uint64_t kPayloadWindow = uint64_t{1} << 20;
constexpr size_t kMaxSections = 96;
// Entries of the resource directory looked at, at most: a program has a few hundred.
constexpr size_t kMaxResourceEntries = 1 << 16;
// A zip's end record and its comment.
constexpr uint64_t kZipEndReach = 22 + 0xFFFF;

constexpr std::string_view kSevenZip("7z\xBC\xAF\x27\x1C", 6);
constexpr std::string_view kCabinet("MSCF", 4);

// A 7z at `at`, before `end`: its signature, version 0, and the start header's CRC-32 over the
// next header's place, which lies within the bytes. The archive's size.
std::optional<uint64_t> SevenZipAt(SourceBytes& bytes, uint64_t at, uint64_t end) {
  unsigned char header[32];
  if (at >= end || end - at < sizeof header || !bytes.Read(at, header, sizeof header)) return std::nullopt;
  if (std::string_view(reinterpret_cast<const char*>(header), 6) != kSevenZip || header[6] != 0) return std::nullopt;
  uint32_t stated = 0;
  for (int i = 3; i >= 0; --i) stated = stated << 8 | header[8 + i];
  if (Crc32(header + 12, 20) != stated) return std::nullopt;
  uint64_t nextOffset = 0;
  uint64_t nextSize = 0;
  for (int i = 7; i >= 0; --i) {
    nextOffset = nextOffset << 8 | header[12 + i];
    nextSize = nextSize << 8 | header[20 + i];
  }
  uint64_t size = 0;
  if (nextSize == 0 || __builtin_add_overflow(nextOffset, nextSize, &size) ||
      __builtin_add_overflow(size, uint64_t{32}, &size) || size > end - at) {
    return std::nullopt;
  }
  return size;
}

// A cabinet at `at`, before `end`, whose header checks out (cab_header.h): its size.
std::optional<uint64_t> CabinetAt(SourceBytes& bytes, uint64_t at, uint64_t end) {
  const std::optional<CabinetHeader> header = ReadCabinetHeader(bytes, at, end);
  if (!header) return std::nullopt;
  return header->size;
}

// A zip ending at `end` that starts at or after `start`: its end record (the zip64 one where
// the sizes need it) closes the bytes, its central directory starts with an entry, and that
// entry's local header is where the entry says. Offsets count from the zip's own start, which
// is found from where the central directory lies (0 for a self-extractor whose offsets were
// adjusted to the whole file).
std::optional<EmbeddedArchive> ZipEndingAt(SourceBytes& bytes, uint64_t start, uint64_t end) {
  if (end - start < 22) return std::nullopt;
  const uint64_t reach = std::min(end - start, kZipEndReach);
  std::vector<unsigned char> tail(static_cast<size_t>(reach));
  if (!bytes.Read(end - reach, tail.data(), tail.size())) return std::nullopt;
  for (size_t i = tail.size() - 22 + 1; i-- > 0;) {
    const unsigned char* record = tail.data() + i;
    if (std::memcmp(record, "PK\x05\x06", 4) != 0) continue;
    const uint64_t recordAt = end - reach + i;
    const uint32_t comment = uint32_t{record[20]} | uint32_t{record[21]} << 8;
    if (recordAt + 22 + comment != end) continue;
    uint64_t directorySize = uint32_t{record[12]} | uint32_t{record[13]} << 8 | uint32_t{record[14]} << 16 |
                             uint32_t{record[15]} << 24;
    uint64_t directoryOffset = uint32_t{record[16]} | uint32_t{record[17]} << 8 | uint32_t{record[18]} << 16 |
                               uint32_t{record[19]} << 24;
    uint64_t directoryEnd = recordAt;  // the central directory ends where the end records start
    if (directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
      // The zip64 end record (56 bytes) and its locator (20) come right before.
      if (recordAt < start + 76 || !bytes.Matches(recordAt - 20, "PK\x06\x07") ||
          !bytes.Matches(recordAt - 76, "PK\x06\x06") || !bytes.Le(recordAt - 76 + 40, directorySize) ||
          !bytes.Le(recordAt - 76 + 48, directoryOffset)) {
        return std::nullopt;
      }
      directoryEnd = recordAt - 76;
    }
    uint64_t counted = 0;
    if (directorySize < 46 || __builtin_add_overflow(directorySize, directoryOffset, &counted) ||
        counted > directoryEnd || directoryEnd - counted < start) {
      return std::nullopt;
    }
    const uint64_t zipStart = directoryEnd - counted;
    const uint64_t directory = zipStart + directoryOffset;
    uint32_t localOffset = 0;
    if (!bytes.Matches(directory, "PK\x01\x02") || !bytes.Le(directory + 42, localOffset) ||
        !bytes.Matches(zipStart + localOffset, "PK\x03\x04") || zipStart + localOffset >= directory) {
      return std::nullopt;
    }
    return EmbeddedArchive{EmbeddedFormat::Zip, zipStart, end - zipStart};
  }
  return std::nullopt;
}

// A cabinet, a 7z or a zip that is exactly [at, at + size).
std::optional<EmbeddedArchive> ArchiveIn(SourceBytes& bytes, uint64_t at, uint64_t size) {
  const uint64_t end = at + size;
  if (const std::optional<uint64_t> cabinet = CabinetAt(bytes, at, end)) {
    return EmbeddedArchive{EmbeddedFormat::Cab, at, *cabinet};
  }
  if (const std::optional<uint64_t> sevenZip = SevenZipAt(bytes, at, end)) {
    return EmbeddedArchive{EmbeddedFormat::SevenZip, at, *sevenZip};
  }
  if (bytes.Matches(at, "PK\x03\x04")) {
    if (std::optional<EmbeddedArchive> zip = ZipEndingAt(bytes, at, end); zip && zip->offset == at) return zip;
  }
  return std::nullopt;
}

struct Section {
  uint32_t virtualAddress = 0;
  uint32_t virtualSize = 0;
  uint32_t rawSize = 0;
  uint32_t rawPointer = 0;
};

// What the program's headers say: where its image ends in the file (the end of the section
// furthest on; a DOS program's image size), and where its resources are.
struct Program {
  uint64_t imageEnd = 0;
  uint32_t resourceRva = 0;
  uint32_t resourceSize = 0;
  std::vector<Section> sections;

  // The file offset of `rva` and the bytes of its section from there; none outside the
  // sections' stored bytes.
  std::optional<std::pair<uint64_t, uint64_t>> Offset(uint32_t rva) const {
    for (const Section& section : sections) {
      if (rva < section.virtualAddress) continue;
      const uint64_t into = rva - section.virtualAddress;
      if (into >= section.rawSize) continue;
      return std::pair{uint64_t{section.rawPointer} + into, uint64_t{section.rawSize} - into};
    }
    return std::nullopt;
  }
};

std::optional<Program> ReadProgram(SourceBytes& bytes) {
  Program program;
  uint16_t lastPage = 0;
  uint16_t pages = 0;
  uint32_t peAt = 0;
  if (!bytes.Le(2, lastPage) || !bytes.Le(4, pages)) return std::nullopt;
  if (pages != 0) program.imageEnd = (uint64_t{pages} - 1) * 512 + (lastPage == 0 ? 512 : lastPage);
  if (!bytes.Le(0x3C, peAt) || !bytes.Matches(peAt, std::string_view("PE\0\0", 4))) return program;
  uint16_t sectionCount = 0;
  uint16_t optionalSize = 0;
  uint16_t magic = 0;
  const uint64_t optional = uint64_t{peAt} + 24;
  if (!bytes.Le(uint64_t{peAt} + 6, sectionCount) || !bytes.Le(uint64_t{peAt} + 20, optionalSize) ||
      !bytes.Le(optional, magic)) {
    return std::nullopt;
  }
  const uint64_t directories = optional + (magic == 0x20B ? 112 : 96);
  uint32_t directoryCount = 0;
  if ((magic == 0x10B || magic == 0x20B) && bytes.Le(directories - 4, directoryCount) && directoryCount > 2 &&
      directories + 24 <= optional + optionalSize) {
    if (!bytes.Le(directories + 16, program.resourceRva) || !bytes.Le(directories + 20, program.resourceSize)) {
      return std::nullopt;
    }
  }
  program.imageEnd = 0;
  const uint64_t table = optional + optionalSize;
  for (uint64_t i = 0; i < std::min<size_t>(sectionCount, kMaxSections); ++i) {
    Section section;
    const uint64_t at = table + 40 * i;
    if (!bytes.Le(at + 8, section.virtualSize) || !bytes.Le(at + 12, section.virtualAddress) ||
        !bytes.Le(at + 16, section.rawSize) || !bytes.Le(at + 20, section.rawPointer)) {
      return std::nullopt;
    }
    if (section.rawSize != 0) program.imageEnd = std::max(program.imageEnd, uint64_t{section.rawPointer} + section.rawSize);
    program.sections.push_back(section);
  }
  return program;
}

// The resources' data in the directory's order, each looked at for an archive; the first found.
class ResourceWalk {
 public:
  ResourceWalk(SourceBytes& bytes, const Program& program, uint64_t root)
      : bytes_(bytes), program_(program), root_(root) {}

  std::optional<EmbeddedArchive> Find() { return Directory(0, 0); }

 private:
  std::optional<EmbeddedArchive> Directory(uint32_t offset, int level) {
    uint16_t named = 0;
    uint16_t ids = 0;
    if (offset >= program_.resourceSize || !bytes_.Le(root_ + offset + 12, named) || !bytes_.Le(root_ + offset + 14, ids)) {
      return std::nullopt;
    }
    for (uint64_t i = 0; i < uint64_t{named} + ids; ++i) {
      if (++visited_ > kMaxResourceEntries) return std::nullopt;
      const uint64_t entry = root_ + offset + 16 + 8 * i;
      uint32_t name = 0;
      uint32_t target = 0;
      if (!bytes_.Le(entry, name) || !bytes_.Le(entry + 4, target)) return std::nullopt;
      if (level == 0 && (name & 0x80000000) == 0 && FormedResourceType(name)) continue;
      const bool directory = (target & 0x80000000) != 0;
      if (directory != (level < 2)) continue;  // three levels: types, names, languages
      std::optional<EmbeddedArchive> found = directory ? Directory(target & 0x7FFFFFFF, level + 1) : Data(target);
      if (found) return found;
    }
    return std::nullopt;
  }

  std::optional<EmbeddedArchive> Data(uint32_t offset) {
    uint32_t rva = 0;
    uint32_t size = 0;
    if (offset >= program_.resourceSize || !bytes_.Le(root_ + offset, rva) || !bytes_.Le(root_ + offset + 4, size)) {
      return std::nullopt;
    }
    const auto place = program_.Offset(rva);
    if (!place) return std::nullopt;
    const uint64_t length = std::min({uint64_t{size}, place->second, bytes_.Size() - std::min(bytes_.Size(), place->first)});
    return ArchiveIn(bytes_, place->first, length);
  }

  SourceBytes& bytes_;
  const Program& program_;
  const uint64_t root_;
  size_t visited_ = 0;
};

// Where `what` occurs in `window`, which holds the source's bytes from `from`.
std::vector<uint64_t> Occurrences(const std::vector<unsigned char>& window, uint64_t from, std::string_view what) {
  std::vector<uint64_t> found;
  const auto* begin = reinterpret_cast<const char*>(window.data());
  const std::string_view text(begin, window.size());
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) found.push_back(from + at);
  return found;
}

// After the image: a 7z or a cabinet somewhere in the window after it, the first that checks
// out; a rar or lha archive right at its end.
std::optional<EmbeddedArchive> Payload(SourceBytes& bytes, uint64_t imageEnd) {
  const uint64_t size = bytes.Size();
  if (imageEnd == 0 || imageEnd >= size) return std::nullopt;
  std::vector<unsigned char> window(static_cast<size_t>(std::min(size - imageEnd, kPayloadWindow)));
  if (!bytes.Read(imageEnd, window.data(), window.size())) return std::nullopt;
  std::vector<uint64_t> starts = Occurrences(window, imageEnd, kSevenZip);
  const std::vector<uint64_t> cabinets = Occurrences(window, imageEnd, kCabinet);
  starts.insert(starts.end(), cabinets.begin(), cabinets.end());
  std::sort(starts.begin(), starts.end());
  for (const uint64_t at : starts) {
    if (std::optional<EmbeddedArchive> found = ArchiveIn(bytes, at, size - at)) return found;
  }
  const auto* start = window.data();
  const size_t n = window.size();
  if ((n >= 7 && std::memcmp(start, "Rar!\x1A\x07\x00", 7) == 0) || (n >= 8 && std::memcmp(start, "Rar!\x1A\x07\x01\x00", 8) == 0)) {
    return EmbeddedArchive{EmbeddedFormat::Rar, imageEnd, size - imageEnd};
  }
  if (n >= 21 && start[2] == '-' && start[3] == 'l' && (start[4] == 'h' || start[4] == 'z') && start[6] == '-') {
    return EmbeddedArchive{EmbeddedFormat::Lha, imageEnd, size - imageEnd};
  }
  return std::nullopt;
}

}  // namespace

bool StartsAsProgram(pictrove_source& source) {
  unsigned char start[2] = {};
  return source.api->read_at(&source, 0, start, sizeof start) == 2 && start[0] == 'M' && start[1] == 'Z';
}

std::optional<uint64_t> ProgramImageEnd(pictrove_source& source) {
  SourceBytes bytes(source);
  if (!bytes.Matches(0, "MZ")) return std::nullopt;
  const std::optional<Program> program = ReadProgram(bytes);
  if (!program) return std::nullopt;
  return program->imageEnd;
}

std::optional<EmbeddedArchive> FindEmbeddedArchive(pictrove_source& source) {
  SourceBytes bytes(source);
  if (!bytes.Matches(0, "MZ")) return std::nullopt;
  if (std::optional<EmbeddedArchive> zip = ZipEndingAt(bytes, 0, bytes.Size())) return zip;
  const std::optional<Program> program = ReadProgram(bytes);
  if (!program) return std::nullopt;
  if (std::optional<EmbeddedArchive> payload = Payload(bytes, program->imageEnd)) return payload;
  if (program->resourceRva == 0 || program->resourceSize == 0) return std::nullopt;
  const auto root = program->Offset(program->resourceRva);
  if (!root) return std::nullopt;
  return ResourceWalk(bytes, *program, root->first).Find();
}

}  // namespace pictrove::containers
