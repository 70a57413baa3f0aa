// Hand-made GIF bytes for reader tests: header, screen, tables, extensions, images with LZW
// codes packed at the widths a decoder reads them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/byte_view.h"

namespace pictrove::test {

using Bytes = std::vector<uint8_t>;

// Packs `codes` least significant bit first for minimum code size m: width m + 1 after Clear,
// one wider whenever an entry makes the next free code reach 2^width, at most 12.
inline Bytes PackCodes(uint32_t m, const std::vector<uint32_t>& codes) {
  const uint32_t clear = 1u << m;
  uint32_t width = m + 1, next = clear + 2, bits = 0, count = 0;
  bool first = true;
  Bytes out;
  for (uint32_t code : codes) {
    bits |= code << count;
    count += width;
    while (count >= 8) {
      out.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
    if (code == clear) {
      width = m + 1;
      next = clear + 2;
      first = true;
    } else if (code == clear + 1) {
    } else if (first) {
      first = false;
    } else if (next < 4096 && ++next == (1u << width) && width < 12) {
      ++width;
    }
  }
  if (count > 0) out.push_back(static_cast<uint8_t>(bits));
  return out;
}

// Data split into sub-blocks of at most 255 bytes, then the terminator.
inline Bytes SubBlocks(const Bytes& data) {
  Bytes out;
  for (size_t i = 0; i < data.size(); i += 255) {
    const size_t n = std::min<size_t>(255, data.size() - i);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(i), data.begin() + static_cast<ptrdiff_t>(i + n));
  }
  out.push_back(0);
  return out;
}

class GifBuilder {
 public:
  // Header and screen descriptor with a global table of 2^bits grey entries.
  GifBuilder(const char* version, uint16_t width, uint16_t height, int bits = 2) {
    Text("GIF");
    Text(version);
    PutU16(bytes_, width);
    PutU16(bytes_, height);
    bytes_.push_back(static_cast<uint8_t>(0x80 | (bits - 1) << 4 | (bits - 1)));
    bytes_.push_back(0);
    bytes_.push_back(0);
    for (int i = 0; i < (1 << bits); ++i) bytes_.insert(bytes_.end(), 3, static_cast<uint8_t>(i * 255 / ((1 << bits) - 1)));
  }

  GifBuilder& Raw(std::initializer_list<uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes);
    return *this;
  }
  GifBuilder& Raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  GifBuilder& GraphicControl(uint8_t packed, uint16_t delay, uint8_t transparent) {
    Raw({0x21, 0xF9, 4, packed});
    PutU16(bytes_, delay);
    return Raw({transparent, 0});
  }
  GifBuilder& Comment(const std::string& text) {
    Raw({0x21, 0xFE});
    return Raw(SubBlocks(Bytes(text.begin(), text.end())));
  }
  // An image descriptor (flags as given), minimum code size m and the packed codes.
  GifBuilder& Image(uint16_t width, uint16_t height, uint8_t flags, uint8_t m, const std::vector<uint32_t>& codes) {
    bytes_.push_back(0x2C);
    PutU16(bytes_, 0);
    PutU16(bytes_, 0);
    PutU16(bytes_, width);
    PutU16(bytes_, height);
    bytes_.push_back(flags);
    bytes_.push_back(m);
    return Raw(SubBlocks(PackCodes(m, codes)));
  }
  GifBuilder& Trailer() { return Raw({0x3B}); }

  Bytes Build() const { return bytes_; }

 private:
  void Text(const char* text) {
    for (const char* p = text; *p; ++p) bytes_.push_back(static_cast<uint8_t>(*p));
  }
  Bytes bytes_;
};

}  // namespace pictrove::test
