// Windows-1252, the code page of ANSI installers' names: header-only, so that the container module,
// which links nothing of the core, reads them the same way everywhere.
#pragma once

#include <array>
#include <cstdint>

namespace pictrove {

// The code point of a Windows-1252 byte; U+FFFD for the five bytes it leaves undefined.
inline char32_t FromWindows1252(uint8_t c) {
  // Its letters at 0x80–0x9F (0 where it has none); the rest is Latin-1.
  static constexpr std::array<uint16_t, 32> kHigh = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if (c < 0x80 || c >= 0xA0) return c;
  return kHigh[c - 0x80] != 0 ? kHigh[c - 0x80] : 0xFFFD;
}

}  // namespace pictrove
