/*
 * Reads the entries of an icon or cursor directory and measures each image from its first bytes
 * through the source. ReadIconDirectory checks the header and the entry table against the given
 * length, then spends the entry count from the sink's budget. For each entry it fills a GroupImage
 * with size, offset, and either the stored icon fields or the cursor hot spot; ReadImageHead then
 * measures it. Any failure raises and leaves the partly filled group to the caller.
 */
#include "resource/group_sink.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "resource/png_icon.h"
#include "resource/resource.h"

namespace pictrove::group_reading {

namespace {

constexpr size_t kImageHeadSize = 40;  // enough for an info header or signature + IHDR

void MeasureImage(ByteView head, GroupImage& image) {
  // PNG is tried first; data that carries the PNG signature but no readable IHDR is rejected
  // rather than read as a bitmap.
  if (const std::optional<PngIconInfo> info = ReadPngIconInfo(head)) {
    image.png = true;
    image.width = info->width;
    image.height = info->height;
    image.planes = 1;
    image.bitCount = info->bitCount;
    image.colorCount = info->colorCount;
    return;
  }
  if (IsPngImageData(head)) throw GroupFault("PNG image data without a readable IHDR chunk");
  if (head.Size() < static_cast<size_t>(kInfoHeaderSize) || head.U32(0) < static_cast<uint32_t>(kInfoHeaderSize)) {
    throw GroupFault("image data that is neither a bitmap info header nor PNG");
  }
  const int32_t width = InfoWidth(head);
  // An icon bitmap stores its two masks stacked, so the header height is twice the image's. abs
  // accepts a negative top-down height, and int64 keeps abs of INT32_MIN from overflowing: -64
  // gives 32.
  const int64_t height = std::abs(int64_t{InfoHeight(head)}) / 2;
  const uint16_t bits = InfoBitCount(head);
  const bool knownDepth = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  if (width <= 0 || height <= 0 || !knownDepth) throw GroupFault("a bitmap info header with impossible measures");
  image.width = static_cast<uint32_t>(width);
  image.height = static_cast<uint32_t>(height);
  image.planes = InfoPlanes(head);
  image.bitCount = bits;
  image.colorCount = ColorCountByte(bits);
}

}  // namespace

StoredIconEntry ReadStoredIconEntry(ByteView entry) {
  StoredIconEntry stored;
  stored.width = entry.U8(0);
  stored.height = entry.U8(1);
  stored.colorCount = entry.U8(2);
  stored.reserved = entry.U8(3);
  stored.planes = entry.U16(4);
  stored.bitCount = entry.U16(6);
  return stored;
}

void ReadImageHead(RandomSource& source, GroupImage& image) {
  // At most 40 bytes are read; a shorter image gives a shorter head for MeasureImage to judge.
  const std::vector<uint8_t> head = source.Bytes(image.offset, std::min<size_t>(image.size, kImageHeadSize));
  MeasureImage(ByteView(head), image);
}

void TakeCursorHotSpot(RandomSource& source, GroupImage& image) {
  // At least one byte must follow the 4-byte hot spot. Offset and size are then moved past it, so
  // later reads see only the image.
  if (image.size <= kHotSpotSize) throw GroupFault("cursor data without an image");
  const std::vector<uint8_t> hotSpotBytes = source.Bytes(image.offset, kHotSpotSize);
  const ByteView hotSpot(hotSpotBytes);
  image.hotSpotX = hotSpot.U16(0);
  image.hotSpotY = hotSpot.U16(2);
  image.offset += kHotSpotSize;
  image.size -= kHotSpotSize;
}

void ReadIconDirectory(RandomSource& source, uint64_t base, uint64_t length, GroupSink& sink, IconGroup& group) {
  // A directory that does not fit is data outside the file, as a short icon file's is.
  if (length < kGroupHeaderSize) throw EBoundsError();
  const std::vector<uint8_t> headerBytes = source.Bytes(base, kGroupHeaderSize);
  const ByteView header(headerBytes);
  const uint16_t type = header.U16(2);
  const uint16_t count = header.U16(4);
  if (count == 0) throw GroupFault("no images");
  // The budget is spent before the entries are read, so many directories each claiming 65535
  // entries end in WorkSpent.
  GroupSink::Spend(count, sink.entriesLeft);
  // Compared in 64 bits against what remains after the header, so the whole entry table must lie
  // inside the range.
  if (uint64_t{count} * uint64_t{kIconDirEntrySize} > length - kGroupHeaderSize) throw EBoundsError();
  const std::vector<uint8_t> entries = source.Bytes(base + kGroupHeaderSize, size_t{count} * size_t{kIconDirEntrySize});
  const ByteView view(entries);
  for (uint32_t i = 0; i < count; ++i) {
    const ByteView entry = view.Sub(int64_t{i} * kIconDirEntrySize, kIconDirEntrySize);
    GroupImage image;
    image.size = entry.U32(8);
    const uint32_t offset = entry.U32(12);
    if (type == kResCursor) {
      image.hotSpotX = entry.U16(4);
      image.hotSpotY = entry.U16(6);
    } else {
      image.stored = ReadStoredIconEntry(entry.Sub(0, kStoredIconEntrySize));
    }
    // offset > length is tested first so that length - offset cannot wrap; an image may end
    // exactly at length.
    if (offset > length || image.size > length - offset) throw GroupFault("image data outside the file");
    image.offset = base + offset;
    ReadImageHead(source, image);
    group.images.push_back(image);
  }
}

}  // namespace pictrove::group_reading
