#include "platform/icon_render.h"

#include <array>
#include <cstring>

#include "platform/checked.h"

namespace pictrove {
namespace {

// The geometry of the image data, every length checked against the data.
struct IconLayout {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitCount = 0;
  uint32_t colorCount = 0;
  int64_t tableOffset = 0;
  int64_t colorRowsOffset = 0;
  int64_t maskRowsOffset = 0;
  int64_t colorRowSize = 0;
  int64_t maskRowSize = 0;
};

int64_t DibRowSize(int32_t width, int32_t bits) {
  return (int64_t{width} * bits + 31) / 32 * 4;
}

IconLayout Measure(ByteView data) {
  IconLayout l;
  const uint32_t biSize = data.U32(0);
  l.width = data.I32(4);
  const int32_t biHeight = data.I32(8);
  l.bitCount = data.U16(14);
  const uint32_t biCompression = data.U32(16);
  const uint32_t biClrUsed = data.U32(32);
  l.height = biHeight / 2;
  if (biSize < 40 || biSize > data.Size()) throw EInvalidGraphic();
  if (l.width <= 0 || l.height <= 0 || int64_t{l.width} * l.height > kMaxIconPixels) throw EInvalidGraphic();
  if (biCompression != 0) throw EInvalidGraphic();
  switch (l.bitCount) {
    case 1:
    case 4:
    case 8: {
      const uint32_t full = 1u << l.bitCount;
      l.colorCount = biClrUsed > 0 && biClrUsed < full ? biClrUsed : full;
      break;
    }
    case 24:
    case 32: break;
    default: throw EInvalidGraphic();
  }
  l.tableOffset = biSize;
  l.colorRowsOffset = l.tableOffset + int64_t{4} * l.colorCount;
  l.colorRowSize = DibRowSize(l.width, l.bitCount);
  l.maskRowSize = DibRowSize(l.width, 1);
  l.maskRowsOffset = l.colorRowsOffset + l.colorRowSize * l.height;
  // Sizes are bounded above (2^24 pixels at 32 bits), so none of these sums can overflow.
  if (!data.Contains(l.maskRowsOffset, static_cast<uint64_t>(l.maskRowSize * l.height))) throw EInvalidGraphic();
  return l;
}

inline void PutPixel(uint8_t* out, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  out[0] = r;
  out[1] = g;
  out[2] = b;
  out[3] = a;
}

inline bool MaskBit(const uint8_t* maskRow, int32_t x) { return (maskRow[x >> 3] >> (7 - (x & 7))) & 1; }

// Colour rows through the colour table, opaque where the mask bit is 0.
void RenderPaletted(ByteView data, const IconLayout& l, uint8_t* out) {
  std::array<std::array<uint8_t, 4>, 256> table;
  table.fill({0, 0, 0, 255});  // indexes past the table show black
  for (uint32_t i = 0; i < l.colorCount; ++i) {
    const uint8_t* q = data.Bytes(l.tableOffset + int64_t{4} * i, 4);
    table[i] = {q[2], q[1], q[0], 255};
  }
  const int bits = l.bitCount;
  const int perByte = 8 / bits;
  const unsigned valueMask = (1u << bits) - 1;
  for (int32_t y = 0; y < l.height; ++y) {
    const int32_t fileRow = l.height - 1 - y;
    const uint8_t* row = data.Bytes(l.colorRowsOffset + l.colorRowSize * fileRow, static_cast<uint64_t>(l.colorRowSize));
    const uint8_t* mask = data.Bytes(l.maskRowsOffset + l.maskRowSize * fileRow, static_cast<uint64_t>(l.maskRowSize));
    uint8_t* o = out + static_cast<size_t>(y) * static_cast<size_t>(l.width) * 4;
    for (int32_t x = 0; x < l.width; ++x, o += 4) {
      if (MaskBit(mask, x)) {
        PutPixel(o, 0, 0, 0, 0);
        continue;
      }
      const int shift = (perByte - 1 - x % perByte) * bits;
      const unsigned index = (row[x / perByte] >> shift) & valueMask;
      std::memcpy(o, table[index].data(), 4);
    }
  }
}

// 24- and 32-bit colour rows (B, G, R[, A]); `useAlpha` takes the fourth byte instead of the mask.
void RenderDirect(ByteView data, const IconLayout& l, bool useAlpha, uint8_t* out) {
  const int32_t step = l.bitCount / 8;
  for (int32_t y = 0; y < l.height; ++y) {
    const int32_t fileRow = l.height - 1 - y;
    const uint8_t* p = data.Bytes(l.colorRowsOffset + l.colorRowSize * fileRow, static_cast<uint64_t>(l.colorRowSize));
    const uint8_t* mask = data.Bytes(l.maskRowsOffset + l.maskRowSize * fileRow, static_cast<uint64_t>(l.maskRowSize));
    uint8_t* o = out + static_cast<size_t>(y) * static_cast<size_t>(l.width) * 4;
    for (int32_t x = 0; x < l.width; ++x, p += step, o += 4) {
      if (useAlpha) {
        PutPixel(o, p[2], p[1], p[0], p[3]);
      } else if (MaskBit(mask, x)) {
        PutPixel(o, 0, 0, 0, 0);
      } else {
        PutPixel(o, p[2], p[1], p[0], 255);
      }
    }
  }
}

// True when any pixel of a 32-bit image has a non-zero alpha byte.
bool HasAlpha(ByteView data, const IconLayout& l) {
  for (int32_t y = 0; y < l.height; ++y) {
    const uint8_t* p = data.Bytes(l.colorRowsOffset + l.colorRowSize * y, static_cast<uint64_t>(l.colorRowSize));
    for (int32_t x = 0; x < l.width; ++x)
      if (p[4 * x + 3] != 0) return true;
  }
  return false;
}

}  // namespace

RgbaImage RenderIconImage(ByteView imageData) {
  IconLayout layout;
  try {
    layout = Measure(imageData);
  } catch (const EBoundsError&) {
    throw EInvalidGraphic();
  }
  RgbaImage image;
  image.width = layout.width;
  image.height = layout.height;
  image.rgba.resize(static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height) * 4);
  if (layout.bitCount <= 8) {
    RenderPaletted(imageData, layout, image.rgba.data());
  } else {
    const bool useAlpha = layout.bitCount == 32 && HasAlpha(imageData, layout);
    RenderDirect(imageData, layout, useAlpha, image.rgba.data());
  }
  return image;
}

}  // namespace pictrove
