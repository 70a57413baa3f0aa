// The buffered writer and reader bound to a TBitmap: progress goes to the bitmap's
// OnProgress event, and the reader sets the bitmap up for the decoded image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codecs/png/custom_read_stream.h"
#include "codecs/png/custom_write_stream.h"
#include "platform/bitmap.h"

namespace pictrove {

// Reports `percent` to the bitmap's OnProgress: starting at 0, running at 1..99, ending at
// 100. Progress never asks the codec to stop.
void ReportBitmapProgress(TBitmap* bitmap, int32_t percent);

class TCustomGraphicWriteStream : public TCustomWriteStream {
 public:
  // Binds `bitmap` and `output`, writes the image and flushes the buffer. On an exception the
  // buffered bytes are not flushed.
  void SaveImage(const TBitmap& bitmap, TStream& output);

 protected:
  virtual void WriteImage() = 0;
  bool DoProgress(int32_t percent) override;
  const TBitmap& Bitmap() const { return *FBitmap; }

 private:
  const TBitmap* FBitmap = nullptr;
};

class TCustomGraphicReadStream : public TCustomReadStream {
 public:
  // Decodes the image in the next `length` bytes of `source` (to its end when 0 or less) into
  // `bitmap`; the source is left right behind the consumed bytes, also on an exception.
  void LoadImage(TBitmap& bitmap, TStream& source, int64_t length);

  // What the decoder reported.
  const std::string& Text() const { return FText; }
  int32_t ImageWidth() const { return FWidth; }
  int32_t ImageHeight() const { return FHeight; }
  int32_t ImageBits() const { return FBitsPerPixel; }

 protected:
  virtual void ReadImage() = 0;
  // Clears the bitmap and sets it up as FWidth × FHeight at FBitsPerPixel (1, 4, 8, 15, 16 or
  // 32 bits, anything else 24), with the palette when one was read or built.
  virtual void PrepareBitmap();
  bool DoProgress(int32_t percent) override;
  TBitmap& Bitmap() { return *FBitmap; }

  std::string FText;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FBitsPerPixel = 0;
  // The palette read from the file or built for it; empty optional when there is none.
  std::optional<std::vector<TColor>> FPalette;

 private:
  TBitmap* FBitmap = nullptr;
};

}  // namespace pictrove
