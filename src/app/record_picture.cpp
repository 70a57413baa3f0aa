/*
 * Renders a record to straight RGBA through ResToIcon and wraps the pixels in a QImage; a render
 * error or an empty size gives a null image.
 */
#include "app/record_picture.h"

#include "platform/errors.h"
#include "resource/res_to_icon.h"

namespace pictrove {

QImage RecordPicture(const TResource& res) {
  RgbaImage rendering;
  try {
    rendering = ResToIcon(res);
  } catch (const Error&) {
    return {};
  }
  if (rendering.width <= 0 || rendering.height <= 0) return {};
  // The view only borrows the rendering's buffer, with rows of width × 4 bytes, so copy() is what
  // lets the image outlive the local.
  const QImage view(rendering.rgba.data(), rendering.width, rendering.height, rendering.width * 4,
                    QImage::Format_RGBA8888);
  return view.copy();  // the rendering's bytes go with it
}

}  // namespace pictrove
