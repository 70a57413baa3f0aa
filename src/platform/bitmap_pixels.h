// Pixel values inside one DIB row, by pixel format. Callers have checked x against the width;
// these are the inner loops of the bitmap's drawing and conversion.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "platform/color.h"

namespace pictrove::pixels {

// With 1-bit pixels, x = 10 is bit 5 of byte 1. With 4 bits an even x is the high nibble. The
// alpha byte is widened to uint32_t before the shift by 24, because shifting an int there could
// reach the sign bit.
inline uint32_t Read(const uint8_t* row, int32_t x, TPixelFormat format) {
  const auto i = static_cast<size_t>(x);
  switch (format) {
    case pf1bit: return (row[i >> 3] >> (7 - (i & 7))) & 1u;
    case pf4bit: return (i & 1) ? row[i >> 1] & 0x0Fu : row[i >> 1] >> 4;
    case pf8bit: return row[i];
    case pf15bit:
    case pf16bit: return static_cast<uint32_t>(row[2 * i] | row[2 * i + 1] << 8);
    case pf24bit: return static_cast<uint32_t>(row[3 * i] | row[3 * i + 1] << 8 | row[3 * i + 2] << 16);
    case pf32bit:
      return static_cast<uint32_t>(row[4 * i] | row[4 * i + 1] << 8 | row[4 * i + 2] << 16) |
             static_cast<uint32_t>(row[4 * i + 3]) << 24;
  }
  // An unknown format reads as 0.
  return 0;
}

// Only the format's bits of value are stored. For 1- and 4-bit pixels the other pixels sharing the
// byte are preserved by a read-modify-write.
inline void Write(uint8_t* row, int32_t x, TPixelFormat format, uint32_t value) {
  const auto i = static_cast<size_t>(x);
  switch (format) {
    case pf1bit: {
      const auto bit = static_cast<uint8_t>(0x80u >> (i & 7));
      // Example: x = 10 gives bit 0x20 of byte 1; it is set when value is odd and cleared
      // otherwise.
      row[i >> 3] = static_cast<uint8_t>((value & 1) ? row[i >> 3] | bit : row[i >> 3] & ~bit);
      return;
    }
    case pf4bit:
      // Odd x takes the low nibble and even x the high nibble, the same order Read uses.
      row[i >> 1] = (i & 1) ? static_cast<uint8_t>((row[i >> 1] & 0xF0) | (value & 0x0F))
                            : static_cast<uint8_t>((row[i >> 1] & 0x0F) | (value & 0x0F) << 4);
      return;
    case pf8bit: row[i] = static_cast<uint8_t>(value); return;
    case pf15bit:
    case pf16bit:
      row[2 * i] = static_cast<uint8_t>(value);
      row[2 * i + 1] = static_cast<uint8_t>(value >> 8);
      return;
    case pf24bit:
      row[3 * i] = static_cast<uint8_t>(value);
      row[3 * i + 1] = static_cast<uint8_t>(value >> 8);
      row[3 * i + 2] = static_cast<uint8_t>(value >> 16);
      return;
    case pf32bit:
      row[4 * i] = static_cast<uint8_t>(value);
      row[4 * i + 1] = static_cast<uint8_t>(value >> 8);
      row[4 * i + 2] = static_cast<uint8_t>(value >> 16);
      row[4 * i + 3] = static_cast<uint8_t>(value >> 24);
      return;
  }
}

// All the bits a pixel value of the format occupies.
inline uint32_t ValueMask(TPixelFormat format) {
  switch (format) {
    case pf1bit: return 0x1;
    case pf4bit: return 0xF;
    case pf8bit: return 0xFF;
    case pf15bit:
    case pf16bit: return 0xFFFF;
    case pf24bit: return 0xFFFFFF;
    case pf32bit: return 0xFFFFFFFF;
  }
  return 0;
}

// A 5-bit field widened to 8 bits (c*8 + c/4) and a 6-bit field (c*4 + c/16).
inline uint8_t Expand5(uint32_t c) { return static_cast<uint8_t>(c << 3 | c >> 2); }
// Copying the top bits into the low ones maps 0 to 0 and the maximum to 255: 31 gives 248 + 7 and
// 63 gives 252 + 3.
inline uint8_t Expand6(uint32_t c) { return static_cast<uint8_t>(c << 2 | c >> 4); }

// Palette indices past the palette's end read as black. 15-bit fields sit at bits 10, 5 and 0.
// 16-bit fields are 5-6-5 at bits 11, 5 and 0. The 32-bit alpha byte is dropped.
inline TColor ValueToColor(uint32_t value, TPixelFormat format, const std::vector<TColor>& palette) {
  switch (format) {
    case pf1bit:
    case pf4bit:
    case pf8bit: return value < palette.size() ? palette[value] : clBlack;
    case pf15bit: return MakeColor(Expand5(value >> 10 & 31), Expand5(value >> 5 & 31), Expand5(value & 31));
    case pf16bit: return MakeColor(Expand5(value >> 11 & 31), Expand6(value >> 5 & 63), Expand5(value & 31));
    case pf24bit:
    case pf32bit:
      return MakeColor(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                       static_cast<uint8_t>(value));
  }
  return clBlack;
}

// Direct formats truncate the low bits of each channel, so 255 becomes 31 in a 5-bit field and 63
// in a 6-bit field. A negative nearest index gives value 0.
inline uint32_t ColorToValue(TColor color, TPixelFormat format, const std::vector<TColor>& palette) {
  const uint32_t r = RedOf(color), g = GreenOf(color), b = BlueOf(color);
  switch (format) {
    case pf1bit:
    case pf4bit:
    case pf8bit: {
      const int32_t index = NearestColorIndex(palette, color);
      return index < 0 ? 0u : static_cast<uint32_t>(index);
    }
    case pf15bit: return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    case pf16bit: return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    case pf24bit:
    case pf32bit: return r << 16 | g << 8 | b;
  }
  return 0;
}

// Remembers the pixel value of recently converted colours, so that converting a picture into
// a palette format does not search the palette for every pixel.
class ColorValueCache {
 public:
  ColorValueCache(TPixelFormat format, const std::vector<TColor>& palette) : format_(format), palette_(palette) {
    // Keys start at -1 to mark empty slots, so the first lookup of a slot computes its value.
    keys_.fill(-1);
  }

  uint32_t Get(TColor color) {
    color = RgbOnly(color);
    // Multiplicative hash: the product wraps to 32 bits and its top 12 bits pick one of 4096
    // slots. A colliding colour simply replaces the slot's entry, which costs only a
    // recomputation.
    const auto slot = static_cast<size_t>((static_cast<uint32_t>(color) * 2654435761u) >> 20);
    if (keys_[slot] != color) {
      keys_[slot] = color;
      values_[slot] = ColorToValue(color, format_, palette_);
    }
    return values_[slot];
  }

 private:
  TPixelFormat format_;
  // The palette is held by reference. It must outlive the cache and stay unchanged while the cache
  // is used, or the cached values no longer match it.
  const std::vector<TColor>& palette_;
  std::array<TColor, 4096> keys_;
  std::array<uint32_t, 4096> values_{};
};

}  // namespace pictrove::pixels
