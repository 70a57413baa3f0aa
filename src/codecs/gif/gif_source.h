// The bytes of a GIF file being read, with a cursor. A read that runs past the end raises
// ETruncatedGif, which the file reader catches: a truncated file ends reading quietly.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/byte_view.h"

namespace pictrove {

struct ETruncatedGif {};

class TGifSource {
 public:
  explicit TGifSource(ByteView bytes) : FBytes(bytes) {}

  size_t Position() const { return FPosition; }
  bool AtEnd() const { return FPosition >= FBytes.Size(); }
  size_t Remaining() const { return FBytes.Size() - FPosition; }

  uint8_t Byte() {
    if (AtEnd()) throw ETruncatedGif();
    return FBytes.U8(static_cast<int64_t>(FPosition++));
  }
  // The next `count` bytes; ETruncatedGif when fewer remain.
  ByteView Take(size_t count) {
    if (count > Remaining()) throw ETruncatedGif();
    return TakeUpTo(count);
  }
  // The next `count` bytes, or as many as remain.
  ByteView TakeUpTo(size_t count) {
    const size_t n = std::min(count, Remaining());
    const ByteView view = FBytes.Sub(static_cast<int64_t>(FPosition), n);
    FPosition += n;
    return view;
  }
  // Copies the next `count` bytes to `out`; bytes past the end read as 0.
  void ReadPadded(uint8_t* out, size_t count) {
    const ByteView view = TakeUpTo(count);
    std::memset(out, 0, count);
    if (!view.Empty()) std::memcpy(out, view.Bytes(0, view.Size()), view.Size());
  }

 private:
  ByteView FBytes;
  size_t FPosition = 0;
};

}  // namespace pictrove
