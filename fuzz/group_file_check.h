// The check the group-reader fuzz targets share: a group read, written as a group file, must
// come back from the reader as one group of the same images.
#pragma once

#include <cstdint>
#include <vector>

#include "resource/group_file.h"
#include "resource/icon_groups.h"

namespace pictrove::fuzz {

// Group files are checked while they stay small, so that a few bytes naming one image many
// times do not make every run slow.
constexpr uint64_t kCheckedGroupFile = uint64_t{1} << 20;

inline void CheckGroupFile(RandomSource& source, const IconGroup& group) {
  uint64_t size = 0;
  for (const GroupImage& image : group.images) size += image.size;
  if (size > kCheckedGroupFile) return;
  const std::vector<uint8_t> file = BuildGroupFile(source, group);
  MemorySource written{ByteView(file)};
  const std::vector<IconGroup> again = ReadIconGroups(written);
  if (again.size() != 1 || again[0].type != group.type || again[0].images.size() != group.images.size()) {
    __builtin_trap();
  }
  for (size_t i = 0; i < group.images.size(); ++i) {
    const GroupImage& a = group.images[i];
    const GroupImage& b = again[0].images[i];
    if (a.width != b.width || a.height != b.height || a.bitCount != b.bitCount || a.size != b.size ||
        a.png != b.png || (group.type == kResCursor && (a.hotSpotX != b.hotSpotX || a.hotSpotY != b.hotSpotY))) {
      __builtin_trap();
    }
  }
}

}  // namespace pictrove::fuzz
