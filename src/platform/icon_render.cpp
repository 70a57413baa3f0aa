#include "platform/icon_render.h"

#include <array>
#include <bit>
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

// Output pixels are stored as one 32-bit word each, bytes R, G, B, A in memory order.
inline uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  const uint8_t bytes[4] = {r, g, b, a};
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

inline void Store(uint8_t* out, uint32_t word) { std::memcpy(out, &word, 4); }

inline bool MaskBit(const uint8_t* maskRow, int32_t x) { return (maskRow[x >> 3] >> (7 - (x & 7))) & 1; }

const uint8_t* ColorRow(ByteView data, const IconLayout& l, int32_t y) {
  return data.Bytes(l.colorRowsOffset + l.colorRowSize * (l.height - 1 - y), static_cast<uint64_t>(l.colorRowSize));
}

const uint8_t* MaskRow(ByteView data, const IconLayout& l, int32_t y) {
  return data.Bytes(l.maskRowsOffset + l.maskRowSize * (l.height - 1 - y), static_cast<uint64_t>(l.maskRowSize));
}

// For each mask byte, the eight words its pixels are ANDed with: 0 where the bit is 1
// (transparent), all ones where it is 0. Lets the renderers work eight pixels at a time
// without a branch per pixel.
const std::array<std::array<uint32_t, 8>, 256>& MaskWords() {
  static const auto words = [] {
    std::array<std::array<uint32_t, 8>, 256> w{};
    for (int m = 0; m < 256; ++m)
      for (int k = 0; k < 8; ++k) w[m][k] = (m >> (7 - k)) & 1 ? 0u : 0xFFFFFFFFu;
    return w;
  }();
  return words;
}

// Renders one row: `pixel(x)` gives the opaque colour word of column x.
template <typename PixelFn>
inline void RenderMaskedRow(int32_t width, const uint8_t* mask, uint8_t* out, PixelFn pixel) {
  const auto& maskWords = MaskWords();
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    const std::array<uint32_t, 8>& keep = maskWords[mask[x >> 3]];
    for (int k = 0; k < 8; ++k) Store(out + 4 * (x + k), pixel(x + k) & keep[k]);
  }
  for (; x < width; ++x) Store(out + 4 * x, MaskBit(mask, x) ? 0u : pixel(x));
}

// Colour rows of `Bits` (1, 4 or 8) per pixel through the colour table, opaque where the mask
// bit is 0. The bit count is a template argument so that the unpacking compiles to shifts.
template <int Bits>
void RenderPaletted(ByteView data, const IconLayout& l, uint8_t* out) {
  std::array<uint32_t, 256> table;
  table.fill(Rgba(0, 0, 0, 255));  // indexes past the table show black
  for (uint32_t i = 0; i < l.colorCount; ++i) {
    const uint8_t* q = data.Bytes(l.tableOffset + int64_t{4} * i, 4);
    table[i] = Rgba(q[2], q[1], q[0], 255);
  }
  constexpr int kPerByte = 8 / Bits;
  constexpr unsigned kValueMask = (1u << Bits) - 1;
  for (int32_t y = 0; y < l.height; ++y) {
    const uint8_t* row = ColorRow(data, l, y);
    RenderMaskedRow(l.width, MaskRow(data, l, y), out + static_cast<size_t>(y) * static_cast<size_t>(l.width) * 4,
                    [&](int32_t x) {
                      const int shift = (kPerByte - 1 - x % kPerByte) * Bits;
                      return table[(row[x / kPerByte] >> shift) & kValueMask];
                    });
  }
}

inline uint32_t Load32(const uint8_t* p) {
  uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

// B,G,R,A bytes read as one little-endian word become R,G,B,A: blue and red change places.
inline uint32_t SwapRedBlue(uint32_t bgra) {
  return (bgra & 0xFF00FF00u) | (bgra >> 16 & 0xFFu) | (bgra & 0xFFu) << 16;
}

// 24- and 32-bit colour rows (B, G, R[, A]); `useAlpha` takes the fourth byte instead of the mask.
template <int Bytes>
void RenderDirect(ByteView data, const IconLayout& l, bool useAlpha, uint8_t* out) {
  static_assert(std::endian::native == std::endian::little || Bytes == 3);
  for (int32_t y = 0; y < l.height; ++y) {
    const uint8_t* p = ColorRow(data, l, y);
    uint8_t* o = out + static_cast<size_t>(y) * static_cast<size_t>(l.width) * 4;
    if (Bytes == 4 && useAlpha) {
      for (int32_t x = 0; x < l.width; ++x) Store(o + 4 * x, SwapRedBlue(Load32(p + 4 * x)));
    } else if constexpr (Bytes == 4) {
      RenderMaskedRow(l.width, MaskRow(data, l, y), o,
                      [p](int32_t x) { return SwapRedBlue(Load32(p + 4 * x)) | 0xFF000000u; });
    } else {
      RenderMaskedRow(l.width, MaskRow(data, l, y), o, [p](int32_t x) {
        const uint8_t* q = p + 3 * x;
        return Rgba(q[2], q[1], q[0], 255);
      });
    }
  }
}

// True when any pixel of a 32-bit image has a non-zero alpha byte.
bool HasAlpha(ByteView data, const IconLayout& l) {
  for (int32_t y = 0; y < l.height; ++y) {
    const uint8_t* p = ColorRow(data, l, y);
    uint32_t any = 0;
    for (int32_t x = 0; x < l.width; ++x) any |= Load32(p + 4 * x);
    if ((any & 0xFF000000u) != 0) return true;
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
  uint8_t* out = image.rgba.data();
  switch (layout.bitCount) {
    case 1: RenderPaletted<1>(imageData, layout, out); break;
    case 4: RenderPaletted<4>(imageData, layout, out); break;
    case 8: RenderPaletted<8>(imageData, layout, out); break;
    case 24: RenderDirect<3>(imageData, layout, false, out); break;
    default: RenderDirect<4>(imageData, layout, HasAlpha(imageData, layout), out); break;
  }
  return image;
}

RgbaImage RenderIconColors(ByteView imageData) {
  IconLayout layout;
  try {
    layout = Measure(imageData);
  } catch (const EBoundsError&) {
    throw EInvalidGraphic();
  }
  std::vector<uint8_t> copy(imageData.Bytes(0, imageData.Size()), imageData.Bytes(0, imageData.Size()) + imageData.Size());
  const auto maskBytes = static_cast<size_t>(layout.maskRowSize * layout.height);
  std::memset(copy.data() + layout.maskRowsOffset, 0, maskBytes);
  return RenderIconImage(ByteView(copy));
}

}  // namespace pictrove
