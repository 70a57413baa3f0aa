/*
 * Holds a GIF file's images and writes them. AddBitmap queues bitmap-only images. ConvertBitmaps
 * turns each one into indexed pixels with an owner: the first supplies the global colour table and
 * later ones a local table. SaveToStream converts if needed, encodes images lacking compressed
 * data, and emits header, screen descriptor, global table, each image and the trailer.
 */
#include "codecs/gif/gif_file.h"

#include <algorithm>

#include "codecs/gif/bitmap_to_pixels.h"
#include "codecs/gif/gif_errors.h"
#include "platform/checked.h"

namespace pictrove {

EListError::EListError(int32_t index)
    : Error(ErrorKind::ListIndex, {std::to_string(index)}) {}

// The empty global table marks "none yet": ConvertBitmaps sees count 0 and gives the first
// converted bitmap's table to the file.
TGifFile::TGifFile() : FGlobalColorTable(std::make_unique<TColorTable>(0)) {}

TGifFile::~TGifFile() = default;

void TGifFile::AddBitmap(std::unique_ptr<TBitmap> bitmap) {
  auto image = std::make_unique<TGifSubImage>();
  image->SetBitmap(std::move(bitmap));
  FSubImages.push_back(std::move(image));
}

TGifSubImage& TGifFile::SubImage(int32_t index) const {
  // Positions are 1-based but the message names the 0-based slot, so SubImage(0) raises
  // EListError(-1).
  if (index < 1 || index > SubImageCount()) throw EListError(index - 1);
  return *FSubImages[static_cast<size_t>(index - 1)];
}

void TGifFile::ConvertBitmaps() {
  for (auto& slot : FSubImages) {
    // Images that already have an owner were converted or read and stay untouched.
    if (slot->Owner() != nullptr) continue;
    // A missing bitmap counts as one without pixels (and fails for its colour count).
    const TBitmap none;
    TIndexedPixels indexed = BitmapToPixels(slot->Bitmap() ? *slot->Bitmap() : none);
    // The bitmap-only image (and its bitmap) goes when its replacement stands, so a failure
    // here leaves the file as it was.
    auto image = std::make_unique<TGifSubImage>(indexed.colorTable->Count(), this);
    image->SetPixels(std::move(indexed.pixels));
    if (FGlobalColorTable->Count() != 0) {
      image->SetHasLocalColorTable(true);
      image->SetColorTable(std::move(indexed.colorTable));
    } else {
      FGlobalColorTable = std::move(indexed.colorTable);
    }
    while ((1 << FBitsPerPixel) < FGlobalColorTable->Count()) ++FBitsPerPixel;
    image->PackFlags();
    FScreenWidth = std::max(FScreenWidth, image->Width());
    FScreenHeight = std::max(FScreenHeight, image->Height());
    slot = std::move(image);
    PackScreenFlags();
  }
}

void TGifFile::PackScreenFlags() {
  const int32_t bits = ColorCountBits(FGlobalColorTable->Count());
  if (bits == 0) throw EGifException("unexpected number of colors");
  // Bit 7 marks the global table, bits 4-6 hold bits - 1, bits 0-2 hold FBitsPerPixel - 1. A
  // 4-entry table read as 2 bits with FBitsPerPixel 2 gives 0x80 + 16 + 1 = 0x91.
  FScreenFlags = static_cast<uint8_t>((FHasGlobalColorTable ? 0x80 : 0) + (bits - 1) * 16 +
                                      (FBitsPerPixel - 1));
}

void TGifFile::UnpackScreenFlags() {
  FHasGlobalColorTable = (FScreenFlags & 0x80) != 0;
  FBitsPerPixel = static_cast<uint8_t>((FScreenFlags & 7) + 1);
  // The table is sized from the flags even with bit 7 clear; ReadBlocks then builds each image
  // with this count.
  FGlobalColorTable->SetCount(1 << FBitsPerPixel);
}

void TGifFile::SaveToStream(TStream& stream) {
  // Conversion runs only when the first image is still bitmap-only.
  if (!FSubImages.empty() && FSubImages.front()->Owner() == nullptr) ConvertBitmaps();
  PackScreenFlags();

  uint8_t head[13];
  std::copy(FSignature.begin(), FSignature.end(), head);
  std::copy(FVersion.begin(), FVersion.end(), head + 3);
  StoreU16(head + 6, FScreenWidth);
  StoreU16(head + 8, FScreenHeight);
  head[10] = FScreenFlags;
  head[11] = FBackgroundColorIndex;
  head[12] = FAspectRatio;
  stream.WriteBuffer(head, sizeof head);
  if (FHasGlobalColorTable) {
    stream.WriteBuffer(FGlobalColorTable->Triples(), 3 * static_cast<size_t>(FGlobalColorTable->Count()));
  }
  for (const auto& image : FSubImages) {
    const uint8_t separator = 0x2C;
    stream.WriteBuffer(&separator, 1);
    // Data kept from reading or an earlier encode is written unchanged, which is why a second save
    // repeats the same bytes.
    if (image->Data().Empty()) image->Encode();
    image->PackFlags();
    image->WriteDescriptor(stream);
    if (image->HasLocalColorTable()) {
      stream.WriteBuffer(image->ColorTable().Triples(), 3 * static_cast<size_t>(image->ColorTable().Count()));
    }
    image->WriteImageData(stream);
  }
  const uint8_t trailer = 0x3B;
  stream.WriteBuffer(&trailer, 1);
}

void TGifFile::SaveToFile(const std::string& path, WriteMode mode) {
  TMemoryStream memory;
  SaveToStream(memory);
  memory.SaveToFile(path, mode);
}

}  // namespace pictrove
