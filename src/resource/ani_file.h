// Animated cursors (.ani): a RIFF file of form ACON whose chunks are an "anih" header, optional
// "rate" and "seq " tables, and a LIST of form "fram" holding "icon" chunks, each a whole
// cursor (or icon) file. This reads where the frames lie and the sequence of steps, through a
// RandomSource: the chunk headers and tables only, never the frames' images.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/random_source.h"
#include "resource/icon_groups.h"

namespace pictrove {

// Frames and steps read from one file; a file with more is malformed.
constexpr uint32_t kMaxAniFrames = 4096;
constexpr uint32_t kMaxAniSteps = 4096;

// An "icon" chunk's data: a whole icon or cursor file.
struct AniFrame {
  uint64_t offset = 0;
  uint32_t size = 0;
  uint16_t type = kResCursor;  // the type word of the file it holds
};

struct AniLayout {
  std::vector<AniFrame> frames;  // the "icon" chunks, in order
  // The "seq " entries, else one step per frame in order; each with its "rate" entry, else the
  // header's default rate. Notes say where the header's counts differ from the chunks.
  AnimationSequence sequence;
  // Why the reading ended early: the file is malformed, and the frames before the fault stay.
  std::optional<std::string> fault;
};

// True for "RIFF", a size, "ACON".
bool IsAniFile(RandomSource& source);

// The frames and the sequence. The chunks decide: the header's frame and step counts are only
// compared with them. Sizes past the file, a frame that is not an icon or cursor file, more
// than kMaxAniFrames frames or kMaxAniSteps steps, and a step naming a frame that does not
// exist end the reading with `fault` set.
AniLayout ReadAniLayout(RandomSource& source);

}  // namespace pictrove
