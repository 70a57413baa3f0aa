// The group reader over NE files: the input is the resource table and everything after it,
// behind a fixed DOS header and NE header whose table ends where the first two input bytes
// say, so that every run reaches the table's records, names and data at once. The first
// input byte also chooses the group type read. Every group read must come back whole from
// the group file written of it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "group_file_check.h"
#include "resource/icon_groups.h"

namespace {

using namespace pictrove;
using fuzz::CheckGroupFile;

constexpr uint32_t kHeader = 64;
std::vector<uint8_t> NeAround(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(2 * kHeader, 0);
  file[0] = 'M';
  file[1] = 'Z';
  StoreU32(&file[60], kHeader);
  file[kHeader] = 'N';
  file[kHeader + 1] = 'E';
  const uint16_t tableLength = size >= 2 ? static_cast<uint16_t>(data[0] | data[1] << 8) : 0;
  StoreU16(&file[kHeader + 0x24], 0x40);
  StoreU16(&file[kHeader + 0x26], static_cast<uint16_t>(0x40 + (tableLength & 0x7FFF)));
  if (size > 2) file.insert(file.end(), data + 2, data + size);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file = NeAround(data, size);
  MemorySource source{ByteView(file)};
  std::vector<IconGroup> groups;
  GroupReadOptions options;
  options.onlyType = size > 0 ? static_cast<uint16_t>(data[0] % 3) : 0;
  options.onGroup = [&](IconGroup&& group) {
    if (group.source != GroupSourceKind::Ne || group.language || group.images.empty()) __builtin_trap();
    if (options.onlyType != 0 && group.type != options.onlyType) __builtin_trap();
    groups.push_back(std::move(group));
    return true;
  };
  try {
    ReadIconGroups(source, options);
  } catch (const Error&) {
    // a malformed table, or bounded work spent: the groups before it stay
  }
  for (const IconGroup& group : groups) CheckGroupFile(source, group);
  return 0;
}
