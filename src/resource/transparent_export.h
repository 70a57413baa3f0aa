// Picture exports that keep an icon's transparency: the record rendered with its own mask and
// alpha channel instead of being drawn over a background colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/icon_render.h"
#include "resource/resource.h"

namespace pictrove {

// The PNG file of an RGBA picture: 8-bit RGBA, the picture's own alpha.
std::vector<uint8_t> EncodeRgbaPng(const RgbaImage& image);

// Both write their file as WriteWholeFile does, with `mode`.
//
// Writes basePath + ".png" as 8-bit RGBA: each pixel's colour and alpha as the icon shows
// them (mask bit 1 transparent; a 32-bit image with alpha uses its alpha).
void SaveResAsTransparentPngFile(const TResource& res, const std::string& basePath, WriteMode mode = WriteMode::Replace);

// Writes basePath + ".gif" (GIF 89a). Pixels less than half opaque share one palette entry
// of their own, marked transparent by a graphic control extension; the opaque colours are
// reduced to 255 by median cut when there are more. 2-colour icons are written too.
void SaveResAsTransparentGifFile(const TResource& res, const std::string& basePath, WriteMode mode = WriteMode::Replace);

}  // namespace pictrove
