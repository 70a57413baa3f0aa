/*
 * Computes the measures of a bitmap info header in checked 32-bit arithmetic, reads fields and
 * fixed offsets of an image record, and builds a single-image record's directory header and entry.
 * Every record accessor looks at the image through GetResHeaderView, which starts 22 bytes in,
 * past the header and the one entry. DibSize chains PaletteSize, XorMaskSize and AndMaskSize, so
 * an overflow in any of them reaches GetResImageData. Shown width and height fall back to the
 * image's own header when the entry byte is 0.
 */
#include "resource/resource.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "platform/checked.h"
#include "resource/png_icon.h"

namespace pictrove {

const char* IconExtension(uint32_t typeCode) {
  if (typeCode != kResIcon && typeCode != kResCursor) throw ERangeError();
  return IconExtensions[typeCode - 1];
}

// Rounds the row's bits up to a multiple of 32, so rows are whole 4-byte words: width 5 at 4 bits
// gives 20 + 31 = 51, masked to 32 bits, which is 4 bytes.
int32_t RowBytes(int32_t width, int32_t bitCount) {
  const int32_t bits = CheckedAdd(CheckedMul(width, bitCount), 31);
  return (bits & ~31) / 8;
}

int32_t ColorCount(ByteView header) {
  const uint16_t bits = InfoBitCount(header);
  // Only 1, 4 and 8 bits per pixel have a colour table, so PaletteSize is 8, 64 or 1024 bytes
  // there and 0 for deeper images.
  return bits == 1 || bits == 4 || bits == 8 ? 1 << bits : 0;
}

int32_t PaletteSize(ByteView header) { return 4 * ColorCount(header); }

// |INT32_MIN| / 2 fits: the result is always a non-negative int32.
int32_t ImageHeight(ByteView header) { return static_cast<int32_t>(std::llabs(int64_t{InfoHeight(header)}) / 2); }

int32_t XorMaskSize(ByteView header) {
  return CheckedMul(RowBytes(InfoWidth(header), InfoBitCount(header)), ImageHeight(header));
}

int32_t AndMaskSize(ByteView header) { return CheckedMul(RowBytes(InfoWidth(header), 1), ImageHeight(header)); }

int32_t DibSize(ByteView header) {
  // Example: 32 by 32 at 4 bits with a height field of 64 gives 40 + 64 + 16 * 32 + 4 * 32 = 744
  // bytes.
  int32_t size = CheckedAdd(kInfoHeaderSize, PaletteSize(header));
  size = CheckedAdd(size, XorMaskSize(header));
  return CheckedAdd(size, AndMaskSize(header));
}

uint8_t ColorCountByte(uint16_t bitCount) {
  // Unlike ColorCount, 8 bits gives 0 here, since 256 does not fit in the entry's byte.
  return bitCount < 8 ? static_cast<uint8_t>(1u << bitCount) : 0;
}

uint16_t GetResType(const TResource& res) { return res.View().U16(2); }
uint8_t GetResWidth(const TResource& res) { return res.View().U8(6); }
uint8_t GetResHeight(const TResource& res) { return res.View().U8(7); }

ByteView GetResHeaderView(const TResource& res) {
  const ByteView all = res.View();
  // The length is clamped to 0 for a record shorter than 22 bytes, so the subtraction cannot wrap.
  return all.Sub(kRecordImageOffset, all.Size() - std::min<size_t>(all.Size(), kRecordImageOffset));
}

namespace {

// The image's own width and height, as its PNG header or its info header gives them.
std::pair<int32_t, int32_t> OwnMeasures(const TResource& res) {
  const ByteView data = GetResHeaderView(res);
  if (IsPngImageData(data)) {
    const std::optional<PngIconInfo> info = ReadPngIconInfo(data);
    // An unreadable PNG header gives 0, 0 instead of raising, so listing still works.
    if (!info) return {0, 0};
    // PNG measures are unsigned 32-bit; capping them at INT32_MAX keeps the cast from turning
    // negative.
    constexpr uint32_t kMost = std::numeric_limits<int32_t>::max();
    return {static_cast<int32_t>(std::min(info->width, kMost)), static_cast<int32_t>(std::min(info->height, kMost))};
  }
  if (data.Size() < kInfoHeaderSize) return {0, 0};
  // A negative width field is shown as 0.
  return {std::max(InfoWidth(data), 0), ImageHeight(data)};
}

}  // namespace

int32_t GetResImageWidth(const TResource& res) {
  const uint8_t stored = GetResWidth(res);
  return stored != 0 ? stored : OwnMeasures(res).first;
}

int32_t GetResImageHeight(const TResource& res) {
  const uint8_t stored = GetResHeight(res);
  return stored != 0 ? stored : OwnMeasures(res).second;
}

// An icon-file entry may hold fewer bytes than an info header; such a record has no colour
// count to show, and listing it must not fail.
int32_t GetResColors(const TResource& res) {
  // A PNG record has no info header, so the entry's colour-count byte is read, at 6 header bytes
  // plus width and height bytes.
  if (res.FPngImage) return res.View().U8(8);
  const ByteView header = GetResHeaderView(res);
  return header.Size() < kInfoHeaderSize ? 0 : ColorCount(header);
}
int32_t GetResDibSize(const TResource& res) { return DibSize(GetResHeaderView(res)); }
// Fixed offsets: every record holds exactly one entry, and its image at 22.
int32_t GetResEntry(const TResource&) { return kIconDirHeaderSize; }
int32_t GetResHeader(const TResource&) { return kRecordImageOffset; }
int32_t GetResPalette(const TResource&) { return kRecordImageOffset + kInfoHeaderSize; }

int32_t GetResXorBits(const TResource& res) {
  return CheckedAdd(GetResPalette(res), PaletteSize(GetResHeaderView(res)));
}

int32_t GetResAndBits(const TResource& res) {
  return CheckedAdd(GetResXorBits(res), XorMaskSize(GetResHeaderView(res)));
}

int32_t GetResLastColor(const TResource& res) {
  // For a 4-bit image: 62 + 4 * 15 = 122, the offset of the sixteenth table entry.
  return CheckedAdd(GetResPalette(res), CheckedMul(4, ColorCount(GetResHeaderView(res)) - 1));
}

ByteView GetResImageData(const TResource& res) {
  const ByteView header = GetResHeaderView(res);
  // PNG data has no info header to measure, so everything after the entry is its image data.
  if (res.FPngImage) return header;
  return header.Sub(0, Narrow<uint32_t>(DibSize(header)));
}

void AppendDirHeader(TResource& res, uint16_t reserved, uint16_t typeCode) {
  std::vector<uint8_t> bytes;
  PutU16(bytes, reserved);
  PutU16(bytes, typeCode);
  // The image count is always 1: a record holds one image.
  PutU16(bytes, 1);
  res.WriteBuffer(bytes.data(), bytes.size());
}

void AppendDirEntry(TResource& res, ByteView header, int32_t imageSize, HotSpot hotSpot) {
  std::vector<uint8_t> bytes;
  // EntryMeasure stores 256 or more as 0 and raises ERangeError for a negative width; the height
  // is the image's own, half the field.
  PutU8(bytes, EntryMeasure<uint8_t>(InfoWidth(header)));
  PutU8(bytes, EntryMeasure<uint8_t>(ImageHeight(header)));
  PutU8(bytes, ColorCountByte(InfoBitCount(header)));
  PutU8(bytes, 0);
  // For a cursor these words hold the hot spot where an icon's entry has planes and bit count; an
  // icon gets 0, 0.
  PutU16(bytes, hotSpot.x);
  PutU16(bytes, hotSpot.y);
  PutU32(bytes, Narrow<uint32_t>(imageSize));
  // The image directly follows the header and this single entry.
  PutU32(bytes, kRecordImageOffset);
  res.WriteBuffer(bytes.data(), bytes.size());
}

bool IsPngImageData(ByteView imageData) { return imageData.Matches(0, kPngSignatureText); }

void ExplainImageError(Error& error, ByteView imageData) {
  // Only measure errors are explained, since PNG bytes read as an info header give absurd width,
  // height or bit count.
  const bool measureError = dynamic_cast<const EIntOverflow*>(&error) != nullptr ||
                            dynamic_cast<const ERangeError*>(&error) != nullptr ||
                            dynamic_cast<const EBoundsError*>(&error) != nullptr;
  if (measureError && IsPngImageData(imageData)) error.SetCause(kPngImageCause);
}

void SaveResAsIconFile(const TResource& res, const std::string& basePath, WriteMode mode) {
  // IconExtension raises ERangeError for a type word other than 1 or 2 before anything is written.
  const char* extension = IconExtension(GetResType(res));
  res.SaveToFile(basePath + extension, mode);
}

}  // namespace pictrove
