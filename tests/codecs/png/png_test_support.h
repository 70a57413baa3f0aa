// Helpers for the PNG codec tests: chunk building and parsing, an in-memory save and load,
// and libpng as the independent decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/png/png_graphic.h"
#include "platform/bitmap.h"

namespace pictrove::png_test {

using Bytes = std::vector<uint8_t>;

// The two roads of the image data, chosen by the OneShotLimit it is given: the filtered rows
// compressed or decompressed in one call, and row by row.
struct Road {
  size_t limit;
  const char* name;
};
inline constexpr Road kRoads[] = {{kOneShotLimit, "one call"}, {0, "row by row"}};

struct Chunk {
  std::string Type;
  Bytes Data;
};

// A chunk with its length and CRC.
Bytes MakeChunk(const std::string& type, const Bytes& data);
// IHDR data.
Bytes IhdrData(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType,
               uint8_t interlace = 0, uint8_t compression = 0, uint8_t filter = 0);
// zlib-compressed bytes.
Bytes Deflate(const Bytes& raw);
// A PNG file: the signature followed by `chunks` as they are.
Bytes PngFile(const std::vector<Bytes>& chunks);
// The chunks of a PNG file (signature skipped); fails the test when a CRC is wrong.
std::vector<Chunk> ParseChunks(const Bytes& file);
// The IDAT data of a file, its chunks joined: the zlib stream.
Bytes IdatData(const Bytes& file);
// The inflated IDAT data of a file.
Bytes InflateIdat(const Bytes& file);
Bytes Text(const std::string& s);

// Saves `graphic` into memory.
Bytes SaveToBytes(TPngGraphic& graphic);
// Loads `file` into `graphic`.
void LoadFromBytes(TPngGraphic& graphic, const Bytes& file);

// libpng's decode of a file, expanded to 8-bit RGBA.
struct LibpngImage {
  bool Ok = false;
  std::string Error;
  uint32_t Width = 0, Height = 0;
  int BitDepth = 0, ColorType = 0, Interlace = 0;
  Bytes Rgba;
  uint32_t Pixel(uint32_t x, uint32_t y) const;  // 0xAABBGGRR
};
LibpngImage DecodeWithLibpng(const Bytes& file);

Bytes ReadFile(const std::string& path);

}  // namespace pictrove::png_test
