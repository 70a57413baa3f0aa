/*
 * Turns icon groups and animation steps into Xcursor images and serialises them as one file. Each
 * image is rendered through the group thumbnailer and packed as premultiplied ARGB words; for a
 * bitmap the unmasked colours are consulted so that inverting pixels become opaque black. A still
 * cursor gets one image per distinct size, the deepest at that size. An animated cursor gets, for
 * each size of the first shown frame, one image per step, each frame image rendered once.
 * BuildXcursorFile writes the header, a table with each image's offset, then the images in table
 * order.
 */
#include "resource/xcursor_file.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

#include "platform/checked.h"
#include "resource/group_thumbnail.h"

namespace pictrove {

namespace {

constexpr uint32_t kMagic = 0x72756358;  // "Xcur"
constexpr uint32_t kFileHeaderSize = 16;
constexpr uint32_t kFileVersion = 0x10000;
constexpr uint32_t kTocEntrySize = 12;
constexpr uint32_t kImageType = 0xFFFD0002;
constexpr uint32_t kImageHeaderSize = 36;
constexpr uint32_t kImageVersion = 1;

// Rounds c * a / 255 to nearest: c 200 and a 128 give (25600 + 127) / 255 = 100.
uint8_t Premultiply(uint8_t c, uint8_t a) { return static_cast<uint8_t>((unsigned{c} * a + 127) / 255); }

// The image drawn as the thumbnailer draws it, and for a bitmap its unmasked colours too.
XcursorImage Render(RandomSource& source, const GroupImage& image) {
  const RgbaImage picture = RenderGroupImage(source, image);
  XcursorImage out;
  out.width = static_cast<uint32_t>(picture.width);
  out.height = static_cast<uint32_t>(picture.height);
  out.nominalSize = out.width;
  // The hot spot is clamped inside the picture: a stored x of 40 in a 32-wide picture becomes 31.
  out.xhot = std::min<uint32_t>(image.hotSpotX, out.width - 1);
  out.yhot = std::min<uint32_t>(image.hotSpotY, out.height - 1);
  if (image.png) {
    out.pixels = XcursorPixels(picture);
  } else {
    // The raw bitmap bytes are read again to get the colours without the mask applied.
    const std::vector<uint8_t> data = source.Bytes(image.offset, image.size);
    const RgbaImage colors = RenderIconColors(ByteView(data));
    out.pixels = XcursorPixels(picture, &colors);
  }
  return out;
}

// Each size of a group, by width then height: the index of its deepest image (the first of
// equal depths).
std::map<std::pair<uint32_t, uint32_t>, size_t> DeepestBySize(const IconGroup& group) {
  std::map<std::pair<uint32_t, uint32_t>, size_t> sizes;
  for (size_t i = 0; i < group.images.size(); ++i) {
    const GroupImage& image = group.images[i];
    // try_emplace keeps the first index of each size; a later image replaces it only when strictly
    // deeper, so equal depths keep the first.
    const auto [it, added] = sizes.try_emplace({image.width, image.height}, i);
    if (!added && image.bitCount > group.images[it->second].bitCount) it->second = i;
  }
  return sizes;
}

// The image of `group` for a size: the deepest of that size, else the nearest in width.
size_t ImageFor(const IconGroup& group, std::pair<uint32_t, uint32_t> size) {
  const auto sizes = DeepestBySize(group);
  if (const auto it = sizes.find(size); it != sizes.end()) return it->second;
  // The map is ordered by width then height and only a strictly smaller width distance wins, so
  // ties keep the earlier key and height is not compared: for widths 16, 32 and 48, asking 40
  // picks 32.
  size_t best = sizes.begin()->second;
  uint32_t bestDistance = UINT32_MAX;
  for (const auto& [key, index] : sizes) {
    const uint32_t distance = key.first > size.first ? key.first - size.first : size.first - key.first;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = index;
    }
  }
  return best;
}

}  // namespace

std::vector<uint8_t> BuildXcursorFile(const std::vector<XcursorImage>& images) {
  const auto count = static_cast<uint32_t>(images.size());
  std::vector<uint8_t> out;
  PutU32(out, kMagic);
  PutU32(out, kFileHeaderSize);
  PutU32(out, kFileVersion);
  PutU32(out, count);
  // Image data starts after the 16-byte header and one 12-byte table entry per image: with 3
  // images, at 52.
  uint32_t position = CheckedAddU32(kFileHeaderSize, CheckedMulU32(kTocEntrySize, count));
  for (const XcursorImage& image : images) {
    PutU32(out, kImageType);
    PutU32(out, image.nominalSize);
    PutU32(out, position);
    // Each image takes a 36-byte header plus 4 bytes a pixel, so a 32 by 32 image moves the next
    // offset on by 4132; the checked sums raise on overflow.
    position = CheckedAddU32(position, CheckedAddU32(kImageHeaderSize, CheckedMulU32(4, static_cast<uint32_t>(image.pixels.size()))));
  }
  // After the loop position equals the whole file's size.
  out.reserve(position);
  for (const XcursorImage& image : images) {
    // Nine words, the 36 bytes kImageHeaderSize gives.
    for (uint32_t v : {kImageHeaderSize, kImageType, image.nominalSize, kImageVersion, image.width, image.height,
                       image.xhot, image.yhot, image.delay}) {
      PutU32(out, v);
    }
    for (uint32_t pixel : image.pixels) PutU32(out, pixel);
  }
  return out;
}

std::vector<uint32_t> XcursorPixels(const RgbaImage& picture, const RgbaImage* colors) {
  const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  std::vector<uint32_t> pixels(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = &picture.rgba[4 * i];
    uint8_t r = p[0], g = p[1], b = p[2], a = p[3];
    // Only a pixel fully transparent in the rendered picture, whose unmasked colour is opaque and
    // not black, is changed.
    if (colors != nullptr && a == 0) {
      const uint8_t* c = &colors->rgba.at(4 * i);
      if (c[3] == 255 && (c[0] | c[1] | c[2]) != 0) {
        r = g = b = 0;
        a = 255;  // an inverting pixel
      }
    }
    // Alpha goes in the top byte, then red, green and blue, each premultiplied by alpha.
    pixels[i] = uint32_t{a} << 24 | uint32_t{Premultiply(r, a)} << 16 | uint32_t{Premultiply(g, a)} << 8 | Premultiply(b, a);
  }
  return pixels;
}

std::vector<XcursorImage> StillCursorImages(RandomSource& source, const IconGroup& group) {
  std::vector<XcursorImage> images;
  // Images come out ordered by width then height, as the map iterates.
  for (const auto& [size, index] : DeepestBySize(group)) images.push_back(Render(source, group.images[index]));
  return images;
}

// Jiffies are taken as sixtieths of a second and turned into milliseconds, at least 1: 6 give 100,
// 0 gives 1. The 64-bit product cannot overflow.
uint32_t XcursorDelay(uint32_t jiffies) { return std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{jiffies} * 1000 / 60)); }

std::vector<XcursorImage> AnimatedCursorImages(RandomSource& source, const std::vector<const IconGroup*>& frames,
                                               const std::vector<AnimationStep>& steps) {
  std::vector<AnimationStep> shown;
  for (const AnimationStep& step : steps) {
    // Steps whose frame index is out of range or whose frame is null are dropped.
    if (step.frame < frames.size() && frames[step.frame] != nullptr) shown.push_back(step);
  }
  std::vector<XcursorImage> images;
  if (shown.empty()) return images;
  // Each frame image is rendered once, however many steps show it.
  std::map<std::pair<uint32_t, size_t>, XcursorImage> rendered;
  // The sizes come from the first shown frame only; every other frame supplies its nearest image
  // through ImageFor.
  for (const auto& [size, first] : DeepestBySize(*frames[shown.front().frame])) {
    for (const AnimationStep& step : shown) {
      const IconGroup& group = *frames[step.frame];
      const size_t index = ImageFor(group, size);
      // The cache is keyed by frame index and image index.
      auto it = rendered.find({step.frame, index});
      if (it == rendered.end()) it = rendered.emplace(std::make_pair(step.frame, index), Render(source, group.images[index])).first;
      // A copy, so nominal size and delay can be set per step without changing the cached image.
      XcursorImage image = it->second;
      // The nominal size is the size asked for, even when the nearest image has another width.
      image.nominalSize = size.first;
      image.delay = XcursorDelay(step.jiffies);
      // Images are ordered by size first, then by step within each size.
      images.push_back(std::move(image));
    }
  }
  return images;
}

}  // namespace pictrove
