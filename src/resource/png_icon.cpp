/*
 * Reads the IHDR chunk of PNG data to measure it, walks its chunk lengths to find where it ends,
 * checks it with a decoder pass, renders it to RGBA, and wraps it whole in a one-image icon or
 * cursor record. ReadPngIconInfo is the first gate for both IsReadablePngIcon and BuildPngRecord.
 * The in-memory PngLengthThroughIend reads its view through the callback form, so both overloads
 * share one walk. No state is kept between calls.
 */
#include "resource/png_icon.h"

#include <cstring>

#include "codecs/png/png_graphic.h"
#include "platform/checked.h"

namespace pictrove {

namespace {

constexpr int64_t kSignatureSize = 8;
constexpr uint64_t kChunkFrameSize = 12;  // length, type, CRC
constexpr uint32_t kIhdrLength = 13;

// Samples per pixel of a colour type, 0 for one PNG does not define; with the depths allowed.
int SamplesOf(uint8_t colorType, uint8_t depth) {
  // Depths 1, 2 and 4 are allowed only for grey (type 0) and palette (type 3) images, and palette
  // images stop at 8 bits. Example: type 6 at depth 8 gives 4 samples.
  const bool low = depth == 1 || depth == 2 || depth == 4;
  switch (colorType) {
    case 0: return low || depth == 8 || depth == 16 ? 1 : 0;
    case 3: return low || depth == 8 ? 1 : 0;
    case 2: return depth == 8 || depth == 16 ? 3 : 0;
    case 4: return depth == 8 || depth == 16 ? 2 : 0;
    case 6: return depth == 8 || depth == 16 ? 4 : 0;
    default: return 0;
  }
}

bool IsChunkType(const uint8_t* type) {
  for (int i = 0; i < 4; ++i) {
    // Clearing bit 5 folds lower case onto upper case, so both "IDAT" and "tEXt" pass, while any
    // byte outside the two letter ranges fails.
    const uint8_t c = type[i] & 0xDF;  // upper case
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

void Fill(TMemoryStream& stream, ByteView png) {
  stream.Assign(std::vector<uint8_t>(png.Bytes(0, png.Size()), png.Bytes(0, png.Size()) + png.Size()));
}

}  // namespace

size_t PngDecodeBudget(size_t fileSize) {
  // Example: a 10 MiB file gets 21 MiB. Sizes above a quarter of SIZE_MAX get SIZE_MAX, so the
  // doubling and the added MiB cannot wrap.
  return fileSize > SIZE_MAX / 4 ? SIZE_MAX : 2 * fileSize + (size_t{1} << 20);
}

std::optional<PngIconInfo> ReadPngIconInfo(ByteView data) {
  // Bytes 8 to 28 must exist: the IHDR length, its type and its 13 data bytes. The CRC after them
  // is neither required nor checked.
  if (!IsPngImageData(data) || !data.Contains(kSignatureSize, 8 + kIhdrLength)) return std::nullopt;
  if (data.U32BE(8) != kIhdrLength || !data.Matches(12, "IHDR")) return std::nullopt;
  PngIconInfo info;
  info.width = data.U32BE(16);
  info.height = data.U32BE(20);
  info.bitDepth = data.U8(24);
  info.colorType = data.U8(25);
  const int samples = SamplesOf(info.colorType, info.bitDepth);
  if (info.width == 0 || info.height == 0 || samples == 0) return std::nullopt;
  // Example: palette type 3 at depth 4 gives 4 bits per pixel, and RGBA type 6 at depth 16 gives
  // 64.
  info.bitCount = static_cast<uint16_t>(samples * info.bitDepth);
  info.colorCount = ColorCountByte(info.bitCount);
  return info;
}

std::optional<size_t> PngLengthThroughIend(ByteView data) {
  if (!IsPngImageData(data)) return std::nullopt;
  const std::optional<uint64_t> length =
      PngLengthThroughIend(data.Size(), [data](uint64_t offset, uint8_t* buffer, size_t count) {
        return data.CopyAt(offset, buffer, count);
      });
  return length ? std::optional<size_t>(static_cast<size_t>(*length)) : std::nullopt;
}

std::optional<uint64_t> PngLengthThroughIend(uint64_t size, const ReadBytesAt& readAt) {
  // Each chunk spans an 8-byte length and type, then its data, then a 4-byte CRC, so an IHDR of 13
  // bytes at 8 ends at 33. The walk fails on a short read, a non-letter type, a chunk past `size`,
  // fewer than 8 bytes left, or the chunk limit.
  uint64_t at = kSignatureSize;
  uint8_t header[8];
  for (size_t chunks = 0; chunks < kMaxIconPngChunks && at + 8 <= size; ++chunks) {
    if (readAt(at, header, 8) != 8 || !IsChunkType(header + 4)) return std::nullopt;
    const uint64_t length = uint64_t{header[0]} << 24 | uint64_t{header[1]} << 16 | uint64_t{header[2]} << 8 | header[3];
    const uint64_t end = at + kChunkFrameSize + length;
    if (end > size) return std::nullopt;
    if (std::memcmp(header + 4, "IEND", 4) == 0) return end;
    at = end;
  }
  return std::nullopt;
}

bool IsReadablePngIcon(ByteView png, uint32_t maxSide) {
  const std::optional<PngIconInfo> info = ReadPngIconInfo(png);
  if (!info || info->width > maxSide || info->height > maxSide) return false;
  try {
    // Checked, not decoded: pixels are made when the image is drawn or saved.
    TMemoryStream stream;
    Fill(stream, png);
    const TPngImageSize size = CheckPng(stream);
    // The decoder's size must agree with the IHDR read above. Any Error it raises makes the data
    // not an image.
    return size.Width == static_cast<int32_t>(info->width) && size.Height == static_cast<int32_t>(info->height);
  } catch (const Error&) {
    return false;
  }
}

RgbaImage RenderPngIcon(ByteView png) {
  TPngGraphic graphic;
  TMemoryStream stream;
  Fill(stream, png);
  graphic.LoadPng(stream);
  const TBitmap& image = graphic.Image();
  // The decoder's alpha bitmap holds transparency: 0 opaque, 255 fully transparent. Without
  // one, a tRNS chunk may name a single transparent colour or palette index instead.
  const TBitmap* transparency = graphic.HasAlpha && !graphic.AlphaBitmap().Empty() ? &graphic.AlphaBitmap() : nullptr;
  // A tRNS colour is used only when there is no alpha bitmap. When it carries the palette-index
  // flag, its low byte is compared with each pixel's value rather than its colour.
  const TColor clear = transparency ? clNone : graphic.TransColor;
  const bool clearIndex = clear != clNone && (clear & TPngReadStream::kPaletteIndexFlag) != 0;
  auto alphaAt = [&](int32_t x, int32_t y, TColor color) -> uint8_t {
    if (transparency) return static_cast<uint8_t>(255 - transparency->PixelValue(x, y));
    if (clear == clNone) return 255;
    if (clearIndex) return image.PixelValue(x, y) == static_cast<uint32_t>(clear & 0xFF) ? 0 : 255;
    return color == clear ? 0 : 255;
  };
  RgbaImage out;
  out.width = image.Width();
  out.height = image.Height();
  // Four bytes a pixel, sized with checked multiplication; the colour's bytes are stored low byte
  // first, then the alpha.
  out.rgba.resize(CheckedMulSize(CheckedMulSize(static_cast<size_t>(out.width), static_cast<size_t>(out.height)), 4));
  size_t at = 0;
  for (int32_t y = 0; y < out.height; ++y) {
    for (int32_t x = 0; x < out.width; ++x) {
      const TColor color = image.Pixel(x, y);
      out.rgba[at++] = static_cast<uint8_t>(color);
      out.rgba[at++] = static_cast<uint8_t>(color >> 8);
      out.rgba[at++] = static_cast<uint8_t>(color >> 16);
      out.rgba[at++] = alphaAt(x, y, color);
    }
  }
  return out;
}

void BuildPngRecord(TResource& res, uint16_t typeCode, ByteView png, HotSpot hotSpot) {
  const std::optional<PngIconInfo> info = ReadPngIconInfo(png);
  // Checked before anything is appended, so a refused PNG leaves the record empty.
  if (!info || info->width > kMaxResourcePngSide || info->height > kMaxResourcePngSide) throw ERangeError();
  const bool cursor = typeCode == kResCursor;
  AppendDirHeader(res, 0, typeCode);
  std::vector<uint8_t> entry;
  PutU8(entry, EntryMeasure<uint8_t>(info->width));
  PutU8(entry, EntryMeasure<uint8_t>(info->height));
  PutU8(entry, info->colorCount);
  PutU8(entry, 0);
  PutU16(entry, cursor ? hotSpot.x : 1);               // planes, or hot-spot X
  PutU16(entry, cursor ? hotSpot.y : info->bitCount);  // bit count, or hot-spot Y
  PutU32(entry, Narrow<uint32_t>(png.Size()));
  // The record is the directory header, this one 16-byte entry and the whole PNG, whose offset the
  // entry gives as kRecordImageOffset.
  PutU32(entry, kRecordImageOffset);
  res.WriteBuffer(entry.data(), entry.size());
  res.WriteBytes(png);
  res.FPngImage = true;
}

}  // namespace pictrove
