/*
 * Implements the PNG graphic, which owns an image bitmap and an 8-bit alpha bitmap and can be
 * redirected to an external bitmap and alpha. Each save or load builds a fresh TPngWriteStream or
 * TPngReadStream, copies the graphic's settings into it and runs it on SavedBitmap; a load then
 * copies the reader's results back. Every change ends in Changed, which raises OnChange, and the
 * image's own change event is routed there from the constructor. After each assignment or load,
 * SyncTransparent makes the graphic's transparency flag follow the saved bitmap.
 */
#include "codecs/png/png_graphic.h"

#include "platform/save_file.h"

namespace pictrove {

namespace {

// Attaches the graphic's progress handler to a bitmap for one save or load and clears the
// bitmap's handler afterwards, also when an exception passes.
class TProgressAttachment {
 public:
  // A handler is attached only when one is set, and only then does the destructor clear it. A
  // bitmap's existing handler therefore survives when the graphic has none.
  TProgressAttachment(TBitmap& bitmap, const TProgressEvent& handler)
      : FBitmap(bitmap), FAttached(static_cast<bool>(handler)) {
    if (FAttached) FBitmap.OnProgress = handler;
  }
  ~TProgressAttachment() {
    if (FAttached) FBitmap.OnProgress = nullptr;
  }
  TProgressAttachment(const TProgressAttachment&) = delete;
  TProgressAttachment& operator=(const TProgressAttachment&) = delete;

 private:
  TBitmap& FBitmap;
  bool FAttached;
};

}  // namespace

// In check-only mode the reader never prepares the bitmap, so `untouched` stays empty. The size
// returned is the one the reader reports after its checks.
TPngImageSize CheckPng(TStream& input, size_t oneShotLimit) {
  TPngReadStream reader;
  reader.CheckOnly = true;
  reader.OneShotLimit = oneShotLimit;
  TBitmap untouched;
  reader.LoadImage(untouched, input, 0);
  return {reader.ImageWidth(), reader.ImageHeight()};
}

TPngGraphic::TPngGraphic()
    : ImageTime(TPngTime::Now()),
      FImage(std::make_unique<TBitmap>()),
      FAlphaBitmap(std::make_unique<TBitmap>()) {
  HookImage();
}

void TPngGraphic::HookImage() {
  // A change of the image is a change of the graphic.
  FImage->OnChange = [this](TBitmap&) { Changed(); };
}

void TPngGraphic::Changed() {
  if (OnChange) OnChange(*this);
}

// When the flags already agree it still raises Changed, because every caller has just changed the
// image. Otherwise it calls SetTransparent with FSyncing set, so the flag is not written back to
// the bitmap it was read from, and SetTransparent raises Changed itself. The catch clears FSyncing
// again if that call throws.
void TPngGraphic::SyncTransparent() {
  const bool bitmapTransparent = SavedBitmap().Transparent();
  if (FTransparent == bitmapTransparent) {
    Changed();
    return;
  }
  FSyncing = true;
  try {
    SetTransparent(bitmapTransparent);
  } catch (...) {
    FSyncing = false;
    throw;
  }
  FSyncing = false;
}

void TPngGraphic::SetTransparent(bool value) {
  // A change made by the user is pushed into the saved bitmap; a change made during a sync skips
  // that step. The own image gets the flag in both cases, even while an external bitmap is in use.
  if (!FSyncing && SavedBitmap().Transparent() != value) SavedBitmap().SetTransparent(value);
  FImage->SetTransparent(value);
  // OnChange fires only when the flag really flips.
  if (FTransparent != value) {
    FTransparent = value;
    Changed();
  }
}

void TPngGraphic::SetExternalBitmap(TBitmap* bitmap) {
  FExternalBitmap = bitmap;
  SyncTransparent();
}

void TPngGraphic::SetSize(int32_t width, int32_t height) {
  // Empty bitmaps stay empty, so a resize gives no size to an image that was never loaded.
  if (!SavedBitmap().Empty()) SavedBitmap().SetSize(width, height);
  if (!FAlphaBitmap->Empty()) FAlphaBitmap->SetSize(width, height);
  Changed();
}

void TPngGraphic::AssignFrom(const TPngGraphic& source) {
  if (&source == this) return;
  FExternalBitmap = nullptr;
  *FImage = source.Image();
  *FAlphaBitmap = source.AlphaBitmap();
  FExternalBitmap = source.FExternalBitmap;
  ExternalAlpha = source.ExternalAlpha;
  CompressionLevel = source.CompressionLevel;
  FilterType = source.FilterType;
  IDATSize = source.IDATSize;
  Interlaced = source.Interlaced;
  GrayScale = source.GrayScale;
  Comment = source.Comment;
  BackgroundColor = source.BackgroundColor;
  TransColor = source.TransColor;
  Gamma = source.Gamma;
  SignificantBits = source.SignificantBits;
  PhysUnit = source.PhysUnit;
  PhysX = source.PhysX;
  PhysY = source.PhysY;
  UseCurrentTime = source.UseCurrentTime;
  ImageTime = source.ImageTime;
  Chromaticity = source.Chromaticity;
  // Runs after every field is copied, so the flag follows the bitmap now being saved, which may be
  // the source's external bitmap.
  SyncTransparent();
}

void TPngGraphic::AssignFrom(const TBitmap& source) {
  FExternalBitmap = nullptr;
  // Copying is skipped when the source is the graphic's own image.
  if (&source != FImage.get()) *FImage = source;
  SyncTransparent();
}

void TPngGraphic::AssignInto(TBitmap& destination) const {
  if (&destination != &SavedBitmap()) destination = SavedBitmap();
}

// The grey mode and the ancillary chunk values, shared by both kinds of save.
void TPngGraphic::CopyChunkSettings(TPngWriteStream& writer) {
  writer.GrayScale = GrayScale;
  writer.Comment = Comment;
  writer.BackgroundColor = BackgroundColor;
  writer.TransColor = TransColor;
  writer.Gamma = Gamma;
  writer.SignificantBits = SignificantBits;
  writer.PhysUnit = PhysUnit;
  writer.PhysX = PhysX;
  writer.PhysY = PhysY;
  // These are pointers, not copies: the writer reads the graphic's own time, chromaticity and GIF
  // values. The writer is local to the save, so it never outlives them.
  writer.ImageTime = &ImageTime;
  writer.Chromaticity = &Chromaticity;
  writer.GifControl = &GifControl;
}

void TPngGraphic::SavePng(TStream& output) {
  TBitmap& bitmap = SavedBitmap();
  TPngWriteStream writer;
  writer.CompressionLevel = CompressionLevel;
  writer.FilterType = FilterType;
  writer.SetIDATSize(IDATSize);
  writer.Interlaced = Interlaced;
  CopyChunkSettings(writer);
  writer.UseCurrentTime = UseCurrentTime;
  writer.OnWriteRow = OnWriteRow;
  writer.RowKey = RowKey;
  writer.OneShotLimit = OneShotLimit;
  // Alpha is written only when HasAlpha is set, and ExternalAlpha takes precedence over the own
  // alpha bitmap.
  if (HasAlpha) writer.AlphaBitmap = ExternalAlpha ? ExternalAlpha : FAlphaBitmap.get();
  // The handler stays attached only for SaveImage and is detached even when SaveImage throws.
  TProgressAttachment progress(bitmap, OnProgress);
  writer.SaveImage(bitmap, output);
}

void TPngGraphic::SavePngFile(const std::string& fileName, WriteMode mode) {
  TSaveFile file(fileName, mode);
  SavePng(file);
  // Commit is reached only when SavePng returns normally.
  file.Commit();
}

void TPngGraphic::LoadPng(TStream& input) {
  TBitmap& bitmap = SavedBitmap();
  TPngReadStream reader;
  reader.OnReadRow = OnReadRow;
  reader.OnRowKey = OnRowKey;
  reader.RowKey = RowKey;
  reader.SkipMacBinary = SkipMacBinary;
  reader.AllowHighColor = AllowHighColor;
  // The reader writes into the graphic's own time, chromaticity and GIF values, and its ResetState
  // zeroes them when the load starts.
  reader.ImageTime = &ImageTime;
  reader.Chromaticity = &Chromaticity;
  reader.GifControl = &GifControl;
  reader.OneShotLimit = OneShotLimit;
  // The old alpha is cleared so that a PNG without alpha does not keep the previous image's.
  // ExternalAlpha is not cleared here.
  FAlphaBitmap->Clear();
  reader.AlphaTarget = ExternalAlpha ? ExternalAlpha : FAlphaBitmap.get();
  {
    TProgressAttachment progress(bitmap, OnProgress);
    reader.LoadImage(bitmap, input, 0);
  }
  // The results are copied only after LoadImage returns, so a load that throws leaves these
  // settings as they were.
  HasAlpha = reader.HasAlpha();
  Comment = reader.Comment();
  BackgroundColor = reader.BackgroundColor();
  TransColor = reader.TransColor();
  Interlaced = reader.Interlaced();
  Gamma = reader.Gamma();
  PhysUnit = reader.PhysUnit();
  PhysX = reader.PhysX();
  PhysY = reader.PhysY();
  SignificantBits = reader.SignificantBits();
  GrayScale = reader.GrayScale();
  SourceBitCount = reader.SourceBitCount();
  SyncTransparent();
}

// Fills the own image even when an external bitmap is set.
void TPngGraphic::LoadFromStream(TStream& stream) {
  FImage->LoadFromStream(stream);
  SyncTransparent();
}

void TPngGraphic::WriteData(TStream& stream) {
  // An empty image writes nothing at all.
  if (FImage->Empty()) return;
  TPngWriteStream writer;
  CopyChunkSettings(writer);
  // Uses the own alpha bitmap only, never ExternalAlpha.
  if (HasAlpha) writer.AlphaBitmap = FAlphaBitmap.get();
  writer.SaveImage(*FImage, stream);
}

void TPngGraphic::ReadData(TStream& stream) {
  FExternalBitmap = nullptr;
  ExternalAlpha = nullptr;
  // The row hooks and the key are moved aside so that form data loads with no row event and an
  // empty key. The Restore destructor puts them back on every exit, exceptions included.
  const TPngReadRowEvent onReadRow = std::move(OnReadRow);
  const TPngRowKeyEvent onRowKey = std::move(OnRowKey);
  const std::string rowKey = std::move(RowKey);
  OnReadRow = nullptr;
  OnRowKey = nullptr;
  RowKey.clear();
  struct Restore {
    TPngGraphic& self;
    const TPngReadRowEvent& onReadRow;
    const TPngRowKeyEvent& onRowKey;
    const std::string& rowKey;
    ~Restore() {
      self.OnReadRow = onReadRow;
      self.OnRowKey = onRowKey;
      self.RowKey = rowKey;
    }
  } restore{*this, onReadRow, onRowKey, rowKey};
  LoadPng(stream);
  Changed();
}

void TPngGraphic::LoadPngFile(const std::string& fileName) {
  // Reading the whole file into memory lets the load decompress in one call when the image is
  // within OneShotLimit.
  TMemoryStream stream;
  stream.LoadFromFile(fileName);
  LoadPng(stream);
}

}  // namespace pictrove
