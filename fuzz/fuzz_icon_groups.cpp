// The group reader over arbitrary bytes (a PE file, an icon or cursor file, anything). Every
// group read is written as a group file, which the reader must take back as one group of the
// same images; then the thumbnailer's choice, decoding and scaling run at a size taken from the
// input's length, and the picture must fit that size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "resource/group_file.h"
#include "resource/group_thumbnail.h"
#include "resource/icon_groups.h"

namespace {

using namespace pictrove;

// Group files are checked while they stay small, so that a few bytes naming one image many
// times do not make every run slow.
constexpr uint64_t kCheckedGroupFile = uint64_t{1} << 20;

void CheckGroupFile(RandomSource& source, const IconGroup& group) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemorySource source{ByteView(data, size)};
  std::vector<IconGroup> groups;
  try {
    groups = ReadIconGroups(source);
  } catch (const Error&) {
    return 0;  // malformed headers or directory, or bounded work spent
  }
  for (const IconGroup& group : groups) CheckGroupFile(source, group);
  const auto side = static_cast<int32_t>(16u << (size % 6));  // 16 to 512
  try {
    const std::optional<RgbaImage> picture = GroupThumbnail(source, static_cast<uint32_t>(side));
    if (picture && (picture->width > side || picture->height > side || picture->width < 1 || picture->height < 1 ||
                    picture->rgba.size() != 4 * static_cast<size_t>(picture->width) * picture->height)) {
      __builtin_trap();
    }
  } catch (const Error&) {
    // the resampler without memory
  }
  return 0;
}
