#include "containers/container_sniff.h"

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
  long sum = 0;
  long signedSum = 0;
  for (size_t i = 0; i < 512; ++i) {
    const unsigned char byte = i >= 148 && i < 156 ? ' ' : b[i];
    sum += byte;
    signedSum += static_cast<signed char>(byte);
  }
  return stored == sum || stored == signedSum;
}

bool Formats(const unsigned char* b, size_t n) {
  return StartsWith(b, n, "PK", 2) ||                     // zip
         StartsWith(b, n, "MZ", 2) ||                     // a self-extracting zip, 7z, cab, rar, lha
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

// A zip's end of central directory (or its zip64 form) anywhere in the last bytes.
bool ZipEnd(const unsigned char* b, size_t n) {
  for (size_t i = 0; i + 4 <= n; ++i) {
    if (b[i] == 'P' && b[i + 1] == 'K' && ((b[i + 2] == 5 && b[i + 3] == 6) || (b[i + 2] == 6 && b[i + 3] == 6))) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool MayBeContainer(const unsigned char* head, size_t headSize, const unsigned char* tail, size_t tailSize) {
  return Filtered(head, headSize) || Formats(head, headSize) || ZipEnd(tail, tailSize);
}
