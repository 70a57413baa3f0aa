// PNG images where icons are stored: the PNG data of an RT_ICON or RT_CURSOR resource, of an
// icon-file entry, or embedded in any file. Such an image is recognised by its signature and
// IHDR chunk, measured for a directory entry, checked by decoding it, and rendered to RGBA.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/byte_view.h"
#include "platform/icon_render.h"
#include "resource/resource.h"

namespace pictrove {

// The largest side a directory entry can describe (stored there as 0): the limit of PNG images
// in icon files and of those the header search finds.
constexpr uint32_t kMaxPngIconSide = 256;
// The largest side of PNG data taken from an RT_ICON or RT_CURSOR resource, where larger images
// are stored; a side over 255 is stored in the record's entry as 0.
constexpr uint32_t kMaxResourcePngSide = 1024;

// What the IHDR chunk says, and the directory-entry values that follow from it.
struct PngIconInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t bitDepth = 0;
  uint8_t colorType = 0;
  uint16_t bitCount = 0;     // bits per pixel: depth times samples per pixel
  uint8_t colorCount = 0;    // colour-count byte: 2^bits below 8 bits per pixel, else 0
};

// The signature followed by an IHDR chunk of 13 bytes with a non-zero size and a colour type
// and depth that PNG defines; nullopt for anything else.
std::optional<PngIconInfo> ReadPngIconInfo(ByteView data);

// The most chunks an icon's PNG data is walked through: 256 x 256 pixels at 64 bits are at most
// about 0.5 MiB of image data, 64 IDAT chunks of the usual 8 KiB, next to a few ancillary ones.
// The bound keeps the search of a file linear however its bytes are made: the chunk chains of
// signatures nested in each other's chunks can merge.
constexpr size_t kMaxIconPngChunks = 256;

// The length of the PNG data from its signature up to and including the IEND chunk, walking
// the chunk lengths; nullopt when the chunks run past the end of `data` first, when a chunk
// type is not four ASCII letters, or after kMaxIconPngChunks chunks.
std::optional<size_t> PngLengthThroughIend(ByteView data);

// Reads up to `count` bytes at `offset` into `buffer`; fewer only where the data ends.
using ReadBytesAt = std::function<size_t(uint64_t offset, uint8_t* buffer, size_t count)>;

// The same walk over `size` bytes read through `readAt`, for data that is not in memory; the
// signature is taken as checked.
std::optional<uint64_t> PngLengthThroughIend(uint64_t size, const ReadBytesAt& readAt);

// Candidates are checked by decoding them, and a file can nest any number of signatures whose
// chunks all end at one far IEND, or name one piece of data under many lengths. So the bytes a
// file's readers hand to the decoder are bounded: twice the file's size and a little more, far
// above what the images of a real file take (each is decoded once); when that is spent, the
// rest counts as unreadable.
size_t PngDecodeBudget(size_t fileSize);

// True when `png` is PNG data with each side from 1 to `maxSide` that our decoder reads without
// an error. Malformed data is simply not an image.
bool IsReadablePngIcon(ByteView png, uint32_t maxSide = kMaxPngIconSide);

// Decodes PNG image data to RGBA, alpha kept (an image without transparency is opaque).
// Raises the decoder's errors for malformed data.
RgbaImage RenderPngIcon(ByteView png);

// Builds the empty record `res` as a single-image icon or cursor file holding `png` whole: the
// entry's width and height from IHDR (EntryMeasure: 0 above 255), its colour count and bit
// count from the colour type and depth, one plane for an icon and `hotSpot` for a cursor.
// Raises ERangeError when `png` is not PNG data of at most kMaxResourcePngSide a side.
void BuildPngRecord(TResource& res, uint16_t typeCode, ByteView png, HotSpot hotSpot = {});

}  // namespace pictrove
