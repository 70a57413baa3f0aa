// A 32-bit icon image whose alpha channel holds every kind of pixel: transparent, partly and
// wholly opaque, each with a colour of its own.
#pragma once

#include <QColor>

#include "support/icon_bytes.h"

namespace pictrove::test {

// The colour and alpha of pixel (x, y), rows top-down.
inline QRgb AlphaPixel(int x, int y) { return qRgba((x * 16) % 256, (y * 8) % 256, 200, (x * 37 + y * 11) % 256); }

// Image data `width` x `height` at 32 bits per pixel whose pixels are AlphaPixel; the mask is
// all 0, so the alpha alone says what is transparent.
inline Bytes AlphaImage(int width, int height) {
  Bytes image = InfoHeader(width, 2 * height, 32);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const QRgb pixel = AlphaPixel(x, y);
      image.insert(image.end(), {static_cast<uint8_t>(qBlue(pixel)), static_cast<uint8_t>(qGreen(pixel)),
                                 static_cast<uint8_t>(qRed(pixel)), static_cast<uint8_t>(qAlpha(pixel))});
    }
  }
  image.resize(image.size() + static_cast<size_t>((width + 31) / 32 * 4 * height), 0);
  return image;
}

}  // namespace pictrove::test
