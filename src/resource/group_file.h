// A group written as one icon or cursor file: the 6-byte header, one 16-byte entry per image
// and the images in group order. An icon entry keeps what the group stored; a cursor entry is
// filled from the image itself.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/random_source.h"
#include "resource/icon_groups.h"

namespace pictrove {

// The largest group file written. Real groups take well under a MiB; a hostile file whose
// groups name one large piece of data many times would otherwise ask for output of any size.
constexpr uint64_t kMaxGroupFileSize = uint64_t{256} << 20;

// A group whose file would be larger than kMaxGroupFileSize.
class EGroupTooLarge : public Error {
 public:
  EGroupTooLarge() : Error("group larger than 256 MiB") {}
};

// The bytes of the group's .ico or .cur file, its images read from `source`:
// - an icon entry: width, height, colour count, reserved, planes and bit count as the group's
//   own entry stores them, byte for byte; the size of the image data written (a group's own
//   size field can be wrong), offset;
// - a cursor entry: width and height from the image (0 above 255), colour count 0, reserved 0,
//   the hot spot from the RT_CURSOR data, the image's size without the hot spot, offset.
// Raises EGroupTooLarge, or EBoundsError when the source no longer holds an image.
std::vector<uint8_t> BuildGroupFile(RandomSource& source, const IconGroup& group);

}  // namespace pictrove
