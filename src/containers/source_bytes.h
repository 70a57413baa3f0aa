// Bytes read by offset for the checks of an archive's own headers, every read checked: a read
// answers false unless all the bytes asked for are there. Over a source (through a one-block
// cache: the headers and tables read so are small and close together) or over bytes in memory
// (the first bytes of a file that a bid looks at).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "containers/container_api.h"

namespace pictrove::containers {

// The little-endian 32-bit number at `bytes`, which holds at least four.
inline uint32_t LoadLe32(const unsigned char* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The CRC-32 (zip's, zlib's) of `size` bytes.
uint32_t Crc32(const unsigned char* bytes, size_t size);

class Bytes {
 public:
  virtual ~Bytes() = default;

  virtual uint64_t Size() const = 0;
  // `count` bytes at `offset`; false unless all of them are there and read.
  virtual bool Read(uint64_t offset, void* out, size_t count) = 0;

  template <typename T>
  bool Le(uint64_t offset, T& value) {
    unsigned char bytes[sizeof(T)];
    if (!Read(offset, bytes, sizeof bytes)) return false;
    value = 0;
    for (size_t i = sizeof(T); i-- > 0;) value = static_cast<T>(value << 8 | bytes[i]);
    return true;
  }

  bool Matches(uint64_t offset, std::string_view expected);
};

class SourceBytes final : public Bytes {
 public:
  explicit SourceBytes(pictrove_source& source) : source_(source), size_(source.api->length(&source)) {}

  uint64_t Size() const override { return size_; }
  bool Read(uint64_t offset, void* out, size_t count) override;

 private:
  static constexpr size_t kBlock = 4096;

  bool Cached(uint64_t offset, size_t count) const {
    return offset >= blockStart_ && offset - blockStart_ <= blockSize_ && count <= blockSize_ - (offset - blockStart_);
  }

  pictrove_source& source_;
  const uint64_t size_;
  std::array<unsigned char, kBlock> block_{};
  uint64_t blockStart_ = UINT64_MAX;
  size_t blockSize_ = 0;
};

class MemoryBytes final : public Bytes {
 public:
  MemoryBytes(const unsigned char* bytes, size_t size) : bytes_(bytes), size_(size) {}

  uint64_t Size() const override { return size_; }
  bool Read(uint64_t offset, void* out, size_t count) override;

 private:
  const unsigned char* bytes_;
  const size_t size_;
};

}  // namespace pictrove::containers
