// Archives kept inside a program: the payload after its sections (a self-extractor's), or one
// of its resources (as installers keep their cabinets). They are found through the program's
// own headers and believed only when the archive's own header checks out — a cabinet's header
// fields and folder table, a zip's end record and first local header, a 7z start header's
// CRC-32 — so that bytes that merely resemble an archive's start inside a program are only
// bytes. The archive's range alone is then read, with only its format enabled: libarchive's own
// scans for self-extractors never run, and a program gives the same members from a path, from
// standard input and as a member.
#pragma once

#include <cstdint>
#include <optional>

#include "containers/container_api.h"

namespace pictrove::containers {

enum class EmbeddedFormat { Zip, SevenZip, Cab, Rar, Lha };

struct EmbeddedArchive {
  EmbeddedFormat format;
  uint64_t offset;  // of the archive's first byte in the program
  uint64_t size;
};

// True when the source starts as a DOS or Windows program does ("MZ").
bool StartsAsProgram(pictrove_source& source);

// Where the program `source`'s image ends in the file: the end of the section furthest on (a
// DOS program's image size); none when its headers cannot be read.
std::optional<uint64_t> ProgramImageEnd(pictrove_source& source);

// The archive inside the program `source`: the payload after its sections first (a zip found by
// its end record, wherever its offsets count from; a 7z or cabinet in the first MiB after the
// sections; a rar or lha archive right at their end), then its resources in the directory's
// order (those of the types that hold data of any form). None when there is none.
std::optional<EmbeddedArchive> FindEmbeddedArchive(pictrove_source& source);

}  // namespace pictrove::containers
