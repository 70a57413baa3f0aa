// Export of image records as pictures: the record drawn over a background colour into an
// opaque bitmap, then written as BMP, GIF or PNG.
#pragma once

#include <string>

#include "platform/bitmap.h"
#include "platform/byte_view.h"
#include "resource/resource.h"

namespace pictrove {

// The record's colour image as a BMP file image: its info header with biHeight set to the
// image's own height (ImageHeight), its colour table and its colour rows. Raises the measures'
// errors, and EBoundsError when the record holds fewer bytes than its header gives.
std::vector<uint8_t> ColorImageOf(const TResource& res);

// The record's mask as a 1-bit BMP file image: the info header as above with 1 bit per
// pixel, biSizeImage = AndMaskSize and biClrUsed = 2; the colour entries are the record's
// first and last colour-table entries; then the mask rows (1 = transparent).
std::vector<uint8_t> MaskImageOf(const TResource& res);

// A bitmap in the pixel format and palette of `like` whose pixels have every bit set where
// `mask` (a 1-bit bitmap of the same size) holds 1 and are 0 where it holds 0. Raster
// operations with it act on pixel values, whatever colours the palette gives those values.
TBitmap ExpandMask(const TBitmap& like, const TBitmap& mask);

// Renders `res` into `bitmap`: the image's own pixels where its mask bit is 0, `backColor`
// where it is 1 (screen-inverting pixels included). The bitmap has the image's own width and
// height, the record's bits per pixel and its colour table. A PNG record is decoded and
// blended by its alpha over `backColor` into a 24-bit bitmap of the image's size.
void ResToBitmap(const TResource& res, TBitmap& bitmap, TColor backColor);

// The picture saves write their file as WriteWholeFile does, with `mode`.

// Render and write basePath + ".bmp" (an uncompressed BMP at the record's bits per pixel).
void SaveResAsBmpFile(const TResource& res, const std::string& basePath, TColor backColor, WriteMode mode = WriteMode::Replace);

// Render and write basePath + ".gif". A 2-colour record (1 bit per pixel) writes nothing.
void SaveResAsGifFile(const TResource& res, const std::string& basePath, TColor backColor, WriteMode mode = WriteMode::Replace);

// False for a record that SaveResAsGifFile does not write: a 2-colour image, which renders at
// 1 bit per pixel.
bool GifSaveWrites(const TResource& res);

// Render and write basePath + ".png" with the PNG graphic's default settings.
void SaveResAsPngFile(const TResource& res, const std::string& basePath, TColor backColor, WriteMode mode = WriteMode::Replace);

}  // namespace pictrove
