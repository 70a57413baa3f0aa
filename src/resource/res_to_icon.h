// The display picture of a record, as the list shows it.
#pragma once

#include "platform/icon_render.h"
#include "resource/resource.h"

namespace pictrove {

// Renders the record's image data (the DibSize bytes from its info header) as an icon, whatever
// the record's type: a cursor shows by its picture alone. Raises EInvalidGraphic for image data
// that cannot be rendered, and the measures' errors (EBoundsError, EIntOverflow) for a record
// too short for the size its header gives. A PNG record is decoded, alpha kept, and raises the
// decoder's errors.
RgbaImage ResToIcon(const TResource& res);

}  // namespace pictrove
