// The formats libarchive reads, as one format of the module: archives, disk images and single
// files under a compression filter. Each libarchive format and filter is enabled by name; the
// catch-all set-up is never used, since its mtree reader bids on ordinary text files and some
// of its filters run outside programs. The raw format (a single compressed file) counts only
// under one of the filters enabled here.
#include "containers/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "containers/cab_reader.h"
#include "containers/container_sniff.h"
#include "containers/embedded_archive.h"
#include "containers/zip_stored_check.h"

namespace pictrove::containers {

namespace {

constexpr size_t kBlockSize = size_t{64} << 10;

void EnableFormats(archive* reader) {
  archive_read_support_format_zip(reader);
  archive_read_support_format_7zip(reader);
  archive_read_support_format_cab(reader);
  archive_read_support_format_rar(reader);
  archive_read_support_format_rar5(reader);
  archive_read_support_format_iso9660(reader);
  archive_read_support_format_lha(reader);
  archive_read_support_format_tar(reader);
  archive_read_support_format_cpio(reader);
  archive_read_support_format_xar(reader);
  archive_read_support_format_ar(reader);
  archive_read_support_format_raw(reader);
  archive_read_support_filter_gzip(reader);
  archive_read_support_filter_bzip2(reader);
  archive_read_support_filter_xz(reader);
  archive_read_support_filter_lzma(reader);
  archive_read_support_filter_zstd(reader);
  archive_read_support_filter_lz4(reader);
  archive_read_support_filter_compress(reader);
  archive_read_support_filter_rpm(reader);
}

const char* SuffixOf(int filter) {
  switch (filter) {
    case ARCHIVE_FILTER_GZIP: return ".gz";
    case ARCHIVE_FILTER_BZIP2: return ".bz2";
    case ARCHIVE_FILTER_XZ: return ".xz";
    case ARCHIVE_FILTER_LZMA: return ".lzma";
    case ARCHIVE_FILTER_ZSTD: return ".zst";
    case ARCHIVE_FILTER_LZ4: return ".lz4";
    case ARCHIVE_FILTER_COMPRESS: return ".Z";
    default: return "";
  }
}

// libarchive's reason, without the line end some of its readers put after it.
std::string ErrorText(archive* reader, const char* fallback) {
  const char* text = archive_error_string(reader);
  std::string reason = text != nullptr ? text : "";
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) reason.pop_back();
  return reason.empty() ? fallback : reason;
}

// How libarchive is set up for one attempt at opening a source. A first attempt that fails on
// its first header may be made again another way:
// - LHA headers do not say how their names are encoded: most archives come from Japan and use
//   Shift_JIS (CP932), which libarchive must be told; names that are not valid CP932 are read
//   as ISO-8859-1, in which every byte is a character.
// - A zip is read through its central directory; when that is damaged, through the local
//   header before each member, front to back, as 7-Zip does.
// - An archive inside a program is read with its own format alone (embedded_archive.h).
struct Attempt {
  const char* lhaCharset = "CP932";
  bool zipLocalHeaders = false;
  std::optional<EmbeddedFormat> only;
};

void EnableFormat(archive* reader, EmbeddedFormat format) {
  switch (format) {
    case EmbeddedFormat::Zip: archive_read_support_format_zip_seekable(reader); break;
    case EmbeddedFormat::SevenZip: archive_read_support_format_7zip(reader); break;
    case EmbeddedFormat::Cab: archive_read_support_format_cab(reader); break;
    case EmbeddedFormat::Rar:
      archive_read_support_format_rar(reader);
      archive_read_support_format_rar5(reader);
      break;
    case EmbeddedFormat::Lha: archive_read_support_format_lha(reader); break;
  }
}

// A source that sub_range gave, closed with the reader that reads it.
using OwnedSource = std::shared_ptr<pictrove_source>;

class ArchiveReader final : public FormatReader {
 public:
  // Reads `source`, which is `owned` (when set) and lies at `offset` of the source the
  // container was opened on.
  ArchiveReader(pictrove_source& source, const Attempt& attempt, OwnedSource owned = {}, uint64_t offset = 0)
      : source_(source), owned_(std::move(owned)), offset_(offset), reader_(archive_read_new()) {
    if (reader_ == nullptr) throw std::bad_alloc();
    if (attempt.zipLocalHeaders) {
      archive_read_support_format_zip_streamable(reader_);
    } else {
      if (attempt.only) {
        EnableFormat(reader_, *attempt.only);
      } else {
        EnableFormats(reader_);
      }
      archive_read_set_format_option(reader_, "lha", "hdrcharset", attempt.lhaCharset);
    }
  }
  ~ArchiveReader() override { archive_read_free(reader_); }
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Opens libarchive over the source (the bytes themselves when they are in memory) and reads
  // the first header, which tells whether some format recognised the bytes.
  int Open();
  int Format() const { return archive_format(reader_) & ARCHIVE_FORMAT_BASE_MASK; }

  int Next(pictrove_member& member) override;
  int64_t Read(void* buffer, size_t size) override;
  bool DataExtent(uint64_t& offset, uint64_t& size) override;
  bool ExtentCrc(uint32_t& crc) override {
    if (extentCrc_) crc = *extentCrc_;
    return extentCrc_.has_value();
  }
  int64_t ReadBlocks(unsigned char* buffer, size_t size);
  uint64_t Consumed() override {
    const la_int64_t bytes = archive_filter_bytes(reader_, -1);
    return bytes > 0 ? static_cast<uint64_t>(bytes) : 0;
  }
  const char* SingleSuffix() override { return suffix_.c_str(); }
  const char* Error() override { return error_.c_str(); }
  const char* Warning() override { return warnings_.Next(); }
  void Warn(std::string text) { warnings_.Add(std::move(text)); }
  void CheckFailed() { Warn(ErrorText(reader_, "its data fails its check") + "; read as it is"); }

 private:
  int Recognise();
  static bool StoresInPlace(archive* reader);
  int Describe(archive_entry* entry, pictrove_member& member, const std::string& warning);

  static la_ssize_t ReadBlock(archive*, void* self, const void** buffer);
  static la_int64_t Skip(archive*, void* self, la_int64_t request);
  static la_int64_t Seek(archive*, void* self, la_int64_t offset, int whence);

  pictrove_source& source_;
  const OwnedSource owned_;
  const uint64_t offset_;
  archive* reader_;
  std::vector<unsigned char> block_;  // what ReadBlock last gave, for a source not in memory
  uint64_t blockStart_ = 0;           // where in the source block_ starts
  uint64_t position_ = 0;             // where ReadBlock reads next
  bool inPlace_ = false;              // the member may be one stored range of the source
  bool skipData_ = false;             // the caller has read the member's range itself
  int blockFailure_ = ARCHIVE_OK;     // how DataExtent's read of the first block failed
  int64_t entrySize_ = -1;
  // Once DataExtent has taken a member's first data block, Read goes on block by block (mixing
  // in archive_read_data would take the bytes taken for a hole): the rest of the block at hand,
  // and where the member's output stands.
  bool blocks_ = false;
  const unsigned char* held_ = nullptr;
  size_t heldSize_ = 0;
  uint64_t blockOffset_ = 0;  // where in the member the block at hand starts
  uint64_t output_ = 0;       // bytes of the member given so far
  archive_entry* pending_ = nullptr;  // the first header, read by Open to recognise the bytes
  std::string pendingWarning_;        // what libarchive said of it
  uint64_t entries_ = 0;              // headers described so far
  int pendingStatus_ = ARCHIVE_OK;
  std::string name_;
  std::string error_;
  std::string suffix_;
  std::optional<uint32_t> extentCrc_;  // the CRC-32 stated for the range DataExtent gave
  WarningQueue warnings_;
};

la_ssize_t ArchiveReader::ReadBlock(archive* reader, void* self, const void** buffer) {
  auto& me = *static_cast<ArchiveReader*>(self);
  me.block_.resize(kBlockSize);
  const int64_t got = me.source_.api->read_at(&me.source_, me.position_, me.block_.data(), me.block_.size());
  if (got < 0) {
    archive_set_error(reader, EIO, "%s", got == PICTROVE_SOURCE_CANCELLED ? "cancelled" : "read error");
    return ARCHIVE_FATAL;
  }
  me.blockStart_ = me.position_;
  me.position_ += static_cast<uint64_t>(got);
  *buffer = me.block_.data();
  return static_cast<la_ssize_t>(got);
}

la_int64_t ArchiveReader::Skip(archive*, void* self, la_int64_t request) {
  auto& me = *static_cast<ArchiveReader*>(self);
  const uint64_t size = me.source_.api->length(&me.source_);
  const uint64_t left = size > me.position_ ? size - me.position_ : 0;
  const uint64_t skip = request > 0 ? std::min(static_cast<uint64_t>(request), left) : 0;
  me.position_ += skip;
  return static_cast<la_int64_t>(skip);
}

la_int64_t ArchiveReader::Seek(archive* reader, void* self, la_int64_t offset, int whence) {
  auto& me = *static_cast<ArchiveReader*>(self);
  // The offset comes from the archive's own fields: the sum is checked, not trusted.
  const auto size = static_cast<la_int64_t>(me.source_.api->length(&me.source_));
  la_int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<la_int64_t>(me.position_);
  if (whence == SEEK_END) base = size;
  la_int64_t target = 0;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) {
    archive_set_error(reader, EINVAL, "seek outside the archive");
    return ARCHIVE_FATAL;
  }
  me.position_ = static_cast<uint64_t>(target);
  return target;
}

int ArchiveReader::Open() {
  int opened = ARCHIVE_OK;
  if (const void* base = source_.api->base(&source_)) {
    opened = archive_read_open_memory(reader_, base, static_cast<size_t>(source_.api->length(&source_)));
  } else {
    archive_read_set_callback_data(reader_, this);
    archive_read_set_read_callback(reader_, ReadBlock);
    archive_read_set_skip_callback(reader_, Skip);
    archive_read_set_seek_callback(reader_, Seek);
    opened = archive_read_open1(reader_);
  }
  if (opened != ARCHIVE_OK) {
    // Opening reads only through the filters: one that recognised its bytes and then failed
    // on them (a truncated .xz) makes a damaged container; a source that cannot be read is no
    // container, and its reading as a file says why.
    // (libarchive's own "misc" and "file format" error numbers, which its header keeps private)
    const int error = archive_errno(reader_);
    if (error != -1 && error != EILSEQ) return PICTROVE_CONTAINER_NOT_CONTAINER;
    pendingStatus_ = ARCHIVE_FATAL;
    error_ = ErrorText(reader_, "damaged compressed data");
    return PICTROVE_CONTAINER_DAMAGED;
  }
  return Recognise();
}

// Reads the first header: a format must have recognised the bytes, and the raw format counts
// only under a compression filter (filter 0 is then not "none").
int ArchiveReader::Recognise() {
  archive_entry* entry = nullptr;
  const int status = archive_read_next_header(reader_, &entry);
  const int format = archive_format(reader_);
  // A compression filter recognised the bytes but what it gives cannot be read: a damaged
  // compressed container (a truncated .tar.xz), not a plain file.
  const bool filtered = archive_filter_count(reader_) >= 2 && *SuffixOf(archive_filter_code(reader_, 0)) != '\0';
  if (status == ARCHIVE_EOF || (format == 0 && !(filtered && status < ARCHIVE_WARN))) {
    return PICTROVE_CONTAINER_NOT_CONTAINER;
  }
  if ((format & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAW) {
    if (!filtered) return PICTROVE_CONTAINER_NOT_CONTAINER;
    suffix_ = SuffixOf(archive_filter_code(reader_, 0));
  }
  if (status < ARCHIVE_WARN) {
    // In an executable, libarchive's readers look for an archive's header inside it: one whose
    // first header does not read is bytes that only resemble it.
    if (StartsAsProgram(source_)) return PICTROVE_CONTAINER_NOT_CONTAINER;
    pendingStatus_ = status;
    error_ = ErrorText(reader_, "damaged header");
    return PICTROVE_CONTAINER_DAMAGED;
  }
  pending_ = entry;
  if (status == ARCHIVE_WARN) pendingWarning_ = ErrorText(reader_, "");
  return PICTROVE_CONTAINER_OK;
}


// A header libarchive read with a warning is read all the same, the warning told: a name the
// archive states as UTF-8 that is not (libarchive then gives none, and says it could not
// convert it) is read as "[member N]", N counting the container's entries from 0.
int ArchiveReader::Describe(archive_entry* entry, pictrove_member& member, const std::string& warning) {
  const char* name = archive_entry_pathname_utf8(entry);
  if (name == nullptr) name = archive_entry_pathname(entry);
  const uint64_t index = entries_++;
  if (name != nullptr) {
    name_ = name;
    if (!warning.empty()) Warn(warning + "; read as it is");
  } else {
    name_ = "[member " + std::to_string(index) + "]";
    Warn("its name is not the UTF-8 the archive says it is; read as " + name_);
  }
  member.name = name_.c_str();
  member.name_size = name_.size();
  member.size = archive_entry_size_is_set(entry) != 0 ? archive_entry_size(entry) : -1;
  // A mode with no file-type bits (ar's deterministic mode, as build tools write it) is a
  // regular file's, unless the name is a folder's.
  const unsigned type = archive_entry_filetype(entry);
  const bool folderName = !name_.empty() && name_.back() == '/';
  const bool regular = (type == AE_IFREG || (type == 0 && !folderName)) && archive_entry_hardlink(entry) == nullptr;
  member.kind = regular ? PICTROVE_MEMBER_FILE : PICTROVE_MEMBER_OTHER;
  member.encrypted = archive_entry_is_encrypted(entry);
  blocks_ = false;
  held_ = nullptr;
  heldSize_ = 0;
  blockOffset_ = 0;
  output_ = 0;
  skipData_ = false;
  blockFailure_ = ARCHIVE_OK;
  entrySize_ = member.size;
  inPlace_ = regular && member.encrypted == 0 && member.size > 0 && archive_entry_sparse_count(entry) == 0 &&
             StoresInPlace(reader_);
  return PICTROVE_CONTAINER_OK;
}

// The formats whose members' data, when it is not compressed, is one range of the archive;
// a cabinet's is split into blocks with headers between them. Any compression filter over
// the whole archive rules it out.
bool ArchiveReader::StoresInPlace(archive* reader) {
  if (archive_filter_count(reader) != 1) return false;
  switch (archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_TAR:
    case ARCHIVE_FORMAT_ISO9660:
    case ARCHIVE_FORMAT_CPIO:
    case ARCHIVE_FORMAT_AR:
    case ARCHIVE_FORMAT_ZIP:
    case ARCHIVE_FORMAT_7ZIP: return true;
    default: return false;
  }
}

// libarchive hands a member's data that needs no decoding as a pointer into the bytes it was
// given: into the source itself when it is in memory, else into the block ReadBlock read last.
// Where the first block lies there, and the member is stored in one range, that range is the
// member. Anything else (decoded data, or bytes libarchive copied, as it does with the first
// few KiB of a source while it tells the formats apart) is given by Read.
bool ArchiveReader::DataExtent(uint64_t& offset, uint64_t& size) {
  extentCrc_.reset();
  if (!inPlace_) return false;
  inPlace_ = false;
  blocks_ = true;
  const void* block = nullptr;
  size_t got = 0;
  la_int64_t at = 0;
  const int status = archive_read_data_block(reader_, &block, &got, &at);
  if (status == ARCHIVE_EOF) {
    skipData_ = true;  // nothing more to read
    return false;
  }
  if (status == ARCHIVE_WARN) CheckFailed();  // the block is there, as Read says
  if (status < ARCHIVE_WARN) {
    blockFailure_ = status;  // Read reports it
    error_ = ErrorText(reader_, "undecodable data");
    return false;
  }
  held_ = static_cast<const unsigned char*>(block);
  heldSize_ = got;
  blockOffset_ = static_cast<uint64_t>(at);
  if (at != 0 || got == 0) return false;
  const uint64_t length = source_.api->length(&source_);
  uint64_t start = UINT64_MAX;
  if (const auto* base = static_cast<const unsigned char*>(source_.api->base(&source_))) {
    if (held_ >= base && held_ < base + length) start = static_cast<uint64_t>(held_ - base);
  } else if (!block_.empty() && held_ >= block_.data() && held_ < block_.data() + block_.size()) {
    start = blockStart_ + static_cast<uint64_t>(held_ - block_.data());
  }
  const auto whole = static_cast<uint64_t>(entrySize_);
  if (start == UINT64_MAX || start > length || whole > length - start) return false;
  offset = offset_ + start;
  size = whole;
  held_ = nullptr;
  heldSize_ = 0;
  skipData_ = true;  // the caller reads the range itself
  extentCrc_ = Format() == ARCHIVE_FORMAT_ZIP ? StoredZipCrc(source_, start, whole) : std::nullopt;
  return true;
}

int64_t ArchiveReader::ReadBlocks(unsigned char* buffer, size_t size) {
  while (heldSize_ == 0 || output_ < blockOffset_) {
    if (heldSize_ != 0) {
      // A hole before the block: zeros, as archive_read_data gives them.
      const auto count = static_cast<size_t>(std::min<uint64_t>(size, blockOffset_ - output_));
      std::memset(buffer, 0, count);
      output_ += count;
      return static_cast<int64_t>(count);
    }
    const void* block = nullptr;
    size_t got = 0;
    la_int64_t at = 0;
    const int status = archive_read_data_block(reader_, &block, &got, &at);
    if (status == ARCHIVE_EOF) return 0;
    if (status == ARCHIVE_WARN) CheckFailed();  // the block is there, as Read says
    if (status < ARCHIVE_WARN) {
      error_ = ErrorText(reader_, "undecodable data");
      if (status == ARCHIVE_FATAL) pendingStatus_ = ARCHIVE_FATAL;
      return status == ARCHIVE_FATAL ? PICTROVE_READ_DAMAGED : PICTROVE_READ_UNDECODABLE;
    }
    held_ = static_cast<const unsigned char*>(block);
    heldSize_ = got;
    blockOffset_ = static_cast<uint64_t>(at);
    if (blockOffset_ < output_) {  // overlapping what was given: that part is passed over
      const auto skip = static_cast<size_t>(std::min<uint64_t>(output_ - blockOffset_, heldSize_));
      held_ += skip;
      heldSize_ -= skip;
      blockOffset_ += skip;
    }
  }
  const size_t count = std::min(size, heldSize_);
  std::memcpy(buffer, held_, count);
  held_ += count;
  heldSize_ -= count;
  blockOffset_ += count;
  output_ += count;
  return static_cast<int64_t>(count);
}

int ArchiveReader::Next(pictrove_member& member) {
  if (pendingStatus_ < ARCHIVE_WARN) return PICTROVE_CONTAINER_DAMAGED;
  if (pending_ != nullptr) {
    archive_entry* entry = pending_;
    pending_ = nullptr;
    return Describe(entry, member, std::exchange(pendingWarning_, {}));
  }
  archive_entry* entry = nullptr;
  const int status = archive_read_next_header(reader_, &entry);
  if (status == ARCHIVE_EOF) return PICTROVE_CONTAINER_END;
  if (status < ARCHIVE_WARN) {
    pendingStatus_ = status;
    error_ = ErrorText(reader_, "damaged header");
    return PICTROVE_CONTAINER_DAMAGED;
  }
  return Describe(entry, member, status == ARCHIVE_WARN ? ErrorText(reader_, "") : std::string());
}

int64_t ArchiveReader::Read(void* buffer, size_t size) {
  if (blockFailure_ != ARCHIVE_OK) {
    const bool fatal = blockFailure_ == ARCHIVE_FATAL;
    blockFailure_ = ARCHIVE_OK;
    if (fatal) pendingStatus_ = ARCHIVE_FATAL;
    return fatal ? PICTROVE_READ_DAMAGED : PICTROVE_READ_UNDECODABLE;
  }
  if (skipData_) return 0;
  if (blocks_) return ReadBlocks(static_cast<unsigned char*>(buffer), size);
  la_ssize_t got = archive_read_data(reader_, buffer, size);
  if (got == ARCHIVE_WARN) {
    // The data came and failed a check (a zip member's CRC): libarchive keeps it for the next
    // call. The bytes say what they say; they are read, with a warning.
    CheckFailed();
    got = archive_read_data(reader_, buffer, size);
  }
  if (got >= 0) return got;
  error_ = ErrorText(reader_, "undecodable data");
  if (got == ARCHIVE_FATAL) {
    pendingStatus_ = ARCHIVE_FATAL;
    return PICTROVE_READ_DAMAGED;
  }
  return PICTROVE_READ_UNDECODABLE;
}

int Bid(const Look& look) {
  return MayBeContainer(look.head, look.headSize, look.tail, look.tailSize, look.size) ? 32 : 0;
}

Opened OpenArchive(pictrove_source& source, const Attempt& first, const OwnedSource& owned, uint64_t offset) {
  Opened opened;
  auto reader = std::make_unique<ArchiveReader>(source, first, owned, offset);
  opened.status = reader->Open();
  if (opened.status == PICTROVE_CONTAINER_DAMAGED) {
    std::optional<Attempt> again;
    if (reader->Format() == ARCHIVE_FORMAT_LHA) again = Attempt{"ISO-8859-1", false, first.only};
    if (reader->Format() == ARCHIVE_FORMAT_ZIP) again = Attempt{"CP932", true, first.only};
    if (again) {
      auto other = std::make_unique<ArchiveReader>(source, *again, owned, offset);
      const int status = other->Open();
      // The first attempt's reason stands when the second finds nothing either.
      if (status == PICTROVE_CONTAINER_OK) {
        if (again->zipLocalHeaders) {
          other->Warn(std::string("the central directory cannot be read (") + reader->Error() +
                      "); the members are read through their local headers");
        }
        reader = std::move(other);
        opened.status = status;
      }
    }
  }
  if (opened.status != PICTROVE_CONTAINER_NOT_CONTAINER) opened.reader = std::move(reader);
  return opened;
}

// A program is a container only through an archive found inside it, read over its own range.
Opened Open(pictrove_source& source) {
  if (!StartsAsProgram(source)) return OpenArchive(source, Attempt{}, {}, 0);
  const std::optional<EmbeddedArchive> found = FindEmbeddedArchive(source);
  if (!found) return {};
  const OwnedSource range(source.api->sub_range(&source, found->offset, found->size), [](pictrove_source* part) {
    if (part != nullptr) part->api->close(part);
  });
  if (!range) throw std::bad_alloc();
  // A Quantum cabinet or a volume of a set is libmspack's, its set's volumes beside the program.
  if (found->format == EmbeddedFormat::Cab && CabinetNeedsMspack(*range)) return OpenMspackCabinet(range, source);
  Attempt attempt;
  attempt.only = found->format;
  return OpenArchive(*range, attempt, range, found->offset);
}

}  // namespace

const FormatDescriptor kArchiveFormat = {"libarchive", Bid, Open};

}  // namespace pictrove::containers
