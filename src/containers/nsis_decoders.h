// The three compressors of NSIS installers, as streams that pull their input: deflate (raw, no zlib
// header) through zlib, LZMA (5 property bytes, no size, an optional x86 filter) through liblzma's
// raw decoder, and NSIS's own bzip2 through ours. zlib and liblzma stream; libdeflate cannot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "containers/nsis_bzip2.h"

namespace pictrove::containers {

enum class NsisMethod { Deflate, Lzma, Bzip2 };

// LZMA's dictionary is allocated whole: a larger one than this is refused.
inline constexpr uint32_t kNsisMaxDictionary = 256u << 20;

class NsisDecoder {
 public:
  static constexpr int64_t kDamaged = NsisBzip2Decoder::kDamaged;
  virtual ~NsisDecoder() = default;
  // Up to `size` bytes: a count > 0; 0 at the stream's end (or its input's); kDamaged with Error()
  // saying why; or the fill's failure as it came.
  virtual int64_t Read(unsigned char* out, size_t size) = 0;
  virtual const char* Error() const = 0;
};

// A decoder of `method` over `fill`; `x86` undoes LZMA's x86 filter. Null when the stream's
// properties are refused (`error` says why). Throws std::bad_alloc.
std::unique_ptr<NsisDecoder> MakeNsisDecoder(NsisMethod method, bool x86, NsisFill fill, std::string& error);

}  // namespace pictrove::containers
