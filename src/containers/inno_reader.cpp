/*
 * Reads an Inno Setup installer as a list of members, one per file entry whose data the installer
 * holds. Open reads the version id and both setup blocks through the offset table, parses the
 * headers, and notes which data entries more than one file entry names. Next walks the file
 * entries in order and resets the per-member state. On its first call, Read opens the chunk that
 * holds the member (in setup-1, or in slice files beside the program), skips to the member's
 * place, decompresses it, undoes the call filter and feeds a checksum that is checked at the end.
 * A decoder stays open while later members lie further on in the same chunk, and shared data is
 * kept whole in memory within the size bounds.
 */
#include "containers/inno_reader.h"

#include <glib.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "containers/container_sniff.h"
#include "containers/embedded_archive.h"
#include "containers/inno_call_filter.h"
#include "containers/inno_headers.h"
#include "containers/inno_setup_data.h"
#include "containers/pull_decoders.h"
#include "containers/source_bytes.h"

namespace pictrove::containers {

namespace {

// Each chunk begins with these four bytes, and OpenChunk checks them before it decodes.
constexpr unsigned char kChunkId[4] = {'z', 'l', 'b', 0x1A};
// A slice file begins with this id and then a 4-byte size, so a chunk that goes on into a later
// slice resumes at byte 12 of that slice.
constexpr unsigned char kSliceId[8] = {'i', 'd', 's', 'k', 'a', '3', '2', 0x1A};
constexpr uint64_t kSliceHeader = 12;  // its id and its size
constexpr size_t kSetupIdSize = 64;
// The step for decompressed reads and for skipping within a chunk.
constexpr size_t kPiece = 64 * 1024;
// A file several entries name is kept whole, up to these sizes, so that a solid chunk is not
// decompressed again from its start for each name.
constexpr uint64_t kMaxKept = uint64_t{16} << 20;
// The total across all kept files: four files at the 16 MiB limit fill it.
constexpr uint64_t kKeptBudget = uint64_t{64} << 20;

// The name innoextract gives: each {constant} by its name, '/' between folders.
std::string MemberName(const std::string& destination) {
  // Braces are dropped and backslashes become '/'. For example, "{app}\\bin\\t32.exe" becomes
  // "app/bin/t32.exe".
  std::string name;
  for (const char c : destination) {
    if (c == '{' || c == '}') continue;
    name += c == '\\' ? '/' : c;
  }
  while (!name.empty() && name.front() == '/') name.erase(0, 1);
  return name;
}

// A file's checksum as the installer states it, computed over its bytes as they come.
class Checksum {
 public:
  // Only MD5 and SHA-1 use a GChecksum. Adler-32 starts from zlib's Adler seed, and every other
  // type starts from the CRC seed, although only Crc32 ever updates it.
  explicit Checksum(InnoData::Checksum type) : type_(type) {
    if (type == InnoData::Checksum::Md5) digest_ = g_checksum_new(G_CHECKSUM_MD5);
    if (type == InnoData::Checksum::Sha1) digest_ = g_checksum_new(G_CHECKSUM_SHA1);
    sum_ = type == InnoData::Checksum::Adler32 ? adler32(0, nullptr, 0) : crc32(0, nullptr, 0);
  }
  ~Checksum() {
    if (digest_ != nullptr) g_checksum_free(digest_);
  }
  Checksum(const Checksum&) = delete;
  Checksum& operator=(const Checksum&) = delete;

  // Called with the member's output bytes in order. For None nothing is accumulated.
  void Add(const uint8_t* bytes, size_t size) {
    if (digest_ != nullptr) g_checksum_update(digest_, bytes, static_cast<gssize>(size));
    if (type_ == InnoData::Checksum::Crc32) sum_ = crc32(sum_, bytes, static_cast<uInt>(size));
    if (type_ == InnoData::Checksum::Adler32) sum_ = adler32(sum_, bytes, static_cast<uInt>(size));
  }

  // Its name, when it differs from `stated`; empty when it matches or none is stated.
  std::string Mismatch(const std::array<uint8_t, 20>& stated) {
    switch (type_) {
      case InnoData::Checksum::None:
        return {};
      case InnoData::Checksum::Adler32:
      case InnoData::Checksum::Crc32: {
        // A stated 32-bit sum sits little-endian in the first four of the 20 bytes.
        const uint32_t want = LoadLe32(stated.data());
        return static_cast<uint32_t>(sum_) == want  ? std::string()
               : type_ == InnoData::Checksum::Crc32 ? "CRC-32"
                                                    : "Adler-32";
      }
      case InnoData::Checksum::Md5:
      case InnoData::Checksum::Sha1: {
        // g_checksum_get_digest sets size to the digest length (16 for MD5, 20 for SHA-1), so only
        // that many stated bytes are compared.
        uint8_t digest[20] = {};
        gsize size = sizeof digest;
        g_checksum_get_digest(digest_, digest, &size);
        return std::memcmp(digest, stated.data(), size) == 0 ? std::string()
               : type_ == InnoData::Checksum::Md5            ? "MD5"
                                                             : "SHA-1";
      }
    }
    return {};
  }

 private:
  InnoData::Checksum type_;
  GChecksum* digest_ = nullptr;
  uLong sum_ = 0;
};

using SourceHandle = std::unique_ptr<pictrove_source, void (*)(pictrove_source*)>;

// The deleter for SourceHandle; a null source is ignored.
void CloseSource(pictrove_source* source) {
  if (source != nullptr) source->api->close(source);
}

class InnoReader final : public FormatReader {
 public:
  InnoReader(pictrove_source& source, const InnoOffsets& offsets) : source_(source), offsets_(offsets) {}

  // Reads the 64-byte id at setupData and then both blocks back to back, since ReadInnoBlock moves
  // `at` past each one. consumed_ then covers all of setup-0. Any failure here goes through
  // Failed, so later calls to Next and Read report damage.
  int Open() {
    unsigned char id[kSetupIdSize] = {};
    if (source_.api->read_at(&source_, offsets_.setupData, id, sizeof id) != static_cast<int64_t>(sizeof id)) {
      return Failed("the installer's setup data is cut short");
    }
    bool known = false;
    const std::optional<InnoVersion> version = ParseInnoVersion(id, sizeof id, known);
    if (!version) return Failed("the installer's setup data is of no known form");
    if (!known) {
      // The id is shown up to its first zero byte, or in full when it has none.
      const auto end = std::find(id, id + sizeof id, 0);
      return Failed("its setup data (\"" + std::string(id, end) + "\") is of a version not read");
    }
    uint64_t at = offsets_.setupData + sizeof id;
    std::string error;
    std::optional<std::vector<uint8_t>> first = ReadInnoBlock(source_, at, error);
    std::optional<std::vector<uint8_t>> second;
    // The second block is read only when the first one succeeded; otherwise `error` still holds
    // the first block's reason.
    if (first) second = ReadInnoBlock(source_, at, error);
    if (!second) return Failed(error);
    consumed_ = at - offsets_.setupData;
    std::optional<InnoHeaders> headers = ReadInnoHeaders(*version, *first, *second, error);
    if (!headers) return Failed("the installer's setup data cannot be read: " + error);
    headers_ = std::move(*headers);
    // A location seen a second time goes into shared_. For example, locations 3, 5, 3 put only 3
    // there. External entries and out-of-range locations are not counted, matching what Next
    // skips.
    std::vector<bool> named(headers_.data.size());
    for (const InnoFile& file : headers_.files) {
      if (file.external || file.location >= named.size()) continue;
      if (named[file.location]) shared_.insert(file.location);
      named[file.location] = true;
    }
    return PICTROVE_CONTAINER_OK;
  }

  // EndMember runs first so nothing from the previous member carries over. index_ moves on before
  // the return, so the next call resumes after this entry. Encrypted members are listed, but Read
  // gives them no bytes.
  int Next(pictrove_member& member) override {
    if (broken_) return PICTROVE_CONTAINER_DAMAGED;
    EndMember();
    while (index_ < headers_.files.size()) {
      const InnoFile& file = headers_.files[index_++];
      if (file.external || file.location >= headers_.data.size()) continue;
      data_ = &headers_.data[file.location];
      name_ = MemberName(file.destination);
      FileMember(member, name_, static_cast<int64_t>(data_->originalSize));
      member.encrypted = data_->chunkEncrypted ? 1 : 0;
      return PICTROVE_CONTAINER_OK;
    }
    return PICTROVE_CONTAINER_END;
  }

  int64_t Read(void* buffer, size_t size) override {
    if (broken_) return PICTROVE_READ_DAMAGED;
    // Returns nothing before any member is open, or for encrypted data.
    if (data_ == nullptr || data_->chunkEncrypted) return 0;
    if (!started_) {
      started_ = true;
      // Start runs only on the member's first Read, so a member that is listed and never read
      // opens no chunk.
      if (const int64_t status = Start(); status < 0) return status;
    }
    // A kept copy is served from memory, and Read returns 0 once its end is reached.
    if (held_ != nullptr) {
      const size_t count = std::min(size, held_->size() - heldAt_);
      std::memcpy(buffer, held_->data() + heldAt_, count);
      heldAt_ += count;
      return static_cast<int64_t>(count);
    }
    return ReadFresh(static_cast<uint8_t*>(buffer), size);
  }

  uint64_t Consumed() override { return consumed_; }
  const char* Error() override { return error_.c_str(); }
  const char* Warning() override { return warnings_.Next(); }

 private:
  // Starts the member: from what is kept of a file several entries name, else from its chunk (a
  // file several entries name is kept whole for the next, within the bounds).
  int64_t Start() {
    // The location index is recovered from data_'s place within headers_.data.
    const uint32_t location = static_cast<uint32_t>(data_ - headers_.data.data());
    if (const auto kept = kept_.find(location); kept != kept_.end()) {
      held_ = kept->second;
      return 0;
    }
    if (const int64_t status = StartMember(); status < 0) return status;
    // The member is streamed when it is unshared, larger than 16 MiB, or would push the kept total
    // past 64 MiB.
    if (shared_.count(location) == 0 || data_->originalSize > kMaxKept ||
        keptBytes_ + data_->originalSize > kKeptBudget) {
      return 0;
    }
    // The whole file is read here. The last ReadFresh, which returns 0, also runs the checksum
    // check. On a failure the status is returned and nothing is kept.
    auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(data_->originalSize));
    for (size_t done = 0;;) {
      const int64_t got = ReadFresh(bytes->data() + done, bytes->size() - done);
      if (got < 0) return got;
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    keptBytes_ += bytes->size();
    kept_.emplace(location, bytes);
    held_ = std::move(bytes);
    return 0;
  }

  // Fills `out` from ready_, refilling until the member's bytes in the chunk and the filter's
  // held-back bytes are both used up. The checksum is compared once, on the first call that
  // returns 0 after everything is delivered, and a mismatch becomes a warning, not an error.
  int64_t ReadFresh(uint8_t* out, size_t size) {
    size_t done = 0;
    while (done < size) {
      if (readyAt_ < ready_.size()) {
        const size_t count = std::min(size - done, ready_.size() - readyAt_);
        std::memcpy(out + done, ready_.data() + readyAt_, count);
        readyAt_ += count;
        done += count;
        continue;
      }
      if (left_ == 0 && pending_.empty()) break;
      if (const int64_t status = Refill(); status < 0) return status;
    }
    if (done == 0 && left_ == 0 && pending_.empty() && readyAt_ == ready_.size() && !checked_) {
      checked_ = true;
      const std::string mismatch = checksum_->Mismatch(data_->checksum);
      if (!mismatch.empty()) {
        warnings_.Add("its " + mismatch + " does not match what the installer states; read as it is");
      }
    }
    return static_cast<int64_t>(done);
  }

  // Fatal for the whole reader: broken_ makes every later Next and Read report damage.
  int Failed(const std::string& why) {
    broken_ = true;
    error_ = why;
    return PICTROVE_CONTAINER_DAMAGED;
  }

  // Only a DAMAGED status (such as a cancellation) breaks the reader. An undecodable member leaves
  // Next free to go on to the next one.
  int64_t ReadFailed(const std::string& why, int64_t status) {
    error_ = why;
    if (status == PICTROVE_READ_DAMAGED) broken_ = true;
    return status;
  }

  // chunk_, stored_, chunkKey_ and chunkPosition_ are kept, so the next member can continue in the
  // chunk that is already open.
  void EndMember() {
    data_ = nullptr;
    started_ = false;
    checked_ = false;
    ready_.clear();
    readyAt_ = 0;
    pending_.clear();
    left_ = 0;
    checksum_.reset();
    filter_ = InnoCallFilter();
    held_.reset();
    heldAt_ = 0;
  }

  // ---- Where a chunk's bytes lie: setup-1 in the program, or slices beside it ----

  std::string SliceName(uint32_t slice) const {
    // With base "setup" and one slice per disk, slice 0 is "setup-1.bin". With two per disk, slice
    // 3 is "setup-2b.bin": 3/2+1 gives 2, and 3%2 gives 'b'.
    std::string base = headers_.baseName;
    if (base.empty()) {  // the slices are named after the setup program
      // own_name is called only when the api's stated size shows that the field exists.
      const bool named = source_.api->size >= offsetof(pictrove_source_api, own_name) + sizeof(void*) &&
                         source_.api->own_name != nullptr;
      const char* own = named ? source_.api->own_name(&source_) : nullptr;
      if (own == nullptr) return {};
      base = own;
      // The extension is removed, so "setup.exe" gives "setup".
      if (const size_t dot = base.rfind('.'); dot != std::string::npos) base.erase(dot);
    }
    // A zero slicesPerDisk is treated as one, so the division and modulo below stay defined.
    const uint32_t perDisk = std::max<uint32_t>(headers_.slicesPerDisk, 1);
    std::string name = base + "-" + std::to_string(slice / perDisk + 1);
    if (perDisk > 1) name += static_cast<char>('a' + slice % perDisk);
    return name + ".bin";
  }

  // Slice `slice`, opened once; null with `error_` set when it cannot be had.
  pictrove_source* Slice(uint32_t slice) {
    // Each slice opened stays open for the reader's lifetime and is found again by a linear
    // search.
    for (const auto& [number, handle] : slices_) {
      if (number == slice) return handle.get();
    }
    const std::string name = SliceName(slice);
    SourceHandle handle(name.empty() || source_.api->open_sibling == nullptr
                            ? nullptr
                            : source_.api->open_sibling(&source_, name.c_str()),
                        CloseSource);
    if (handle == nullptr) {
      error_ =
          "its data lies in the slice " + (name.empty() ? std::string("beside it") : name) + ", which cannot be opened";
      return nullptr;
    }
    // Only the 8-byte id is compared; the 4-byte size after it is read but not checked.
    unsigned char id[kSliceHeader] = {};
    if (handle->api->read_at(handle.get(), 0, id, sizeof id) != static_cast<int64_t>(sizeof id) ||
        std::memcmp(id, kSliceId, sizeof kSliceId) != 0) {
      error_ = "its data lies in the slice " + name + ", which is not a slice of an installer";
      return nullptr;
    }
    slices_.emplace_back(slice, std::move(handle));
    return slices_.back().second.get();
  }

  // The chunk's compressed bytes, from its id on, across slices.
  int64_t ChunkBytes(unsigned char* buffer, size_t size) {
    // chunkLeft_ caps reads at the id plus the stated compressed size, so the decoder is never
    // handed bytes past the chunk. Every byte read is added to consumed_.
    if (chunkLeft_ == 0) return 0;
    const auto want = static_cast<size_t>(std::min<uint64_t>(size, chunkLeft_));
    if (offsets_.fileData != 0) {
      const int64_t got = source_.api->read_at(&source_, offsets_.fileData + chunkAt_, buffer, want);
      // A zero read from setup-1 means its end, and it is reported as a source failure.
      if (got <= 0) return got < 0 ? got : int64_t{PICTROVE_SOURCE_FAILED};
      chunkAt_ += static_cast<uint64_t>(got);
      chunkLeft_ -= static_cast<uint64_t>(got);
      consumed_ += static_cast<uint64_t>(got);
      return got;
    }
    for (;;) {
      pictrove_source* slice = Slice(chunkSlice_);
      if (slice == nullptr) return PICTROVE_SOURCE_FAILED;
      const int64_t got = slice->api->read_at(slice, chunkAt_, buffer, want);
      if (got < 0) return got;
      // A zero read means the end of this slice, and the chunk goes on in the next slice just
      // after its 12-byte header.
      if (got == 0) {  // on into the next slice, after its header
        ++chunkSlice_;
        chunkAt_ = kSliceHeader;
        continue;
      }
      chunkAt_ += static_cast<uint64_t>(got);
      chunkLeft_ -= static_cast<uint64_t>(got);
      consumed_ += static_cast<uint64_t>(got);
      return got;
    }
  }

  // Starts the chunk of the current member's data; a negative status when it cannot be.
  int64_t OpenChunk() {
    // Positions at the chunk's start in the first slice or in setup-1, and drops any previous
    // decoder.
    chunk_.reset();
    chunkSlice_ = data_->firstSlice;
    chunkAt_ = data_->chunkOffset;
    // The id, then the stated size (saturated: a size past the file ends its reads anyway).
    chunkLeft_ = data_->chunkSize > UINT64_MAX - sizeof kChunkId ? UINT64_MAX : sizeof kChunkId + data_->chunkSize;
    chunkPosition_ = 0;
    unsigned char id[sizeof kChunkId];
    // The id may span a slice boundary, so it is gathered in a loop.
    for (size_t got = 0; got < sizeof id;) {
      const int64_t count = ChunkBytes(id + got, sizeof id - got);
      if (count <= 0) {
        if (source_.api->cancelled(&source_) != 0) return ReadFailed("cancelled", PICTROVE_READ_DAMAGED);
        // A cancellation breaks the reader. Otherwise a zero read, or a failure with no message,
        // means the data lies past the end.
        return ReadFailed(error_.empty() || count == 0 ? "its data lies past the end of the installer" : error_,
                          PICTROVE_READ_UNDECODABLE);
      }
      got += static_cast<size_t>(count);
    }
    if (std::memcmp(id, kChunkId, sizeof id) != 0) {
      return ReadFailed("its data is not where the installer says", PICTROVE_READ_UNDECODABLE);
    }
    // The decoder pulls compressed bytes through ChunkBytes. For an uncompressed chunk, the same
    // fill hands out the data directly.
    NsisFill fill = [this](unsigned char* buffer, size_t size) { return ChunkBytes(buffer, size); };
    if (!data_->chunkCompressed) {
      stored_ = std::move(fill);
    } else {
      stored_ = nullptr;
      std::string error;
      chunk_ = MakePullDecoder(Method(), false, std::move(fill), error);
      if (chunk_ == nullptr) return ReadFailed(error, PICTROVE_READ_UNDECODABLE);
    }
    // StartMember uses this key to tell whether the next member's chunk is the one already open.
    chunkKey_ = {data_->firstSlice, data_->chunkOffset};
    return 0;
  }

  // Zlib, Bzip2 and Lzma1 map to their own methods, and any other value gives Lzma2.
  PullMethod Method() const {
    switch (headers_.compression) {
      case InnoCompression::Zlib:
        return PullMethod::Zlib;
      case InnoCompression::Bzip2:
        return PullMethod::Bzip2;
      case InnoCompression::Lzma1:
        return PullMethod::Lzma;
      case InnoCompression::Lzma2:
      case InnoCompression::Stored:
        break;
    }
    return PullMethod::Lzma2;
  }

  // Decompressed bytes of the chunk.
  int64_t ChunkRead(unsigned char* buffer, size_t size) {
    // chunkPosition_ counts the decompressed bytes taken from the chunk, which StartMember
    // compares with chunkSubOffset.
    const int64_t got = stored_ ? stored_(buffer, size) : chunk_->Read(buffer, size);
    if (got > 0) chunkPosition_ += static_cast<uint64_t>(got);
    return got;
  }

  // Zero means the chunk ended before the member did, and kDamaged carries the decoder's own
  // message. Only a cancellation breaks the reader.
  int64_t ChunkFailure(int64_t got) {
    if (source_.api->cancelled(&source_) != 0) return ReadFailed("cancelled", PICTROVE_READ_DAMAGED);
    if (got == 0) return ReadFailed("its data ends early", PICTROVE_READ_UNDECODABLE);
    if (got == PullDecoder::kDamaged) return ReadFailed(chunk_->Error(), PICTROVE_READ_UNDECODABLE);
    return ReadFailed(error_.empty() ? "its data cannot be read" : error_, PICTROVE_READ_UNDECODABLE);
  }

  // Places the chunk at the member's data: the chunk read so far goes on when the data lies
  // ahead in it, else it starts again.
  int64_t StartMember() {
    // Say two members lie at sub-offsets 0 and 5000 of one chunk, and the first is 5000 bytes
    // long. After the first is read, chunkPosition_ is 5000, so the second reuses the decoder and
    // skips nothing. If a sub-offset lies behind chunkPosition_, the chunk is reopened from its
    // id.
    checksum_ = std::make_unique<Checksum>(data_->checksumType);
    left_ = data_->originalSize;
    const bool same = (chunk_ != nullptr || stored_) && chunkKey_.first == data_->firstSlice &&
                      chunkKey_.second == data_->chunkOffset && chunkPosition_ <= data_->chunkSubOffset;
    if (!same) {
      if (const int64_t status = OpenChunk(); status < 0) return status;
    }
    // Skipped bytes are thrown away in 64 KiB steps and never reach the checksum.
    std::vector<unsigned char> skip(kPiece);
    while (chunkPosition_ < data_->chunkSubOffset) {
      const auto want = static_cast<size_t>(std::min<uint64_t>(skip.size(), data_->chunkSubOffset - chunkPosition_));
      const int64_t got = ChunkRead(skip.data(), want);
      if (got <= 0) return ChunkFailure(got);
    }
    return 0;
  }

  // More of the member's bytes, the call filter undone, into ready_.
  int64_t Refill() {
    // Bytes the filter held back come first. Up to 64 KiB more of the member is then read in full,
    // and a short chunk counts as a failure. The filter works on the whole buffer and is told when
    // the member's bytes are finished. Bytes past `finished` wait in pending_, and only the
    // finished bytes are added to the checksum.
    ready_.swap(pending_);  // what the filter held back comes first
    pending_.clear();
    readyAt_ = 0;
    const size_t kept = ready_.size();
    const auto want = static_cast<size_t>(std::min<uint64_t>(kPiece, left_));
    ready_.resize(kept + want);
    size_t got = 0;
    while (got < want) {
      const int64_t count = ChunkRead(ready_.data() + kept + got, want - got);
      if (count <= 0) return ChunkFailure(count);
      got += static_cast<size_t>(count);
    }
    // left_ counts the member's bytes still to be taken from the chunk, not the bytes handed over.
    left_ -= want;
    size_t finished = ready_.size();
    if (data_->callFilter) finished = filter_.Run(ready_.data(), ready_.size(), left_ == 0);
    pending_.assign(ready_.begin() + static_cast<ptrdiff_t>(finished), ready_.end());
    ready_.resize(finished);
    checksum_->Add(ready_.data(), ready_.size());
    return 0;
  }

  pictrove_source& source_;
  const InnoOffsets offsets_;
  InnoHeaders headers_;
  uint64_t consumed_ = 0;
  std::string error_;
  WarningQueue warnings_;
  bool broken_ = false;

  size_t index_ = 0;
  const InnoData* data_ = nullptr;  // the current member's
  std::string name_;
  bool started_ = false;
  bool checked_ = false;
  uint64_t left_ = 0;           // of the member's bytes, still in the chunk
  std::vector<uint8_t> ready_;  // finished, not yet handed over
  size_t readyAt_ = 0;
  std::vector<uint8_t> pending_;  // held back by the filter
  InnoCallFilter filter_;
  std::unique_ptr<Checksum> checksum_;

  // Files several entries name, kept whole once read.
  std::set<uint32_t> shared_;
  // Keyed by location. The buffers are shared, so held_ stays valid while a member reads from
  // them.
  std::map<uint32_t, std::shared_ptr<const std::vector<uint8_t>>> kept_;
  uint64_t keptBytes_ = 0;
  std::shared_ptr<const std::vector<uint8_t>> held_;  // the current member's, when kept
  size_t heldAt_ = 0;

  // The chunk being read: its compressed bytes' place, and how far it is decompressed.
  std::vector<std::pair<uint32_t, SourceHandle>> slices_;
  // A key no chunk has, until OpenChunk sets it.
  std::pair<uint32_t, uint32_t> chunkKey_{UINT32_MAX, UINT32_MAX};
  std::unique_ptr<PullDecoder> chunk_;
  NsisFill stored_;
  // chunkSlice_ and chunkAt_ give the next compressed byte's place, chunkLeft_ the compressed
  // bytes still allowed, and chunkPosition_ the decompressed bytes taken so far.
  uint32_t chunkSlice_ = 0;
  uint64_t chunkAt_ = 0;
  uint64_t chunkLeft_ = 0;
  uint64_t chunkPosition_ = 0;
};

// A program with something after its sections, or with resources: the offset table is looked
// for when opened.
int Bid(const Look& look) {
  // Only a source that starts with "MZ" and that MayBeContainer accepts gets a bid; any other
  // source gets 0.
  if (look.headSize < 2 || look.head[0] != 'M' || look.head[1] != 'Z') return 0;
  return MayBeContainer(look.head, look.headSize, look.tail, look.tailSize, look.size) ? 34 : 0;
}

// Returns nothing when the source is not a program or has no offset table that checks out.
// Otherwise the reader is returned even when Open failed, along with Open's status.
Opened OpenSource(pictrove_source& source) {
  if (!StartsAsProgram(source)) return {};
  const std::optional<InnoOffsets> offsets = FindInnoOffsets(source);
  if (!offsets) return {};
  auto reader = std::make_unique<InnoReader>(source, *offsets);
  Opened opened;
  opened.status = reader->Open();
  opened.reader = std::move(reader);
  return opened;
}

}  // namespace

const FormatDescriptor kInnoFormat = {"Inno Setup", Bid, OpenSource};

}  // namespace pictrove::containers
