// The decoder's chunk handlers for the header, the palette and the ancillary chunks.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "codecs/png/png_error.h"
#include "codecs/png/png_read_stream.h"

namespace pictrove {

namespace {

// Scales a grey sample of `depth` bits (below 8) to the 8-bit level the grey palette uses.
uint8_t ScaleGrey(uint32_t value, uint8_t depth) {
  const uint32_t max = (1u << depth) - 1;
  return static_cast<uint8_t>((value & max) * 255 / max);
}

}  // namespace

void TPngReadStream::ReadHeader() {
  if (FSeen & kSeenIHDR) throw EPngError(png_messages::kTwoIhdr);
  FPngWidth = ChunkLong();
  FPngHeight = ChunkLong();
  FBitDepth = ChunkByte();
  const uint8_t colorType = ChunkByte();
  const int low = colorType & 7;
  if (low == 1 || low == 5 || low == 7) throw EPngError(png_messages::kColorType);
  FAlpha = (colorType & 4) != 0;
  FColorType = colorType & 3;
  FGrey = FColorType == 0;
  if (ChunkByte() > 1) throw EPngError(png_messages::kCompression);
  if (ChunkByte() > 1) throw EPngError(png_messages::kFilter);
  FInterlace = ChunkByte();
  if (FInterlace > 1) throw EPngError(png_messages::kInterlace);
  FSeen |= kSeenIHDR;
}

void TPngReadStream::ReadPalette() {
  const auto count = static_cast<size_t>(std::min<int64_t>(FChunkLeft / 3, 256));
  std::vector<TColor> entries(count);
  for (TColor& entry : entries) {
    uint8_t rgb[3] = {0, 0, 0};
    ChunkBytes(rgb);
    entry = MakeColor(rgb[0], rgb[1], rgb[2]);
  }
  FPalette = std::move(entries);
  FSeen |= kSeenPLTE;
}

TColor TPngReadStream::GreyColorOf(uint16_t value) const {
  // Levels of images below 8 bits are scaled as the grey palette is, so that the colour
  // matches the palette entry of the same sample.
  uint8_t level;
  if (FBitDepth > 8)
    level = static_cast<uint8_t>(value >> 8);
  else if (FBitDepth == 8)
    level = static_cast<uint8_t>(value);
  else if (FBitDepth >= 1)
    level = ScaleGrey(value, FBitDepth);
  else
    level = 0;
  return MakeColor(level, level, level);
}

void TPngReadStream::ReadBackground() {
  if (FColorType == 0) {
    FBackground = GreyColorOf(ChunkWord());
  } else if (FColorType == 2) {
    uint8_t c[3];
    for (uint8_t& v : c) {
      const uint16_t w = ChunkWord();
      v = static_cast<uint8_t>(FBitDepth == 16 ? w >> 8 : w);
    }
    FBackground = MakeColor(c[0], c[1], c[2]);
  } else if (FColorType == 3) {
    FBackground = kPaletteIndexFlag | ChunkByte();
  }
}

void TPngReadStream::ReadTransparency() {
  if (FColorType == 0) {
    FTransparent = GreyColorOf(ChunkWord());
  } else if (FColorType == 2) {
    uint8_t c[3];
    for (uint8_t& v : c) {
      const uint16_t w = ChunkWord();
      v = static_cast<uint8_t>(FBitDepth == 16 ? w >> 8 : w);
    }
    FTransparent = MakeColor(c[0], c[1], c[2]);
  } else if (FColorType == 3 && (FSeen & kSeenPLTE) != 0) {
    const size_t paletteCount = FPalette ? FPalette->size() : 0;
    const auto n =
        static_cast<size_t>(std::min<int64_t>(FChunkLeft, static_cast<int64_t>(paletteCount)));
    if (n > 0) ChunkBytes(std::span(FAlphaTable).first(n));
    FPaletteTransparency = true;
  }
}

void TPngReadStream::ReadSignificantBits() {
  uint8_t b[3] = {0, 0, 0};
  for (uint8_t& v : b) v = ChunkByte();
  uint32_t bits = b[0] | b[1] << 8 | b[2] << 16;
  if (FAlpha) bits |= static_cast<uint32_t>(ChunkByte()) << 24;
  FSignificantBits = static_cast<int32_t>(bits);
}

void TPngReadStream::ReadText() {
  // The text is read only when the range holds it, so a length the file lies about cannot
  // make us allocate more than the file has.
  if (static_cast<uint64_t>(FChunkLeft) > RangeLength() - Position()) return;
  std::vector<uint8_t> text(static_cast<size_t>(FChunkLeft));
  ChunkBytes(text);
  const auto zero = std::find(text.begin(), text.end(), uint8_t{0});
  static constexpr std::string_view kComment = "Comment";
  const std::string_view keyword(reinterpret_cast<const char*>(text.data()),
                                 static_cast<size_t>(zero - text.begin()));
  if (keyword != kComment || zero == text.end() || zero + 1 == text.end()) return;
  if (!FText.empty()) FText += "\r\n";
  FText.append(zero + 1, text.end());
  FText += "\r\n";
}

void TPngReadStream::ReadPrivate() {
  FSeen |= kSeenTpNg;
  uint8_t tag[4] = {0, 0, 0, 0};
  ChunkBytes(tag);
  if (std::memcmp(tag, kTpNgTag, 4) != 0 || FChunkLeft <= 0) return;
  if (ChunkByte() != 0) {
    FKey = RowKey;
    if (OnRowKey) OnRowKey(*this, FKey);
  }
  for (int i = 0; i < 3; ++i) ChunkByte();
}

}  // namespace pictrove
