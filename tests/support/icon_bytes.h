// Hand-made icon bytes for tests: info headers, image data, icon files and records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_view.h"
#include "resource/resource.h"

namespace pictrove::test {

using Bytes = std::vector<uint8_t>;

// A BITMAPINFOHEADER: biSize 40, the width, the height field as given, one plane.
inline Bytes InfoHeader(int32_t width, int32_t heightField, uint16_t bitCount) {
  Bytes out;
  PutU32(out, 40);
  PutU32(out, static_cast<uint32_t>(width));
  PutU32(out, static_cast<uint32_t>(heightField));
  PutU16(out, 1);
  PutU16(out, bitCount);
  for (int i = 0; i < 6; ++i) PutU32(out, 0);
  return out;
}

// Complete image data of a square icon: header with doubled height, then DibSize - 40 bytes
// of palette, colour rows and mask, filled with a pattern that starts at `seed`.
inline Bytes ImageData(int32_t width, uint16_t bitCount, uint8_t seed = 1) {
  Bytes out = InfoHeader(width, 2 * width, bitCount);
  const int32_t size = DibSize(ByteView(out));
  for (int32_t i = 40; i < size; ++i) out.push_back(static_cast<uint8_t>(seed + i * 7));
  return out;
}

// A single-image record as the system builds it for image data found by its header.
inline Bytes Record(uint16_t type, const Bytes& image) {
  TResource res;
  AppendDirHeader(res, 0, type);
  AppendDirEntry(res, ByteView(image), static_cast<int32_t>(image.size()));
  res.WriteBytes(ByteView(image));
  return res.Bytes();
}

struct FileImage {
  Bytes data;
  uint8_t width;
  uint8_t height;
  uint16_t planesOrHotX = 1;
  uint16_t bitsOrHotY = 0;
};

// An .ICO (type 1) or .CUR (type 2) file with the images in order, data right after the
// directory.
inline Bytes IconFile(uint16_t type, const std::vector<FileImage>& images) {
  Bytes out;
  PutU16(out, 0);
  PutU16(out, type);
  PutU16(out, static_cast<uint16_t>(images.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (const FileImage& image : images) {
    PutU8(out, image.width);
    PutU8(out, image.height);
    PutU8(out, 0);
    PutU8(out, 0);
    PutU16(out, image.planesOrHotX);
    PutU16(out, image.bitsOrHotY);
    PutU32(out, static_cast<uint32_t>(image.data.size()));
    PutU32(out, offset);
    offset += static_cast<uint32_t>(image.data.size());
  }
  for (const FileImage& image : images) out.insert(out.end(), image.data.begin(), image.data.end());
  return out;
}

inline TResource MakeResource(const Bytes& bytes) {
  TResource res;
  res.Assign(bytes);
  return res;
}

}  // namespace pictrove::test
