// The bounds on reading containers, in one place. Every container is hostile input: these
// stop a decompression bomb, a deep nesting or a huge member before it costs more than a
// large ordinary file would. They are counted per file named or walked (the top-level file),
// nested containers included.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pictrove::container_bounds {

// Bytes decompressed in all from one top-level file.
inline constexpr uint64_t kTotalBytes = uint64_t{16} << 30;
// Past its first kRatioFreeBytes, a member stops when its output exceeds kMaxRatio times the
// raw bytes consumed for it (a solid archive counted by what its reader has consumed).
inline constexpr uint64_t kRatioFreeBytes = uint64_t{64} << 20;
inline constexpr uint64_t kMaxRatio = 1000;
// Member bytes held in memory at once (a nested container's bytes included while its members
// are read).
inline constexpr size_t kBytesInMemory = size_t{256} << 20;
// Containers within containers: the top-level file is level 1; a container found deeper is
// read as a file.
inline constexpr int kMaxDepth = 4;

}  // namespace pictrove::container_bounds
