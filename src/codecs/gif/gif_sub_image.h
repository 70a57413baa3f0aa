// One image of a GIF file: descriptor, colour table, pixel indexes and compressed data.
#pragma once

#include <cstdint>
#include <memory>

#include "codecs/gif/byte_arrays.h"
#include "codecs/gif/byte_buffer.h"
#include "codecs/gif/color_table.h"
#include "codecs/gif/extension.h"
#include "platform/bitmap.h"
#include "platform/streams.h"

namespace pictrove {

class TGifFile;
class TGifSource;

class TGifSubImage {
 public:
  // A bitmap-only image: every field empty or zero; AddBitmap stores the bitmap.
  TGifSubImage();
  // An image of `colorCount` colours (2, 4, ..., 256; anything else raises EGifException)
  // belonging to `owner`: empty data, extensions and 0 x 0 pixels, a default colour table.
  TGifSubImage(int32_t colorCount, TGifFile* owner);
  ~TGifSubImage();
  TGifSubImage(const TGifSubImage&) = delete;
  TGifSubImage& operator=(const TGifSubImage&) = delete;

  // FFlags from the local-table and interlace flags and the table size.
  void PackFlags();
  // FHasLocalColorTable, FInterlaced and FBitsPerPixel from FFlags; the colour table's count
  // becomes 2^FBitsPerPixel.
  void UnpackFlags();
  // Fills FData from FPixels (LZW, rows in interlaced order when FInterlaced).
  void Encode();
  // FCodeSize, the data sub-blocks and the block terminator.
  void WriteImageData(TStream& stream) const;
  // The 9 descriptor bytes, starting with FLeft (after PackFlags).
  void WriteDescriptor(TStream& stream) const;
  // Writes the image as a BMP file image: 8 bits per pixel, a 256-entry palette from the
  // local table or else the file's global table, rows bottom-up. The stream is rewound to
  // position 0 before and after.
  void SaveAsBitmap(TStream& stream) const;

  // Reading (the file has read the separator): keeps the extensions that preceded the image
  // and takes the disposal method and transparency flag from the last graphic control
  // extension among them.
  void ApplyExtensions(TExtensionList extensions);
  // Reads the descriptor, the local colour table and the image data, then decodes. The
  // pixel budget bounds the matrix (ENotEnoughMemory beyond it) and is charged with it.
  void ReadImage(TGifSource& source, uint64_t& pixelBudget);

  // Bitmap-only state.
  TBitmap* Bitmap() const { return FBitmap.get(); }
  void SetBitmap(std::unique_ptr<TBitmap> bitmap) { FBitmap = std::move(bitmap); }

  TGifFile* Owner() const { return FOwner; }
  uint8_t CodeSize() const { return FCodeSize; }
  const TByteBuffer& Data() const { return FData; }
  uint8_t Disposal() const { return FDisposal; }
  bool Transparent() const { return FTransparent; }
  const TExtensionList& Extensions() const { return FExtensions; }
  uint16_t Left() const { return FLeft; }
  uint16_t Top() const { return FTop; }
  uint16_t Width() const { return FWidth; }
  uint16_t Height() const { return FHeight; }
  uint8_t Flags() const { return FFlags; }
  bool Interlaced() const { return FInterlaced; }
  void SetInterlaced(bool value) { FInterlaced = value; }
  bool HasLocalColorTable() const { return FHasLocalColorTable; }
  void SetHasLocalColorTable(bool value) { FHasLocalColorTable = value; }
  uint8_t BitsPerPixel() const { return FBitsPerPixel; }
  const TByteArray2D& Pixels() const { return *FPixels; }
  // Installs `pixels` and takes the image size from it.
  void SetPixels(std::unique_ptr<TByteArray2D> pixels);
  TColorTable& ColorTable() const { return *FColorTable; }
  void SetColorTable(std::unique_ptr<TColorTable> table) { FColorTable = std::move(table); }

 private:
  // The indexes in the order they are compressed: rows top to bottom, or interlaced.
  TBigByteArray FlattenPixels() const;
  // Decodes FData into FPixels (read images).
  void Decode();

  uint8_t FCodeSize = 0;
  TByteBuffer FData;
  TGifFile* FOwner = nullptr;
  std::unique_ptr<TBitmap> FBitmap;
  uint8_t FDisposal = 0;
  TExtensionList FExtensions;
  bool FTransparent = false;
  uint16_t FLeft = 0;
  uint16_t FTop = 0;
  uint16_t FWidth = 0;
  uint16_t FHeight = 0;
  uint8_t FFlags = 0;
  bool FInterlaced = false;
  bool FHasLocalColorTable = false;
  uint8_t FBitsPerPixel = 0;
  std::unique_ptr<TByteArray2D> FPixels;
  std::unique_ptr<TColorTable> FColorTable;
};

}  // namespace pictrove
