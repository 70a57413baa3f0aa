// TPngReadStream: the PNG decoder. Reads every colour type and bit depth, both interlace
// methods and all five filters into a TBitmap of 1, 4, 8, 16 or 24 bits per pixel, and the
// transparency per pixel, when the file has any, into an 8-bit alpha bitmap. When the image
// data is in memory and its filtered rows fit OneShotLimit, it is decompressed in one call;
// otherwise, and whenever that does not give exactly the image, row by row as it is read,
// which decides every outcome but the plain success.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "codecs/png/adam7.h"
#include "codecs/png/graphic_streams.h"
#include "codecs/png/png_deflate.h"
#include "codecs/png/png_row_reader.h"
#include "codecs/png/png_types.h"
#include "codecs/png/png_zlib.h"

namespace pictrove {

class TPngReadStream;

// Called once per row with the unfiltered row (it may be changed in place), the row key, the
// row number counted from 0 over all passes and the row's byte count.
using TPngReadRowEvent =
    std::function<void(TPngReadStream& sender, std::span<uint8_t> row, const std::string& key,
                       int32_t rowNumber, int32_t byteCount)>;
// May change the row key when the file says that its rows were rewritten.
using TPngRowKeyEvent = std::function<void(TPngReadStream& sender, std::string& key)>;

class TPngReadStream : public TCustomGraphicReadStream {
 public:
  // Images beyond these limits are refused before anything is allocated for them: the size
  // in the header is the file's word, and it bounds how much the rows may inflate to.
  static constexpr uint32_t kDefaultMaxDimension = 65535;
  static constexpr int64_t kDefaultMaxPixels = int64_t{1} << 26;
  uint32_t MaxDimension = kDefaultMaxDimension;
  int64_t MaxPixels = kDefaultMaxPixels;

  // The largest filtered image (filter-type bytes included) decompressed in one call.
  size_t OneShotLimit = kOneShotLimit;
  // Makes no pixels: the load reads and checks everything it would (chunks, CRCs, header, the
  // inflate, every row's filter type) and raises the same errors, but leaves the bitmap as it
  // is, without unfiltering or converting rows. ImageWidth and ImageHeight give the size.
  bool CheckOnly = false;

  // A transparent or background colour that is a palette index carries this bit.
  static constexpr int32_t kPaletteIndexFlag = 0x01000000;

  TPngReadRowEvent OnReadRow;
  TPngRowKeyEvent OnRowKey;
  std::string RowKey;
  bool AllowHighColor = false;
  // Written in place during a load (zeroed first); may be null.
  TPngTime* ImageTime = nullptr;
  TPngChromaticity* Chromaticity = nullptr;
  TPngGifControl* GifControl = nullptr;
  // Receives the transparency per pixel (0 opaque) when the file has any; may be null.
  TBitmap* AlphaTarget = nullptr;

  // What the file said, after LoadImage.
  bool HasAlpha() const { return FAlpha || FAlphaMaskBuilt; }
  const std::string& Comment() const { return FText; }
  TColor BackgroundColor() const { return FBackground; }
  TColor TransColor() const { return FTransparent; }
  bool Interlaced() const { return FInterlace != 0; }
  double Gamma() const { return FGamma; }
  uint8_t PhysUnit() const { return FPhysUnit; }
  int32_t PhysX() const { return FPhysX; }
  int32_t PhysY() const { return FPhysY; }
  int32_t SignificantBits() const { return FSignificantBits; }
  bool GrayScale() const { return FGrey; }
  int32_t SourceBitCount() const { return FSourceBitCount; }
  // The image data was decompressed in one call, not row by row.
  bool ReadInOneCall() const { return FReadInOneCall; }

 protected:
  void ReadImage() override;
  void PrepareBitmap() override;

 private:
  enum : uint32_t { kSeenIHDR = 1, kSeenImage = 2, kSeenIEND = 4, kSeenPLTE = 8, kSeenTpNg = 16 };

  void ResetState();
  // Chunk data reads: bounded by the chunk (bytes past its end read as 0 and are not taken),
  // and the CRC of critical chunks kept up to date.
  size_t ChunkBytes(std::span<uint8_t> out);
  uint8_t ChunkByte();
  uint16_t ChunkWord();
  uint32_t ChunkLong();
  void BeginChunk(uint32_t length, uint32_t type);
  // Skips what the handler left, reads the CRC and, for a critical chunk, checks it.
  void EndChunk();
  void HandleChunk();

  void ReadHeader();
  void ReadPalette();
  void ReadBackground();
  void ReadTransparency();
  void ReadSignificantBits();
  void ReadText();
  void ReadPrivate();
  void ReadImageData();
  void ChooseFormat();
  size_t RefillFromIdat(std::span<uint8_t> buffer);
  // Decompresses the image data in one call when all of it is at hand (see the class
  // comment) and moves on to the last IDAT chunk's CRC; false, having moved nothing, when not.
  bool InflateWholeImage(size_t filteredSize, size_t maxRowBytes);
  TColor GreyColorOf(uint16_t value) const;
  // Converts an unfiltered row of `pixels` pixels into bitmap pixels and alpha bytes.
  void ConvertRow(std::span<const uint8_t> row, uint32_t pixels, std::span<uint8_t> out,
                  std::span<uint8_t> alpha) const;
  void PlaceRow(const TPngPass& pass, uint32_t y, std::span<const uint8_t> converted,
                std::span<const uint8_t> alpha);
  void BuildAlphaMask();

  // Chunk state.
  int64_t FChunkLeft = 0;
  uint32_t FChunkType = 0;
  bool FChunkCritical = false;
  uint32_t FChunkCrc = 0;
  uint32_t FSeen = 0;

  // From IHDR.
  uint32_t FPngWidth = 0;
  uint32_t FPngHeight = 0;
  uint8_t FBitDepth = 0;
  int FColorType = -1;  // 0 grey, 2 colour, 3 palette; -1 before IHDR
  bool FAlpha = false;
  bool FGrey = false;
  uint8_t FInterlace = 0;

  // Decoded result.
  int32_t FPngBits = 0;  // bits per PNG pixel
  bool FHighColor = false;
  int32_t FSourceBitCount = 0;

  // Transparency, background and the other ancillary values.
  std::array<uint8_t, 256> FAlphaTable{};
  bool FPaletteTransparency = false;
  bool FAlphaMask = false;
  bool FAlphaMaskBuilt = false;
  TColor FTransparent = clNone;
  TColor FBackground = clNone;
  double FGamma = 0;
  int32_t FSignificantBits = 0;
  uint8_t FPhysUnit = 0;
  int32_t FPhysX = 0;
  int32_t FPhysY = 0;
  std::string FKey;

  TZRowInflater FInflater;
  TPngRowReader FRows;
  bool FReadInOneCall = false;
  std::vector<uint8_t> FEventRow;
  std::vector<uint8_t> FConverted;
  std::vector<uint8_t> FAlphaRow;
};

}  // namespace pictrove
