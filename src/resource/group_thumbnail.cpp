#include "resource/group_thumbnail.h"

#include <algorithm>
#include <climits>

#include "platform/image_scale.h"
#include "resource/png_icon.h"

namespace pictrove {

namespace {

bool WithinBounds(const GroupImage& image) {
  return image.width <= kMaxThumbnailSide && image.height <= kMaxThumbnailSide && image.size <= kMaxThumbnailBytes;
}

// True when `a` is a better choice than `b` for `size`.
bool Better(const GroupImage& a, const GroupImage& b, uint32_t size) {
  const bool aFits = a.width >= size;
  const bool bFits = b.width >= size;
  if (aFits != bFits) return aFits;
  if (a.width != b.width) return aFits ? a.width < b.width : a.width > b.width;
  return a.bitCount > b.bitCount;
}

// The image at `size`, or nullopt when no image of the group decodes; each decode tried
// takes one of `decodesLeft`.
std::optional<RgbaImage> BestPicture(RandomSource& source, const IconGroup& group, uint32_t size,
                                     uint32_t& decodesLeft) {
  std::vector<bool> refused(group.images.size(), false);
  while (const std::optional<size_t> chosen = ChooseThumbnailImage(group, size, refused)) {
    if (decodesLeft == 0) return std::nullopt;
    --decodesLeft;
    try {
      return RenderGroupImage(source, group.images[*chosen]);
    } catch (const Error&) {
      refused[*chosen] = true;
    }
  }
  return std::nullopt;
}

// The picture scaled down to fit `size`, never enlarged.
RgbaImage FitPicture(RgbaImage picture, uint32_t size) {
  int32_t width = 0;
  int32_t height = 0;
  FitInside(picture.width, picture.height, static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX)), width, height);
  if (width == picture.width && height == picture.height) return picture;
  return ScaleRgba(picture, width, height);
}

}  // namespace

std::optional<size_t> ChooseThumbnailImage(const IconGroup& group, uint32_t size, const std::vector<bool>& refused) {
  std::optional<size_t> best;
  for (size_t i = 0; i < group.images.size(); ++i) {
    const GroupImage& image = group.images[i];
    if ((i < refused.size() && refused[i]) || !WithinBounds(image)) continue;
    if (!best || Better(image, group.images[*best], size)) best = i;
  }
  return best;
}

RgbaImage RenderGroupImage(RandomSource& source, const GroupImage& image) {
  if (!WithinBounds(image)) throw ERangeError();
  const std::vector<uint8_t> data = source.Bytes(image.offset, image.size);
  const ByteView view(data);
  // The PNG decoder sizes its bitmap from IHDR, which the reader measured already.
  if (image.png) return RenderPngIcon(view);
  return RenderIconImage(view);
}

std::optional<RgbaImage> GroupThumbnail(RandomSource& source, uint32_t size) {
  std::optional<RgbaImage> picture;
  uint32_t decodesLeft = kMaxThumbnailDecodes;
  GroupReadOptions options;
  options.onlyType = kResIcon;
  options.onGroup = [&](IconGroup&& group) {
    picture = BestPicture(source, group, size, decodesLeft);
    return !picture && decodesLeft > 0;
  };
  try {
    ReadIconGroups(source, options);
  } catch (const Error&) {
    return std::nullopt;  // malformed headers or directory before any usable group
  }
  if (!picture) return std::nullopt;
  return FitPicture(std::move(*picture), size);
}

std::optional<RgbaImage> GroupPicture(RandomSource& source, const IconGroup& group, uint32_t size) {
  uint32_t decodesLeft = kMaxThumbnailDecodes;
  std::optional<RgbaImage> picture = BestPicture(source, group, size, decodesLeft);
  if (!picture) return std::nullopt;
  return FitPicture(std::move(*picture), size);
}

}  // namespace pictrove
