// The bounds on reading containers, in one place, with the texts of the warnings that name
// them. Every container is hostile input: these stop a decompression bomb, a deep nesting or a
// huge member before it costs more than a large ordinary file would. They are counted per
// file named or walked (the top-level file), nested containers included, and never depend on
// what other threads hold: the same file gives the same rows however it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pictrove::container_bounds {

// Bytes decompressed in all from one top-level file.
inline constexpr uint64_t kTotalBytes = uint64_t{16} << 30;
// Past its first kRatioFreeBytes, a member stops when its output exceeds kMaxRatio times the
// raw bytes consumed for it (a solid archive counted by what its reader has consumed).
inline constexpr uint64_t kRatioFreeBytes = uint64_t{64} << 20;
inline constexpr uint64_t kMaxRatio = 1000;
// Member bytes held in memory at once by one walk (a nested container's bytes included while
// its members are read): a member larger than what is left is read front to back instead.
inline constexpr size_t kBytesInMemory = size_t{256} << 20;
// Members decompressed ahead of their search, in the whole process: enough to keep the
// searching threads busy, little enough to stay in the processor's caches. It only delays.
inline constexpr size_t kBytesAwaitingSearch = size_t{8} << 20;
// A member read front to back: the window the search looks through, and how far ahead of it
// the bytes of an image it takes may be read.
inline constexpr size_t kStreamWindow = size_t{256} << 10;
inline constexpr size_t kStreamReadAhead = size_t{128} << 20;
// Containers within containers: the top-level file is level 1; a container found deeper is
// read as a file.
inline constexpr int kMaxDepth = 4;

// "256 MiB", "16 GiB": a bound as the warnings name it.
inline std::string SizeText(uint64_t bytes) {
  if (bytes >= (uint64_t{1} << 30) && bytes % (uint64_t{1} << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  return std::to_string(bytes >> 20) + " MiB";
}

inline std::string TotalReachedText() {
  return "more than " + SizeText(kTotalBytes) + " decompressed from one file; stopped";
}
inline std::string RatioReachedText() { return "expands more than " + std::to_string(kMaxRatio) + " times; stopped"; }
inline std::string TooLargeText() { return "larger than " + SizeText(kBytesInMemory) + "; passed over"; }
inline std::string TooLargeIconFileText() {
  return "an icon or cursor file larger than " + SizeText(kBytesInMemory) + "; passed over";
}
inline std::string TooLargeToAnalyseText() {
  return "larger than " + SizeText(kBytesInMemory) + ": the structure analysis is passed over";
}
inline std::string TooLargeContainerText() {
  return "a container larger than " + SizeText(kBytesInMemory) + " that is not stored as it is; read as a file";
}
inline std::string TooDeepText() {
  return "a container nested more than " + std::to_string(kMaxDepth) + " levels deep; read as a file";
}
inline std::string ImageCutText() {
  return "an image longer than " + SizeText(kStreamReadAhead) + " ahead of the search not taken";
}

}  // namespace pictrove::container_bounds
