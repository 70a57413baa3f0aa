// giflib as an independent oracle: decodes GIF bytes in memory and writes GIF files with
// chosen extensions and interlacing, for comparison with our codec.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/gif/gif_file.h"
#include "platform/streams.h"

namespace pictrove::test {

using Bytes = std::vector<uint8_t>;

struct GiflibImage {
  int width = 0;
  int height = 0;
  bool interlaced = false;
  Bytes indexes;   // rows top to bottom, de-interlaced
  Bytes colorMap;  // local table as R, G, B, empty when none
};

// error holds giflib's code from DGifOpen when opening failed, else the handle's code after
// DGifSlurp.
struct GiflibFile {
  bool ok = false;
  int error = 0;
  Bytes globalMap;  // R, G, B
  std::vector<GiflibImage> images;
};

namespace detail {
// Read cursor over a byte vector, reached by ReadMemory through the handle's UserData; position
// never passes bytes->size().
struct MemoryReader {
  const Bytes* bytes;
  size_t position;
};
// giflib input callback: copies at most count bytes from the cursor and returns how many it
// copied. Near the end it returns fewer, e.g. 3 left and 10 asked gives 3, and 0 once the data is
// used up.
inline int ReadMemory(GifFileType* gif, GifByteType* out, int count) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(count), reader->bytes->size() - reader->position);
  if (n != 0) std::memcpy(out, reader->bytes->data() + reader->position, n);
  reader->position += n;
  return static_cast<int>(n);
}
// giflib output callback: appends each byte to the vector in UserData and reports all count bytes
// written.
inline int WriteMemory(GifFileType* gif, const GifByteType* data, int count) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + count);
  return count;
}
// Flattens a giflib map to R, G, B triples, 3 * ColorCount bytes. A null map gives empty bytes,
// which callers take as "no table".
inline Bytes MapBytes(const ColorMapObject* map) {
  Bytes out;
  if (map == nullptr) return out;
  for (int i = 0; i < map->ColorCount; ++i) {
    out.push_back(map->Colors[i].Red);
    out.push_back(map->Colors[i].Green);
    out.push_back(map->Colors[i].Blue);
  }
  return out;
}
}  // namespace detail

// Every image of the file as giflib's DGifSlurp reads it.
inline GiflibFile GiflibDecode(const Bytes& bytes) {
  GiflibFile result;
  detail::MemoryReader reader{&bytes, 0};
  int error = 0;
  // reader lives on this stack frame, so the handle must be closed before returning, as it is
  // below.
  GifFileType* gif = DGifOpen(&reader, detail::ReadMemory, &error);
  if (gif == nullptr) {
    result.error = error;
    return result;
  }
  // The handle's error code, the global map and the recorded images are copied whether DGifSlurp
  // succeeded or not.
  result.ok = DGifSlurp(gif) == GIF_OK;
  result.error = gif->Error;
  result.globalMap = detail::MapBytes(gif->SColorMap);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& saved = gif->SavedImages[i];
    GiflibImage image;
    image.width = saved.ImageDesc.Width;
    image.height = saved.ImageDesc.Height;
    image.interlaced = saved.ImageDesc.Interlace;
    // The raster is width * height bytes; indexes stay empty when giflib recorded no raster.
    if (saved.RasterBits != nullptr) {
      image.indexes.assign(saved.RasterBits, saved.RasterBits + size_t(image.width) * size_t(image.height));
    }
    image.colorMap = detail::MapBytes(saved.ImageDesc.ColorMap);
    result.images.push_back(std::move(image));
  }
  DGifCloseFile(gif, &error);
  return result;
}

// What giflib writes for one image, built step by step.
struct GiflibImageRecipe {
  int width = 0;
  int height = 0;
  Bytes indexes;        // rows top to bottom
  bool interlaced = false;
  int localColors = 0;  // a local table of this many entries (grey ramp) when not 0
};

struct GiflibFileRecipe {
  bool gif89 = true;
  int globalColors = 256;  // global table size (a colour ramp)
  bool graphicControl = false;
  bool comment = false;
  bool application = false;
  bool plainText = false;
  std::vector<GiflibImageRecipe> images;
};

// Builds a heap giflib map that the caller frees with GifFreeMapObject. Channels wrap modulo 256,
// e.g. i = 40 with seed 0 gives red 280 → 24, green 215, blue 120; seed 9 shifts red so local
// tables differ from the global one. GifMakeMapObject accepts only power-of-two counts, which
// every recipe here uses.
inline ColorMapObject* RampMap(int count, int seed) {
  std::vector<GifColorType> colors(count);
  for (int i = 0; i < count; ++i) {
    colors[i].Red = static_cast<GifByteType>(i * 7 + seed);
    colors[i].Green = static_cast<GifByteType>(255 - i);
    colors[i].Blue = static_cast<GifByteType>(i * 3);
  }
  return GifMakeMapObject(count, colors.data());
}

// Writes screen, extensions and images into out through WriteMemory; out is complete only after
// EGifCloseFile, which writes the trailer.
inline Bytes GiflibEncode(const GiflibFileRecipe& recipe) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, detail::WriteMemory, &error);
  EGifSetGifVersion(gif, recipe.gif89);
  ColorMapObject* global = RampMap(recipe.globalColors, 0);
  // The logical screen is the largest width and height among the images, at least 1 x 1 when there
  // are none; every image sits at 0, 0.
  int maxWidth = 1, maxHeight = 1;
  for (const auto& image : recipe.images) {
    maxWidth = std::max(maxWidth, image.width);
    maxHeight = std::max(maxHeight, image.height);
  }
  EGifPutScreenDesc(gif, maxWidth, maxHeight, 8, 0, global);
  // One application extension, ahead of the image loop: an 11-byte identifier block, then a 3-byte
  // data sub-block.
  if (recipe.application) {
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
    const GifByteType loop[3] = {1, 0, 0};
    EGifPutExtensionBlock(gif, 3, loop);
    EGifPutExtensionTrailer(gif);
  }
  // Before each image the extensions go out in the order comment, plain text, graphic control.
  for (const auto& image : recipe.images) {
    if (recipe.comment) EGifPutComment(gif, "made by giflib for the reader test");
    if (recipe.plainText) {
      // Plain text header, little-endian: grid left 0, top 0, width 8, height 8, cell 8 x 8,
      // foreground 1, background 0.
      const GifByteType grid[12] = {0, 0, 0, 0, 8, 0, 8, 0, 8, 8, 1, 0};
      EGifPutExtensionLeader(gif, PLAINTEXT_EXT_FUNC_CODE);
      EGifPutExtensionBlock(gif, 12, grid);
      EGifPutExtensionBlock(gif, 5, "hello");
      EGifPutExtensionTrailer(gif);
    }
    if (recipe.graphicControl) {
      const GifByteType control[4] = {0x09, 10, 0, 3};  // disposal 2, transparent, index 3
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    // A local table only when localColors is non-zero; it is freed once the image's lines are
    // written.
    ColorMapObject* local = image.localColors ? RampMap(image.localColors, 9) : nullptr;
    EGifPutImageDesc(gif, 0, 0, image.width, image.height, image.interlaced, local);
    // Interlaced rows go out in the four GIF passes, still read from the top-to-bottom indexes:
    // for height 10 the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    if (image.interlaced) {
      static constexpr int kStart[4] = {0, 4, 2, 1};
      static constexpr int kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass) {
        for (int y = kStart[pass]; y < image.height; y += kStep[pass]) {
          // indexes must hold width * height bytes. The const_cast is needed because EGifPutLine
          // takes a non-const pointer.
          EGifPutLine(gif, const_cast<GifByteType*>(&image.indexes[size_t(y) * image.width]), image.width);
        }
      }
    } else {
      for (int y = 0; y < image.height; ++y) {
        EGifPutLine(gif, const_cast<GifByteType*>(&image.indexes[size_t(y) * image.width]), image.width);
      }
    }
    if (local) GifFreeMapObject(local);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(global);
  return out;
}

// Our reader over bytes in memory.
inline void LoadGif(TGifFile& file, const Bytes& bytes) {
  // Any error that LoadFromStream raises reaches the caller unchanged.
  TMemoryStream stream;
  stream.Assign(bytes);
  file.LoadFromStream(stream);
}

// Our image's indexes, rows top to bottom.
inline Bytes Indexes(const TGifSubImage& image) {
  const auto& array = image.Pixels().Array();
  return Bytes(array.Data(), array.Data() + array.Size());
}

// Exactly 3 * Count() bytes; storage past Count is left out.
inline Bytes TableBytes(const TColorTable& table) {
  return Bytes(table.Triples(), table.Triples() + 3 * table.Count());
}

// A pseudo-random sequence for test images.
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : state_(seed) {}
  // Linear congruential step modulo 2^32 by unsigned wrap. The 8 low bits, which cycle fastest,
  // are dropped, so Next gives 24 bits: seed 3 moves state to 1018897798 and returns 3980069.
  uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }

 private:
  uint32_t state_;
};

}  // namespace pictrove::test
