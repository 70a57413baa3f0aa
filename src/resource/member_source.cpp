#include "resource/member_source.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/errors.h"
#include "resource/container_bounds.h"
#include "resource/container_module.h"
#include "resource/container_source.h"
#include "resource/member_stream.h"

namespace pictrove {

using namespace container_bounds;

// One open container of the module, and the source it reads, which outlives it.
class ContainerReader {
 public:
  ContainerReader(const pictrove_containers_api& calls, std::unique_ptr<ContainerSource> read,
                  pictrove_container* opened)
      : api(calls), source(std::move(read)), handle(opened) {}
  ~ContainerReader() { api.close(handle); }
  ContainerReader(const ContainerReader&) = delete;
  ContainerReader& operator=(const ContainerReader&) = delete;

  // Opens `source` as a container; null when it is none. Raises EOutOfMemory when the module
  // runs out of memory.
  static std::unique_ptr<ContainerReader> Open(std::unique_ptr<ContainerSource> source) {
    const pictrove_containers_api& api = ContainerApi();
    pictrove_container* handle = nullptr;
    const int status = api.open(source.get(), &handle);
    if (status == PICTROVE_CONTAINER_NO_MEMORY) throw EOutOfMemory();
    if (handle == nullptr) return nullptr;
    return std::make_unique<ContainerReader>(api, std::move(source), handle);
  }

  // A failure of the module's reader that a cancel caused is the cancel.
  void ThrowIfCancelled() const {
    if (source->Cancel().Hit()) throw ECancel();
  }

  // Whether the module's table has `call`, one of a later minor version than the first.
  template <typename Call>
  bool Has(Call pictrove_containers_api::*call) const {
    static const pictrove_containers_api probe{};
    const auto at = reinterpret_cast<const char*>(&(probe.*call)) - reinterpret_cast<const char*>(&probe);
    return api.size >= static_cast<size_t>(at) + sizeof(Call) && api.*call != nullptr;
  }

  // What the reader read past since it was last asked, once each.
  std::vector<std::string> Warnings() const {
    std::vector<std::string> said;
    if (!Has(&pictrove_containers_api::warning)) return said;
    while (const char* text = api.warning(handle)) said.emplace_back(text);
    return said;
  }

  const pictrove_containers_api& api;
  const std::unique_ptr<ContainerSource> source;
  pictrove_container* const handle;
};

// A container being walked: the top-level one at the bottom of the stack, nested ones above.
struct MemberSource::Frame {
  std::unique_ptr<ContainerReader> reader;
  std::string display;  // what its members' paths start with
  std::string ownName;  // its own file name, which names a compressed single file's member
  std::string single;       // the compression filter's suffix of a compressed single file
  std::string replacement;  // what takes the suffix's place in its member's name
  std::string last;         // what a damaged container's warning names
  int level = 1;
  MemberBytes bytes;  // a nested container's bytes, held while its members are read

  // How a compressed single file's member is named, as its reader says.
  void ReadSingleNaming() {
    single = reader->api.single_suffix(reader->handle);
    if (reader->Has(&pictrove_containers_api::single_replacement)) {
      replacement = reader->api.single_replacement(reader->handle);
    }
  }
};

// The state of the walk of one top-level file.
struct MemberSource::Walk {
  std::shared_ptr<SourceCancel> cancel = std::make_shared<SourceCancel>();
  std::vector<Frame> stack;
  std::deque<ContainerItem> ready;  // items made and not yet handed out
  uint64_t total = 0;               // decompressed from the top-level file
  size_t held = 0;                  // bytes of the nested containers being walked
  uint64_t uncheckedBytes = 0;      // decompressed since the last cancel check
  // The member handed out as a stream, finished by the next call.
  std::unique_ptr<MemberStream> stream;
  std::string streamSource;
  size_t streamHeld = 0;
  bool streamGiven = false;  // its item has been handed out (warnings may come before it)
  bool streamEndsFrame = false;
};

namespace {

// How much is read at a time (the cancel check comes every kCancelInterval decompressed).
constexpr size_t kPiece = size_t{1} << 20;

// A member's path as shown: a leading '/' or "./" says nothing about the member.
std::string ShownPath(std::string path) {
  for (;;) {
    if (path.starts_with("/")) {
      path.erase(0, 1);
    } else if (path.starts_with("./")) {
      path.erase(0, 2);
    } else {
      return path;
    }
  }
}

std::string OwnName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& suffix) {
  if (suffix.size() > text.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<ptrdiff_t>(suffix.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

// The one member of a compressed single file is named after the container less the filter's
// suffix (x.exe.gz holds x.exe), or with the suffix replaced as its reader says (NOTEPAD.EX_
// holds NOTEPAD.EXE); the reader itself only says "data".
std::string SingleMemberName(const std::string& containerName, const std::string& suffix, const std::string& replacement) {
  if (EndsWithIgnoringCase(containerName, suffix) && containerName.size() > suffix.size()) {
    return containerName.substr(0, containerName.size() - suffix.size()) + replacement;
  }
  return containerName;
}

enum class ReadOutcome { Done, Undecodable, Damaged, TooLarge };

uint32_t Crc32(ByteView bytes) {
  return bytes.Empty() ? 0 : libdeflate_crc32(0, bytes.Bytes(0, bytes.Size()), bytes.Size());
}

std::string BadCrcText(uint32_t computed, uint32_t stated) {
  char text[96];
  std::snprintf(text, sizeof text, "bad CRC-32: 0x%08x should be 0x%08x; read as it is", static_cast<unsigned>(computed),
                static_cast<unsigned>(stated));
  return text;
}

// The current member's bytes as they are decompressed, within the bounds: the total per
// top-level file and the expansion ratio (a bound reached raises BoundReached), and the cancel
// check (ECancel) every kCancelInterval. A container held in memory counts as consumed whole
// (`held` bytes): its reader may hand a stored member over as one block without counting it.
class MemberData {
 public:
  MemberData(ContainerReader& reader, std::string source, uint64_t& total, uint64_t& unchecked,
             std::function<void()> checkCancel, uint64_t held)
      : reader_(reader), source_(std::move(source)), total_(total), unchecked_(unchecked),
        checkCancel_(std::move(checkCancel)), start_(reader.api.consumed(reader.handle)), held_(held) {}

  long operator()(uint8_t* buffer, size_t size, std::string& why) {
    const int64_t got = reader_.api.read(reader_.handle, buffer, size);
    if (got < 0) {
      reader_.ThrowIfCancelled();
      if (got == PICTROVE_READ_NO_MEMORY) throw EOutOfMemory();
      why = reader_.api.error(reader_.handle);
      return static_cast<long>(got);
    }
    produced_ += static_cast<uint64_t>(got);
    total_ += static_cast<uint64_t>(got);
    if (total_ > kTotalBytes) throw BoundReached{source_, TotalReachedText()};
    const uint64_t now = reader_.api.consumed(reader_.handle);
    const uint64_t consumed = std::max(now > start_ ? now - start_ : 0, held_);
    if (produced_ > kRatioFreeBytes && produced_ / kMaxRatio > consumed) throw BoundReached{source_, RatioReachedText()};
    unchecked_ += static_cast<uint64_t>(got);
    if (unchecked_ >= kCancelInterval) checkCancel_();
    return static_cast<long>(got);
  }

 private:
  ContainerReader& reader_;
  const std::string source_;
  uint64_t& total_;
  uint64_t& unchecked_;
  std::function<void()> checkCancel_;
  const uint64_t start_;
  const uint64_t held_;
  uint64_t produced_ = 0;
};

// Reads the current member into `out` while it fits in `room`; TooLarge leaves what was read
// in `out`, for the rest to follow through a stream, and so does a failure, for what came
// before it.
ReadOutcome ReadWhole(MemberData& data, int64_t size, size_t room, std::vector<uint8_t>& out, std::string& why) {
  if (size > 0 && static_cast<uint64_t>(size) > room) return ReadOutcome::TooLarge;
  if (size > 0) out.reserve(static_cast<size_t>(size));
  // The buffer grows ahead of the bytes read, each of its bytes zeroed once however little a
  // read gives; on every return it holds the bytes read, no more.
  size_t filled = out.size();
  const auto ending = [&](ReadOutcome outcome) {
    out.resize(filled);
    return outcome;
  };
  for (;;) {
    if (filled >= room) return ending(ReadOutcome::TooLarge);  // and more may follow: it is streamed
    // Its end is found by a read into a small buffer of its own: growing the member's bytes
    // past what it said it holds would move all of them for nothing.
    constexpr size_t kEndProbe = 4096;
    if (size >= 0 && filled >= static_cast<uint64_t>(size)) {
      uint8_t probe[kEndProbe];
      const long got = data(probe, std::min(kEndProbe, room - filled), why);
      if (got < 0) return ending(got == PICTROVE_READ_DAMAGED ? ReadOutcome::Damaged : ReadOutcome::Undecodable);
      if (got == 0) return ending(ReadOutcome::Done);
      out.resize(filled);
      out.insert(out.end(), probe, probe + got);  // more than it said: read on as of unknown size
      filled = out.size();
      size = -1;
      continue;
    }
    // What the member says it holds, else a little at a time: the buffer is zeroed as it
    // grows, so it grows no further than the bytes coming.
    if (out.size() == filled) {
      const size_t expected = size >= 0 ? static_cast<size_t>(size) - filled : kEndProbe;
      out.resize(filled + std::min({kPiece, room - filled, std::max(expected, kEndProbe)}));
    }
    const long got = data(out.data() + filled, out.size() - filled, why);
    if (got < 0) return ending(got == PICTROVE_READ_DAMAGED ? ReadOutcome::Damaged : ReadOutcome::Undecodable);
    if (got == 0) return ending(ReadOutcome::Done);
    filled += static_cast<size_t>(got);
  }
}

}  // namespace

// Every read of the walk's sources asks the cancel check first; the place is noted there too.
MemberSource::MemberSource() : walk_(std::make_unique<Walk>()) {
  walk_->cancel->Set([this] {
    NotePlace();
    return cancelled_ && cancelled_();
  });
}
MemberSource::~MemberSource() = default;

void MemberSource::SetCancel(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }

bool MemberSource::OpenFile(const std::string& path, const std::string& display) {
  ContainerApi();  // a module that cannot be loaded is the error of this file
  Frame frame;
  try {
    frame.reader = ContainerReader::Open(ContainerSource::ForFile(path, walk_->cancel));
  } catch (const EFOpenError&) {
    return false;  // only a file: its reading as a file says why
  }
  if (!frame.reader) return false;
  uint8_t start[2] = {};
  selfExtracting_ = frame.reader->source->ReadAt(0, start, 2) == 2 && LooksExecutable(ByteView(start, 2));
  display_ = display;
  frame.display = display;
  frame.ownName = OwnName(display);
  frame.last = display;
  frame.ReadSingleNaming();
  walk_->stack.push_back(std::move(frame));
  TakeWarnings();
  return true;
}

bool MemberSource::OpenBytes(MemberBytes bytes, const std::string& display) {
  if (bytes.View().Empty()) return false;
  Frame frame;
  frame.reader = ContainerReader::Open(ContainerSource::ForBytes(bytes.View(), walk_->cancel));
  if (!frame.reader) return false;
  selfExtracting_ = LooksExecutable(bytes.View());
  display_ = display;
  frame.display = display;
  frame.ownName = OwnName(display);
  frame.last = display;
  frame.ReadSingleNaming();
  frame.bytes = std::move(bytes);
  walk_->stack.push_back(std::move(frame));
  TakeWarnings();
  return true;
}

// What the top frame's reader read past, as warnings naming what it was reading.
void MemberSource::TakeWarnings() {
  const Frame& frame = walk_->stack.back();
  for (const std::string& text : frame.reader->Warnings()) Warn(frame.last, text);
}

void MemberSource::CheckCancel() {
  walk_->uncheckedBytes = 0;
  NotePlace();
  if (cancelled_ && cancelled_()) throw ECancel();
}

void MemberSource::NotePlace() {
  if (walk_->stack.empty()) return;
  const ContainerSource& top = *walk_->stack.front().reader->source;
  const uint64_t reached = top.Reached();
  const std::lock_guard lock(placeMutex_);
  place_.reached = reached;
  place_.size = reached != 0 ? top.Size() : 0;
}

void MemberSource::NoteMember(const std::string& source) {
  const std::lock_guard lock(placeMutex_);
  place_.member = source;
}

MemberSource::Place MemberSource::Where() const {
  const std::lock_guard lock(placeMutex_);
  return place_;
}

void MemberSource::Warn(const std::string& source, const std::string& reason) {
  ContainerItem item;
  item.kind = ContainerItem::Kind::Warning;
  item.source = source;
  item.reason = reason;
  walk_->ready.push_back(std::move(item));
}

void MemberSource::PopFrame() {
  walk_->held -= walk_->stack.back().level > 1 ? walk_->stack.back().bytes.Size() : 0;
  walk_->stack.pop_back();
}

std::optional<ContainerItem> MemberSource::Next() {
  Walk& walk = *walk_;
  try {
    if (walk.stream && walk.streamGiven) FinishStream();
    while (walk.ready.empty() && !walk.stack.empty()) Step();
  } catch (const BoundReached& bound) {
    Warn(bound.source, bound.reason);
    walk.stream.reset();
    walk.stack.clear();
  }
  if (walk.ready.empty()) return std::nullopt;
  ContainerItem item = std::move(walk.ready.front());
  walk.ready.pop_front();
  if (item.kind == ContainerItem::Kind::LargeMember) walk.streamGiven = true;
  return item;
}

// The member handed out as a stream has been read as far as its reader wanted: what ended it
// early is acted on now.
void MemberSource::FinishStream() {
  Walk& walk = *walk_;
  const std::unique_ptr<MemberStream> stream = std::move(walk.stream);
  walk.streamGiven = false;
  walk.held -= walk.streamHeld;
  walk.streamHeld = 0;
  const std::string& source = walk.streamSource;
  if (stream->cancelled) throw ECancel();
  if (stream->bound) throw *stream->bound;
  if (stream->cut()) Warn(source, ImageCutText());
  if (stream->damaged) {
    Warn(source, "the container cannot be read further: " + stream->failure);
    PopFrame();
    return;
  }
  if (!stream->failure.empty()) Warn(source, "cannot be decoded (" + stream->failure + ")");
}

void MemberSource::Step() {
  Walk& walk = *walk_;
  Frame& frame = walk.stack.back();
  CheckCancel();
  const pictrove_containers_api& api = frame.reader->api;
  pictrove_member header{};
  const int status = api.next(frame.reader->handle, &header);
  if (status != PICTROVE_CONTAINER_OK) TakeWarnings();
  if (status == PICTROVE_CONTAINER_END) return PopFrame();
  if (status == PICTROVE_CONTAINER_NO_MEMORY) throw EOutOfMemory();
  if (status != PICTROVE_CONTAINER_OK) {
    frame.reader->ThrowIfCancelled();
    Warn(frame.last, std::string("the container cannot be read further: ") + api.error(frame.reader->handle));
    return PopFrame();
  }
  if (header.kind != PICTROVE_MEMBER_FILE) return;  // folders, links and devices hold nothing to read
  const std::string path = frame.single.empty() ? ShownPath(std::string(header.name, header.name_size))
                                                : SingleMemberName(frame.ownName, frame.single, frame.replacement);
  frame.last = frame.display + "!/" + path;
  TakeWarnings();
  if (header.encrypted != 0) return Warn(frame.last, "encrypted; passed over");
  ReadMember(frame, path, header.size);
}

// Reads the current member of the top frame: held in memory while it fits in what this walk
// may still hold, else handed out as a stream. A member that is itself a container is walked
// next, while the nesting bound allows; an executable followed by an archive is both.
void MemberSource::ReadMember(Frame& frame, const std::string& path, int64_t size) {
  Walk& walk = *walk_;
  const std::string source = frame.last;
  const std::string name = OwnName(path);
  const size_t room = kBytesInMemory - std::min(walk.held, kBytesInMemory);
  ContainerItem item;
  item.source = source;
  item.name = name;
  NoteMember(source);
  if (size > 0 && static_cast<uint64_t>(size) > room && WalkInPlace(frame, source, path)) return;
  std::optional<MemberBytes> inPlace = ReadInPlace(frame, source, size, room);
  auto data = std::make_shared<MemberData>(*frame.reader, source, walk.total, walk.uncheckedBytes,
                                           [this] { CheckCancel(); }, frame.bytes.Size());
  std::vector<uint8_t> bytes;
  std::string why;
  const int level = frame.level;
  ContainerSource* holder = frame.reader->source.get();  // none once the frame is popped
  const ReadOutcome outcome = inPlace ? ReadOutcome::Done : ReadWhole(*data, size, room, bytes, why);
  TakeWarnings();  // what the reader read past in the member (a failed check of its data)
  switch (outcome) {
    case ReadOutcome::Done: break;
    case ReadOutcome::Undecodable: return Warn(source, "cannot be decoded (" + why + "); passed over");
    case ReadOutcome::Damaged:
      // The container ends here; what came of the member before its data ended is read as the
      // member, as far as it goes, as the search reads a file cut short.
      Warn(source, "the container cannot be read further: " + why);
      PopFrame();  // `frame` is no longer valid
      holder = nullptr;
      if (bytes.empty()) return;
      break;
    case ReadOutcome::TooLarge: {
      if (!streamLarge_) return Warn(source, TooLargeText());
      // A container this large that is not stored where it can be walked is read as a file,
      // which says little: its start tells whether it is one, and the warning says so.
      constexpr size_t kLook = size_t{1} << 20;
      while (bytes.size() < kLook) {
        const size_t old = bytes.size();
        bytes.resize(kLook);
        std::string failure;
        const long got = (*data)(bytes.data() + old, kLook - old, failure);
        bytes.resize(old + static_cast<size_t>(std::max(got, 0L)));
        if (got <= 0) break;
      }
      if (ContainerReader::Open(ContainerSource::ForBytes(ByteView(bytes), walk.cancel))) {
        Warn(source, TooLargeContainerText());
      }
      const size_t limit = std::min(room, kStreamWindow + kStreamReadAhead);
      walk.stream = std::make_unique<MemberStream>([data](uint8_t* buffer, size_t count, std::string& failure) {
        return (*data)(buffer, count, failure);
      }, std::move(bytes), size, limit);
      walk.streamSource = source;
      walk.streamHeld = limit;
      walk.held += limit;
      item.kind = ContainerItem::Kind::LargeMember;
      item.stream = walk.stream.get();
      walk.ready.push_back(std::move(item));
      return;
    }
  }
  item.bytes = inPlace ? std::move(*inPlace) : MemberBytes(std::move(bytes));
  Frame nested;
  std::unique_ptr<ContainerSource> nestedSource = ContainerSource::ForBytes(item.bytes.View(), walk.cancel);
  if (holder != nullptr) nestedSource = WithSiblings(std::move(nestedSource), *holder, path);
  nested.reader = ContainerReader::Open(std::move(nestedSource));
  if (nested.reader && level >= kMaxDepth) {  // beyond the bound, a container is a file
    nested.reader.reset();
    Warn(source, TooDeepText());
  }
  if (nested.reader) {
    nested.display = source;
    nested.ownName = name;
    nested.last = source;
    nested.level = level + 1;
    nested.ReadSingleNaming();
    nested.bytes = item.bytes.Share();
    walk.held += nested.bytes.Size();
    const bool executable = LooksExecutable(item.bytes.View());
    walk.stack.push_back(std::move(nested));  // `frame` is no longer valid
    TakeWarnings();
    if (executable) walk.ready.push_back(std::move(item));
    return;
  }
  walk.ready.push_back(std::move(item));
}

// A member too large to hold, stored as one range of its container (in a file or in memory),
// is walked where it lies when it is a container itself, and else searched from there as it is
// read; false when it is not stored so. An executable followed by an archive is both.
bool MemberSource::WalkInPlace(Frame& frame, const std::string& source, const std::string& path) {
  Walk& walk = *walk_;
  const std::string name = OwnName(path);
  ContainerReader& reader = *frame.reader;
  uint64_t offset = 0;
  uint64_t length = 0;
  if (!reader.Has(&pictrove_containers_api::data_extent) || reader.api.data_extent(reader.handle, &offset, &length) == 0) {
    return false;
  }
  // From here the member is the range: the reader passes over its data.
  ContainerSource& whole = *reader.source;
  walk.total += length;
  if (walk.total > kTotalBytes) throw BoundReached{source, TotalReachedText()};
  Frame nested;
  if (frame.level < kMaxDepth) {
    nested.reader = ContainerReader::Open(WithSiblings(ContainerSource::Part(whole, offset, length), whole, path));
  }
  uint8_t start[2] = {};
  const bool executable = whole.ReadAt(offset, start, 2) == 2 && LooksExecutable(ByteView(start, 2));
  if (!nested.reader || executable) {
    uint64_t at = 0;
    const size_t room = kBytesInMemory - std::min(walk.held, kBytesInMemory);
    const size_t limit = std::min(room, kStreamWindow + kStreamReadAhead);
    auto cancel = walk.cancel;
    walk.stream = std::make_unique<MemberStream>(
        [&whole, offset, length, at, cancel](uint8_t* buffer, size_t count, std::string&) mutable -> long {
          if (cancel->Asked()) throw ECancel();
          const auto want = static_cast<size_t>(std::min<uint64_t>(count, length - at));
          const size_t got = whole.ReadAt(offset + at, buffer, want);
          at += got;
          return static_cast<long>(got);
        },
        std::vector<uint8_t>(), static_cast<int64_t>(length), limit);
    walk.streamSource = source;
    walk.streamHeld = limit;
    walk.held += limit;
    ContainerItem item;
    item.kind = ContainerItem::Kind::LargeMember;
    item.source = source;
    item.name = name;
    item.stream = walk.stream.get();
    walk.ready.push_back(std::move(item));
  }
  if (nested.reader) {
    nested.display = source;
    nested.ownName = name;
    nested.last = source;
    nested.level = frame.level + 1;
    nested.ReadSingleNaming();
    walk.stack.push_back(std::move(nested));  // `frame` is no longer valid
    TakeWarnings();
  }
  return true;
}

// A member stored as one range of its container's source is taken from there: a part of the
// bytes when they are in memory, else read where they lie, with no copy through the reader.
std::optional<MemberBytes> MemberSource::ReadInPlace(Frame& frame, const std::string& source, int64_t size,
                                                     size_t room) {
  const ContainerReader& reader = *frame.reader;
  if (!reader.Has(&pictrove_containers_api::data_extent) || size <= 0 ||
      static_cast<uint64_t>(size) > room) {
    return std::nullopt;
  }
  uint64_t offset = 0;
  uint64_t length = 0;
  if (reader.api.data_extent(reader.handle, &offset, &length) == 0) return std::nullopt;
  // From here the member is the range: the reader passes over its data.
  const uint64_t sourceSize = reader.source->Size();
  if (offset > sourceSize) offset = sourceSize;
  length = std::min({length, sourceSize - offset, static_cast<uint64_t>(room)});
  Walk& walk = *walk_;
  walk.total += length;
  if (walk.total > kTotalBytes) throw BoundReached{source, TotalReachedText()};
  walk.uncheckedBytes += length;
  if (walk.uncheckedBytes >= kCancelInterval) CheckCancel();
  MemberBytes member;
  if (!frame.bytes.View().Empty()) {
    member = frame.bytes.Part(offset, length);
  } else {
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    size_t got = 0;
    while (got < bytes.size()) {
      const size_t read = reader.source->ReadAt(offset + got, bytes.data() + got, bytes.size() - got);
      if (read == 0) break;  // a file that shrank ends sooner
      got += read;
    }
    bytes.resize(got);
    member = MemberBytes(std::move(bytes));
  }
  // What the reader does not read, it cannot check: the bytes are checked here, and read as
  // they are whatever the check says.
  uint32_t stated = 0;
  if (reader.Has(&pictrove_containers_api::extent_crc) && reader.api.extent_crc(reader.handle, &stated) != 0) {
    const uint32_t computed = Crc32(member.View());
    if (computed != stated) Warn(source, BadCrcText(computed, stated));
  }
  return member;
}

// The files beside a nested container are the members of the same folder of the container
// holding it (the next volumes of a cabinet set on a disk image): that container is walked
// again from its start for the member of that name (letters' case aside, as on the disks such
// sets come from), which is held in memory, within what the walk may hold, while the nested
// container is read.
std::unique_ptr<ContainerSource> MemberSource::WithSiblings(std::unique_ptr<ContainerSource> nested,
                                                            ContainerSource& holder, const std::string& path) {
  Walk* walk = walk_.get();
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  auto find = [walk, &holder, folder](const std::string& name) -> std::unique_ptr<ContainerSource> {
    if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
      return nullptr;
    }
    const std::unique_ptr<ContainerReader> reader = ContainerReader::Open(holder.Again());
    if (!reader) return nullptr;
    const pictrove_containers_api& api = reader->api;
    pictrove_member header{};
    while (api.next(reader->handle, &header) == PICTROVE_CONTAINER_OK) {
      if (header.kind != PICTROVE_MEMBER_FILE ||
          !SameIgnoringCase(ShownPath(std::string(header.name, header.name_size)), folder + name)) {
        continue;
      }
      const size_t room = kBytesInMemory - std::min(walk->held, kBytesInMemory);
      std::vector<uint8_t> bytes;
      for (;;) {
        const size_t old = bytes.size();
        if (old >= room) return nullptr;  // more than the walk may hold
        bytes.resize(std::min(room, old + kPiece));
        const int64_t got = api.read(reader->handle, bytes.data() + old, bytes.size() - old);
        if (got < 0) return nullptr;
        bytes.resize(old + static_cast<size_t>(got));
        if (got == 0) break;
      }
      walk->total += bytes.size();
      if (walk->total > kTotalBytes) return nullptr;
      walk->held += bytes.size();
      return ContainerSource::ForOwnedBytes(std::move(bytes), holder.SharedCancel(),
                                            [walk](size_t size) { walk->held -= size; });
    }
    return nullptr;
  };
  return ContainerSource::WithSiblings(std::move(nested), OwnName(path), std::move(find));
}

bool LooksExecutable(ByteView bytes) { return bytes.Size() >= 2 && bytes.U8(0) == 'M' && bytes.U8(1) == 'Z'; }

namespace {

bool StartsWith(const std::vector<uint8_t>& bytes, size_t size, size_t at, std::string_view magic) {
  return at <= size && magic.size() <= size - at &&
         std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<ptrdiff_t>(at),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

// Without the module, the core's own look: the starts of the common containers, which plainly
// need it (their reading then says that it cannot be loaded); anything else is read as the
// file it is.
bool PlainlyContainer(const std::vector<uint8_t>& head, size_t size) {
  using namespace std::string_view_literals;
  for (const std::string_view magic :
       {"PK\x03\x04"sv, "PK\x05\x06"sv, "7z\xBC\xAF\x27\x1C"sv, "MSCF"sv, "Rar!"sv, "\x1F\x8B"sv, "BZh"sv,
        "\xFD" "7zXZ\x00"sv, "\x28\xB5\x2F\xFD"sv, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, "!<arch>"sv, "xar!"sv}) {
    if (StartsWith(head, size, 0, magic)) return true;
  }
  return StartsWith(head, size, 257, "ustar") || StartsWith(head, size, 32769, "CD001");
}

}  // namespace

bool MayHoldContainer(TFileReader& file) {
  constexpr size_t kHead = PICTROVE_LOOK_HEAD;
  constexpr size_t kTail = PICTROVE_LOOK_TAIL;
  const uint64_t size = file.SizeHint();
  // The reader keeps what is read here, so a file that is only a file is searched without
  // reading it again; one little larger than the look is read whole, its tail with it.
  const std::vector<uint8_t>& look = file.Head(size <= kHead + kTail ? static_cast<size_t>(size) : kHead);
  const ByteView head = ByteView(look).Sub(0, std::min(look.size(), kHead));
  const pictrove_containers_api* api = LoadedContainerApi();
  if (api == nullptr) return PlainlyContainer(look, head.Size());
  thread_local std::vector<uint8_t> tailBytes(kTail);
  ByteView tail;
  if (look.size() < size) {
    const uint64_t tailStart = size > kTail ? size - kTail : 0;  // the file shrank: what there is
    tail = ByteView(tailBytes.data(), file.ReadAtUnbuffered(tailStart, tailBytes.data(), kTail));
  } else {
    const size_t tailSize = std::min(look.size(), kTail);
    tail = ByteView(look).Sub(static_cast<int64_t>(look.size() - tailSize), tailSize);
  }
  static const uint8_t kEmpty = 0;  // what an empty file's look points at: never null
  const auto at = [](ByteView bytes) { return bytes.Empty() ? &kEmpty : bytes.Bytes(0, bytes.Size()); };
  return api->may_contain(at(head), head.Size(), at(tail), tail.Size(), size) != 0;
}

}  // namespace pictrove
