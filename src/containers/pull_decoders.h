// The compressors of installers, as streams that pull their input: deflate (raw, or in zlib's
// wrapping) through zlib, LZMA (5 property bytes, no size, an optional x86 filter) and LZMA2 (one
// property byte) through liblzma's raw decoder, bzip2 through libbz2, and NSIS's own bzip2 through
// ours. zlib, liblzma and libbz2 stream; libdeflate cannot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "containers/nsis_bzip2.h"

namespace pictrove::containers {

enum class PullMethod { RawDeflate, Zlib, Lzma, Lzma2, Bzip2, NsisBzip2 };

// LZMA's dictionary is allocated whole: a larger one than this is refused.
inline constexpr uint32_t kMaxLzmaDictionary = 256u << 20;

class PullDecoder {
 public:
  static constexpr int64_t kDamaged = NsisBzip2Decoder::kDamaged;
  virtual ~PullDecoder() = default;
  // Up to `size` bytes: a count > 0; 0 at the stream's end (or its input's); kDamaged with Error()
  // saying why; or the fill's failure as it came.
  virtual int64_t Read(unsigned char* out, size_t size) = 0;
  virtual const char* Error() const = 0;
};

// A decoder of `method` over `fill`, which starts with the method's properties where it has some;
// `x86` undoes LZMA's x86 filter. Null when the stream's
// properties are refused (`error` says why). Throws std::bad_alloc.
std::unique_ptr<PullDecoder> MakePullDecoder(PullMethod method, bool x86, NsisFill fill, std::string& error);

}  // namespace pictrove::containers
