#include "resource/res_image.h"

#include "platform/checked.h"
#include "resource/file_names.h"
#include "resource/picture_import.h"
#include "resource/png_icon.h"

namespace pictrove {

namespace {


bool IsIconWidth(uint8_t width) {
  return width == 16 || width == 32 || width == 48 || width == 64 || width == 128;
}

}  // namespace

bool IsIconFileImage(ByteView file, bool modern) {
  if (file.Size() < 8) return false;
  const uint16_t type = file.U16(2);
  if (type != kResIcon && type != kResCursor) return false;
  if (file.U8(6) == file.U8(7) && IsIconWidth(file.U8(6))) return true;
  // The wider test of modern files also asks for the reserved word an icon file starts with:
  // without it a BMP of a certain size ("BM", then 01 00 02 00 00 00) would pass as a cursor file.
  if (!modern || file.U16(0) != 0) return false;
  if (file.U8(6) == file.U8(7)) return true;
  return file.Contains(kIconDirHeaderSize, kIconDirEntrySize) &&
         file.Matches(file.U32(kIconDirHeaderSize + 12), kPngSignatureText);
}

void TResImage::Clear() {
  FList.clear();
  FOwned.clear();
}

void TResImage::Append(std::unique_ptr<TResource> res) {
  FList.push_back(res.get());
  FOwned.push_back(std::move(res));
}

void TResImage::LoadFromFile(const std::string& fileName) {
  LoadFromBytes(ReadWholeFile(fileName), ExtractFileExt(fileName));
}

void TResImage::LoadFromBytes(std::vector<uint8_t> bytes, const std::string& extension) {
  Clear();
  const ByteView file(bytes);
  FModernWouldRead = !FModernImages && !IsIconFileImage(file, false) && IsIconFileImage(file, true);
  if (IsIconFileImage(file, FModernImages)) {
    LoadIconFile(file);
  } else if (IsIconBitmapFile(file)) {
    LoadIconBitmap(file);
  } else if (ExtensionStartsWith(extension, ".BMP")) {
    LoadAnyBitmap(file);
  } else if (ExtensionStartsWith(extension, ".PNG")) {
    LoadPngPicture(file);
  }
}

void TResImage::LoadIconFile(ByteView file) {
  const uint16_t reserved = file.U16(0);
  const uint16_t type = file.U16(2);
  const uint16_t count = file.U16(4);
  for (uint32_t i = 0; i < count; ++i) {
    const int64_t entryAt = kIconDirHeaderSize + int64_t{kIconDirEntrySize} * i;
    if (!file.Contains(entryAt, kIconDirEntrySize)) break;
    const ByteView entry = file.Sub(entryAt, kIconDirEntrySize);
    const uint32_t size = entry.U32(8);
    const uint32_t offset = entry.U32(12);
    if (!file.Contains(offset, size)) continue;
    const ByteView image = file.Sub(offset, size);
    const bool png = FModernImages && IsPngImageData(image);
    // As large as a resource's: an icon file saved from a large RT_ICON image reads back.
    if (png && !IsReadablePngIcon(image, kMaxResourcePngSide)) continue;

    auto res = std::make_unique<TResource>();
    res->FPngImage = png;
    AppendDirHeader(*res, reserved, type);
    std::vector<uint8_t> ownEntry(entry.Bytes(0, 12), entry.Bytes(0, 12) + 12);
    PutU32(ownEntry, kRecordImageOffset);
    res->WriteBuffer(ownEntry.data(), ownEntry.size());
    res->WriteBytes(image);
    Append(std::move(res));
  }
}

std::vector<uint8_t> TResImage::BuildLibrary() const {
  std::vector<uint8_t> out;
  if (FList.empty()) return out;
  if (FList.size() > kMaxLibraryImages) throw ERangeError();
  const auto count = static_cast<uint32_t>(FList.size());
  const ByteView first = FList.front()->View();
  PutU16(out, first.U16(0));
  PutU16(out, first.U16(2));
  PutU16(out, static_cast<uint16_t>(count));

  // Each entry is the record's own with the running offset. The size field gives the bytes
  // written, DibSize, so that the file stays readable when a record's own value differs.
  uint32_t offset = kIconDirHeaderSize + kIconDirEntrySize * count;
  std::vector<ByteView> images;
  images.reserve(count);
  for (const TResource* res : FList) {
    const ByteView image = GetResImageData(*res);
    const ByteView entry = res->View().Sub(kIconDirHeaderSize, kIconDirEntrySize);
    PutBytes(out, entry.Sub(0, 8));
    PutU32(out, static_cast<uint32_t>(image.Size()));
    PutU32(out, offset);
    offset = CheckedAddU32(offset, static_cast<uint32_t>(image.Size()));
    images.push_back(image);
  }
  for (const ByteView& image : images) PutBytes(out, image);
  return out;
}

void TResImage::SaveToFile(const std::string& fileName, WriteMode mode) const {
  if (FList.empty()) return;
  const std::string path = RemoveExtension(fileName) + IconExtension(GetResType(*FList.front()));
  const std::vector<uint8_t> library = BuildLibrary();
  WriteWholeFile(path, ByteView(library), mode);
}

}  // namespace pictrove
