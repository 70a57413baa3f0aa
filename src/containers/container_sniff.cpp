#include "containers/container_sniff.h"

#include <algorithm>
#include <cstring>

namespace {

bool StartsWith(const unsigned char* bytes, size_t size, const char* magic, size_t length) {
  return size >= length && std::memcmp(bytes, magic, length) == 0;
}

// The compression filters' signatures (gzip, bzip2, xz, zstd, lz4 and its legacy and skippable
// frames, compress, rpm), and the loose test of a raw LZMA stream: a properties byte of at most
// 224 and a dictionary size of 2^n or 3 * 2^n, or a whole number of MiB from 3 to 63.
bool Filtered(const unsigned char* b, size_t n) {
  if (StartsWith(b, n, "\x1F\x8B", 2) || StartsWith(b, n, "BZh", 3) || StartsWith(b, n, "\xFD" "7zXZ\x00", 6) ||
      StartsWith(b, n, "\x28\xB5\x2F\xFD", 4) || StartsWith(b, n, "\x04\x22\x4D\x18", 4) ||
      StartsWith(b, n, "\x02\x21\x4C\x18", 4) || StartsWith(b, n, "\x1F\x9D", 2) ||
      StartsWith(b, n, "\xED\xAB\xEE\xDB", 4)) {
    return true;
  }
  if (n >= 4 && (b[0] & 0xF0) == 0x50 && b[1] == 0x2A && b[2] == 0x4D && b[3] == 0x18) return true;
  if (n >= 5 && b[0] <= 224) {
    const uint32_t dictionary = uint32_t{b[1]} | uint32_t{b[2]} << 8 | uint32_t{b[3]} << 16 | uint32_t{b[4]} << 24;
    uint32_t odd = dictionary;
    while (odd != 0 && (odd & 1) == 0) odd >>= 1;
    if (odd == 1 || odd == 3) return true;
    if (dictionary % (uint32_t{1} << 20) == 0 && dictionary >= (uint32_t{3} << 20) && dictionary <= 0x03F00000) {
      return true;
    }
  }
  return false;
}

// A tar header: its checksum field matches the sum of its bytes (the field counted as
// blanks), unsigned or signed; or an end-of-archive block of zeros.
bool TarHeader(const unsigned char* b, size_t n) {
  if (n < 512) return false;
  bool zeros = true;
  for (size_t i = 0; i < 512 && zeros; ++i) zeros = b[i] == 0;
  if (zeros) return true;
  long stored = 0;
  bool digits = false;
  for (size_t i = 148; i < 156; ++i) {
    if (b[i] >= '0' && b[i] <= '7') {
      stored = stored * 8 + (b[i] - '0');
      digits = true;
    } else if (digits) {
      break;
    }
  }
  // Summed over the whole block first, with no test per byte, so that the loops vectorise:
  // the look runs on every file of a folder. A byte of 128 or more counts 256 less signed.
  long sum = 0;
  long high = 0;
  for (size_t i = 0; i < 512; ++i) {
    sum += b[i];
    high += b[i] >> 7;
  }
  for (size_t i = 148; i < 156; ++i) {
    sum += ' ' - b[i];
    high -= b[i] >> 7;
  }
  const long signedSum = sum - 256 * high;
  return stored == sum || stored == signedSum;
}

// Reads a little-endian number of `width` bytes at `at`; false when it lies outside the bytes.
bool ReadLe(const unsigned char* b, size_t n, uint64_t at, unsigned width, uint64_t& value) {
  if (at > n || width > n - at) return false;
  value = 0;
  for (unsigned i = 0; i < width; ++i) value |= uint64_t{b[at + i]} << (8 * i);
  return true;
}

// What a PE file's headers say, where the look holds them: where its sections end (the end of
// the raw data furthest on), and the file offset of its resource directory (0 for none):
// e_lfanew, the "PE\0\0" signature, NumberOfSections and SizeOfOptionalHeader of the file
// header, the resource data directory, then VirtualAddress, SizeOfRawData and
// PointerToRawData of each section header. False when the headers are not all among the bytes.
struct PeLook {
  uint64_t sectionsEnd = 0;
  uint64_t resources = 0;
};

bool ReadPeLook(const unsigned char* b, size_t n, PeLook& look) {
  uint64_t peOffset = 0;
  uint64_t signature = 0;
  uint64_t sections = 0;
  uint64_t optionalSize = 0;
  uint64_t magic = 0;
  if (!ReadLe(b, n, 0x3C, 4, peOffset) || !ReadLe(b, n, peOffset, 4, signature) || signature != 0x00004550 ||
      !ReadLe(b, n, peOffset + 6, 2, sections) || !ReadLe(b, n, peOffset + 20, 2, optionalSize) ||
      !ReadLe(b, n, peOffset + 24, 2, magic)) {
    return false;
  }
  const uint64_t optional = peOffset + 24;
  const uint64_t directories = optional + (magic == 0x20B ? 112 : 96);
  uint64_t count = 0;
  uint64_t resourceRva = 0;
  if ((magic == 0x10B || magic == 0x20B) && directories + 24 <= optional + optionalSize &&
      ReadLe(b, n, directories - 4, 4, count) && count > 2 && !ReadLe(b, n, directories + 16, 4, resourceRva)) {
    return false;
  }
  const uint64_t table = optional + optionalSize;
  look = PeLook{};
  for (uint64_t i = 0; i < sections; ++i) {
    uint64_t address = 0;
    uint64_t rawSize = 0;
    uint64_t rawPointer = 0;
    if (!ReadLe(b, n, table + 40 * i + 12, 4, address) || !ReadLe(b, n, table + 40 * i + 16, 4, rawSize) ||
        !ReadLe(b, n, table + 40 * i + 20, 4, rawPointer)) {
      return false;
    }
    look.sectionsEnd = std::max(look.sectionsEnd, rawPointer + rawSize);
    if (resourceRva >= address && resourceRva - address < rawSize) look.resources = rawPointer + (resourceRva - address);
  }
  return true;
}

// Whether a resource directory at file offset `at` names a type that may hold an archive; true
// where the look does not hold its first level.
bool ResourceTypesMayHoldArchive(const unsigned char* head, size_t headSize, const unsigned char* tail, size_t tailSize,
                                 uint64_t size, uint64_t at) {
  const uint64_t tailStart = size - tailSize;
  const unsigned char* bytes = nullptr;
  size_t n = 0;
  uint64_t from = 0;
  if (at < headSize) {
    bytes = head, n = headSize, from = at;
  } else if (at >= tailStart && at < size) {
    bytes = tail, n = tailSize, from = at - tailStart;
  } else {
    return true;
  }
  uint64_t named = 0;
  uint64_t ids = 0;
  if (!ReadLe(bytes, n, from + 12, 2, named) || !ReadLe(bytes, n, from + 14, 2, ids)) return true;
  if (named != 0) return true;
  for (uint64_t i = 0; i < ids; ++i) {
    uint64_t type = 0;
    if (!ReadLe(bytes, n, from + 16 + 8 * i, 4, type)) return true;
    if (!FormedResourceType(static_cast<uint32_t>(type))) return true;
  }
  return false;
}

// The signatures an archive following an executable starts with, for the readers that look for
// one there: zip, 7-Zip, cabinet, rar and rar5, lha ("-lh?-" two bytes into its header). Only
// positions holding one of their first bytes are compared: the bytes after an executable's
// sections can be long.
bool ArchiveStartIn(const unsigned char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const unsigned char first = b[i];
    if (first != 'P' && first != '7' && first != 'M' && first != 'R' && first != '-' && first != 0xEF) continue;
    const unsigned char* p = b + i;
    const size_t left = n - i;
    if (StartsWith(p, left, "PK\x03\x04", 4) || StartsWith(p, left, "7z\xBC\xAF\x27\x1C", 6) ||
        StartsWith(p, left, "MSCF", 4) || StartsWith(p, left, "Rar!\x1A\x07", 6) ||
        StartsWith(p, left, "\xEF\xBE\xAD\xDE" "NullsoftInst", 16) ||  // an NSIS installer's first header
        (left >= 5 && p[0] == '-' && p[1] == 'l' && p[4] == '-')) {
      return true;
    }
  }
  return false;
}

// An executable that may hold an archive: a resource of a type that holds data of any form,
// or more than its sections, holding an archive's start where the bytes at hand show it (or
// anything, where they do not, or where its headers cannot be told).
bool ExecutableWithArchive(const unsigned char* head, size_t headSize, const unsigned char* tail, size_t tailSize,
                           uint64_t size) {
  if (!StartsWith(head, headSize, "MZ", 2)) return false;
  PeLook pe;
  if (!ReadPeLook(head, headSize, pe)) return true;
  if (pe.resources != 0 && ResourceTypesMayHoldArchive(head, headSize, tail, tailSize, size, pe.resources)) return true;
  const uint64_t end = pe.sectionsEnd;
  if (size <= end) return false;
  if (end < headSize && size <= headSize) return ArchiveStartIn(head + end, headSize - static_cast<size_t>(end));
  const uint64_t tailStart = size - tailSize;
  if (end >= tailStart) return ArchiveStartIn(tail + (end - tailStart), static_cast<size_t>(size - end));
  return true;
}

bool Formats(const unsigned char* b, size_t n) {
  return StartsWith(b, n, "PK", 2) ||                     // zip
         StartsWith(b, n, "\x7F" "ELF", 4) ||             // a self-extracting 7z
         StartsWith(b, n, "7z\xBC\xAF\x27\x1C", 6) ||     // 7-Zip
         StartsWith(b, n, "MSCF", 4) ||                   // cabinet
         StartsWith(b, n, "Rar!", 4) ||                   // rar, rar5
         (n >= 7 && b[2] == '-' && b[3] == 'l' && b[6] == '-') ||  // lha: -lh?- -lz?-
         StartsWith(b, n, "0707", 4) ||                   // cpio, odc and newc
         StartsWith(b, n, "\xC7\x71", 2) || StartsWith(b, n, "\x71\xC7", 2) ||  // cpio, binary
         StartsWith(b, n, "xar!", 4) ||                   // xar
         StartsWith(b, n, "!<arch>", 7) ||                // ar
         (n >= 32774 && std::memcmp(b + 32769, "CD001", 5) == 0) ||  // ISO 9660
         TarHeader(b, n);
}

// A zip's end of central directory (or its zip64 form) anywhere in the last bytes; memchr
// finds each 'P' far faster than a byte-by-byte look at 64 KiB of every file.
bool ZipEnd(const unsigned char* b, size_t n) {
  for (const unsigned char* p = b; n >= 4;) {
    const auto* found = static_cast<const unsigned char*>(std::memchr(p, 'P', n - 3));
    if (found == nullptr) return false;
    if (found[1] == 'K' && ((found[2] == 5 && found[3] == 6) || (found[2] == 6 && found[3] == 6))) return true;
    n -= static_cast<size_t>(found + 1 - p);
    p = found + 1;
  }
  return false;
}

}  // namespace

bool FormedResourceType(uint32_t type) {
  return (type >= 1 && type <= 9) || type == 11 || type == 12 || type == 14 || type == 16 || type == 17 ||
         (type >= 19 && type <= 24);
}

bool MayBeContainer(const unsigned char* head, size_t headSize, const unsigned char* tail, size_t tailSize,
                    uint64_t size) {
  return Filtered(head, headSize) || Formats(head, headSize) ||
         ExecutableWithArchive(head, headSize, tail, tailSize, size) || ZipEnd(tail, tailSize);
}

bool IsCompoundFile(const unsigned char* head, size_t headSize) {
  return StartsWith(head, headSize, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
}
