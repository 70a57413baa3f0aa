// TPngGraphic: an image held as a TBitmap (plus an optional 8-bit alpha bitmap) that is saved
// as PNG through TPngWriteStream and loaded from PNG through TPngReadStream. Its settings
// persist between saves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "codecs/png/png_read_stream.h"
#include "codecs/png/png_types.h"
#include "codecs/png/png_write_stream.h"
#include "platform/bitmap.h"

namespace pictrove {

// The size of a PNG image that a load would read.
struct TPngImageSize {
  int32_t Width = 0;
  int32_t Height = 0;
};

// Reads `input` as a TPngGraphic with default settings loads it, with every check the load
// makes (chunks, CRCs, header, the inflate, every row's filter type), but makes no pixels:
// raises the error that load would raise, else gives the image's size. Cheaper than a load
// where only the verdict counts. `oneShotLimit` is the load's OneShotLimit.
TPngImageSize CheckPng(TStream& input, size_t oneShotLimit = kOneShotLimit);

class TPngGraphic {
 public:
  TPngGraphic();
  TPngGraphic(const TPngGraphic&) = delete;
  TPngGraphic& operator=(const TPngGraphic&) = delete;
  virtual ~TPngGraphic() = default;

  // --- save settings (defaults after construction) -----------------------------------------
  int32_t IDATSize = TPngWriteStream::kDefaultIdatSize;  // checked when saving: 256..100000
  TPNGCompression CompressionLevel = pcDefault;
  TPNGFilter FilterType = ftNone;
  bool Interlaced = false;
  bool GrayScale = false;
  TColor BackgroundColor = clNone;
  TColor TransColor = clNone;  // tRNS colour when the image is not Transparent
  std::string Comment;
  double Gamma = 0;
  int32_t SignificantBits = 0;
  uint8_t PhysUnit = 0;  // 0 unknown, 1 metre, 2 inch
  int32_t PhysX = 0;
  int32_t PhysY = 0;
  bool UseCurrentTime = true;
  TPngTime ImageTime;  // the creation time (UTC) until set or loaded
  TPngChromaticity Chromaticity{};
  TPngGifControl GifControl{};
  bool HasAlpha = false;  // AlphaBitmap (or ExternalAlpha) is saved as an alpha channel
  // When set (not owned): saved and loaded instead of the own image / AlphaBitmap.
  TBitmap* ExternalAlpha = nullptr;
  TPngWriteRowEvent OnWriteRow;
  std::string RowKey;
  // Images whose filtered rows take at most this many bytes are compressed in one call on
  // save and, when in memory, decompressed in one call on load; larger ones row by row.
  size_t OneShotLimit = kOneShotLimit;

  // --- load settings and results ----------------------------------------------------------
  bool SkipMacBinary = true;
  bool AllowHighColor = false;
  TPngReadRowEvent OnReadRow;
  TPngRowKeyEvent OnRowKey;
  int32_t SourceBitCount = 0;

  TProgressEvent OnProgress;
  // Raised when the image changes (an assignment or a load, or a transparency change that
  // does not alter the flag).
  std::function<void(TPngGraphic&)> OnChange;

  // --- the image ---------------------------------------------------------------------------
  TBitmap& Image() { return *FImage; }
  const TBitmap& Image() const { return *FImage; }
  // 8-bit transparency per pixel, 0 opaque, 255 fully transparent.
  TBitmap& AlphaBitmap() { return *FAlphaBitmap; }
  const TBitmap& AlphaBitmap() const { return *FAlphaBitmap; }
  TBitmap* ExternalBitmap() const { return FExternalBitmap; }
  // Sets the bitmap saved and loaded instead of the own image (not owned; null for none).
  void SetExternalBitmap(TBitmap* bitmap);
  // The bitmap a save writes and a load fills: ExternalBitmap when set, else the image.
  TBitmap& SavedBitmap() { return FExternalBitmap ? *FExternalBitmap : *FImage; }
  const TBitmap& SavedBitmap() const { return FExternalBitmap ? *FExternalBitmap : *FImage; }

  int32_t Width() const { return SavedBitmap().Width(); }
  int32_t Height() const { return SavedBitmap().Height(); }
  bool Empty() const { return SavedBitmap().Empty(); }
  const std::vector<TColor>& Palette() const { return SavedBitmap().Palette(); }
  // Stretches the saved bitmap into `rect` of `canvas`.
  void Draw(TBitmap& canvas, const TRect& rect) const { canvas.StretchDraw(rect, SavedBitmap()); }
  // Resizes the saved bitmap and the alpha bitmap when they are not empty.
  void SetSize(int32_t width, int32_t height);

  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value);

  // Takes the image and settings of another PNG graphic (clears ExternalBitmap first, then
  // copies the source's, as the source has it).
  void AssignFrom(const TPngGraphic& source);
  // Takes a copy of a bitmap (pixels, format, palette); ExternalBitmap is cleared.
  void AssignFrom(const TBitmap& source);
  // Gives `destination` a copy of the saved bitmap (without the alpha bitmap).
  void AssignInto(TBitmap& destination) const;

  void SavePng(TStream& output);
  // Writes the file as WriteWholeFile does: a save that fails leaves no file or the old one.
  void SavePngFile(const std::string& fileName, WriteMode mode = WriteMode::Replace);
  void LoadPng(TStream& input);
  void LoadPngFile(const std::string& fileName);

  // The plain stream exchange is the bitmap file format (BMP) of the saved bitmap / the image.
  void SaveToStream(TStream& stream) const { SavedBitmap().SaveToStream(stream); }
  void LoadFromStream(TStream& stream);

  // The data a graphic stores inside a form: the image as PNG, written with the encoder's
  // defaults for IDATSize, CompressionLevel, FilterType, Interlaced and UseCurrentTime.
  void WriteData(TStream& stream);
  // Reads such data into the own image and AlphaBitmap (ExternalBitmap and ExternalAlpha
  // are cleared first).
  void ReadData(TStream& stream);

 private:
  void CopyChunkSettings(TPngWriteStream& writer);
  void SyncTransparent();
  void Changed();
  void HookImage();

  std::unique_ptr<TBitmap> FImage;
  std::unique_ptr<TBitmap> FAlphaBitmap;
  TBitmap* FExternalBitmap = nullptr;
  bool FTransparent = false;
  bool FSyncing = false;
};

}  // namespace pictrove
