// The image record: one icon or cursor held as the bytes of a complete single-image .ICO/.CUR
// file (6-byte header, one 16-byte directory entry with image offset 22, then the image data),
// and the measures of an icon image computed from its bitmap info header.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/streams.h"

namespace pictrove {

enum ResType : uint16_t { kResUnknown = 0, kResIcon = 1, kResCursor = 2 };

constexpr int32_t kIconDirHeaderSize = 6;
constexpr int32_t kIconDirEntrySize = 16;
constexpr int32_t kRecordImageOffset = kIconDirHeaderSize + kIconDirEntrySize;  // 22
constexpr int32_t kInfoHeaderSize = 40;

// File extensions by type code (index type code - 1).
inline constexpr const char* IconExtensions[2] = {".ICO", ".CUR"};

// The file extension of a type code; raises ERangeError for a code other than 1 or 2.
const char* IconExtension(uint32_t typeCode);

class TResource : public TMemoryStream {
 public:
  // Set by a reader with modern images on when the image data is PNG rather than a bitmap
  // (info header, colour table, colour rows, mask). Every consumer then reads it as PNG; a
  // record read without the switch is a bitmap record whatever its bytes.
  bool FPngImage = false;
};

// Fields of a BITMAPINFOHEADER by their published names.
inline int32_t InfoWidth(ByteView header) { return header.I32(4); }
inline int32_t InfoHeight(ByteView header) { return header.I32(8); }
inline uint16_t InfoPlanes(ByteView header) { return header.U16(12); }
inline uint16_t InfoBitCount(ByteView header) { return header.U16(14); }

// The image's own height: half the height field, which counts the colour rows and the mask
// rows, whatever its sign. A square image's is its width.
int32_t ImageHeight(ByteView header);

// Measures, each in checked signed 32-bit arithmetic (EIntOverflow on overflow). The header
// overloads take a view that starts at a BITMAPINFOHEADER. The colour rows and the mask have
// biWidth pixels a row and ImageHeight rows, so a tall or wide image is measured as stored.
int32_t RowBytes(int32_t width, int32_t bitCount);
int32_t ColorCount(ByteView header);
int32_t PaletteSize(ByteView header);
int32_t XorMaskSize(ByteView header);
int32_t AndMaskSize(ByteView header);
int32_t DibSize(ByteView header);

// A width or height as a directory or group entry stores it in a field of type Field (a byte,
// or a group cursor's word): the measure itself when the field holds it, else 0 (as 256 pixels
// are stored in a byte; the image's own header then says its size). A negative measure is no
// size at all and raises ERangeError.
template <typename Field>
Field EntryMeasure(int64_t measure) {
  if (measure < 0) throw ERangeError();
  return measure > std::numeric_limits<Field>::max() ? Field{0} : static_cast<Field>(measure);
}

// The colour-count byte of a directory entry the system fills itself: 2^bits below 8 bits
// per pixel, 0 from 8 bits up.
uint8_t ColorCountByte(uint16_t bitCount);

// Accessors on a record. Positions are byte offsets into the record's memory.
uint16_t GetResType(const TResource& res);
uint8_t GetResWidth(const TResource& res);
uint8_t GetResHeight(const TResource& res);
// The width and height as shown and sorted: the entry's byte, or where it holds 0 (256 pixels,
// or a measure a byte cannot hold) the image's own, from its PNG header when the image data is
// PNG and from its info header otherwise; 0 when the record holds neither.
int32_t GetResImageWidth(const TResource& res);
int32_t GetResImageHeight(const TResource& res);
// ColorCount of the info header; a PNG record's colour-count byte.
int32_t GetResColors(const TResource& res);
int32_t GetResDibSize(const TResource& res);
int32_t GetResEntry(const TResource& res);
int32_t GetResHeader(const TResource& res);
int32_t GetResPalette(const TResource& res);
int32_t GetResXorBits(const TResource& res);
int32_t GetResAndBits(const TResource& res);
int32_t GetResLastColor(const TResource& res);

// The view from the record's info header to the end of the record.
ByteView GetResHeaderView(const TResource& res);
// The record's image data, DibSize bytes from its info header; EBoundsError when the record
// holds fewer. A PNG record's image data is everything after its directory entry.
ByteView GetResImageData(const TResource& res);

// A cursor's hot spot: the two words after a cursor entry's reserved byte, and the first four
// bytes of an RT_CURSOR resource.
struct HotSpot {
  uint16_t x = 0;
  uint16_t y = 0;
};
// Where a record's entry holds them (an icon's planes and bit count).
constexpr int32_t kResHotSpotOffset = kIconDirHeaderSize + 4;

// Appends the 6-byte directory header to an empty record.
void AppendDirHeader(TResource& res, uint16_t reserved, uint16_t typeCode);

// A directory entry as the system fills it for an image found by its info header: width and
// own height (EntryMeasure), colour-count byte, `hotSpot` in the words after the reserved byte
// (0, 0 for an icon), `imageSize` bytes at offset 22.
void AppendDirEntry(TResource& res, ByteView header, int32_t imageSize, HotSpot hotSpot = {});

// The cause given to an overflow or range error that image data raised because it is PNG
// data, not a bitmap info header.
inline constexpr const char* kPngImageCause = "PNG-compressed image";

// The PNG signature as text, for matching it in loaded bytes.
inline constexpr std::string_view kPngSignatureText("\x89PNG\r\n\x1a\n", 8);

// True when `imageData` starts with the PNG signature.
bool IsPngImageData(ByteView imageData);

// Gives `error` the cause kPngImageCause when it is an overflow or range error and the
// image data is PNG data.
void ExplainImageError(Error& error, ByteView imageData);

// Writes the record unchanged to basePath + ".ICO" or ".CUR" by its type code.
void SaveResAsIconFile(const TResource& res, const std::string& basePath, WriteMode mode = WriteMode::Replace);

}  // namespace pictrove
