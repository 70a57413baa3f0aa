#include "containers/nsis_reader.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "containers/container_sniff.h"
#include "containers/embedded_archive.h"
#include "containers/nsis_layout.h"
#include "containers/nsis_script.h"
#include "containers/source_bytes.h"

namespace pictrove::containers {

namespace {

constexpr uint32_t kCompressed = 0x80000000u;
constexpr uint32_t kLengthMask = 0x7FFFFFFFu;
constexpr uint64_t kFirstHeaderSize = 28;
constexpr size_t kPiece = 64 * 1024;
// The uninstaller's stub and icon images are held whole; a stub is some 100 KiB.
constexpr uint64_t kMaxStub = uint64_t{64} << 20;
// Solid: blocks several entries name are kept, up to these sizes; past them the stream is read
// again from its start for each.
constexpr uint64_t kMaxKeptBlock = uint64_t{16} << 20;
constexpr uint64_t kKeptBudget = uint64_t{64} << 20;
// Data blocks walked when looking for those no entry names.
constexpr uint64_t kMaxBlocks = uint64_t{1} << 22;

constexpr char kPastEnd[] = "a data block of the installer lies past its end";
constexpr char kUnreadable[] = "the installer cannot be read";

class NsisReader final : public FormatReader {
 public:
  NsisReader(pictrove_source& source, const NsisFirstHeader& first) : source_(source), first_(first) {}

  int Open() {
    if (first_.headerSize > kNsisMaxHeader) {
      error_ = "the installer's header block is larger than 64 MiB";
      return PICTROVE_CONTAINER_DAMAGED;
    }
    if (first_.cut) warnings_.Add("the installer is cut short: its data ends early");
    if (first_.hasCrc) {
      int64_t failure = 0;
      if (!NsisCrcMatches(source_, first_, failure)) {
        if (failure != 0) return Failed(kUnreadable);
        warnings_.Add("the installer's checksum does not match its bytes: it is damaged");
      }
    }
    unsigned char start[16] = {};
    const uint64_t at = first_.offset + kFirstHeaderSize;
    const auto want =
        static_cast<size_t>(std::min<uint64_t>(sizeof start, first_.dataEnd - std::min(first_.dataEnd, at)));
    if (want != 0 && source_.api->read_at(&source_, at, start, want) != static_cast<int64_t>(want))
      return Failed(kUnreadable);
    std::vector<unsigned char> header;
    bool found = false;
    const std::vector<NsisCompression> candidates = NsisCompressionCandidates(start, want, first_);
    for (const NsisCompression& candidate : candidates) {
      compression_ = candidate;
      if (candidate.solid ? ReadSolidHeader(header) : ReadApartHeader(header)) {
        found = true;
        break;
      }
      if (cancelled()) return Failed(kUnreadable);
    }
    if (!found) {
      // An LZMA or bzip2 start that does not decode is damage; no known start at all is a
      // compression of another kind, or damage where it begins.
      const bool known = !candidates.empty() && candidates.front().method != PullMethod::RawDeflate;
      return Failed(known ? "the installer's header block cannot be decoded: it is damaged"
                          : "the installer's compression is not known, or its header block "
                            "is damaged");
    }
    if (compression_.headerStored && !FindApartMethod()) return Failed("the installer's compression is not known");
    std::string scriptError;
    std::optional<NsisScript> script = ReadNsisScript(header, scriptError);
    if (!script) return Failed(scriptError);
    script_ = std::move(*script);
    std::set<uint64_t> seen;
    for (const NsisFile& file : script_.files) {
      if (!seen.insert(file.data).second) shared_.insert(file.data);
      named_.insert(file.data);
      if (file.uninstaller) icons_.insert(file.data);
    }
    return PICTROVE_CONTAINER_OK;
  }

  int Next(pictrove_member& member) override {
    if (broken_) return PICTROVE_CONTAINER_DAMAGED;
    const int status = NextMember(member);
    if (status == PICTROVE_CONTAINER_DAMAGED) broken_ = true;
    return status;
  }

  int64_t Read(void* buffer, size_t size) override {
    if (broken_) return PICTROVE_READ_DAMAGED;
    const int64_t got = ReadMember(buffer, size);
    if (got == PICTROVE_READ_DAMAGED) broken_ = true;
    return got;
  }

  uint64_t Consumed() override { return consumed_; }
  const char* Error() override { return error_.c_str(); }
  const char* Warning() override { return warnings_.Next(); }

 private:
  int NextMember(pictrove_member& member) {
    EndMember();
    while (index_ < script_.files.size()) {
      const NsisFile& file = script_.files[index_++];
      name_ = file.name;
      int64_t size = -1;
      const int status = file.uninstaller ? OpenUninstaller(file, size) : OpenBlock(file.data, size);
      if (status != PICTROVE_CONTAINER_OK) return status;
      FileMember(member, name_, size);
      return PICTROVE_CONTAINER_OK;
    }
    if (!walkedAll_) {
      walkedAll_ = true;
      const int status = compression_.solid ? WalkSolidToEnd() : WalkApartBlocks();
      if (status != PICTROVE_CONTAINER_OK) return status;
    }
    if (unnamedIndex_ >= unnamed_.size()) return PICTROVE_CONTAINER_END;
    const auto [ordinal, offset] = unnamed_[unnamedIndex_++];
    name_ = "[block " + std::to_string(ordinal) + "]";
    int64_t size = -1;
    const int status = OpenBlock(offset, size);
    if (status != PICTROVE_CONTAINER_OK) return status;
    FileMember(member, name_, size);
    return PICTROVE_CONTAINER_OK;
  }

  int64_t ReadMember(void* buffer, size_t size) {
    if (!pendingError_.empty()) {
      error_ = pendingError_;
      return PICTROVE_READ_UNDECODABLE;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    if (held_ != nullptr && heldAt_ < held_->size()) {
      const size_t count = std::min(size, held_->size() - heldAt_);
      std::memcpy(out, held_->data() + heldAt_, count);
      heldAt_ += count;
      return static_cast<int64_t>(count);
    }
    return ReadBlock(out, size);
  }

  bool cancelled() { return source_.api->cancelled(&source_) != 0; }

  int Failed(const std::string& why) {
    broken_ = true;
    error_ = why;
    return PICTROVE_CONTAINER_DAMAGED;
  }

  // A decoder's input: the source's bytes over [from, to), counted as consumed.
  NsisFill Fill(uint64_t from, uint64_t to) {
    auto stream = std::make_shared<SourceStream>(source_, from, to);
    return [this, stream](unsigned char* buffer, size_t size) {
      const int64_t got = stream->Fill(buffer, size);
      if (got > 0) consumed_ += static_cast<uint64_t>(got);
      return got;
    };
  }

  std::unique_ptr<PullDecoder> Decoder(uint64_t from, uint64_t to, std::string& error) {
    return MakePullDecoder(compression_.method, compression_.x86, Fill(from, to), error);
  }

  // Reads exactly `size` bytes from `decoder`; false when it ends or fails first.
  static bool ReadExactly(PullDecoder& decoder, unsigned char* out, size_t size) {
    while (size != 0) {
      const int64_t got = decoder.Read(out, size);
      if (got <= 0) return false;
      out += got;
      size -= static_cast<size_t>(got);
    }
    return true;
  }

  // ---- The header block ----

  bool ReadSolidHeader(std::vector<unsigned char>& header) {
    std::string error;
    std::unique_ptr<PullDecoder> decoder = Decoder(first_.offset + kFirstHeaderSize, first_.dataEnd, error);
    unsigned char length[4];
    if (decoder == nullptr || !ReadExactly(*decoder, length, 4) || LoadLe32(length) != first_.headerSize) return false;
    header.resize(first_.headerSize);
    if (!ReadExactly(*decoder, header.data(), header.size())) return false;
    solid_ = std::move(decoder);
    solidAt_ = 0;
    return true;
  }

  bool ReadApartHeader(std::vector<unsigned char>& header) {
    const uint64_t at = first_.offset + kFirstHeaderSize;
    uint32_t length = 0;
    if (!SourceLe32(at, length)) return false;
    const uint64_t size = length & kLengthMask;
    if (at + 4 + size > first_.dataEnd) return false;
    header.resize(first_.headerSize);
    if (compression_.headerStored) {
      if (size != first_.headerSize) return false;
      if (source_.api->read_at(&source_, at + 4, header.data(), header.size()) != static_cast<int64_t>(header.size())) {
        return false;
      }
    } else {
      std::string error;
      std::unique_ptr<PullDecoder> decoder = Decoder(at + 4, at + 4 + size, error);
      unsigned char extra = 0;
      if (decoder == nullptr || !ReadExactly(*decoder, header.data(), header.size()) || decoder->Read(&extra, 1) != 0) {
        return false;
      }
    }
    dataStart_ = at + 4 + size;
    return true;
  }

  // With the header block stored, the first compressed data block tells the compression.
  bool FindApartMethod() {
    uint64_t at = dataStart_;
    for (int i = 0; i < 64 && at + 4 <= first_.dataEnd; ++i) {
      uint32_t length = 0;
      if (!SourceLe32(at, length)) return false;
      if ((length & kCompressed) != 0) {
        unsigned char start[8] = {};
        const auto want = static_cast<size_t>(std::min<uint64_t>(sizeof start, length & kLengthMask));
        if (source_.api->read_at(&source_, at + 4, start, want) != static_cast<int64_t>(want)) return false;
        for (const NsisCompression& candidate : NsisCompressionCandidates(start, want, first_)) {
          if (!candidate.solid) continue;  // the block's own bytes: no length before them
          compression_.method = candidate.method;
          compression_.x86 = candidate.x86;
          return true;
        }
        return false;
      }
      at += 4 + (length & kLengthMask);
    }
    compression_.method = PullMethod::RawDeflate;  // nothing is compressed
    return true;
  }

  bool SourceLe32(uint64_t at, uint32_t& value) {
    unsigned char bytes[4];
    if (at > first_.dataEnd || first_.dataEnd - at < 4 || source_.api->read_at(&source_, at, bytes, 4) != 4)
      return false;
    value = LoadLe32(bytes);
    return true;
  }

  // ---- One data block ----

  void EndMember() {
    block_.reset();
    stored_ = false;
    remaining_ = 0;
    held_.reset();
    heldAt_ = 0;
    pendingError_.clear();
  }

  // Places the reading at the block at `offset` among the data blocks: `size` is its length when
  // known.
  int OpenBlock(uint64_t offset, int64_t& size) {
    size = -1;
    if (compression_.solid) {
      if (const auto kept = kept_.find(offset); kept != kept_.end()) {
        held_ = kept->second;
        size = static_cast<int64_t>(held_->size());
        lastBlockSize_ = held_->size();
        return PICTROVE_CONTAINER_OK;
      }
      if (!SolidSeek(offset)) return PICTROVE_CONTAINER_DAMAGED;
      uint32_t length = 0;
      if (!SolidLe32(length)) return PICTROVE_CONTAINER_DAMAGED;
      if (offset == boundary_) NoteBlock(offset);
      boundary_ = solidAt_ + length;
      remaining_ = length;
      size = length;
      lastBlockSize_ = length;
      if (shared_.count(offset) != 0 && length <= kMaxKeptBlock && keptBytes_ + length <= kKeptBudget) {
        auto bytes = std::make_shared<std::vector<unsigned char>>(length);
        if (SolidRead(bytes->data(), length) < 0) return PICTROVE_CONTAINER_DAMAGED;
        remaining_ = 0;
        keptBytes_ += length;
        kept_.emplace(offset, bytes);
        held_ = std::move(bytes);
      }
      return PICTROVE_CONTAINER_OK;
    }
    const uint64_t at = dataStart_ + offset;
    uint32_t length = 0;
    if (!SourceLe32(at, length) || at + 4 + (length & kLengthMask) > first_.dataEnd) return Failed(kPastEnd);
    const uint64_t stored = length & kLengthMask;
    lastBlockSize_ = stored;
    if ((length & kCompressed) != 0) {
      std::string error;
      block_ = Decoder(at + 4, at + 4 + stored, error);
      if (block_ == nullptr) pendingError_ = error;
    } else {
      block_.reset();
      stored_ = true;
      storedAt_ = at + 4;
      remaining_ = stored;
      size = static_cast<int64_t>(stored);
    }
    return PICTROVE_CONTAINER_OK;
  }

  int64_t ReadBlock(unsigned char* out, size_t size) {
    if (compression_.solid) {
      const auto want = static_cast<size_t>(std::min<uint64_t>(size, remaining_));
      if (want == 0) return 0;
      const int64_t got = solid_->Read(out, want);
      if (got <= 0) return SolidFailure(got);
      solidAt_ += static_cast<uint64_t>(got);
      remaining_ -= static_cast<uint64_t>(got);
      return got;
    }
    if (stored_) {
      const auto want = static_cast<size_t>(std::min<uint64_t>(size, remaining_));
      if (want == 0) return 0;
      const int64_t got = source_.api->read_at(&source_, storedAt_, out, want);
      if (got <= 0) {
        error_ = kUnreadable;
        return PICTROVE_READ_DAMAGED;
      }
      consumed_ += static_cast<uint64_t>(got);
      storedAt_ += static_cast<uint64_t>(got);
      remaining_ -= static_cast<uint64_t>(got);
      return got;
    }
    if (block_ == nullptr) return 0;
    const int64_t got = block_->Read(out, size);
    if (got >= 0) return got;
    if (got == PullDecoder::kDamaged) {
      error_ = block_->Error();
      return PICTROVE_READ_UNDECODABLE;  // the blocks are apart: the next may be whole
    }
    error_ = kUnreadable;
    return PICTROVE_READ_DAMAGED;
  }

  // ---- The solid stream ----

  int64_t SolidFailure(int64_t got) {
    if (got == 0) {
      error_ = kPastEnd;
    } else if (got == PullDecoder::kDamaged) {
      error_ = solid_->Error();
    } else {
      error_ = kUnreadable;
    }
    return PICTROVE_READ_DAMAGED;
  }

  bool SolidLe32(uint32_t& value) {
    unsigned char bytes[4];
    const int64_t got = SolidRead(bytes, 4);
    if (got != 4) return false;
    value = LoadLe32(bytes);
    return true;
  }

  // Exactly `size` bytes of the stream (into `out`, or passed over when null): the count, or a
  // failure with error() set.
  int64_t SolidRead(unsigned char* out, uint64_t size) {
    unsigned char scratch[4096];
    uint64_t done = 0;
    while (done < size) {
      unsigned char* into = out != nullptr ? out + done : scratch;
      const auto want = static_cast<size_t>(std::min<uint64_t>(size - done, out != nullptr ? kPiece : sizeof scratch));
      const int64_t got = solid_->Read(into, want);
      if (got <= 0) return SolidFailure(got);
      done += static_cast<uint64_t>(got);
      solidAt_ += static_cast<uint64_t>(got);
    }
    return static_cast<int64_t>(done);
  }

  // Starts the stream again, past the header block.
  bool SolidRestart() {
    std::string error;
    solid_ = Decoder(first_.offset + kFirstHeaderSize, first_.dataEnd, error);
    if (solid_ == nullptr) {
      error_ = error;
      return false;
    }
    solidAt_ = 0;
    if (SolidRead(nullptr, uint64_t{4} + first_.headerSize) < 0) return false;
    solidAt_ = 0;
    boundary_ = 0;
    ordinal_ = 0;
    afterIcons_ = false;
    return true;
  }

  // Moves to `offset` among the data blocks, noting the blocks passed over.
  bool SolidSeek(uint64_t offset) {
    if (offset < solidAt_ && !SolidRestart()) return false;
    while (solidAt_ < offset) {
      if (solidAt_ == boundary_) {
        const uint64_t start = solidAt_;
        uint32_t length = 0;
        if (!SolidLe32(length)) return false;
        NoteBlock(start);
        boundary_ = solidAt_ + length;
        continue;
      }
      const uint64_t until = boundary_ > solidAt_ && boundary_ < offset ? boundary_ : offset;
      if (SolidRead(nullptr, until - solidAt_) < 0) return false;
    }
    return true;
  }

  // Reads on to the stream's end, noting the blocks passed over.
  int WalkSolidToEnd() {
    if (!SolidSeek(boundary_)) return PICTROVE_CONTAINER_DAMAGED;
    for (uint64_t blocks = 0; blocks < kMaxBlocks; ++blocks) {
      unsigned char bytes[4];
      const int64_t got = solid_->Read(bytes, 1);
      if (got == 0) return PICTROVE_CONTAINER_OK;
      if (got < 0) {
        SolidFailure(got);
        return PICTROVE_CONTAINER_DAMAGED;
      }
      solidAt_ += 1;
      if (SolidRead(bytes + 1, 3) < 0) return PICTROVE_CONTAINER_DAMAGED;
      NoteBlock(solidAt_ - 4);
      boundary_ = solidAt_ + LoadLe32(bytes);
      if (SolidRead(nullptr, boundary_ - solidAt_) < 0) return PICTROVE_CONTAINER_DAMAGED;
    }
    return PICTROVE_CONTAINER_OK;
  }

  // ---- Blocks no entry names ----

  // A block met at `offset` in the data's order: one no entry names is kept for the end. The block
  // after an uninstaller's icon images is the uninstaller's.
  void NoteBlock(uint64_t offset) {
    const uint64_t ordinal = ordinal_++;
    const bool named = named_.count(offset) != 0 || afterIcons_;
    afterIcons_ = icons_.count(offset) != 0;
    if (offset < noted_) return;
    noted_ = offset + 1;
    if (!named) unnamed_.emplace_back(ordinal, offset);
  }

  int WalkApartBlocks() {
    ordinal_ = 0;
    afterIcons_ = false;
    uint64_t offset = 0;
    for (uint64_t blocks = 0; blocks < kMaxBlocks && dataStart_ + offset + 4 <= first_.dataEnd; ++blocks) {
      uint32_t length = 0;
      if (!SourceLe32(dataStart_ + offset, length)) return Failed(kUnreadable);
      NoteBlock(offset);
      offset += 4 + uint64_t{length & kLengthMask};
    }
    return PICTROVE_CONTAINER_OK;
  }

  // ---- The uninstaller ----

  int OpenUninstaller(const NsisFile& file, int64_t& size) {
    if (first_.offset > kMaxStub || file.iconsSize > kMaxStub) {
      pendingError_ = "the uninstaller's stub is larger than 64 MiB";
      return PICTROVE_CONTAINER_OK;
    }
    std::vector<unsigned char> stub(first_.offset);
    if (source_.api->read_at(&source_, 0, stub.data(), stub.size()) != static_cast<int64_t>(stub.size())) {
      return Failed(kUnreadable);
    }
    consumed_ += stub.size();
    int64_t iconsSize = -1;
    if (const int status = OpenBlock(file.data, iconsSize); status != PICTROVE_CONTAINER_OK) return status;
    const uint64_t iconsBlock = lastBlockSize_;
    std::vector<unsigned char> icons(file.iconsSize);
    for (size_t done = 0; done < icons.size();) {
      const int64_t got = ReadBlock(icons.data() + done, icons.size() - done);
      if (got < 0) {
        pendingError_ = error_;
        return PICTROVE_CONTAINER_OK;
      }
      if (got == 0) {
        icons.resize(done);
        break;
      }
      done += static_cast<size_t>(got);
    }
    Patch(stub, icons);
    // The uninstaller's own data is the next block.
    const uint64_t next = compression_.solid ? boundary_ : file.data + 4 + iconsBlock;
    if (compression_.solid && !SolidSeek(next)) return PICTROVE_CONTAINER_DAMAGED;
    EndMember();
    int64_t dataSize = -1;
    if (const int status = OpenBlock(next, dataSize); status != PICTROVE_CONTAINER_OK) return status;
    size = dataSize >= 0 ? static_cast<int64_t>(stub.size()) + dataSize : -1;
    held_ = std::make_shared<const std::vector<unsigned char>>(std::move(stub));
    return PICTROVE_CONTAINER_OK;
  }

  // The icon images as NSIS keeps them: {size, offset into the stub, bytes}, up to a size of 0.
  void Patch(std::vector<unsigned char>& stub, const std::vector<unsigned char>& icons) {
    for (size_t at = 0; icons.size() - at >= 8;) {
      const uint32_t size = LoadLe32(icons.data() + at);
      const uint32_t offset = LoadLe32(icons.data() + at + 4);
      at += 8;
      if (size == 0) return;
      if (size > icons.size() - at || offset > stub.size() || size > stub.size() - offset) {
        warnings_.Add("the uninstaller's icon images do not fit the installer's stub");
        return;
      }
      std::memcpy(stub.data() + offset, icons.data() + at, size);
      at += size;
    }
  }

  pictrove_source& source_;
  const NsisFirstHeader first_;
  NsisCompression compression_;
  NsisScript script_;
  std::set<uint64_t> named_;   // blocks an entry names
  std::set<uint64_t> icons_;   // blocks of uninstallers' icon images
  std::set<uint64_t> shared_;  // blocks several entries name
  // Solid: the shared blocks read so far, kept so that the stream is not read again for them.
  std::map<uint64_t, std::shared_ptr<const std::vector<unsigned char>>> kept_;
  uint64_t keptBytes_ = 0;
  uint64_t dataStart_ = 0;  // apart: the first data block in the source
  uint64_t consumed_ = 0;

  size_t index_ = 0;
  std::string name_;
  std::string error_;
  std::string pendingError_;  // the member cannot be read: said at its first read
  WarningQueue warnings_;

  // The current member: bytes held (the uninstaller's stub, or a block kept whole), then its block.
  std::shared_ptr<const std::vector<unsigned char>> held_;
  size_t heldAt_ = 0;
  std::unique_ptr<PullDecoder> block_;  // apart, compressed
  bool stored_ = false;                 // apart, stored: read in place
  uint64_t storedAt_ = 0;
  uint64_t remaining_ = 0;  // stored or solid
  uint64_t lastBlockSize_ = 0;

  // Solid: the stream, where it is among the data blocks, and where the current block ends.
  std::unique_ptr<PullDecoder> solid_;
  uint64_t solidAt_ = 0;
  uint64_t boundary_ = 0;

  // The blocks walked: their count in the data's order, those no entry names.
  uint64_t ordinal_ = 0;
  uint64_t noted_ = 0;
  bool afterIcons_ = false;
  bool walkedAll_ = false;
  bool broken_ = false;  // nothing more can be read
  std::vector<std::pair<uint64_t, uint64_t>> unnamed_;
  size_t unnamedIndex_ = 0;
};

// A program with something after its sections: the first header is looked for when opened.
int Bid(const Look& look) {
  if (look.headSize < 2 || look.head[0] != 'M' || look.head[1] != 'Z') return 0;
  return MayBeContainer(look.head, look.headSize, look.tail, look.tailSize, look.size) ? 33 : 0;
}

Opened OpenSource(pictrove_source& source) {
  if (!StartsAsProgram(source)) return {};
  const std::optional<uint64_t> imageEnd = ProgramImageEnd(source);
  if (!imageEnd) return {};
  const std::optional<NsisFirstHeader> first = FindNsisFirstHeader(source, *imageEnd);
  if (!first) return {};
  auto reader = std::make_unique<NsisReader>(source, *first);
  Opened opened;
  opened.status = reader->Open();
  opened.reader = std::move(reader);
  return opened;
}

}  // namespace

const FormatDescriptor kNsisFormat = {"NSIS", Bid, OpenSource};

}  // namespace pictrove::containers
