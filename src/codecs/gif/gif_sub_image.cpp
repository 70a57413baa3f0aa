/*
 * Builds and writes one GIF image: its packed descriptor flags, LZW data and colour table, plus a
 * BMP export of its indexes. SaveToStream calls Encode when FData is empty, then PackFlags before
 * WriteDescriptor. Encode compresses the rows in the order FlattenPixels gives, so FInterlaced
 * must be set before encoding for the stored rows to match the flag.
 */
#include "codecs/gif/gif_sub_image.h"

#include <cstring>

#include "codecs/gif/gif_errors.h"
#include "codecs/gif/gif_file.h"
#include "codecs/gif/interlace.h"
#include "codecs/gif/lzw_encoder.h"
#include "platform/checked.h"

namespace pictrove {

// FPixels and FColorTable stay null; FlattenPixels and SaveAsBitmap treat a null matrix as 0 x 0.
TGifSubImage::TGifSubImage() = default;

TGifSubImage::TGifSubImage(int32_t colorCount, TGifFile* owner)
    : FOwner(owner), FPixels(std::make_unique<TByteArray2D>(0, 0)) {
  const int32_t bits = ColorCountBits(colorCount);
  if (bits == 0) {
    throw EGifException("Number of colors (" + std::to_string(colorCount) +
                        ") wrong; must be a power of 2");
  }
  FBitsPerPixel = static_cast<uint8_t>(bits);
  // A 2-colour image still gets code size 2, the smallest LzwDecode accepts; other counts use
  // their bit count.
  FCodeSize = FBitsPerPixel == 1 ? 2 : FBitsPerPixel;
  FColorTable = std::make_unique<TColorTable>(colorCount);
  // No local table is flagged yet, so the flags start at 0.
  PackFlags();
}

TGifSubImage::~TGifSubImage() = default;

void TGifSubImage::PackFlags() {
  FFlags = 0;
  // The size field is written only with a local table: 16 colours (FBitsPerPixel 4) give 0x80 | 3
  // = 0x83, and interlacing makes it 0xC3.
  if (FHasLocalColorTable) FFlags = static_cast<uint8_t>(FFlags | 0x80 | (FBitsPerPixel - 1));
  if (FInterlaced) FFlags = static_cast<uint8_t>(FFlags | 0x40);
}

void TGifSubImage::UnpackFlags() {
  FHasLocalColorTable = (FFlags & 0x80) != 0;
  FInterlaced = (FFlags & 0x40) != 0;
  FBitsPerPixel = static_cast<uint8_t>((FFlags & 7) + 1);
  // The count follows the size bits even without a local table; ReadImage reads the 3 * count
  // table bytes only when the flag is set.
  FColorTable->SetCount(1 << FBitsPerPixel);
}

void TGifSubImage::SetPixels(std::unique_ptr<TByteArray2D> pixels) {
  // The descriptor stores 16-bit sizes, hence the narrowing to uint16_t.
  FWidth = Narrow<uint16_t>(pixels->Width());
  FHeight = Narrow<uint16_t>(pixels->Height());
  FPixels = std::move(pixels);
}

TBigByteArray TGifSubImage::FlattenPixels() const {
  const uint32_t width = FPixels ? FPixels->Width() : 0;
  const uint32_t height = FPixels ? FPixels->Height() : 0;
  TBigByteArray flat(CheckedMulU32(width, height));
  // A null or 0-pixel matrix yields an empty array and no copy.
  if (flat.Size() == 0) return flat;
  if (!FInterlaced) {
    std::memcpy(flat.Data(), FPixels->Array().Data(), flat.Size());
    return flat;
  }
  uint8_t* out = flat.Data();
  // GetRow is 1-based; a height of 5 lays rows 0, 4, 2, 1, 3 into successive width-byte slots.
  for (TInterlacedRows rows(height); !rows.Done(); rows.Next(), out += width) {
    FPixels->GetRow(rows.Row() + 1, out);
  }
  return flat;
}

void TGifSubImage::Encode() {
  const TBigByteArray flat = FlattenPixels();
  FData = LzwEncode(ByteView(flat.Data(), flat.Size()), FCodeSize);
}

void TGifSubImage::WriteDescriptor(TStream& stream) const {
  uint8_t bytes[9];
  StoreU16(bytes, FLeft);
  StoreU16(bytes + 2, FTop);
  StoreU16(bytes + 4, FWidth);
  StoreU16(bytes + 6, FHeight);
  bytes[8] = FFlags;
  stream.WriteBuffer(bytes, sizeof bytes);
}

void TGifSubImage::WriteImageData(TStream& stream) const {
  // Code size, then each block as its length byte and its bytes, then the terminator.
  std::vector<uint8_t> out;
  // Room for one length byte per block plus the code size and terminator, so the vector is sized
  // once.
  out.reserve(FData.TotalCount() + FData.BlockCount() + 2);
  out.push_back(FCodeSize);
  for (size_t i = 0; i < FData.BlockCount(); ++i) {
    const ByteView block = FData.Block(i);
    out.push_back(static_cast<uint8_t>(block.Size()));
    PutBytes(out, block);
  }
  out.push_back(0);
  stream.WriteBuffer(out.data(), out.size());
}

void TGifSubImage::SaveAsBitmap(TStream& stream) const {
  constexpr uint32_t kPaletteEntries = 256;
  constexpr uint32_t kPixelOffset = 14 + 40 + 4 * kPaletteEntries;  // 1078
  const uint32_t width = FPixels ? FPixels->Width() : 0;
  const uint32_t height = FPixels ? FPixels->Height() : 0;
  // BMP rows are padded to a multiple of 4 bytes: width 5 gives 8, and 8 * height goes into the
  // file size.
  const uint32_t rowSize = (width + 3) & ~3u;
  const uint32_t imageSize = CheckedMulU32(rowSize, height);
  const uint32_t fileSize = CheckedAddU32(kPixelOffset, imageSize);

  std::vector<uint8_t> out;
  out.reserve(fileSize);
  PutU8(out, 'B');
  PutU8(out, 'M');
  PutU32(out, fileSize);
  PutU32(out, 0);
  PutU32(out, kPixelOffset);
  PutU32(out, 40);
  PutU32(out, width);
  PutU32(out, height);
  PutU16(out, 1);
  PutU16(out, 8);
  PutU32(out, 0);    // no compression
  PutU32(out, 0);    // image size
  PutU32(out, 143);  // pixels per metre, horizontally
  PutU32(out, 143);  // and vertically
  PutU32(out, 0);    // colours used
  PutU32(out, 0);    // colours important
  // An owned image without a local table uses the owner's global table; an unowned or locally
  // coloured image uses its own.
  const TColorTable* table = FHasLocalColorTable || FOwner == nullptr ? FColorTable.get()
                                                                      : &FOwner->GlobalColorTable();
  for (uint32_t i = 0; i < kPaletteEntries; ++i) {
    const uint8_t* rgb = table ? table->Triples() + 3 * i : nullptr;
    // A BMP palette entry is blue, green, red and a reserved zero, hence the reversed triple.
    PutU8(out, rgb ? rgb[2] : 0);
    PutU8(out, rgb ? rgb[1] : 0);
    PutU8(out, rgb ? rgb[0] : 0);
    PutU8(out, 0);
  }
  // y runs from height down to 1 for the bottom-up order; resize adds zero bytes, so padding not
  // written by GetRow stays 0.
  for (uint32_t y = height; y >= 1; --y) {
    const size_t start = out.size();
    out.resize(start + rowSize);
    FPixels->GetRow(y, out.data() + start);
  }
  stream.SetPosition(0);
  stream.WriteBuffer(out.data(), out.size());
  stream.SetPosition(0);
}

}  // namespace pictrove
