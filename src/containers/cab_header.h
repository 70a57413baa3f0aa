// The tables at the start of a Microsoft cabinet, read field by field at their offsets: the
// header (CFHEADER, with the names of the previous and next cabinets of a set), the folder
// table (CFFOLDER) and the file table (CFFILE). A cabinet is believed only when its header
// checks out: the signature and reserved fields of zero, version 1.3, known flags, a size within
// the bytes, at least one folder and one file, the file table after the folder table, and every
// folder's data starting after the tables, inside the cabinet, with a known compression.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "containers/source_bytes.h"

namespace pictrove::containers {

// CFHEADER flags.
constexpr uint16_t kCabinetHasPrevious = 0x1;
constexpr uint16_t kCabinetHasNext = 0x2;
constexpr uint16_t kCabinetHasReserve = 0x4;

// CFFOLDER typeCompress, its low four bits.
constexpr uint16_t kCabinetStored = 0;
constexpr uint16_t kCabinetMszip = 1;
constexpr uint16_t kCabinetQuantum = 2;
constexpr uint16_t kCabinetLzx = 3;

// CFFILE iFolder values that name no folder by its index: the file's data comes from the
// previous cabinet (its first folder), goes on into the next (its last folder), or both.
constexpr uint16_t kContinuedFromPrevious = 0xFFFD;
constexpr uint16_t kContinuedToNext = 0xFFFE;
constexpr uint16_t kContinuedBoth = 0xFFFF;

struct CabinetHeader {
  uint32_t size = 0;         // cbCabinet
  uint32_t filesOffset = 0;  // coffFiles
  uint16_t flags = 0;
  uint16_t fileCount = 0;
  uint8_t dataReserve = 0;   // cbCFData: bytes after each CFDATA header
  std::string previous;      // szCabinetPrev, when the flags say there is one
  std::string next;          // szCabinetNext
  std::vector<uint16_t> compression;  // each folder's typeCompress
};

struct CabinetEntry {
  std::string name;  // szName as stored
  uint32_t size = 0;    // cbFile
  uint32_t offset = 0;  // uoffFolderStart: where in its folder's uncompressed data it starts
  uint16_t folder = 0;  // iFolder
  uint16_t attributes = 0;

  // The file's data starts in this cabinet.
  bool StartsHere() const { return folder != kContinuedFromPrevious && folder != kContinuedBoth; }
  bool ContinuesToNext() const { return folder == kContinuedToNext || folder == kContinuedBoth; }
  bool ContinuedFromPrevious() const { return !StartsHere(); }
};

// The cabinet starting at `at`, which may reach as far as `end` (bytes may hold fewer: a bid's
// look at a file's start); none unless its header and folder table check out.
std::optional<CabinetHeader> ReadCabinetHeader(Bytes& bytes, uint64_t at, uint64_t end);

// The file table of the cabinet at `at`; none when an entry lies outside the cabinet, its name
// is empty or longer than 255 bytes, or its folder index names no folder.
std::optional<std::vector<CabinetEntry>> ReadCabinetEntries(Bytes& bytes, uint64_t at, const CabinetHeader& header);

// libarchive reads a cabinet, but neither a folder compressed with Quantum nor a volume of a set.
bool NeedsMspack(const CabinetHeader& header);

}  // namespace pictrove::containers
