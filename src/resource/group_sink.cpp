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
  const std::vector<uint8_t> head = source.Bytes(image.offset, std::min<size_t>(image.size, kImageHeadSize));
  MeasureImage(ByteView(head), image);
}

}  // namespace pictrove::group_reading
