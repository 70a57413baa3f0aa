#include "resource/dll_image.h"

#include "platform/checked.h"
#include "resource/header_search.h"
#include "resource/png_icon.h"

namespace pictrove {

bool IsAcceptableIconHeader(ByteView header) {
  if (header.U32(0) != kInfoHeaderSize) return false;
  const int32_t width = InfoWidth(header);
  const bool iconWidth = width == 16 || width == 32 || width == 48 || width == 64 || width == 128;
  return iconWidth && InfoHeight(header) == 2 * width;
}

// The header search reads the file through a window and keeps the images it finds; the
// structure analysis follows offsets anywhere in the file and so loads it whole, and only a
// file that starts with "MZ" can hold what it looks for.
void TDLLImage::LoadFromFile(const std::string& fileName) {
  try {
    TFileReader reader(fileName);
    LoadFromReader(reader);
  } catch (const EFOpenError&) {
    ClearFound();
  }
}

void TDLLImage::ClearFound() {
  FOwned = {};
  FLoaded = {};
  FIcons.clear();
  FCursors.clear();
  FIconImages.clear();
  FIconPngSizes.clear();
  FCursorPngSizes.clear();
}

void TDLLImage::LoadFromReader(TFileReader& reader) {
  ClearFound();
  if (FHeaderSearch) return SearchFile(reader);
  if (!FStructAnalysis) return;
  std::vector<uint8_t> bytes(2);
  const bool mz = reader.Read(bytes.data(), 2) == 2 && bytes[0] == 'M' && bytes[1] == 'Z';
  if (!mz) return;
  bytes.resize(reader.Position());
  // A file of several GiB takes a while to read whole: the cancel check is asked as it comes in.
  reader.ReadToEnd(bytes, [this] {
    if (FCancelled && FCancelled()) throw ECancel();
  });
  LoadFromBytes(std::move(bytes));
}

void TDLLImage::SearchFile(TFileReader& reader) {
  try {
    FileScanSource source(reader);
    SearchSource(source);
  } catch (const std::bad_alloc&) {
    ClearFound();
    throw EOutOfMemory();
  }
}

void TDLLImage::LoadFromScan(IScanSource& source) {
  ClearFound();
  if (FHeaderSearch) SearchSource(source);
}

// One pass finds the bitmap and the PNG images, in file order, each with its bytes.
void TDLLImage::SearchSource(IScanSource& source) {
  try {
    std::vector<uint32_t> pngSizes;
    ImageSearch search;
    search.takeBitmap = [&](uint64_t position, size_t length) {
      std::vector<uint8_t> bytes;
      if (!CopyFromScan(source, position, length, bytes, FCancelled)) return false;
      FIcons.push_back(static_cast<size_t>(position));
      pngSizes.push_back(0);
      FIconImages.push_back(std::move(bytes));
      return true;
    };
    if (FModernImages) {
      search.takePng = [&](uint64_t position, std::vector<uint8_t> png) {
        FIcons.push_back(static_cast<size_t>(position));
        pngSizes.push_back(static_cast<uint32_t>(png.size()));
        FIconImages.push_back(std::move(png));
      };
    }
    SearchImages(source, search, FCancelled);
    if (FModernImages) FIconPngSizes = std::move(pngSizes);
  } catch (const std::bad_alloc&) {
    ClearFound();
    throw EOutOfMemory();
  } catch (...) {
    ClearFound();
    throw;
  }
}

void TDLLImage::LoadFromBytes(std::vector<uint8_t> bytes) {
  ClearFound();
  FOwned = std::move(bytes);
  FLoaded = ByteView(FOwned);
  Search();
}

void TDLLImage::LoadFromView(ByteView bytes) {
  ClearFound();
  FLoaded = bytes;
  Search();
}

// The search over the loaded bytes, with the outcome LoadFromFile gives.
void TDLLImage::Search() {
  try {
    SearchLoaded();
  } catch (const ECancel&) {
    ClearFound();  // a cancelled file keeps nothing
    throw;
  } catch (const EAbort&) {
    // Keeps what was found so far.
  } catch (const EReadError&) {
    throw EAbort();
  } catch (const EBoundsError&) {
    throw EAbort();
  }
}

void TDLLImage::SearchLoaded() {
  if (FHeaderSearch) {
    SearchBytes(FLoaded);
  } else if (FStructAnalysis) {
    AnalyzeStructure();
  }
}

// The search over a file in memory: positions in it, and with modern images the lengths of
// the PNG images.
void TDLLImage::SearchBytes(ByteView file) {
  MemoryScanSource source(file);
  ImageSearch search;
  search.takeBitmap = [&](uint64_t position, size_t length) {
    if (!file.Contains(static_cast<int64_t>(position), length)) return false;
    FIcons.push_back(static_cast<size_t>(position));
    if (FModernImages) FIconPngSizes.push_back(0);
    return true;
  };
  if (FModernImages) {
    search.takePng = [&](uint64_t position, std::vector<uint8_t> png) {
      FIcons.push_back(static_cast<size_t>(position));
      FIconPngSizes.push_back(static_cast<uint32_t>(png.size()));
    };
  }
  SearchImages(source, search, FCancelled);
}

// Scans 4-aligned offsets for icon-shaped info headers. An image is taken whole: the scan
// resumes after its last byte, and an image that would run past the end stops the search.
std::vector<size_t> SearchIconHeaders(ByteView file, const std::function<bool()>& cancelled) {
  std::vector<size_t> found;
  MemoryScanSource source(file);
  ImageSearch search;
  search.takeBitmap = [&](uint64_t position, size_t length) {
    if (!file.Contains(static_cast<int64_t>(position), length)) return false;
    found.push_back(static_cast<size_t>(position));
    return true;
  };
  SearchImages(source, search, cancelled);
  return found;
}

int32_t TDLLImage::IconCount() const { return static_cast<int32_t>(FIcons.size()); }
int32_t TDLLImage::CursorCount() const { return static_cast<int32_t>(FCursors.size()); }

namespace {

// DibSize of the image data at the view's start; its errors say when the data is PNG.
int32_t DibSizeExplained(ByteView imageData) {
  try {
    return DibSize(imageData.Sub(0, kInfoHeaderSize));
  } catch (Error& error) {
    ExplainImageError(error, imageData);
    throw;
  }
}

}  // namespace

void TDLLImage::GetIcon(int32_t index, TResource& res) const {
  GetImage(FIcons, FIconPngSizes, index, kResIcon, res);
}

void TDLLImage::GetCursor(int32_t index, TResource& res) const {
  GetImage(FCursors, FCursorPngSizes, index, kResCursor, res);
}

void TDLLImage::GetImage(const std::vector<size_t>& list, const std::vector<uint32_t>& pngSizes, int32_t index,
                         uint16_t typeCode, TResource& res) const {
  if (list.empty()) return;
  if (index < 0 || static_cast<size_t>(index) >= list.size()) throw ERangeError();
  // Images found by a search over a file hold their own bytes; otherwise they are positions
  // in the loaded file.
  const bool own = &list == &FIcons && !FIconImages.empty();
  const ByteView file = own ? ByteView(FIconImages[static_cast<size_t>(index)]) : FLoaded;
  const size_t position = own ? 0 : list[static_cast<size_t>(index)];
  const uint32_t pngSize = static_cast<size_t>(index) < pngSizes.size() ? pngSizes[static_cast<size_t>(index)] : 0;
  // Cursors come from RT_CURSOR resources only, whose image follows the 4-byte hot spot; the
  // record keeps it (0, 0 in a malformed file whose resource data starts before the file).
  HotSpot hotSpot;
  const auto hotSpotAt = static_cast<int64_t>(position) - 4;
  if (typeCode == kResCursor && file.Contains(hotSpotAt, 4)) hotSpot = {file.U16(hotSpotAt), file.U16(hotSpotAt + 2)};
  if (pngSize != 0) return BuildPngRecord(res, typeCode, file.Sub(static_cast<int64_t>(position), pngSize), hotSpot);
  const ByteView header = file.Sub(position, kInfoHeaderSize);
  const int32_t length = DibSizeExplained(file.Sub(position, file.Size() - position));
  AppendDirHeader(res, 0, typeCode);
  AppendDirEntry(res, header, length, hotSpot);
  res.WriteBytes(file.Sub(position, Narrow<uint32_t>(length)));
}

}  // namespace pictrove
