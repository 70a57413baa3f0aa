// A record's picture at its own size, for the preview and for the clipboard.
#pragma once

#include <QImage>

#include "resource/resource.h"

namespace pictrove {

// The record rendered as the list renders its rows (its colour, mask and alpha), at the
// image's own measure, as straight (not premultiplied) RGBA; a null image when the record's
// image data cannot be drawn.
QImage RecordPicture(const TResource& res);

}  // namespace pictrove
