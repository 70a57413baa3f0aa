// Values shared by the PNG encoder, decoder and graphic: the signature, chunk types, the
// compression and filter settings, and the records of the tIME, cHRM and gIFg chunks.
#pragma once

#include <array>
#include <cstdint>

namespace pictrove {

inline constexpr std::array<uint8_t, 8> kPngSignature{0x89, 0x50, 0x4E, 0x47,
                                                      0x0D, 0x0A, 0x1A, 0x0A};

// A chunk type as its four bytes read big-endian.
constexpr uint32_t ChunkType(const char (&name)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[3]));
}

inline constexpr uint32_t kIHDR = ChunkType("IHDR");
inline constexpr uint32_t kPLTE = ChunkType("PLTE");
inline constexpr uint32_t kIDAT = ChunkType("IDAT");
inline constexpr uint32_t kIEND = ChunkType("IEND");
inline constexpr uint32_t kbKGD = ChunkType("bKGD");
inline constexpr uint32_t ktRNS = ChunkType("tRNS");
inline constexpr uint32_t kpHYs = ChunkType("pHYs");
inline constexpr uint32_t kgAMA = ChunkType("gAMA");
inline constexpr uint32_t ksBIT = ChunkType("sBIT");
inline constexpr uint32_t kcHRM = ChunkType("cHRM");
inline constexpr uint32_t kgIFg = ChunkType("gIFg");
inline constexpr uint32_t ktIME = ChunkType("tIME");
inline constexpr uint32_t ktEXt = ChunkType("tEXt");
inline constexpr uint32_t ktpNg = ChunkType("tpNg");

enum TPNGCompression : uint8_t { pcNone, pcDefault, pcFastest, pcBest };
enum TPNGFilter : uint8_t { ftAdaptive, ftNone, ftSub, ftUp, ftAverage, ftPaeth };

// The private chunk's tag, and the software text of the tEXt chunk every saved file carries.
inline constexpr const char* kTpNgTag = "PTV3";
inline constexpr const char* kSoftwareText = "Pictrove PNG ver 3.3";

// The tIME record.
struct TPngTime {
  uint16_t Year = 0;
  uint8_t Month = 0;
  uint8_t Day = 0;
  uint8_t Hour = 0;
  uint8_t Minute = 0;
  uint8_t Second = 0;
  bool operator==(const TPngTime&) const = default;

  // Year > 0, month 1..12, day 1..31, hour 0..23, minute 0..59, second 0..60.
  bool Valid() const {
    return Year > 0 && Month >= 1 && Month <= 12 && Day >= 1 && Day <= 31 && Hour <= 23 &&
           Minute <= 59 && Second <= 60;
  }

  // The time now in UTC: the system clock, or SOURCE_DATE_EPOCH (seconds since 1970) when
  // that is set, so that repeated runs write identical files.
  static TPngTime Now();
};

// cHRM values in PNG order: white x, white y, red x, red y, green x, green y, blue x, blue y.
using TPngChromaticity = std::array<uint32_t, 8>;
// The raw gIFg data.
using TPngGifControl = std::array<uint8_t, 4>;

}  // namespace pictrove
