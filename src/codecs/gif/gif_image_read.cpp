// The reading side of TGifSubImage: descriptor, local colour table, image data, decoding.
#include <cstring>

#include "codecs/gif/gif_errors.h"
#include "codecs/gif/gif_limits.h"
#include "codecs/gif/gif_source.h"
#include "codecs/gif/gif_sub_image.h"
#include "codecs/gif/interlace.h"
#include "codecs/gif/lzw_decoder.h"

namespace pictrove {

void TGifSubImage::ApplyExtensions(TExtensionList extensions) {
  FExtensions = std::move(extensions);
  FDisposal = 0;
  FTransparent = false;
  for (const auto& extension : FExtensions) {
    if (extension->Kind() != TExtensionKind::GraphicControl) continue;
    FDisposal = static_cast<uint8_t>((extension->Packed() >> 2) & 7);
    FTransparent = (extension->Packed() & 1) != 0;
  }
}

void TGifSubImage::ReadImage(TGifSource& source, uint64_t& pixelBudget) {
  const ByteView descriptor = source.Take(9);
  FLeft = descriptor.U16(0);
  FTop = descriptor.U16(2);
  FWidth = descriptor.U16(4);
  FHeight = descriptor.U16(6);
  FFlags = descriptor.U8(8);
  UnpackFlags();
  if (FHasLocalColorTable) {
    const ByteView triples = source.Take(3 * static_cast<size_t>(FColorTable->Count()));
    std::memcpy(FColorTable->Triples(), triples.Bytes(0, triples.Size()), triples.Size());
    FColorTable->TriplesToValues();
  }

  const uint64_t pixels = uint64_t{FWidth} * FHeight;
  if (pixels > kMaxGifImagePixels || pixels > pixelBudget) throw ENotEnoughMemory();
  pixelBudget -= pixels;
  FPixels = std::make_unique<TByteArray2D>(FWidth, FHeight);

  // The code size, then sub-blocks until a zero length byte or the end of the file; a block
  // cut short by the end keeps the bytes that are there. A file that ends before the code
  // size leaves the default one and no data.
  if (!source.AtEnd()) FCodeSize = source.Byte();
  while (!source.AtEnd()) {
    const uint8_t length = source.Byte();
    if (length == 0) break;
    FData.AddBlock(source.TakeUpTo(length));
  }
  Decode();
}

// Rows fill from the top, or in interlaced order. Data that runs out before End leaves the
// rows after the last complete one at index 0; a complete row beyond the last row of the
// image raises EIndexOutOfBounds.
void TGifSubImage::Decode() {
  const uint32_t width = FPixels->Width();
  const uint32_t height = FPixels->Height();
  const size_t count = FPixels->Array().Size();
  TLzwOutput output{nullptr, count, UINT64_MAX};
  if (width != 0) output.overflowLimit = uint64_t{count} + width;

  // Interlaced rows arrive out of order: they are decoded into a buffer of their own and only
  // the complete ones are copied into place, so its untouched bytes are never read.
  std::unique_ptr<uint8_t[]> sequential;
  if (FInterlaced && count != 0) {
    sequential.reset(new uint8_t[count]);
    output.pixels = sequential.get();
  } else {
    output.pixels = FPixels->Array().Data();
  }
  const uint64_t decoded = LzwDecode(FData.Bytes(), FCodeSize, output);
  if (width == 0) return;

  const uint32_t rows = static_cast<uint32_t>(std::min<uint64_t>(decoded / width, height));
  if (FInterlaced) {
    TInterlacedRows order(height);
    for (uint32_t i = 0; i < rows; ++i, order.Next()) {
      FPixels->SetRow(order.Row() + 1, sequential.get() + size_t{i} * width);
    }
  } else if (rows < height) {
    // The partly decoded row is not part of the image.
    std::memset(FPixels->Array().Data() + size_t{rows} * width, 0, width);
  }
}

}  // namespace pictrove
