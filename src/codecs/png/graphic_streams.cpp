#include "codecs/png/graphic_streams.h"

namespace pictrove {

void ReportBitmapProgress(TBitmap* bitmap, int32_t percent) {
  if (bitmap == nullptr || !bitmap->OnProgress) return;
  const TProgressStage stage = percent <= 0 ? psStarting : percent < 100 ? psRunning : psEnding;
  const auto done = static_cast<uint8_t>(percent <= 0 ? 0 : percent < 100 ? percent : 100);
  bitmap->Progress(stage, done, false, TRect{}, std::string());
}

void TCustomGraphicWriteStream::SaveImage(const TBitmap& bitmap, TStream& output) {
  BindOutput(output);
  FBitmap = &bitmap;
  WriteImage();
  Flush();
}

bool TCustomGraphicWriteStream::DoProgress(int32_t percent) {
  // The bitmap is only read; its progress event is the one thing the encoder calls on it.
  ReportBitmapProgress(const_cast<TBitmap*>(FBitmap), percent);
  return false;
}

void TCustomGraphicReadStream::LoadImage(TBitmap& bitmap, TStream& source, int64_t length) {
  TNotifyEvent onChange = std::move(bitmap.OnChange);
  bitmap.OnChange = nullptr;
  struct Restore {
    TCustomGraphicReadStream& self;
    TBitmap& bitmap;
    TNotifyEvent& onChange;
    ~Restore() {
      try {
        self.EndRead();
      } catch (const Error&) {
        // Repositioning a stream that was readable a moment ago does not fail in practice;
        // a destructor must not throw in any case.
      }
      self.FPalette.reset();
      bitmap.OnChange = std::move(onChange);
    }
  } restore{*this, bitmap, onChange};
  BeginRead(source, length);
  FBitmap = &bitmap;
  FText.clear();
  FPalette.reset();
  FWidth = FHeight = FBitsPerPixel = 0;
  ReadImage();
}

void TCustomGraphicReadStream::PrepareBitmap() {
  TBitmap& bitmap = *FBitmap;
  bitmap.Clear();
  bitmap.SetTransparent(false);
  bitmap.SetPixelFormat(PixelFormatOfBits(FBitsPerPixel));
  bitmap.SetSize(FWidth, FHeight);
  if (FPalette) bitmap.SetPalette(*FPalette);
}

bool TCustomGraphicReadStream::DoProgress(int32_t percent) {
  ReportBitmapProgress(FBitmap, percent);
  return false;
}

}  // namespace pictrove
