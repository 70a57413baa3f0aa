/*
 * Reads SZDD and KWAJ single-file compression as a one-member container through libmspack,
 * recognised by an eight-byte signature at the start. OpenSource reads the first eight bytes again
 * to choose the kind. OpenHeader then makes the matching libmspack decompressor over an
 * MspackChannel and parses its header for the stated length, a stored name or a replacement
 * letter. Next hands out the single member once, and Read pulls decoded bytes from the channel,
 * whose worker runs the chosen extract call.
 */
#include "containers/ms_compressed_reader.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "containers/mspack_channel.h"

namespace pictrove::containers {

namespace {

constexpr std::string_view kSzdd("SZDD\x88\xF0\x27\x33", 8);
// Only Bid uses this second signature; OpenSource opens every start other than kKwaj as SZDD, so
// such a file goes to the SZDD decompressor.
constexpr std::string_view kSzddQBasic("SZ \x88\xF0\x27\x33\xD1", 8);
constexpr std::string_view kKwaj("KWAJ\x88\xF0\x27\xD1", 8);

// False when the head holds fewer bytes than the signature, so a short source never matches and
// memcmp never reads past the head.
bool StartsWith(const Look& look, std::string_view magic) {
  return look.headSize >= magic.size() && std::memcmp(look.head, magic.data(), magic.size()) == 0;
}

enum class Kind { Szdd, Kwaj };

class MsCompressedReader final : public FormatReader {
 public:
  MsCompressedReader(pictrove_source& source, Kind kind) : channel_(source), kind_(kind) {}

  // End joins the extraction thread first, because that thread calls extract on the decompressor
  // and header released below; each header is closed before its decompressor is destroyed.
  ~MsCompressedReader() override {
    channel_.End();
    if (szddHeader_ != nullptr) szdd_->close(szdd_, szddHeader_);
    if (kwajHeader_ != nullptr) kwaj_->close(kwaj_, kwajHeader_);
    if (szdd_ != nullptr) mspack_destroy_szdd_decompressor(szdd_);
    if (kwaj_ != nullptr) mspack_destroy_kwaj_decompressor(kwaj_);
  }
  MsCompressedReader(const MsCompressedReader&) = delete;
  MsCompressedReader& operator=(const MsCompressedReader&) = delete;

  // Reads the header; false when libmspack does not take the bytes.
  bool OpenHeader() {
    if (kind_ == Kind::Szdd) {
      szdd_ = mspack_create_szdd_decompressor(channel_.System());
      // Taken as an allocation failure: the module table turns a bad_alloc into out of memory
      // rather than no container.
      if (szdd_ == nullptr) throw std::bad_alloc();
      szddHeader_ = szdd_->open(szdd_, MspackChannel::kInput);
      // The decompressor stays in szdd_ on a rejected header, so the destructor still destroys it.
      if (szddHeader_ == nullptr) return false;
      size_ = szddHeader_->length;
      // A zero missing_char means no letter is stored, so replacement_ stays empty.
      if (szddHeader_->missing_char != 0) replacement_ = std::string(1, szddHeader_->missing_char);
      suffix_ = "_";
      return true;
    }
    kwaj_ = mspack_create_kwaj_decompressor(channel_.System());
    if (kwaj_ == nullptr) throw std::bad_alloc();
    kwajHeader_ = kwaj_->open(kwaj_, MspackChannel::kInput);
    if (kwajHeader_ == nullptr) return false;
    // Without the has-length flag the length is unknown and stays -1, which makes the channel skip
    // its short-data check.
    size_ = (kwajHeader_->headers & MSKWAJ_HDR_HASLENGTH) != 0 ? kwajHeader_->length : -1;
    if (kwajHeader_->filename != nullptr && kwajHeader_->filename[0] != '\0') {
      name_ = kwajHeader_->filename;
    } else {
      suffix_ = "_";
    }
    return true;
  }

  int Next(pictrove_member& member) override {
    // The single member is given once; every later call reports the end.
    if (given_) return PICTROVE_CONTAINER_END;
    given_ = true;
    FileMember(member, name_, size_);
    return PICTROVE_CONTAINER_OK;
  }

  int64_t Read(void* buffer, size_t size) override {
    // The channel starts extract on its first Read; size_ lets it report data that stops short of
    // the stated length as damaged.
    return channel_.Read(
        buffer, size, error_,
        [this] {
          return kind_ == Kind::Szdd ? szdd_->extract(szdd_, szddHeader_, MspackChannel::kOutput)
                                     : kwaj_->extract(kwaj_, kwajHeader_, MspackChannel::kOutput);
        },
        size_);
  }
  uint64_t Consumed() override { return channel_.Consumed(); }
  const char* SingleSuffix() override { return suffix_.c_str(); }
  const char* SingleReplacement() override { return replacement_.c_str(); }
  const char* Error() override { return error_.c_str(); }

 private:
  MspackChannel channel_;
  const Kind kind_;
  msszdd_decompressor* szdd_ = nullptr;
  msszddd_header* szddHeader_ = nullptr;
  mskwaj_decompressor* kwaj_ = nullptr;
  mskwajd_header* kwajHeader_ = nullptr;
  std::string name_;
  std::string suffix_;
  std::string replacement_;
  std::string error_;
  int64_t size_ = -1;
  bool given_ = false;
};

int Bid(const Look& look) {
  // Each of the three signatures bids 40 and anything else 0, so a format bidding higher is tried
  // first.
  return StartsWith(look, kSzdd) || StartsWith(look, kSzddQBasic) || StartsWith(look, kKwaj) ? 40 : 0;
}

Opened OpenSource(pictrove_source& source) {
  unsigned char start[8] = {};
  // A source shorter than eight bytes, or a failed read, gives an empty Opened; so does a header
  // that libmspack rejects.
  if (source.api->read_at(&source, 0, start, sizeof start) != sizeof start) return {};
  const std::string_view magic(reinterpret_cast<const char*>(start), sizeof start);
  auto reader = std::make_unique<MsCompressedReader>(source, magic == kKwaj ? Kind::Kwaj : Kind::Szdd);
  return reader->OpenHeader() ? Found(std::move(reader)) : Opened{};
}

}  // namespace

const FormatDescriptor kMsCompressedFormat = {"MS-compressed", Bid, OpenSource};

}  // namespace pictrove::containers
