/*
 * Builds the decoders for an NSIS installer's three compression methods behind one NsisDecoder
 * interface, each pulling compressed bytes through an NsisFill as it is read. Deflate is raw
 * deflate on zlib. LZMA uses liblzma's raw decoder, optionally with the x86 filter in its chain.
 * Bzip2 is forwarded to NsisBzip2Decoder. Deflate and LZMA share InputBuffer, which pulls a new 64
 * KiB piece only once the decompressor has taken all of the previous one, so the stream's next_in
 * and avail_in alone record what is left. Read returns a count, 0 at the end, kDamaged with
 * Error() saying why, or the fill's negative value.
 */
#include "containers/nsis_decoders.h"

#include <lzma.h>
#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace pictrove::containers {

namespace {

constexpr size_t kInputPiece = 64 * 1024;

// The compressed bytes pulled so far and not yet taken by the decompressor.
class InputBuffer {
 public:
  explicit InputBuffer(NsisFill fill) : fill_(std::move(fill)), bytes_(kInputPiece) {}

  // Pulls more when all was taken: false at the input's end; `failure` set when the fill failed.
  bool Refill(const unsigned char*& next, size_t& available, int64_t& failure) {
    // A piece is pulled only when every byte of the last one was taken; otherwise next and
    // available are left as they are.
    if (available != 0) return true;
    const int64_t got = fill_(bytes_.data(), bytes_.size());
    // A fill of 0 marks the input's end and leaves failure untouched; a negative fill reaches the
    // caller through failure.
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

class DeflateDecoder final : public NsisDecoder {
 public:
  explicit DeflateDecoder(NsisFill fill) : input_(std::move(fill)) {
    // Negative window bits select raw deflate, so no zlib header or checksum is expected.
    if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~DeflateDecoder() override { inflateEnd(&stream_); }
  DeflateDecoder(const DeflateDecoder&) = delete;
  DeflateDecoder& operator=(const DeflateDecoder&) = delete;

  int64_t Read(unsigned char* out, size_t size) override {
    if (ended_ || size == 0) return 0;
    stream_.next_out = out;
    // z_stream's counts are uInt, so a larger request is served in part, at most UINT_MAX bytes
    // per call.
    stream_.avail_out = static_cast<uInt>(std::min<size_t>(size, UINT_MAX));
    while (stream_.avail_out != 0) {
      const unsigned char* next = stream_.next_in;
      size_t available = stream_.avail_in;
      int64_t failure = 0;
      if (!input_.Refill(next, available, failure)) {
        if (failure != 0) return failure;
        // Bytes decoded before the input ran out are returned now; the early end is reported by a
        // later call that decodes nothing.
        if (stream_.avail_out != size) break;  // what was decoded first
        error_ = "the deflate data ends early";
        return kDamaged;
      }
      stream_.next_in = const_cast<unsigned char*>(next);
      stream_.avail_in = static_cast<uInt>(available);
      const int status = inflate(&stream_, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        ended_ = true;
        break;
      }
      if (status == Z_MEM_ERROR) throw std::bad_alloc();
      // Z_BUF_ERROR only means no progress was possible with the input given, so the loop goes on
      // to pull more.
      if (status != Z_OK && status != Z_BUF_ERROR) {
        error_ = stream_.msg != nullptr ? stream_.msg : "undecodable deflate data";
        return kDamaged;
      }
    }
    return static_cast<int64_t>(size - stream_.avail_out);
  }
  const char* Error() const override { return error_.c_str(); }

 private:
  InputBuffer input_;
  z_stream stream_{};
  bool ended_ = false;
  std::string error_;
};

class LzmaDecoder final : public NsisDecoder {
 public:
  explicit LzmaDecoder(NsisFill fill) : input_(std::move(fill)) {}
  ~LzmaDecoder() override { lzma_end(&stream_); }
  LzmaDecoder(const LzmaDecoder&) = delete;
  LzmaDecoder& operator=(const LzmaDecoder&) = delete;

  // Reads the 5 property bytes (after the filter's flag byte when `x86`) and sets up liblzma.
  bool Start(bool x86, std::string& error) {
    unsigned char properties[5];
    for (unsigned char& byte : properties) {
      const unsigned char* next = stream_.next_in;
      size_t available = stream_.avail_in;
      int64_t failure = 0;
      if (!input_.Refill(next, available, failure)) {
        error = "the LZMA properties are cut short";
        return false;
      }
      byte = *next;
      stream_.next_in = next + 1;
      stream_.avail_in = available - 1;
    }
    uint32_t dictionary = 0;
    // Bytes 1 to 4 hold the dictionary size, little-endian: 00 00 80 00 gives 0x800000, which is 8
    // MiB.
    for (int i = 4; i >= 1; --i) dictionary = dictionary << 8 | properties[i];
    if (dictionary > kNsisMaxDictionary) {
      error = "the LZMA dictionary (" + std::to_string(dictionary >> 20) + " MiB) is larger than " +
              std::to_string(kNsisMaxDictionary >> 20) + " MiB";
      return false;
    }
    lzma_filter lzma{LZMA_FILTER_LZMA1, nullptr};
    if (lzma_properties_decode(&lzma, nullptr, properties, sizeof properties) != LZMA_OK) {
      error = "the LZMA properties are invalid";
      return false;
    }
    // With x86 the chain is the x86 filter, then LZMA1; without it, the chain starts at the LZMA1
    // entry. The LZMA_VLI_UNKNOWN entry ends the chain.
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
    // lzma_stream's counts are size_t, so unlike the deflate decoder no cap is needed.
    stream_.avail_out = size;
    while (stream_.avail_out != 0) {
      const unsigned char* next = stream_.next_in;
      size_t available = stream_.avail_in;
      int64_t failure = 0;
      const bool more = input_.Refill(next, available, failure);
      if (failure != 0) return failure;
      stream_.next_in = next;
      stream_.avail_in = available;
      const size_t before = stream_.avail_out;
      // Once the input has ended, LZMA_FINISH tells liblzma that no more input is coming.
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

class Bzip2Decoder final : public NsisDecoder {
 public:
  explicit Bzip2Decoder(NsisFill fill) : decoder_(std::move(fill)) {}
  int64_t Read(unsigned char* out, size_t size) override { return decoder_.Read(out, size); }
  const char* Error() const override { return decoder_.Error(); }

 private:
  NsisBzip2Decoder decoder_;
};

}  // namespace

std::unique_ptr<NsisDecoder> MakeNsisDecoder(NsisMethod method, bool x86, NsisFill fill, std::string& error) {
  switch (method) {
    case NsisMethod::Deflate:
      return std::make_unique<DeflateDecoder>(std::move(fill));
    case NsisMethod::Bzip2:
      return std::make_unique<Bzip2Decoder>(std::move(fill));
    case NsisMethod::Lzma: {
      auto decoder = std::make_unique<LzmaDecoder>(std::move(fill));
      // The property bytes are read here, at creation, so a bad header yields nullptr with `error`
      // set before any Read.
      if (!decoder->Start(x86, error)) return nullptr;
      return decoder;
    }
  }
  // Reached only for a method value outside the three cases.
  return nullptr;
}

}  // namespace pictrove::containers
