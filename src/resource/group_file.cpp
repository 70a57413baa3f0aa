/*
 * Assembles one group's icon or cursor file in memory. The total size is computed first and
 * checked against kMaxGroupFileSize and the 16-bit count. Then the header and entries are written
 * with a running offset. Last, each image's bytes are copied from the source in the same order, so
 * every entry's offset matches where its data lands.
 */
#include "resource/group_file.h"

#include <cstdint>

namespace pictrove {

namespace {

// A side as an entry byte holds it: 0 for 256 and for anything a byte cannot hold.
uint8_t SideByte(uint32_t side) { return side <= UINT8_MAX ? static_cast<uint8_t>(side) : 0; }

}  // namespace

std::vector<uint8_t> BuildGroupFile(RandomSource& source, const IconGroup& group) {
  const bool cursor = group.type == kResCursor;
  const auto count = static_cast<uint32_t>(group.images.size());
  // Summed in 64 bits so that many large images cannot wrap before the limit check; once the check
  // passes, the 32-bit running offset below stays in range.
  uint64_t size = kIconDirHeaderSize + uint64_t{kIconDirEntrySize} * count;
  for (const GroupImage& image : group.images) size += image.size;
  if (count > UINT16_MAX || size > kMaxGroupFileSize) throw EGroupTooLarge();

  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(size));
  PutU16(out, 0);
  PutU16(out, group.type);
  PutU16(out, static_cast<uint16_t>(count));
  uint32_t offset = kIconDirHeaderSize + kIconDirEntrySize * count;
  for (const GroupImage& image : group.images) {
    if (cursor) {
      PutU8(out, SideByte(image.width));
      PutU8(out, SideByte(image.height));
      PutU8(out, 0);
      PutU8(out, 0);
      PutU16(out, image.hotSpotX);
      PutU16(out, image.hotSpotY);
    } else {
      PutU8(out, image.stored.width);
      PutU8(out, image.stored.height);
      PutU8(out, image.stored.colorCount);
      PutU8(out, image.stored.reserved);
      PutU16(out, image.stored.planes);
      PutU16(out, image.stored.bitCount);
    }
    PutU32(out, image.size);
    PutU32(out, offset);
    offset += image.size;
  }
  for (const GroupImage& image : group.images) {
    const size_t at = out.size();
    out.resize(at + image.size);
    source.Read(image.offset, out.data() + at, image.size);
  }
  return out;
}

}  // namespace pictrove
