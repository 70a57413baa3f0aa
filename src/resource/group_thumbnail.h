// A program's picture as a file manager shows it: the first icon group in resource-directory
// order, and in it the image that fits the thumbnail size best, scaled down to fit.
//
// Every downloaded file meets this code, so its work is bounded whatever the file holds: the
// group reader's bounds (kMaxGroupEntries), images above kMaxThumbnailSide or kMaxThumbnailBytes
// are never decoded, and at most kMaxThumbnailDecodes images are decoded in one file.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/icon_render.h"
#include "platform/random_source.h"
#include "resource/icon_groups.h"

namespace pictrove {

// The widest or tallest image decoded, and the most image data read for one image.
constexpr uint32_t kMaxThumbnailSide = 1024;
constexpr uint32_t kMaxThumbnailBytes = uint32_t{8} << 20;
// Images decoded in one file before it counts as having none: a real program's first choice
// decodes; a hostile one could name damaged data in every group.
constexpr uint32_t kMaxThumbnailDecodes = 32;

// The image of `group` to show at `size`, among those within the bounds and not `refused`:
// the smallest at least `size` wide, else the largest; among equal widths the highest bit
// depth, then the first. nullopt when no image is left.
std::optional<size_t> ChooseThumbnailImage(const IconGroup& group, uint32_t size, const std::vector<bool>& refused = {});

// The picture of one image, bitmap or PNG data. Raises the renderer's or the decoder's errors
// for data that cannot be shown.
RgbaImage RenderGroupImage(RandomSource& source, const GroupImage& image);

// The picture of one group at `size`, as the thumbnail shows it: the chosen image (the next
// choice when it does not decode), scaled down to fit `size`, never enlarged. nullopt when no
// image of the group decodes.
std::optional<RgbaImage> GroupPicture(RandomSource& source, const IconGroup& group, uint32_t size);

// The thumbnail of a file at `size` (the longer side at most `size`, never enlarged): the
// chosen image of the first icon group that has one that decodes; when the chosen image does
// not decode, the next choice. nullopt for a file with no such group (any other file, a
// malformed one).
std::optional<RgbaImage> GroupThumbnail(RandomSource& source, uint32_t size);

}  // namespace pictrove
