// The image finder for arbitrary files (header search or PE structure analysis) and, on its
// writing side, the resource-only DLL writer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_reader.h"
#include "resource/resource.h"

namespace pictrove {

class IScanSource;

class TDLLImage {
 public:
  // Method switches, set before LoadFromFile.
  bool FHeaderSearch = false;
  bool FStructAnalysis = false;
  // Also read PNG-compressed images and 64-bit PE files: the structure analysis finds the
  // section table from SizeOfOptionalHeader and takes RT_ICON/RT_CURSOR data that is PNG, and
  // the header search also finds embedded PNG images of an icon's shape.
  bool FModernImages = false;
  // Asked every few MiB of a search or of a whole-file read; when it answers true,
  // LoadFromFile raises ECancel and nothing found in the file is kept.
  std::function<bool()> FCancelled;

  // Reading. Finds the file's images by the chosen method: the header search reads the file
  // once through a window and keeps the images it finds; the
  // structure analysis loads the whole file. Returns normally (possibly with nothing found)
  // or raises EAbort to tell the caller to drop the file (ECancel when FCancelled stopped
  // it); other errors (overflow, range, out of memory) pass through.
  void LoadFromFile(const std::string& fileName);
  // Same for a file already opened, except that a file that cannot be read raises EFOpenError.
  void LoadFromReader(TFileReader& reader);
  // Loads from bytes already in memory; same outcome as LoadFromFile without the file open.
  void LoadFromBytes(std::vector<uint8_t> bytes);
  // Same for bytes the caller holds, which must stay valid until the images are taken
  // (GetIcon, GetCursor): nothing is copied.
  void LoadFromView(ByteView bytes);
  // The header search alone over bytes read front to back (a container's member too large to
  // hold); with the header search off, nothing is read.
  void LoadFromScan(IScanSource& source);

  int32_t IconCount() const;
  int32_t CursorCount() const;
  // Append to the empty record `res` the single-image record of found image `index`.
  void GetIcon(int32_t index, TResource& res) const;
  void GetCursor(int32_t index, TResource& res) const;

  // Positions of the icon images found in the loaded file: info headers, and with modern
  // images on also the starts of PNG data.
  const std::vector<size_t>& IconPositions() const { return FIcons; }

  // Writing. Records are referred to, never owned; other type codes are ignored.
  void Add(const TResource& res);
  // Builds the resource section and writes the DLL, creating or replacing `fileName` as
  // WriteWholeFile does.
  void SaveToFile(const std::string& fileName, WriteMode mode = WriteMode::Replace);
  // The bytes SaveToFile writes.
  std::vector<uint8_t> BuildFile();

 private:
  // Forgets the loaded bytes and every image found in them.
  void ClearFound();
  void Search();
  void SearchLoaded();
  void SearchFile(TFileReader& reader);
  void SearchSource(IScanSource& source);
  void AnalyzeStructure();
  void GetImage(const std::vector<size_t>& list, const std::vector<uint32_t>& pngSizes, int32_t index,
                uint16_t typeCode, TResource& res) const;
  void SearchBytes(ByteView file);

  std::vector<uint8_t> FOwned;  // bytes loaded as the image's own
  ByteView FLoaded;             // the bytes loaded: FOwned, or the caller's
  std::vector<size_t> FIcons;
  std::vector<size_t> FCursors;
  std::vector<std::vector<uint8_t>> FIconImages;  // a header search over a file: the images
  // With modern images on, one entry per found image: the length of its PNG data, 0 for a
  // bitmap image. Empty otherwise.
  std::vector<uint32_t> FIconPngSizes;
  std::vector<uint32_t> FCursorPngSizes;

  std::vector<const TResource*> FIconRecords;
  std::vector<const TResource*> FCursorRecords;
};

// The positions of the icon images the header search finds in `file`, in file order. A set
// `cancelled` is asked every few MiB; when it answers true the search raises ECancel.
std::vector<size_t> SearchIconHeaders(ByteView file, const std::function<bool()>& cancelled = {});

// True when the 40 bytes at `header` are an icon-shaped BITMAPINFOHEADER: biSize 40, width
// 16, 32, 48, 64 or 128, height twice the width.
bool IsAcceptableIconHeader(ByteView header);

}  // namespace pictrove
