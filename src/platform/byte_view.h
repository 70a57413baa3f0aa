// A bounds-checked, read-only view of loaded bytes. Every read of outside data goes through
// one of these: offsets are widened to 64 bits before they are added, and any access that
// would leave the view raises EBoundsError instead of reading past the end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <bit>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/word_search.h"

namespace pictrove {

class ByteView {
 public:
  ByteView() = default;
  ByteView(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit ByteView(const std::vector<uint8_t>& bytes) : data_(bytes.data()), size_(bytes.size()) {}

  size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }

  // True when [offset, offset + length) lies inside the view. Negative offsets never do.
  bool Contains(int64_t offset, uint64_t length) const {
    if (offset < 0) return false;
    const auto start = static_cast<uint64_t>(offset);
    return start <= size_ && length <= size_ - start;
  }

  // Pointer to `length` bytes at `offset`, after checking that they are inside the view.
  const uint8_t* Bytes(int64_t offset, uint64_t length) const {
    Require(offset, length);
    return data_ + offset;
  }

  ByteView Sub(int64_t offset, uint64_t length) const {
    return ByteView(Bytes(offset, length), static_cast<size_t>(length));
  }

  uint8_t U8(int64_t offset) const { return *Bytes(offset, 1); }
  uint16_t U16(int64_t offset) const {
    const uint8_t* p = Bytes(offset, 2);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
  }
  uint32_t U32(int64_t offset) const {
    uint32_t v;
    std::memcpy(&v, Bytes(offset, 4), 4);
    return FromLittleEndian(v);
  }
  int32_t I32(int64_t offset) const { return static_cast<int32_t>(U32(offset)); }
  // Big-endian, as PNG stores its numbers.
  uint32_t U32BE(int64_t offset) const {
    const uint8_t* p = Bytes(offset, 4);
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  }

  // Compares the bytes at `offset` with `text`; false (not an error) when they run outside.
  bool Matches(int64_t offset, std::string_view text) const {
    return Contains(offset, text.size()) && std::memcmp(data_ + offset, text.data(), text.size()) == 0;
  }

  // Copies up to `count` bytes at `offset` into `buffer`: fewer where the view ends, none at
  // or past its end. For readers that take bytes as a file would give them.
  size_t CopyAt(uint64_t offset, uint8_t* buffer, size_t count) const {
    const size_t held = offset < size_ ? static_cast<size_t>(std::min<uint64_t>(count, size_ - offset)) : 0;
    if (held > 0) std::memcpy(buffer, data_ + offset, held);
    return held;
  }

  // The first offset at or after `offset`, stepping by 4, where the 32-bit little-endian value
  // equals `value` and all 4 bytes lie inside the view; npos when there is none. This is the
  // hot loop of the header search, so it reads the buffer directly inside its own bounds.
  static constexpr size_t npos = kNoWord;
  size_t FindAlignedU32(size_t offset, uint32_t value) const {
    if (offset >= size_) return npos;
    const size_t at = FindAlignedWord(data_ + offset, size_ - offset, value);
    return at == kNoWord ? npos : offset + at;
  }

  static uint32_t FromLittleEndian(uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) return v;
    return __builtin_bswap32(v);
  }

 private:
  void Require(int64_t offset, uint64_t length) const {
    if (!Contains(offset, length)) throw EBoundsError();
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// Little-endian appenders for building binary output.
inline void PutU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
inline void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
inline void PutBytes(std::vector<uint8_t>& out, ByteView bytes) {
  if (!bytes.Empty()) out.insert(out.end(), bytes.Bytes(0, bytes.Size()), bytes.Bytes(0, bytes.Size()) + bytes.Size());
}

// Little-endian stores into a buffer whose size the caller has already fixed.
inline void StoreU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace pictrove
