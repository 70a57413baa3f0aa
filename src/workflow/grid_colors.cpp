#include "workflow/grid_colors.h"

namespace pictrove {

namespace {

// The first eight and the last eight entries of the stock 20-colour system palette.
constexpr TColor kGridColors[kGridColorCount] = {
    MakeColor(0, 0, 0),       MakeColor(128, 0, 0),   MakeColor(0, 128, 0),   MakeColor(128, 128, 0),
    MakeColor(0, 0, 128),     MakeColor(128, 0, 128), MakeColor(0, 128, 128), MakeColor(192, 192, 192),
    MakeColor(128, 128, 128), MakeColor(255, 0, 0),   MakeColor(0, 255, 0),   MakeColor(255, 255, 0),
    MakeColor(0, 0, 255),     MakeColor(255, 0, 255), MakeColor(0, 255, 255), MakeColor(255, 255, 255)};

}  // namespace

TColor GridColor(int32_t index) {
  return kGridColors[index >= 0 && index < kGridColorCount ? index : 0];
}

}  // namespace pictrove
