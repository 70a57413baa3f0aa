// A read-only stream over fuzz input that is not a memory stream, so that readers take it
// through their own buffer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/streams.h"

namespace pictrove::fuzz {

class TPlainStream : public TStream {
 public:
  TPlainStream(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  size_t Read(void* buffer, size_t count) override {
    const size_t n = FPos < FSize ? std::min(count, FSize - FPos) : 0;
    std::copy_n(FData + FPos, n, static_cast<uint8_t*>(buffer));
    FPos += n;
    return n;
  }
  size_t Write(const void*, size_t) override { return 0; }
  uint64_t Seek(int64_t offset, SeekOrigin origin) override {
    const int64_t base = origin == SeekOrigin::Begin     ? 0
                         : origin == SeekOrigin::Current ? static_cast<int64_t>(FPos)
                                                         : static_cast<int64_t>(FSize);
    if (base + offset < 0) throw EReadError();
    FPos = static_cast<size_t>(base + offset);
    return FPos;
  }
  uint64_t Size() override { return FSize; }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

}  // namespace pictrove::fuzz
