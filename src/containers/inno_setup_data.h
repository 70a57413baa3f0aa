// Where an Inno Setup installer keeps its setup data. The setup program carries an offset table
// (an RCDATA resource for current versions), known by its id and closed by a CRC-32 of its fields:
// where the setup data ("setup-0") and the files' data ("setup-1", none when the data lives in
// slices beside the program) start. setup-0 is a 64-byte version text, then two blocks, each a
// CRC-checked header (a CRC-32, the stored size, a compressed flag) and its bytes in pieces of
// 4096, each behind its own CRC-32; compressed blocks are LZMA (5 property bytes, no size).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "containers/container_api.h"

namespace pictrove::containers {

// The largest block of setup data read.
inline constexpr uint64_t kInnoMaxBlock = uint64_t{64} << 20;

struct InnoOffsets {
  uint64_t setupData = 0;  // setup-0
  uint64_t fileData = 0;   // setup-1; 0 when the data lives in slices
};

// The offset table of the setup program `source`; none when it has none that checks out.
std::optional<InnoOffsets> FindInnoOffsets(pictrove_source& source);

// The block of setup data at `at`, decompressed; `at` is moved past it. None when it cannot be
// read: `error` says why (a CRC-32 that does not match, a size past the file or the bound).
std::optional<std::vector<uint8_t>> ReadInnoBlock(pictrove_source& source, uint64_t& at, std::string& error);

}  // namespace pictrove::containers
