#include "resource/transparent_export.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "codecs/gif/color_quantizer.h"
#include "codecs/gif/gif_file.h"
#include "codecs/png/png_graphic.h"
#include "platform/checked.h"
#include "platform/icon_render.h"
#include "resource/res_to_icon.h"

namespace pictrove {

namespace {

constexpr int32_t kGifMaxOpaqueColors = 255;  // one entry stays for the transparent pixels
constexpr uint8_t kGifOpaqueAlpha = 128;      // GIF has no partial transparency

TColor ColorAt(const RgbaImage& image, size_t pixel) {
  return MakeColor(image.rgba[4 * pixel], image.rgba[4 * pixel + 1], image.rgba[4 * pixel + 2]);
}

uint8_t AlphaAt(const RgbaImage& image, size_t pixel) { return image.rgba[4 * pixel + 3]; }

// A colour none of the opaque pixels has, so that the encoder keeps the transparent pixels
// apart from every opaque colour when it numbers the colours.
TColor UnusedColor(const std::unordered_set<TColor>& used) {
  TColor color = MakeColor(255, 0, 255);
  while (used.count(color) != 0) color = (color + 1) & 0xFFFFFF;
  return color;
}

// GIF 87a from our encoder becomes 89a with a graphic control extension before the image:
// no disposal, no delay, transparency flag set for `index`.
std::vector<uint8_t> MarkTransparent(const std::vector<uint8_t>& gif, uint8_t index) {
  const ByteView file(gif);
  const uint8_t flags = file.U8(10);
  const size_t tableSize = (flags & 0x80) != 0 ? 3u * (2u << (flags & 7)) : 0;
  const size_t imageAt = 13 + tableSize;
  std::vector<uint8_t> out;
  PutBytes(out, file.Sub(0, imageAt));
  out[3] = '8';
  out[4] = '9';
  out[5] = 'a';
  out.insert(out.end(), {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, index, 0x00});
  PutBytes(out, file.Sub(imageAt, gif.size() - imageAt));
  return out;
}

}  // namespace

std::vector<uint8_t> EncodeRgbaPng(const RgbaImage& image) {
  TPngGraphic png;
  TBitmap colors(image.width, image.height, pf24bit);
  TBitmap& alpha = png.AlphaBitmap();
  alpha = TBitmap(image.width, image.height, pf8bit);
  size_t pixel = 0;
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x, ++pixel) {
      colors.SetPixel(x, y, ColorAt(image, pixel));
      alpha.SetPixelValue(x, y, 255u - AlphaAt(image, pixel));  // the alpha bitmap holds 255 - alpha
    }
  }
  png.AssignFrom(colors);
  png.HasAlpha = true;
  TMemoryStream out;
  png.SavePng(out);
  return out.Bytes();
}

void SaveResAsTransparentPngFile(const TResource& res, const std::string& basePath, WriteMode mode) {
  const std::vector<uint8_t> png = EncodeRgbaPng(ResToIcon(res));
  WriteWholeFile(basePath + ".png", ByteView(png), mode);
}

void SaveResAsTransparentGifFile(const TResource& res, const std::string& basePath, WriteMode mode) {
  const RgbaImage image = ResToIcon(res);
  const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);

  std::unordered_map<TColor, uint32_t> counts;
  bool anyTransparent = false;
  for (size_t i = 0; i < pixels; ++i) {
    if (AlphaAt(image, i) >= kGifOpaqueAlpha) {
      ++counts[ColorAt(image, i)];
    } else {
      anyTransparent = true;
    }
  }
  // Opaque colours beyond 255 are reduced, each taking its palette colour.
  std::unordered_map<TColor, TColor> reduced;
  if (anyTransparent && counts.size() > static_cast<size_t>(kGifMaxOpaqueColors)) {
    std::vector<TColorCount> histogram;
    histogram.reserve(counts.size());
    for (const auto& [color, count] : counts) histogram.push_back({color, count});
    const TReducedColors palette = MedianCut(std::move(histogram), kGifMaxOpaqueColors);
    for (const auto& [color, index] : palette.mapping) reduced[color] = palette.palette[index];
  }
  std::unordered_set<TColor> used;
  for (const auto& [color, count] : counts) used.insert(reduced.empty() ? color : reduced.at(color));
  const TColor clear = UnusedColor(used);

  auto bitmap = std::make_unique<TBitmap>(image.width, image.height, pf24bit);
  size_t pixel = 0;
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x, ++pixel) {
      TColor color = clear;
      if (AlphaAt(image, pixel) >= kGifOpaqueAlpha) {
        color = ColorAt(image, pixel);
        if (!reduced.empty()) color = reduced.at(color);
      }
      bitmap->SetPixel(x, y, color);
    }
  }
  TGifFile gif;
  gif.AddBitmap(std::move(bitmap));
  gif.ConvertBitmaps();
  TMemoryStream encoded;
  gif.SaveToStream(encoded);
  if (!anyTransparent) return encoded.SaveToFile(basePath + ".gif", mode);
  const int32_t index = gif.GlobalColorTable().IndexOf(static_cast<uint32_t>(clear));
  if (index < 0) throw ERangeError();  // the encoder keeps every colour of 256 or fewer
  const std::vector<uint8_t> marked = MarkTransparent(encoded.Bytes(), static_cast<uint8_t>(index));
  WriteWholeFile(basePath + ".gif", ByteView(marked), mode);
}

}  // namespace pictrove
