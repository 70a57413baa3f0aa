#include "resource/bitmap_export.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "codecs/gif/gif_file.h"
#include "codecs/png/png_graphic.h"
#include "platform/checked.h"
#include "resource/png_icon.h"

namespace pictrove {

namespace {

constexpr int32_t kFileHeaderSize = 14;
constexpr int32_t kBmpHeadersSize = kFileHeaderSize + kInfoHeaderSize;  // 54

// BITMAPINFOHEADER field offsets.
constexpr size_t kBiHeight = 8;
constexpr size_t kBiBitCount = 14;
constexpr size_t kBiSizeImage = 20;
constexpr size_t kBiClrUsed = 32;

void PutFileHeader(std::vector<uint8_t>& out, int32_t fileSize, int32_t offBits) {
  PutU8(out, 'B');
  PutU8(out, 'M');
  PutU32(out, Narrow<uint32_t>(fileSize));
  PutU16(out, 0);
  PutU16(out, 0);
  PutU32(out, Narrow<uint32_t>(offBits));
}

// The record's info header with biHeight set to the image's own height: the colour rows alone
// make the picture, as wide and as high as the image.
std::vector<uint8_t> PictureInfoHeader(ByteView header) {
  std::vector<uint8_t> info;
  PutBytes(info, header.Sub(0, kInfoHeaderSize));
  StoreU32(info.data() + kBiHeight, static_cast<uint32_t>(ImageHeight(header)));
  return info;
}

}  // namespace

std::vector<uint8_t> ColorImageOf(const TResource& res) {
  const ByteView header = GetResHeaderView(res);
  const int32_t palette = PaletteSize(header);
  const int32_t tableAndRows = CheckedAdd(palette, XorMaskSize(header));
  const ByteView body = header.Sub(kInfoHeaderSize, Narrow<uint32_t>(tableAndRows));

  std::vector<uint8_t> out;
  out.reserve(kBmpHeadersSize + body.Size());
  PutFileHeader(out, CheckedAdd(kBmpHeadersSize, tableAndRows), CheckedAdd(kBmpHeadersSize, palette));
  PutBytes(out, ByteView(PictureInfoHeader(header)));
  PutBytes(out, body);
  return out;
}

std::vector<uint8_t> MaskImageOf(const TResource& res) {
  const ByteView header = GetResHeaderView(res);
  const ByteView all = res.View();
  const int32_t andSize = AndMaskSize(header);
  const ByteView rows = all.Sub(GetResAndBits(res), Narrow<uint32_t>(andSize));
  constexpr int32_t kMaskOffBits = kBmpHeadersSize + 8;  // 62: two colour entries

  std::vector<uint8_t> info = PictureInfoHeader(header);
  StoreU16(info.data() + kBiBitCount, 1);
  StoreU32(info.data() + kBiSizeImage, Narrow<uint32_t>(andSize));
  StoreU32(info.data() + kBiClrUsed, 2);

  std::vector<uint8_t> out;
  out.reserve(kMaskOffBits + rows.Size());
  PutFileHeader(out, CheckedAdd(kMaskOffBits, andSize), kMaskOffBits);
  PutBytes(out, ByteView(info));
  // Without a colour table these are the first colour-row bytes and biClrImportant; the
  // rendering reads the mask by pixel value, so they only colour the mask picture itself.
  PutBytes(out, all.Sub(GetResPalette(res), 4));
  PutBytes(out, all.Sub(GetResLastColor(res), 4));
  PutBytes(out, rows);
  return out;
}

TBitmap ExpandMask(const TBitmap& like, const TBitmap& mask) {
  TBitmap expanded(like);
  const int32_t width = std::min(like.Width(), mask.Width());
  const int32_t height = std::min(like.Height(), mask.Height());
  for (int32_t y = 0; y < like.Height(); ++y)
    for (int32_t x = 0; x < like.Width(); ++x)
      expanded.SetPixelValue(x, y, x < width && y < height && mask.PixelValue(x, y) != 0 ? 0xFFFFFFFFu : 0u);
  return expanded;
}

namespace {

// A PNG record drawn over the background: its decoded pixels blended by their alpha into an
// opaque 24-bit bitmap of the image's own size.
void PngResToBitmap(const TResource& res, TBitmap& bitmap, TColor backColor) {
  const RgbaImage image = RenderPngIcon(GetResImageData(res));
  const uint8_t back[3] = {RedOf(backColor), GreenOf(backColor), BlueOf(backColor)};
  bitmap = TBitmap(image.width, image.height, pf24bit);
  size_t at = 0;
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x, at += 4) {
      const uint32_t alpha = image.rgba[at + 3];
      uint8_t rgb[3];
      for (size_t c = 0; c < 3; ++c) {
        rgb[c] = static_cast<uint8_t>((image.rgba[at + c] * alpha + back[c] * (255 - alpha) + 127) / 255);
      }
      bitmap.SetPixel(x, y, MakeColor(rgb[0], rgb[1], rgb[2]));
    }
  }
}

}  // namespace

// The masking works on pixel values: the mask becomes 0 at opaque pixels and all bits set at
// transparent ones in the colour image's own format. With the usual colour tables (black
// first, white last) this is exactly what drawing the 2-colour mask gives; it also keeps the
// background where the mask's colours would not map to those values (a table whose last
// colour appears earlier, or an image without a colour table).
void ResToBitmap(const TResource& res, TBitmap& bitmap, TColor backColor) {
  if (res.FPngImage) return PngResToBitmap(res, bitmap, backColor);
  TBitmap color;
  color.LoadFromBytes(ByteView(ColorImageOf(res)));
  TBitmap mono;
  mono.LoadFromBytes(ByteView(MaskImageOf(res)));
  TBitmap mask = ExpandMask(color, mono);

  bitmap = color;
  bitmap.Fill(backColor);
  bitmap.Draw(0, 0, mask, cmSrcAnd);    // opaque pixels 0, the background elsewhere
  mask.Invert();                        // opaque pixels all ones, transparent ones 0
  color.Draw(0, 0, mask, cmSrcAnd);     // the image at opaque pixels, 0 elsewhere
  bitmap.Draw(0, 0, color, cmSrcPaint);
}

void SaveResAsBmpFile(const TResource& res, const std::string& basePath, TColor backColor, WriteMode mode) {
  TBitmap bitmap;
  ResToBitmap(res, bitmap, backColor);
  bitmap.SaveToFile(basePath + ".bmp", mode);
}

void SaveResAsGifFile(const TResource& res, const std::string& basePath, TColor backColor, WriteMode mode) {
  auto bitmap = std::make_unique<TBitmap>();
  ResToBitmap(res, *bitmap, backColor);
  if (bitmap->PixelFormat() == pf1bit) return;  // 2-colour pictures are not written as GIF
  TGifFile gif;
  gif.AddBitmap(std::move(bitmap));
  gif.SaveToFile(basePath + ".gif", mode);
}

bool GifSaveWrites(const TResource& res) { return res.FPngImage || InfoBitCount(GetResHeaderView(res)) != 1; }

void SaveResAsPngFile(const TResource& res, const std::string& basePath, TColor backColor, WriteMode mode) {
  TBitmap bitmap;
  ResToBitmap(res, bitmap, backColor);
  TPngGraphic png;
  png.AssignFrom(bitmap);
  png.SavePngFile(basePath + ".png", mode);
}

}  // namespace pictrove
