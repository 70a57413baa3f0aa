#include "resource/picture_import.h"

#include <memory>
#include <utility>

#include "codecs/png/png_graphic.h"
#include "platform/checked.h"
#include "resource/bitmap_export.h"
#include "resource/res_image.h"

namespace pictrove {

namespace {

constexpr int64_t kFileHeaderSize = 14;
constexpr size_t kBiHeight = 8;

bool IsIconSide(int32_t side) { return side == 16 || side == 32 || side == 48 || side == 64 || side == 128; }

// Transparent pixels become colour value 0, all others keep their value. The mask is applied
// by pixel value, so this holds whatever colours the palette gives those values.
void BlackenTransparent(TBitmap& image, const TBitmap& mask) {
  TBitmap opaque = ExpandMask(image, mask);
  opaque.Invert();
  image.Draw(0, 0, opaque, cmSrcAnd);
}

}  // namespace

bool IsIconBitmapFile(ByteView file) {
  if (file.Size() < 26) return false;
  return file.Matches(0, "BM") && file.U32(14) == kInfoHeaderSize && file.I32(18) == file.I32(22) &&
         IsIconSide(file.I32(18));
}

void BitmapToRes(TResource& res, ByteView bmp) {
  AppendDirHeader(res, 0, kResIcon);
  TBitmap image;
  image.LoadFromBytes(bmp);
  // A 5-6-5 bitmap is written with bit-field masks between its header and its rows, which an
  // icon image cannot hold; 24 bits keep every one of its colours.
  if (image.PixelFormat() == pf16bit) image.SetPixelFormat(pf24bit);

  TBitmap mask(image);
  mask.Mask(image.TransparentColor());  // 1 (white) where the picture is transparent
  BlackenTransparent(image, mask);

  const std::vector<uint8_t> colorFile = image.SaveToBytes();
  const ByteView written(colorFile);
  const ByteView header = written.Sub(kFileHeaderSize, written.Size() - kFileHeaderSize);
  std::vector<uint8_t> info;
  PutBytes(info, header.Sub(0, kInfoHeaderSize));
  StoreU32(info.data() + kBiHeight, static_cast<uint32_t>(CheckedMul(2, InfoWidth(header))));
  const ByteView icon(info);

  // Only icon-shaped and fitted pictures come here; a wider one is refused, not stored as 0.
  if (InfoWidth(icon) > 255) throw ERangeError();
  AppendDirEntry(res, icon, DibSize(icon));
  res.WriteBytes(icon);
  res.WriteBytes(header.Sub(kInfoHeaderSize, Narrow<uint32_t>(CheckedAdd(PaletteSize(icon), XorMaskSize(icon)))));

  const std::vector<uint8_t> maskFile = mask.SaveToBytes();
  const ByteView maskView(maskFile);
  res.WriteBytes(maskView.Sub(maskView.U32(10), Narrow<uint32_t>(AndMaskSize(icon))));
}

TRect IconFitRect(int32_t width, int32_t height, int32_t size) {
  int64_t w = width;
  int64_t h = height;
  if (height > size || width > size) {
    if (height > width) {
      h = size;
      w = int64_t{width} * size / height;
    } else {
      w = size;
      h = int64_t{height} * size / width;
    }
  }
  const auto left = static_cast<int32_t>((size - w) / 2);
  const auto top = static_cast<int32_t>((size - h) / 2);
  return {left, top, left + static_cast<int32_t>(w), top + static_cast<int32_t>(h)};
}

TBitmap FitIntoIconSize(const TBitmap& source) {
  const TPixelFormat format = IsPaletteFormat(source.PixelFormat()) ? source.PixelFormat() : pf8bit;
  TBitmap target(kStandardIconSize, kStandardIconSize, format);
  if (format == source.PixelFormat() && !source.Palette().empty()) target.SetPalette(source.Palette());
  target.Fill(source.TransparentColor());
  target.StretchDraw(IconFitRect(source.Width(), source.Height(), kStandardIconSize), source);
  return target;
}

void TResImage::LoadIconBitmap(ByteView bmp) {
  auto res = std::make_unique<TResource>();
  BitmapToRes(*res, bmp);
  Append(std::move(res));
}

void TResImage::LoadAnyBitmap(ByteView bmp) {
  TBitmap source;
  source.LoadFromBytes(bmp);
  const std::vector<uint8_t> fitted = FitIntoIconSize(source).SaveToBytes();
  LoadIconBitmap(ByteView(fitted));
}

// Per-pixel transparency of the PNG is not carried over: the decoded image alone is fitted.
void TResImage::LoadPngPicture(ByteView png) {
  TMemoryStream stream;
  stream.Assign(std::vector<uint8_t>(png.Bytes(0, png.Size()), png.Bytes(0, png.Size()) + png.Size()));
  TPngGraphic graphic;
  graphic.LoadPng(stream);
  TBitmap decoded;
  graphic.AssignInto(decoded);
  const std::vector<uint8_t> bmp = decoded.SaveToBytes();
  LoadAnyBitmap(ByteView(bmp));
}

}  // namespace pictrove
