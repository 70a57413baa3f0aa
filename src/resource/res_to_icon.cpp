/*
 * Chooses the PNG decoder or the bitmap icon renderer by the record's FPngImage flag.
 */
#include "resource/res_to_icon.h"

#include "resource/png_icon.h"

namespace pictrove {

RgbaImage ResToIcon(const TResource& res) {
  if (res.FPngImage) return RenderPngIcon(GetResImageData(res));
  return RenderIconImage(GetResImageData(res));
}

}  // namespace pictrove
