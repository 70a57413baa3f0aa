// The decoder's row conversion into bitmap pixels and alpha bytes, the placing of interlaced
// pixels, and the alpha mask made from palette transparency.
#include <cstring>

#include "codecs/png/png_read_stream.h"

namespace pictrove {

// Turns one unfiltered PNG row of `pixels` pixels into bitmap bytes in `out` and alpha bytes in
// `alpha`. The layout is chosen by FPngBits, the PNG bits per pixel (alpha included) that
// ChooseFormat set.
void TPngReadStream::ConvertRow(std::span<const uint8_t> row, uint32_t pixels,
                                std::span<uint8_t> out, std::span<uint8_t> alpha) const {
  const size_t n = pixels;
  switch (FPngBits) {
    case 1:
    case 4:
    // These layouts (1, 4 and 8 bits with no alpha) match the bitmap's bytes exactly, so the row
    // is copied as is.
    case 8: std::memcpy(out.first(row.size()).data(), row.data(), row.size()); return;
    case 2:  // each 2-bit sample becomes a nibble
      // Example: the byte 0b11010010 holds pixels 3, 1, 0 and 2, which become the bytes 0x31 and
      // 0x02. With an odd count, the last low nibble is 0.
      for (size_t k = 0; k < n; k += 2) {
        const uint32_t hi = (row[k / 4] >> (6 - 2 * (k % 4))) & 3;
        const uint32_t lo = k + 1 < n ? (row[(k + 1) / 4] >> (6 - 2 * ((k + 1) % 4))) & 3 : 0;
        out[k / 2] = static_cast<uint8_t>(hi << 4 | lo);
      }
      return;
    default: break;
  }
  if (FColorType == 0) {
    // Only the first byte of each grey sample is kept, which is the high byte for 16 bits. The
    // alpha sits one byte after it for 8-bit samples and two bytes after for 16-bit samples.
    const size_t stride =
        static_cast<size_t>(FPngBits / 8);  // 2 (16-bit grey or 8-bit grey+alpha) or 4
    const size_t alphaAt = FBitDepth == 16 ? 2 : 1;
    for (size_t k = 0; k < n; ++k) {
      const size_t p = k * stride;
      out[k] = row[p];
      // Inverted because the alpha bitmap uses 0 for opaque, whereas PNG uses 255.
      if (FAlpha) alpha[k] = static_cast<uint8_t>(~row[p + alphaAt]);
    }
    return;
  }
  // Colour: red, green, blue (and alpha), 8 or 16 bits per sample; the high byte is kept.
  const size_t sample = FBitDepth == 16 ? 2 : 1;
  const size_t stride = sample * (FAlpha ? 4 : 3);
  const uint8_t* p = row.subspan(0, n * stride).data();
  if (FHighColor) {
    for (size_t k = 0; k < n; ++k, p += stride) {
      // Packs 5-6-5 and stores the result low byte first. Example: r=255, g=128, b=0 gives 31<<11
      // | 32<<5 = 0xFC00, stored as bytes 0x00, 0xFC. This runs only with 8-bit samples, so
      // `sample` is 1.
      const uint32_t w = (p[0] >> 3) << 11 | (p[sample] >> 2) << 5 | p[2 * sample] >> 3;
      out[2 * k] = static_cast<uint8_t>(w);
      out[2 * k + 1] = static_cast<uint8_t>(w >> 8);
      if (FAlpha) alpha[k] = static_cast<uint8_t>(~p[3 * sample]);
    }
    return;
  }
  uint8_t* q = out.subspan(0, n * 3).data();
  if (!FAlpha && sample == 1) {
    // Bitmap rows store blue, green, red, so each triple is reversed.
    for (size_t k = 0; k < n; ++k, p += 3, q += 3) {
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
    }
    return;
  }
  for (size_t k = 0; k < n; ++k, p += stride, q += 3) {
    q[0] = p[2 * sample];
    q[1] = p[sample];
    q[2] = p[0];
    if (FAlpha) alpha[k] = static_cast<uint8_t>(~p[3 * sample]);
  }
}

// Writes pixel k of an interlaced pass to column ColumnStart + k*ColumnStep of row `y`. For 1- and
// 4-bit pixels it changes only that pixel's bits, so pixels that other passes placed in the same
// byte are kept.
void TPngReadStream::PlaceRow(const TPngPass& pass, uint32_t y, std::span<const uint8_t> converted,
                              std::span<const uint8_t> alpha) {
  TBitmap& bitmap = Bitmap();
  const auto row = std::span(bitmap.ScanLine(static_cast<int32_t>(y)),
                             static_cast<size_t>(bitmap.ScanLineSize()));
  const size_t start = pass.ColumnStart, step = pass.ColumnStep;
  switch (FBitsPerPixel) {
    case 1:
      for (size_t k = 0, x = start; k < pass.Width; ++k, x += step) {
        const uint32_t bit = (converted[k / 8] >> (7 - k % 8)) & 1;
        // Example: x=3 gives the mask 0x80>>3 = 0x10 in byte 0.
        const auto mask = static_cast<uint8_t>(0x80 >> (x % 8));
        row[x / 8] = static_cast<uint8_t>(bit ? row[x / 8] | mask : row[x / 8] & ~mask);
      }
      break;
    case 4:
      for (size_t k = 0, x = start; k < pass.Width; ++k, x += step) {
        // Example: x=5 is the low nibble of byte 2.
        const uint32_t v = (converted[k / 2] >> (k % 2 ? 0 : 4)) & 15;
        uint8_t& b = row[x / 2];
        b = static_cast<uint8_t>(x % 2 ? (b & 0xF0) | v : (b & 0x0F) | v << 4);
      }
      break;
    default: {
      // Handles 8-, 16- and 24-bit pixels, which are copied whole bytes at a time.
      const size_t bytes = static_cast<size_t>(FBitsPerPixel / 8);
      for (size_t k = 0, x = start; k < pass.Width; ++k, x += step)
        std::memcpy(row.subspan(x * bytes, bytes).data(),
                    converted.subspan(k * bytes, bytes).data(), bytes);
      break;
    }
  }
  if (FAlpha && AlphaTarget != nullptr) {
    const auto target = std::span(AlphaTarget->ScanLine(static_cast<int32_t>(y)),
                                  static_cast<size_t>(AlphaTarget->ScanLineSize()));
    for (size_t k = 0, x = start; k < pass.Width; ++k, x += step) target[x] = alpha[k];
  }
}

// For palette transparency, reads each pixel's palette index and writes 255 minus that entry's
// tRNS value, so a fully opaque entry gives 0. It returns without marking the mask built when the
// image has more than 8 bits per pixel or the target's size differs.
void TPngReadStream::BuildAlphaMask() {
  TBitmap& image = Bitmap();
  const int32_t bits = PixelFormatBits(image.PixelFormat());
  if (bits > 8 || AlphaTarget->Width() != image.Width() || AlphaTarget->Height() != image.Height())
    return;
  for (int32_t y = 0; y < image.Height(); ++y) {
    const auto src =
        std::span<const uint8_t>(image.ScanLine(y), static_cast<size_t>(image.ScanLineSize()));
    const auto dst =
        std::span(AlphaTarget->ScanLine(y), static_cast<size_t>(AlphaTarget->ScanLineSize()));
    for (size_t x = 0; x < static_cast<size_t>(image.Width()); ++x) {
      const size_t bitPos = x * static_cast<size_t>(bits);
      // Example: bits=4, x=3 gives bitPos 12, so byte 1 shifted by 8-4-4 = 0, which is the low
      // nibble.
      const uint32_t index = (src[bitPos / 8] >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
      dst[x] = static_cast<uint8_t>(255 - FAlphaTable[index]);
    }
  }
  FAlphaMaskBuilt = true;
}

}  // namespace pictrove
