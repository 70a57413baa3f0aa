// The group reader over arbitrary bytes (a PE file, an icon or cursor file, anything). Every
// group read is written as a group file, which the reader must take back as one group of the
// same images; then the thumbnailer's choice, decoding and scaling run at a size taken from the
// input's length, and the picture must fit that size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "group_file_check.h"
#include "resource/group_thumbnail.h"
#include "resource/icon_groups.h"

namespace {

using namespace pictrove;
using fuzz::CheckGroupFile;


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
