/*
 * Puts zlib, liblzma, libbz2 and NsisBzip2Decoder behind PullDecoder, each pulling compressed
 * bytes from an NsisFill only once its decompressor has taken everything it was given. Every
 * decoder owns an InputBuffer, and the library stream points into that buffer's 64 KiB piece
 * between calls, so input left unread carries over from one Read to the next. Read fills the
 * caller's buffer until it is full, the stream ends or the input runs out; a stream-end status
 * sets ended_, and after that Read answers 0. MakePullDecoder picks the decoder by method, and
 * only the LZMA ones read properties up front, which can get the stream refused.
 */
#include "containers/pull_decoders.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace pictrove::containers {

namespace {

// The size of each pull from the fill; a decompressor may take less, and the rest waits in the
// buffer for the next call.
constexpr size_t kInputPiece = 64 * 1024;

// The compressed bytes pulled so far and not yet taken by the decompressor.
class InputBuffer {
 public:
  explicit InputBuffer(NsisFill fill) : fill_(std::move(fill)), bytes_(kInputPiece) {}

  // Pulls more when all was taken: false at the input's end; `failure` set when the fill failed.
  bool Refill(const unsigned char*& next, size_t& available, int64_t& failure) {
    // While input is left in the piece, the pointer and count passed in are left as they are, so
    // no byte is lost or pulled twice.
    if (available != 0) return true;
    const int64_t got = fill_(bytes_.data(), bytes_.size());
    // A negative fill result goes back as the failure; zero is the input's end, which callers tell
    // apart from a failure because `failure` stays 0.
    if (got < 0) failure = got;
    if (got <= 0) return false;
    next = bytes_.data();
    available = static_cast<size_t>(got);
    return true;
  }

 private:
  NsisFill fill_;
  std::vector<unsigned char> bytes_;
};

class DeflateDecoder final : public PullDecoder {
 public:
  DeflateDecoder(NsisFill fill, bool wrapped) : input_(std::move(fill)) {
    // MAX_WBITS expects zlib's two-byte header and Adler-32 trailer, and the negative value makes
    // inflate read bare deflate blocks; any failure to set up is reported as lack of memory.
    if (inflateInit2(&stream_, wrapped ? MAX_WBITS : -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~DeflateDecoder() override { inflateEnd(&stream_); }
  DeflateDecoder(const DeflateDecoder&) = delete;
  DeflateDecoder& operator=(const DeflateDecoder&) = delete;

  int64_t Read(unsigned char* out, size_t size) override {
    if (ended_ || size == 0) return 0;
    stream_.next_out = out;
    // zlib counts in uInt, so one call fills at most UINT_MAX bytes of the request.
    stream_.avail_out = static_cast<uInt>(std::min<size_t>(size, UINT_MAX));
    while (stream_.avail_out != 0) {
      // The stream's own input pointer and count go through Refill, which replaces them only after
      // inflate has taken every byte.
      const unsigned char* next = stream_.next_in;
      size_t available = stream_.avail_in;
      int64_t failure = 0;
      if (!input_.Refill(next, available, failure)) {
        if (failure != 0) return failure;
        if (stream_.avail_out != size) break;  // what was decoded first
        // The input ended before this call decoded a single byte and before the stream's end, so
        // the data is cut short.
        error_ = "the deflate data ends early";
        return kDamaged;
      }
      stream_.next_in = const_cast<unsigned char*>(next);
      stream_.avail_in = static_cast<uInt>(available);
      // Z_BUF_ERROR only means no progress was possible with this input and output, so the loop
      // pulls more input instead of failing.
      const int status = inflate(&stream_, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        ended_ = true;
        break;
      }
      if (status == Z_MEM_ERROR) throw std::bad_alloc();
      if (status != Z_OK && status != Z_BUF_ERROR) {
        error_ = stream_.msg != nullptr ? stream_.msg : "undecodable deflate data";
        return kDamaged;
      }
    }
    // The count decoded in this call: a 4096-byte request that ends with 1000 bytes of room left
    // answers 3096.
    return static_cast<int64_t>(size - stream_.avail_out);
  }
  const char* Error() const override { return error_.c_str(); }

 private:
  InputBuffer input_;
  z_stream stream_{};
  bool ended_ = false;
  std::string error_;
};

class LzmaDecoder final : public PullDecoder {
 public:
  explicit LzmaDecoder(NsisFill fill) : input_(std::move(fill)) {}
  // stream_ starts as LZMA_STREAM_INIT, so lzma_end is valid even when Start failed or never ran.
  ~LzmaDecoder() override { lzma_end(&stream_); }
  LzmaDecoder(const LzmaDecoder&) = delete;
  LzmaDecoder& operator=(const LzmaDecoder&) = delete;

  // Reads the property bytes (after the filter's flag byte when `x86`): LZMA's five, LZMA2's one,
  // and sets up liblzma.
  bool Start(bool lzma2, bool x86, std::string& error) {
    unsigned char properties[5];
    const size_t count = lzma2 ? 1 : 5;
    // The property bytes are pulled one at a time through the same buffer, so the compressed data
    // after them stays in the stream for Read.
    for (size_t i = 0; i < count; ++i) {
      const unsigned char* next = stream_.next_in;
      size_t available = stream_.avail_in;
      int64_t failure = 0;
      if (!input_.Refill(next, available, failure)) {
        error = "the LZMA properties are cut short";
        return false;
      }
      properties[i] = *next;
      stream_.next_in = next + 1;
      stream_.avail_in = available - 1;
    }
    lzma_filter lzma{lzma2 ? LZMA_FILTER_LZMA2 : LZMA_FILTER_LZMA1, nullptr};
    // liblzma allocates the decoded options, and each path below frees them.
    if (lzma_properties_decode(&lzma, nullptr, properties, count) != LZMA_OK) {
      error = "the LZMA properties are invalid";
      return false;
    }
    const uint32_t dictionary = static_cast<const lzma_options_lzma*>(lzma.options)->dict_size;
    // The dictionary is checked before any decoder is set up: a 512 MiB dictionary is refused,
    // with both sizes given in MiB.
    if (dictionary > kMaxLzmaDictionary) {
      free(lzma.options);
      error = "the LZMA dictionary (" + std::to_string(dictionary >> 20) + " MiB) is larger than " +
              std::to_string(kMaxLzmaDictionary >> 20) + " MiB";
      return false;
    }
    // The x86 filter comes first in the chain, then LZMA, then the terminator; starting at filters
    // + 1 leaves the x86 step out.
    lzma_filter filters[3] = {{LZMA_FILTER_X86, nullptr}, lzma, {LZMA_VLI_UNKNOWN, nullptr}};
    const lzma_ret status = lzma_raw_decoder(&stream_, x86 ? filters : filters + 1);
    free(lzma.options);  // liblzma copies the options it keeps
    if (status == LZMA_MEM_ERROR) throw std::bad_alloc();
    if (status != LZMA_OK) {
      error = "the LZMA properties are not supported";
      return false;
    }
    return true;
  }

  int64_t Read(unsigned char* out, size_t size) override {
    if (ended_ || size == 0) return 0;
    stream_.next_out = out;
    stream_.avail_out = size;
    while (stream_.avail_out != 0) {
      const unsigned char* next = stream_.next_in;
      size_t available = stream_.avail_in;
      int64_t failure = 0;
      // The input's end does not stop the loop here: lzma_code is still called, with LZMA_FINISH,
      // so it can put out what it still holds.
      const bool more = input_.Refill(next, available, failure);
      // Only a failed fill is returned; the input's end goes on to be decoded.
      if (failure != 0) return failure;
      stream_.next_in = next;
      stream_.avail_in = available;
      // The room before the call, used below to see whether finishing produced anything.
      const size_t before = stream_.avail_out;
      const lzma_ret status = lzma_code(&stream_, more ? LZMA_RUN : LZMA_FINISH);
      if (status == LZMA_STREAM_END) {
        ended_ = true;
        break;
      }
      if (status == LZMA_MEM_ERROR) throw std::bad_alloc();
      // Without an end marker the data ends with its input: what could be decoded was.
      if (!more && (status == LZMA_BUF_ERROR || stream_.avail_out == before)) {
        ended_ = true;
        break;
      }
      if (status != LZMA_OK && status != LZMA_BUF_ERROR) {
        error_ = "undecodable LZMA data";
        return kDamaged;
      }
    }
    return static_cast<int64_t>(size - stream_.avail_out);
  }
  const char* Error() const override { return error_.c_str(); }

 private:
  InputBuffer input_;
  lzma_stream stream_ = LZMA_STREAM_INIT;
  bool ended_ = false;
  std::string error_;
};

// bzip2 as bzip2 writes it ("BZh", CRCs), through libbz2.
class Bzip2Decoder final : public PullDecoder {
 public:
  explicit Bzip2Decoder(NsisFill fill) : input_(std::move(fill)) {
    // Verbosity 0 and the normal, not small-memory, algorithm; any setup failure is reported as
    // lack of memory.
    if (BZ2_bzDecompressInit(&stream_, 0, 0) != BZ_OK) throw std::bad_alloc();
  }
  ~Bzip2Decoder() override { BZ2_bzDecompressEnd(&stream_); }
  Bzip2Decoder(const Bzip2Decoder&) = delete;
  Bzip2Decoder& operator=(const Bzip2Decoder&) = delete;

  int64_t Read(unsigned char* out, size_t size) override {
    if (ended_ || size == 0) return 0;
    stream_.next_out = reinterpret_cast<char*>(out);
    stream_.avail_out = static_cast<unsigned>(std::min<size_t>(size, UINT_MAX));
    // The clamped request, so the count returned matches what this call could fill even when the
    // request is above UINT_MAX.
    const unsigned wanted = stream_.avail_out;
    while (stream_.avail_out != 0) {
      const unsigned char* next = reinterpret_cast<const unsigned char*>(stream_.next_in);
      size_t available = stream_.avail_in;
      int64_t failure = 0;
      if (!input_.Refill(next, available, failure)) {
        if (failure != 0) return failure;
        // Output already produced is returned first; only an empty result at the input's end
        // counts as damage.
        if (stream_.avail_out != wanted) break;
        error_ = "the bzip2 data ends early";
        return kDamaged;
      }
      stream_.next_in = const_cast<char*>(reinterpret_cast<const char*>(next));
      stream_.avail_in = static_cast<unsigned>(available);
      const int status = BZ2_bzDecompress(&stream_);
      if (status == BZ_STREAM_END) {
        ended_ = true;
        break;
      }
      if (status == BZ_MEM_ERROR) throw std::bad_alloc();
      // Every status other than BZ_OK and the stream's end counts as damage.
      if (status != BZ_OK) {
        error_ = "undecodable bzip2 data";
        return kDamaged;
      }
    }
    return static_cast<int64_t>(wanted - stream_.avail_out);
  }
  const char* Error() const override { return error_.c_str(); }

 private:
  InputBuffer input_;
  bz_stream stream_{};
  bool ended_ = false;
  std::string error_;
};

// Puts NsisBzip2Decoder behind PullDecoder by passing Read and Error through to it unchanged.
class NsisBzip2PullDecoder final : public PullDecoder {
 public:
  explicit NsisBzip2PullDecoder(NsisFill fill) : decoder_(std::move(fill)) {}
  int64_t Read(unsigned char* out, size_t size) override { return decoder_.Read(out, size); }
  const char* Error() const override { return decoder_.Error(); }

 private:
  NsisBzip2Decoder decoder_;
};

}  // namespace

// The deflate and bzip2 decoders are ready at once; LZMA and LZMA2 read their property bytes from
// the fill here, so a null result with `error` set means those bytes were short, invalid, over
// kMaxLzmaDictionary or unsupported.
std::unique_ptr<PullDecoder> MakePullDecoder(PullMethod method, bool x86, NsisFill fill, std::string& error) {
  switch (method) {
    case PullMethod::RawDeflate: return std::make_unique<DeflateDecoder>(std::move(fill), false);
    case PullMethod::Zlib: return std::make_unique<DeflateDecoder>(std::move(fill), true);
    case PullMethod::Bzip2: return std::make_unique<Bzip2Decoder>(std::move(fill));
    case PullMethod::NsisBzip2: return std::make_unique<NsisBzip2PullDecoder>(std::move(fill));
    case PullMethod::Lzma:
    case PullMethod::Lzma2: {
      auto decoder = std::make_unique<LzmaDecoder>(std::move(fill));
      if (!decoder->Start(method == PullMethod::Lzma2, x86, error)) return nullptr;
      return decoder;
    }
  }
  // Reached only for a value outside PullMethod's members.
  return nullptr;
}

}  // namespace pictrove::containers
