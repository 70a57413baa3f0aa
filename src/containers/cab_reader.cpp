#include "containers/cab_reader.h"

#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "containers/cab_header.h"
#include "containers/cab_set.h"
#include "containers/mspack_channel.h"

namespace pictrove::containers {

namespace {

// Above libarchive's bid on any cabinet.
constexpr int kBid = 40;
constexpr int kDecodeBuffer = 64 << 10;

// The stored path with '\' read as '/'; ISO-8859-1 made UTF-8, unless the file's attributes say
// the name is UTF-8 already.
std::string MemberName(const CabinetEntry& entry) {
  const bool utf8 = (entry.attributes & MSCAB_ATTRIB_UTF_NAME) != 0;
  std::string name;
  for (const char c : entry.name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      name.push_back('/');
    } else if (utf8 || byte < 0x80) {
      name.push_back(c);
    } else {
      name.push_back(static_cast<char>(0xC0 | byte >> 6));
      name.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return name;
}

// Why libmspack cannot decode a folder of this compression; empty when it can. Its Quantum and
// LZX decoders take windows of 2^10 to 2^21 and 2^15 to 2^21 bytes, and answer any other with
// "out of memory", which is said here instead.
std::string CompressionProblem(uint16_t compression) {
  const unsigned window = compression >> 8 & 0x1F;
  const auto outside = [&](const char* method, unsigned low) {
    return window < low || window > 21 ? std::string("its folder states a ") + method + " window of 2^" +
                                             std::to_string(window) + " bytes, which libmspack does not decode"
                                       : std::string();
  };
  switch (compression & 0xF) {
    case kCabinetQuantum: return outside("Quantum", 10);
    case kCabinetLzx: return outside("LZX", 15);
    default: return {};
  }
}

class CabReader final : public FormatReader {
 public:
  // Reads `source` (owned, when `owned` is set), whose set's other volumes lie beside `folder`.
  CabReader(pictrove_source& source, pictrove_source& folder, std::shared_ptr<pictrove_source> owned)
      : owned_(std::move(owned)), source_(source), folder_(folder), channel_(source) {}

  ~CabReader() override {
    channel_.End();
    set_.reset();
    if (cabinets_ != nullptr) mspack_destroy_cab_decompressor(cabinets_);
  }
  CabReader(const CabReader&) = delete;
  CabReader& operator=(const CabReader&) = delete;

  // Reads the tables and joins the volumes the members need; false when libmspack or the
  // header's check does not take the bytes.
  bool Open();

  int Next(pictrove_member& member) override {
    channel_.End();
    if (next_ >= members_.size()) return PICTROVE_CONTAINER_END;
    current_ = &members_[next_++];
    FileMember(member, current_->name, current_->file.length);
    return PICTROVE_CONTAINER_OK;
  }

  int64_t Read(void* buffer, size_t size) override {
    if (current_ == nullptr) return 0;
    if (!current_->problem.empty()) {
      error_ = current_->problem;
      return PICTROVE_READ_UNDECODABLE;
    }
    const int64_t got = channel_.Read(
        buffer, size, error_,
        [this] { return cabinets_->extract(cabinets_, &current_->file, MspackChannel::kOutput); },
        current_->file.length);
    // Data past the cut of a folder whose next volume is missing cannot come; the data before
    // the cut can, so the member is tried all the same.
    if (got == PICTROVE_READ_DAMAGED && !current_->cut.empty()) {
      error_ = current_->cut;
      return PICTROVE_READ_UNDECODABLE;
    }
    return got;
  }

  uint64_t Consumed() override { return channel_.Consumed(); }
  const char* Error() override { return error_.c_str(); }
  const char* Warning() override { return warnings_.Next(); }

 private:
  struct Member {
    std::string name;
    mscabd_file file{};    // what libmspack extracts, its folder the one joined
    uint16_t folder = 0;   // the entry's folder index
    bool needsPrevious = false;  // its folder starts in a previous volume
    bool inLastFolder = false;   // of those going on into the next volume
    std::string problem;   // why it cannot be read; empty when it can
    std::string cut;       // why its folder's data past this volume cannot come; empty when it can
  };

  const std::shared_ptr<pictrove_source> owned_;  // closed after the channel that reads it
  pictrove_source& source_;
  pictrove_source& folder_;
  MspackChannel channel_;
  mscab_decompressor* cabinets_ = nullptr;
  std::unique_ptr<CabinetSet> set_;
  std::vector<Member> members_;
  size_t next_ = 0;
  Member* current_ = nullptr;
  std::string error_;
  WarningQueue warnings_;
};

bool CabReader::Open() {
  cabinets_ = mspack_create_cab_decompressor(channel_.System());
  if (cabinets_ == nullptr) throw std::bad_alloc();
  // Stored data is copied through a buffer of this size: libmspack's 4 KiB costs a write, and a
  // hand-over through the channel, per 4 KiB.
  cabinets_->set_param(cabinets_, MSCABD_PARAM_DECOMPBUF, kDecodeBuffer);
  set_ = std::make_unique<CabinetSet>(*cabinets_, channel_, folder_);
  if (!set_->Open(source_)) return false;
  const CabinetHeader& header = set_->Header();
  bool continued = false;  // its first folder continues one of the previous cabinet
  bool goesOn = false;     // its last folder goes on into the next
  for (const CabinetEntry& entry : set_->Entries()) {
    continued = continued || entry.ContinuedFromPrevious();
    goesOn = goesOn || entry.ContinuesToNext();
  }
  bool previous = false;
  bool next = false;
  for (const CabinetEntry& entry : set_->Entries()) {
    if (!entry.StartsHere()) continue;  // a member of the cabinet where its data starts
    const size_t folder = entry.folder == kContinuedToNext ? header.compression.size() - 1 : entry.folder;
    Member member;
    member.name = MemberName(entry);
    member.folder = entry.folder;
    member.file.length = entry.size;
    member.file.offset = entry.offset;
    member.file.attribs = entry.attributes;
    member.needsPrevious = continued && folder == 0;
    member.inLastFolder = goesOn && folder + 1 == header.compression.size();
    member.problem = CompressionProblem(header.compression[folder]);
    previous = previous || member.needsPrevious;
    next = next || member.inLastFolder;
    members_.push_back(std::move(member));
  }
  set_->Join(previous, next);
  const std::optional<MissingVolume>& before = set_->MissingBefore();
  const std::optional<MissingVolume>& after = set_->MissingAfter();
  for (const auto* missing : {&before, &after}) {
    if (*missing) {
      warnings_.Add((*missing)->what + " " + (*missing)->why + "; the members whose data needs it are passed over");
    }
  }
  const auto needs = [](const MissingVolume& missing) {
    return "its data needs " + missing.what + ", which " + missing.why;
  };
  // The members stay where they are from here on: libmspack is given their names.
  for (Member& member : members_) {
    member.file.filename = member.name.data();
    member.file.folder = set_->Folder(member.folder);
    if (member.needsPrevious && before && member.problem.empty()) member.problem = needs(*before);
    if (member.inLastFolder && after) member.cut = needs(*after);
  }
  return true;
}

Opened OpenCabinet(pictrove_source& source, pictrove_source& folder, std::shared_ptr<pictrove_source> owned) {
  auto reader = std::make_unique<CabReader>(source, folder, std::move(owned));
  return reader->Open() ? Found(std::move(reader)) : Opened{};
}

int Bid(const Look& look) {
  if (look.headSize < 4 || std::memcmp(look.head, "MSCF", 4) != 0) return 0;
  MemoryBytes bytes(look.head, look.headSize);
  const std::optional<CabinetHeader> header = ReadCabinetHeader(bytes, 0, look.size);
  return header && NeedsMspack(*header) ? kBid : 0;
}

Opened OpenSource(pictrove_source& source) { return OpenCabinet(source, source, nullptr); }

}  // namespace

bool CabinetNeedsMspack(pictrove_source& source) {
  SourceBytes bytes(source);
  const std::optional<CabinetHeader> header = ReadCabinetHeader(bytes, 0, bytes.Size());
  return header && NeedsMspack(*header);
}

Opened OpenMspackCabinet(std::shared_ptr<pictrove_source> range, pictrove_source& whole) {
  pictrove_source& source = *range;
  return OpenCabinet(source, whole, std::move(range));
}

const FormatDescriptor kMspackCabinetFormat = {"libmspack cabinet", Bid, OpenSource};

}  // namespace pictrove::containers
