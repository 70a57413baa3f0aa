// The sixteen colours of the colour grid, by square index: the background colours that the
// settings offer for BMP, GIF and PNG output.
#pragma once

#include <cstdint>

#include "platform/color.h"

namespace pictrove {

constexpr int32_t kGridColorCount = 16;

// The colour of grid square `index`; an index outside 0..15 is taken as 0, as a stored
// background setting outside that range is.
TColor GridColor(int32_t index);

}  // namespace pictrove
