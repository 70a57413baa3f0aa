// Sizes and fields of a PE file's headers and resource directory that its readers share.
#pragma once

#include <cstdint>

namespace pictrove {

constexpr uint64_t kPeFileHeaderEnd = 24;  // "PE\0\0" and IMAGE_FILE_HEADER
constexpr uint64_t kPeSectionHeaderSize = 40;
constexpr uint64_t kResourceDirectoryHeaderSize = 16;
constexpr uint64_t kResourceDirectoryEntrySize = 8;
constexpr uint64_t kResourceDataEntrySize = 16;
// A directory entry's name or offset field: the high bit says a string name or a subdirectory.
constexpr uint32_t kResourceNameIsString = 0x80000000;
constexpr uint32_t kResourceOffsetMask = 0x7FFFFFFF;

}  // namespace pictrove
