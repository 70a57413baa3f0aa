// An animated cursor's frames as rows: the records a cursor file of the same images would
// give, frame after frame. Opt-in (--ani, Option/ReadAni); without it an .ani file goes to the
// header search like any other file.
#pragma once

#include <memory>
#include <vector>

#include "platform/random_source.h"
#include "resource/resource.h"

namespace pictrove {

// Appends one cursor record per image of each frame, in frame order: a cursor frame's images
// with their hot spots, an icon frame's turned into cursor images with the hot spot 0,0. Each
// frame is read on its own, never the whole file. A malformed file (see ReadAniLayout) raises
// EAbort after the records of the frames before the fault were appended.
void ReadAniRecords(RandomSource& source, bool modern, std::vector<std::unique_ptr<TResource>>& records);

}  // namespace pictrove
