#include "resource/res_to_icon.h"

namespace pictrove {

RgbaImage ResToIcon(const TResource& res) { return RenderIconImage(GetResImageData(res)); }

}  // namespace pictrove
