/*
 * Checks and reads a Microsoft cabinet's header, folder table and file table straight from the
 * bytes, one field at a time at its offset. ReadCabinetHeader must come first: ReadCabinetEntries
 * takes its size, file-table offset, file count and folder count. NeedsMspack then decides from
 * the header alone. Each fixed field is read through Bytes::Le, and each name through StringAt. A
 * failed read or a failed check gives no result at all, never a partly filled one.
 */
#include "containers/cab_header.h"

#include <string_view>

namespace pictrove::containers {

namespace {

// The fixed CFHEADER fields end here; the reserve sizes or the set's names come next.
constexpr uint64_t kHeaderSize = 36;
// The fixed CFFILE fields before szName, so an entry's name is read at its start plus 16.
constexpr uint64_t kEntrySize = 16;
// A name of the header or the file table, with its NUL, takes at most this many bytes.
constexpr uint64_t kNameReach = 256;

// The NUL-ended string at `at`, read no further than `end`; none without its NUL.
std::optional<std::string> StringAt(Bytes& bytes, uint64_t at, uint64_t end) {
  std::string text;
  // Stops at the 256th byte or at `end`. A name of 255 characters has its NUL at i = 255 and is
  // taken; one of 256 characters is refused.
  for (uint64_t i = 0; i < kNameReach && at + i < end; ++i) {
    char c = 0;
    if (!bytes.Read(at + i, &c, 1)) return std::nullopt;
    if (c == '\0') return text;
    text.push_back(c);
  }
  return std::nullopt;
}

}  // namespace

std::optional<CabinetHeader> ReadCabinetHeader(Bytes& bytes, uint64_t at, uint64_t end) {
  // `at < end` is settled here, so `end - at` below cannot wrap.
  if (at >= end || !bytes.Matches(at, std::string_view("MSCF", 4))) return std::nullopt;
  uint32_t reserved1 = 0, reserved2 = 0, reserved3 = 0;
  uint8_t minor = 0, major = 0;
  uint16_t folderCount = 0;
  CabinetHeader header;
  // minor and major are the single bytes at 24 and 25; folderCount at 26, fileCount at 28, flags
  // at 30.
  if (!bytes.Le(at + 4, reserved1) || !bytes.Le(at + 8, header.size) || !bytes.Le(at + 12, reserved2) ||
      !bytes.Le(at + 16, header.filesOffset) || !bytes.Le(at + 20, reserved3) || !bytes.Le(at + 24, minor) ||
      !bytes.Le(at + 25, major) || !bytes.Le(at + 26, folderCount) || !bytes.Le(at + 28, header.fileCount) ||
      !bytes.Le(at + 30, header.flags)) {
    return std::nullopt;
  }
  // `~0x7u` lets only the three known flags through. The size must fit between `at` and `end`.
  if (reserved1 != 0 || reserved2 != 0 || reserved3 != 0 || minor != 3 || major != 1 || (header.flags & ~0x7u) != 0 ||
      folderCount == 0 || header.fileCount == 0 || header.size < kHeaderSize || header.size > end - at) {
    return std::nullopt;
  }
  const uint64_t size = header.size;
  uint64_t tables = kHeaderSize;  // where the folder table starts, from the cabinet's start
  uint8_t folderReserve = 0;
  // With the reserve flag set, a 16-bit header reserve and two 8-bit reserves come first, and then
  // the header reserve's bytes. For example, a header reserve of 20 puts the tables at 36 + 4 + 20
  // = 60.
  if ((header.flags & kCabinetHasReserve) != 0) {
    uint16_t headerReserve = 0;
    if (!bytes.Le(at + tables, headerReserve) || !bytes.Le(at + tables + 2, folderReserve) ||
        !bytes.Le(at + tables + 3, header.dataReserve)) {
      return std::nullopt;
    }
    tables += 4 + uint64_t{headerReserve};
  }
  // The previous cabinet's name and disk, then the next's.
  for (const uint16_t flag : {kCabinetHasPrevious, kCabinetHasNext}) {
    if ((header.flags & flag) == 0) continue;
    // Only the cabinet's name is kept; the disk name is read just to step past it.
    std::optional<std::string> name = StringAt(bytes, at + tables, at + size);
    if (!name) return std::nullopt;
    tables += name->size() + 1;
    const std::optional<std::string> disk = StringAt(bytes, at + tables, at + size);
    if (!disk) return std::nullopt;
    tables += disk->size() + 1;
    (flag == kCabinetHasPrevious ? header.previous : header.next) = std::move(*name);
  }
  // With tables at 36, two folders and no folder reserve, tablesEnd is 36 + 2 * 8 = 52. The file
  // table must start at 52 or later and before the cabinet's end.
  const uint64_t folderSize = 8 + uint64_t{folderReserve};
  const uint64_t tablesEnd = tables + folderSize * folderCount;
  if (tablesEnd > header.filesOffset || header.filesOffset >= size) return std::nullopt;
  header.compression.reserve(folderCount);
  for (uint64_t i = 0; i < folderCount; ++i) {
    uint32_t dataStart = 0;
    uint16_t compression = 0;
    // coffCabStart is at offset 0 of each CFFOLDER, and typeCompress is at offset 6.
    if (!bytes.Le(at + tables + i * folderSize, dataStart) ||
        !bytes.Le(at + tables + i * folderSize + 6, compression)) {
      return std::nullopt;
    }
    if (dataStart < tablesEnd || dataStart >= size || (compression & 0xF) > kCabinetLzx) return std::nullopt;
    header.compression.push_back(compression);
  }
  return header;
}

std::optional<std::vector<CabinetEntry>> ReadCabinetEntries(Bytes& bytes, uint64_t at, const CabinetHeader& header) {
  std::vector<CabinetEntry> entries;
  entries.reserve(header.fileCount);
  const uint64_t end = at + header.size;
  uint64_t place = at + header.filesOffset;
  for (uint32_t i = 0; i < header.fileCount; ++i) {
    CabinetEntry entry;
    // At least one byte must follow the fixed part for the name. The fields are read at offsets 0,
    // 4, 8 and 14; the date and time at 10 and 12 are not read.
    if (place + kEntrySize >= end || !bytes.Le(place, entry.size) || !bytes.Le(place + 4, entry.offset) ||
        !bytes.Le(place + 8, entry.folder) || !bytes.Le(place + 14, entry.attributes)) {
      return std::nullopt;
    }
    // An index past the folder table is allowed only for the three continuation values from 0xFFFD
    // up.
    if (entry.folder >= header.compression.size() && entry.folder < kContinuedFromPrevious) return std::nullopt;
    std::optional<std::string> name = StringAt(bytes, place + kEntrySize, end);
    if (!name || name->empty()) return std::nullopt;
    place += kEntrySize + name->size() + 1;
    entry.name = std::move(*name);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// True for a volume of a set (either neighbour flag) or for any folder whose low four bits say
// Quantum.
bool NeedsMspack(const CabinetHeader& header) {
  if ((header.flags & (kCabinetHasPrevious | kCabinetHasNext)) != 0) return true;
  for (const uint16_t compression : header.compression) {
    if ((compression & 0xF) == kCabinetQuantum) return true;
  }
  return false;
}

}  // namespace pictrove::containers
