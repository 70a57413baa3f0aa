// The GIF file model: header, logical screen, global colour table and images. Writes the
// bitmaps added to it as a GIF 87a file and reads GIF 87a and 89a files.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codecs/gif/color_table.h"
#include "codecs/gif/gif_sub_image.h"
#include "platform/bitmap.h"
#include "platform/streams.h"

namespace pictrove {

class TGifFile {
 public:
  TGifFile();
  ~TGifFile();
  TGifFile(const TGifFile&) = delete;
  TGifFile& operator=(const TGifFile&) = delete;

  // Appends a bitmap-only image; the file owns the bitmap from here on.
  void AddBitmap(std::unique_ptr<TBitmap> bitmap);
  // The image at the 1-based position `index`; EListError outside 1..SubImageCount().
  TGifSubImage& SubImage(int32_t index) const;
  int32_t SubImageCount() const { return static_cast<int32_t>(FSubImages.size()); }

  // Writes the whole file. Bitmap-only images are converted first, images without data are
  // encoded; a second save writes the same bytes.
  void SaveToStream(TStream& stream);
  // Assembles the file in memory, then writes `path` as WriteWholeFile does, so a failure
  // while encoding creates no file.
  void SaveToFile(const std::string& path, WriteMode mode = WriteMode::Replace);
  // Reads a whole GIF file from position 0 of `stream`.
  void LoadFromStream(TStream& stream);

  // Replaces each bitmap-only image by an encodable one, in list order.
  void ConvertBitmaps();
  // FScreenFlags from the global table; EGifException "unexpected number of colors" when its
  // count is not a power of two from 2 to 256.
  void PackScreenFlags();
  // FHasGlobalColorTable and FBitsPerPixel from FScreenFlags; the global table's count
  // becomes 2^FBitsPerPixel.
  void UnpackScreenFlags();

  std::string Signature() const { return std::string(FSignature.begin(), FSignature.end()); }
  std::string Version() const { return std::string(FVersion.begin(), FVersion.end()); }
  uint16_t ScreenWidth() const { return FScreenWidth; }
  uint16_t ScreenHeight() const { return FScreenHeight; }
  uint8_t ScreenFlags() const { return FScreenFlags; }
  uint8_t BackgroundColorIndex() const { return FBackgroundColorIndex; }
  uint8_t AspectRatio() const { return FAspectRatio; }
  bool HasGlobalColorTable() const { return FHasGlobalColorTable; }
  TColorTable& GlobalColorTable() const { return *FGlobalColorTable; }
  uint8_t BitsPerPixel() const { return FBitsPerPixel; }

 private:
  void ReadBlocks(TGifSource& source);
  TExtensionList ReadExtensions(TGifSource& source, uint8_t& introducer);

  std::array<char, 3> FSignature{'G', 'I', 'F'};
  std::array<char, 3> FVersion{'8', '7', 'a'};
  uint16_t FScreenWidth = 0;
  uint16_t FScreenHeight = 0;
  uint8_t FScreenFlags = 0;
  uint8_t FBackgroundColorIndex = 0;
  uint8_t FAspectRatio = 0;
  bool FHasGlobalColorTable = true;
  std::unique_ptr<TColorTable> FGlobalColorTable;
  uint8_t FBitsPerPixel = 1;
  std::vector<std::unique_ptr<TGifSubImage>> FSubImages;
};

}  // namespace pictrove
