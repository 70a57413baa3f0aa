/*
 * Loads a GIF by decoding the whole file, saving its first image as bitmap bytes in memory, and
 * loading those through TBitmap.
 */
#include "codecs/gif/gif_bitmap.h"

#include "codecs/gif/gif_file.h"

namespace pictrove {

void TGifBitmap::LoadFromStream(TStream& stream) {
  TGifFile file;
  file.LoadFromStream(stream);
  TMemoryStream bitmapImage;
  file.SubImage(1).SaveAsBitmap(bitmapImage);
  TBitmap::LoadFromStream(bitmapImage);
}

void TGifBitmap::LoadFromFile(const std::string& path) {
  TMemoryStream stream;
  stream.LoadFromFile(path);
  LoadFromStream(stream);
}

}  // namespace pictrove
