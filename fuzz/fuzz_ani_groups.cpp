// The group reader over animated cursors: the input is the chunks of a RIFF file of form ACON
// (the 12-byte RIFF header is put in front, its size from the input's length), so that every
// run reaches the chunk walk. Every step must name a frame read, and every frame group must
// come back whole from the group file written of it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "resource/ani_file.h"
#include "group_file_check.h"
#include "resource/icon_groups.h"

namespace {

using namespace pictrove;
using fuzz::CheckGroupFile;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'C', 'O', 'N'};
  StoreU32(&file[4], static_cast<uint32_t>(size + 4));
  file.insert(file.end(), data, data + size);
  MemorySource source{ByteView(file)};

  const AniLayout layout = ReadAniLayout(source);
  if (layout.frames.size() > kMaxAniFrames || layout.sequence.steps.size() > kMaxAniSteps) __builtin_trap();
  for (const AnimationStep& step : layout.sequence.steps) {
    if (step.frame >= layout.frames.size()) __builtin_trap();
  }
  for (const AniFrame& frame : layout.frames) {
    if (!source.Contains(frame.offset, frame.size)) __builtin_trap();
  }

  std::vector<IconGroup> groups;
  GroupReadOptions options;
  options.onGroup = [&](IconGroup&& group) {
    if (group.source != GroupSourceKind::AnimatedCursor || group.type != kResCursor || group.name.id >= layout.frames.size()) {
      __builtin_trap();
    }
    groups.push_back(std::move(group));
    return true;
  };
  try {
    ReadIconGroups(source, options);
  } catch (const Error&) {
    // a malformed file: the frames before the fault stay
  }
  for (const IconGroup& group : groups) CheckGroupFile(source, group);
  return 0;
}
