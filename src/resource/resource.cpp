#include "resource/resource.h"

#include <algorithm>
#include <iterator>

#include "platform/checked.h"

namespace pictrove {

const char* IconExtension(uint32_t typeCode) {
  if (typeCode != kResIcon && typeCode != kResCursor) throw ERangeError();
  return IconExtensions[typeCode - 1];
}

int32_t RowBytes(int32_t width, int32_t bitCount) {
  const int32_t bits = CheckedAdd(CheckedMul(width, bitCount), 31);
  return (bits & ~31) / 8;
}

int32_t ColorCount(ByteView header) {
  const uint16_t bits = InfoBitCount(header);
  return bits == 1 || bits == 4 || bits == 8 ? 1 << bits : 0;
}

int32_t PaletteSize(ByteView header) { return 4 * ColorCount(header); }

int32_t XorMaskSize(ByteView header) {
  const int32_t width = InfoWidth(header);
  return CheckedMul(RowBytes(width, InfoBitCount(header)), width);
}

int32_t AndMaskSize(ByteView header) {
  const int32_t width = InfoWidth(header);
  return CheckedMul(RowBytes(width, 1), width);
}

int32_t DibSize(ByteView header) {
  int32_t size = CheckedAdd(kInfoHeaderSize, PaletteSize(header));
  size = CheckedAdd(size, XorMaskSize(header));
  return CheckedAdd(size, AndMaskSize(header));
}

uint8_t ColorCountByte(uint16_t bitCount) {
  return bitCount < 8 ? static_cast<uint8_t>(1u << bitCount) : 0;
}

uint16_t GetResType(const TResource& res) { return res.View().U16(2); }
uint8_t GetResWidth(const TResource& res) { return res.View().U8(6); }
uint8_t GetResHeight(const TResource& res) { return res.View().U8(7); }

ByteView GetResHeaderView(const TResource& res) {
  const ByteView all = res.View();
  return all.Sub(kRecordImageOffset, all.Size() - std::min<size_t>(all.Size(), kRecordImageOffset));
}

// An icon-file entry may hold fewer bytes than an info header; such a record has no colour
// count to show, and listing it must not fail.
int32_t GetResColors(const TResource& res) {
  if (res.FPngImage) return res.View().U8(8);
  const ByteView header = GetResHeaderView(res);
  return header.Size() < kInfoHeaderSize ? 0 : ColorCount(header);
}
int32_t GetResDibSize(const TResource& res) { return DibSize(GetResHeaderView(res)); }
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
  return CheckedAdd(GetResPalette(res), CheckedMul(4, ColorCount(GetResHeaderView(res)) - 1));
}

ByteView GetResImageData(const TResource& res) {
  const ByteView header = GetResHeaderView(res);
  if (res.FPngImage) return header;
  return header.Sub(0, Narrow<uint32_t>(DibSize(header)));
}

void AppendDirHeader(TResource& res, uint16_t reserved, uint16_t typeCode) {
  std::vector<uint8_t> bytes;
  PutU16(bytes, reserved);
  PutU16(bytes, typeCode);
  PutU16(bytes, 1);
  res.WriteBuffer(bytes.data(), bytes.size());
}

void AppendDirEntry(TResource& res, ByteView header, int32_t imageSize) {
  std::vector<uint8_t> bytes;
  PutU8(bytes, Narrow<uint8_t>(InfoWidth(header)));
  PutU8(bytes, Narrow<uint8_t>(InfoHeight(header) / 2));
  PutU8(bytes, ColorCountByte(InfoBitCount(header)));
  PutU8(bytes, 0);
  PutU16(bytes, 0);
  PutU16(bytes, 0);
  PutU32(bytes, Narrow<uint32_t>(imageSize));
  PutU32(bytes, kRecordImageOffset);
  res.WriteBuffer(bytes.data(), bytes.size());
}

bool IsPngImageData(ByteView imageData) { return imageData.Matches(0, kPngSignatureText); }

void ExplainImageError(Error& error, ByteView imageData) {
  const bool measureError = dynamic_cast<const EIntOverflow*>(&error) != nullptr ||
                            dynamic_cast<const ERangeError*>(&error) != nullptr ||
                            dynamic_cast<const EBoundsError*>(&error) != nullptr;
  if (measureError && IsPngImageData(imageData)) error.SetCause(kPngImageCause);
}

void SaveResAsIconFile(const TResource& res, const std::string& basePath, WriteMode mode) {
  const char* extension = IconExtension(GetResType(res));
  res.SaveToFile(basePath + extension, mode);
}

}  // namespace pictrove
