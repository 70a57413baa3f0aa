// A bitmap that loads GIF pictures: it becomes an 8-bit palette bitmap of the first image.
#pragma once

#include <string>

#include "platform/bitmap.h"

namespace pictrove {

// The picture-format name and description under which GIF pictures are known.
inline constexpr const char* kGifExtension = "gif";
inline constexpr const char* kGifDescription = "GIF-Format";

class TGifBitmap : public TBitmap {
 public:
  // Reads the whole GIF file from position 0 of `stream` and takes its first image. A file
  // without images raises EListError.
  void LoadFromStream(TStream& stream) override;
  // The bitmap's own file loading reads BMP bytes directly; a GIF bitmap reads the file as GIF.
  void LoadFromFile(const std::string& path);
};

}  // namespace pictrove
