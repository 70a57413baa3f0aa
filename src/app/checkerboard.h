// The checkerboard drawn behind pictures wherever they are transparent, as image programs show
// transparency.
#pragma once

#include <QBrush>

namespace pictrove {

// Squares of 8 pixels, light grey and white, as a brush that tiles from the painted area's
// origin.
QBrush CheckerBrush();

}  // namespace pictrove
