#include "resource/container_walk.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "containers/container_sniff.h"
#include "platform/errors.h"
#include "platform/file_reader.h"
#include "resource/container_bounds.h"
#include "resource/container_module.h"
#include "resource/member_queue.h"

namespace pictrove {

// One open container of the module.
class ContainerReader {
 public:
  ContainerReader(const pictrove_container_api& calls, pictrove_container* opened) : api(calls), handle(opened) {}
  ~ContainerReader() { api.close(handle); }
  ContainerReader(const ContainerReader&) = delete;
  ContainerReader& operator=(const ContainerReader&) = delete;

  const pictrove_container_api& api;
  pictrove_container* const handle;
};

namespace {

using namespace container_bounds;

// How much is read at a time (the cancel check comes every kCancelInterval decompressed).
constexpr size_t kPiece = size_t{1} << 20;
// A member read front to back: the window the search looks through, and how far ahead of it
// the bytes of an image it takes may be read.
constexpr size_t kStreamWindow = size_t{256} << 10;
constexpr size_t kStreamReadAhead = size_t{128} << 20;

// A bound reached: the top-level file stops here, with a warning.
struct BoundReached {
  std::string source;
  std::string reason;
};

struct WalkState {
  const ContainerVisit& visit;
  MemberQueue& queue;       // the members handed on to be read, and the warnings between them
  uint64_t total = 0;       // decompressed from the top-level file
  size_t held = 0;          // bytes of the nested containers being walked; the queue counts its own
  uint64_t uncheckedBytes = 0;  // decompressed since the last cancel check
};

void Warn(WalkState& state, const std::string& source, const std::string& reason) {
  state.queue.PushWarning(source, reason);
}

// The member bytes that may still be held. Those queued are freed as they are read: before a
// member is taken for too large, the queue is settled, so that what is streamed never depends
// on how far the reading has come.
size_t Room(const WalkState& state) {
  const size_t used = state.held + state.queue.HeldBytes();
  return kBytesInMemory - std::min(used, kBytesInMemory);
}

void CheckCancel(WalkState& state) {
  state.uncheckedBytes = 0;
  if (state.visit.cancelled && state.visit.cancelled()) throw ECancel();
}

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

bool EndsWithIgnoringCase(const std::string& text, const std::string& suffix) {
  if (suffix.size() > text.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<ptrdiff_t>(suffix.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

// The one member of a compressed single file is named after the container less the filter's
// suffix (x.exe.gz holds x.exe); the reader itself only says "data".
std::string SingleMemberName(const std::string& containerName, const std::string& suffix) {
  if (EndsWithIgnoringCase(containerName, suffix) && containerName.size() > suffix.size()) {
    return containerName.substr(0, containerName.size() - suffix.size());
  }
  return containerName;
}

enum class ReadOutcome { Done, Undecodable, Damaged, TooLarge };

// The current member's bytes as they are decompressed, within the bounds: the total per
// top-level file and the expansion ratio (a bound reached raises BoundReached), and the cancel
// check (ECancel).
class MemberData {
 public:
  MemberData(ContainerReader& reader, std::string source, WalkState& state)
      : reader_(reader), source_(std::move(source)), state_(state), start_(reader.api.consumed(reader.handle)) {}

  // Up to `size` bytes into `buffer`; 0 at the member's end. A member that cannot be read on
  // gives a negative count (PICTROVE_READ_*) and `why`.
  long Read(uint8_t* buffer, size_t size, std::string& why) {
    const long got = reader_.api.read(reader_.handle, buffer, size);
    if (got < 0) {
      why = reader_.api.error(reader_.handle);
      return got;
    }
    produced_ += static_cast<uint64_t>(got);
    state_.total += static_cast<uint64_t>(got);
    if (state_.total > kTotalBytes) throw BoundReached{source_, "more than 16 GiB decompressed from one file; stopped"};
    const uint64_t now = reader_.api.consumed(reader_.handle);
    const uint64_t consumed = now > start_ ? now - start_ : 0;
    if (produced_ > kRatioFreeBytes && produced_ / kMaxRatio > consumed) {
      throw BoundReached{source_, "expands more than 1000 times; stopped"};
    }
    state_.uncheckedBytes += static_cast<uint64_t>(got);
    if (state_.uncheckedBytes >= kCancelInterval) CheckCancel(state_);
    return got;
  }

 private:
  ContainerReader& reader_;
  const std::string source_;
  WalkState& state_;
  const uint64_t start_;
  uint64_t produced_ = 0;
};

// Reads the current member into `out` while it fits the bytes that may be held in memory;
// TooLarge leaves what was read in `out`, for the rest to follow through a stream.
ReadOutcome ReadMember(MemberData& data, int64_t size, std::vector<uint8_t>& out, WalkState& state,
                       std::string& why) {
  size_t room = Room(state);
  const auto settle = [&] {
    state.queue.Settle();
    room = Room(state);
  };
  if (size > 0 && static_cast<uint64_t>(size) > room) settle();
  if (size > 0 && static_cast<uint64_t>(size) > room) return ReadOutcome::TooLarge;
  if (size > 0) out.reserve(static_cast<size_t>(size));
  for (;;) {
    const size_t old = out.size();
    if (old >= room) settle();
    if (old >= room) return ReadOutcome::TooLarge;  // and more may follow: it is streamed
    // Its end is found by a read into a small buffer of its own: growing the member's bytes
    // past what it said it holds would move all of them for nothing.
    constexpr size_t kEndProbe = 4096;
    if (size >= 0 && old >= static_cast<uint64_t>(size)) {
      uint8_t probe[kEndProbe];
      const long got = data.Read(probe, std::min(kEndProbe, room - old), why);
      if (got < 0) {
        out.clear();
        return got == PICTROVE_READ_DAMAGED ? ReadOutcome::Damaged : ReadOutcome::Undecodable;
      }
      if (got == 0) return ReadOutcome::Done;
      out.insert(out.end(), probe, probe + got);  // more than it said: read on as of unknown size
      size = -1;
      continue;
    }
    // What the member says it holds, else a little at a time: the buffer is zeroed as it
    // grows, so it grows no further than the bytes coming.
    const size_t expected = size >= 0 ? static_cast<size_t>(size) - old : kEndProbe;
    const size_t want = std::min({kPiece, room - old, std::max(expected, kEndProbe)});
    out.resize(old + want);
    const long got = data.Read(out.data() + old, want, why);
    if (got < 0) {
      out.clear();
      return got == PICTROVE_READ_DAMAGED ? ReadOutcome::Damaged : ReadOutcome::Undecodable;
    }
    out.resize(old + static_cast<size_t>(got));
    if (got == 0) return ReadOutcome::Done;
  }
}

// A member too large to hold, read front to back for the header search: the bytes from the
// scan's position on, up to its window, plus those of an image it takes ahead of it, at most
// kStreamReadAhead. What ends the member early (a bound, damage, cancel) is kept, not raised
// through the search: the search sees the end of the member, and the walk acts on it after.
class MemberStream : public IScanSource {
 public:
  MemberStream(MemberData& data, std::vector<uint8_t> start, int64_t size, size_t room)
      : data_(data), bytes_(std::move(start)), size_(size > 0 ? static_cast<uint64_t>(size) : UINT64_MAX),
        limit_(std::max(std::min(room, kStreamWindow + kStreamReadAhead), kStreamWindow)) {}

  ByteView From(uint64_t& offset, size_t need, bool /*skipZeros*/) override {
    Drop(offset);
    Fill(offset, std::max(need, kStreamWindow));
    return View(offset, bytes_.size() - static_cast<size_t>(std::min<uint64_t>(offset - base_, bytes_.size())));
  }

  uint64_t SkipTo(uint64_t offset) override {
    Drop(offset);
    return offset;
  }

  // Bytes behind the window are gone; bytes ahead are read as far as the read-ahead allows.
  size_t ReadAt(uint64_t offset, uint8_t* buffer, size_t count) override {
    if (offset < base_) return 0;
    if (offset - base_ + count > limit_) {
      cut_ = true;
      count = offset - base_ >= limit_ ? 0 : static_cast<size_t>(limit_ - (offset - base_));
    }
    Fill(offset, count);
    const uint64_t at = offset - base_;
    if (at >= bytes_.size()) return 0;
    const size_t got = std::min(count, bytes_.size() - static_cast<size_t>(at));
    std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(at), got, buffer);
    return got;
  }

  size_t Capacity() const override { return kStreamWindow; }
  uint64_t SizeHint() const override { return size_; }

  // Why the member ended early: "" when it was read to its end; set by a failure of the
  // container or by a bound (then `bound`), or by cancel (`cancelled`).
  std::string failure;
  bool damaged = false;
  std::optional<BoundReached> bound;
  bool cancelled = false;
  bool cut() const { return cut_; }

 private:
  ByteView View(uint64_t offset, size_t length) const {
    const uint64_t at = offset - base_;
    if (at >= bytes_.size() || length == 0) return ByteView();
    return ByteView(bytes_.data() + at, std::min(length, bytes_.size() - static_cast<size_t>(at)));
  }

  // Forgets the bytes before `offset`, reading and dropping those between when it lies ahead.
  void Drop(uint64_t offset) {
    if (offset < base_) throw std::logic_error("member stream asked for bytes behind it");
    while (offset - base_ > bytes_.size() && !ended_) {
      base_ += bytes_.size();
      bytes_.clear();
      Fill(base_, std::min<uint64_t>(offset - base_, kPiece));
    }
    const uint64_t drop = std::min<uint64_t>(offset - base_, bytes_.size());
    if (drop > std::min(kPiece, limit_ / 2) || drop == bytes_.size()) {
      bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<ptrdiff_t>(drop));
      base_ += drop;
      if (bytes_.capacity() > 4 * std::max(bytes_.size(), kStreamWindow)) bytes_.shrink_to_fit();
    }
    if (bytes_.empty()) base_ = offset;
  }

  // Reads until the bytes from `offset` on number `count`, the member ends, or the limit.
  void Fill(uint64_t offset, size_t count) {
    const uint64_t want = offset - base_ + count;
    while (!ended_ && bytes_.size() < want && bytes_.size() < limit_) {
      const size_t old = bytes_.size();
      const size_t piece = static_cast<size_t>(std::min<uint64_t>({kPiece, want - old, limit_ - old}));
      bytes_.resize(old + piece);
      long got = 0;
      try {
        got = data_.Read(bytes_.data() + old, piece, failure);
      } catch (const BoundReached& reached) {
        bound = reached;
      } catch (const ECancel&) {
        cancelled = true;
      }
      bytes_.resize(old + static_cast<size_t>(std::max<long>(got, 0)));
      if (got < 0) damaged = got == PICTROVE_READ_DAMAGED;
      if (got <= 0) ended_ = true;
    }
  }

  MemberData& data_;
  std::vector<uint8_t> bytes_;  // from base_ on
  uint64_t base_ = 0;
  const uint64_t size_;
  const size_t limit_;  // the most bytes held at once
  bool ended_ = false;
  bool cut_ = false;  // an image ahead was longer than the read-ahead
};

std::unique_ptr<ContainerReader> OpenMemoryReader(ByteView bytes) {
  const pictrove_container_api& api = ContainerApi();
  pictrove_container* handle = nullptr;
  const uint8_t* data = bytes.Empty() ? nullptr : bytes.Bytes(0, bytes.Size());
  if (data == nullptr || api.open_memory(data, bytes.Size(), &handle) == PICTROVE_CONTAINER_NOT_CONTAINER) return nullptr;
  return std::make_unique<ContainerReader>(api, handle);
}

void WalkMembers(ContainerReader& reader, const std::string& display, const std::string& ownName, int level,
                 WalkState& state);

// A member is a file, handed on to be read, or a container to open while the nesting bound
// allows; an executable followed by an archive is both.
void VisitMember(std::vector<uint8_t>& bytes, const std::string& source, const std::string& name, int level,
                 WalkState& state) {
  if (level < kMaxDepth) {
    if (std::unique_ptr<ContainerReader> nested = OpenMemoryReader(ByteView(bytes))) {
      if (LooksExecutable(ByteView(bytes))) state.queue.PushMember(source, name, bytes);
      const size_t held = bytes.size();
      state.held += held;
      try {
        WalkMembers(*nested, source, name, level + 1, state);
      } catch (...) {
        state.held -= held;
        throw;
      }
      state.held -= held;
      return;
    }
  }
  state.queue.PushMember(source, name, std::move(bytes));
}

// A member too large to hold goes to the header search alone, read front to back; false when
// the container cannot be read on after it.
bool StreamMember(MemberData& data, std::vector<uint8_t> start, int64_t size, const std::string& source,
                  const std::string& name, WalkState& state) {
  if (!state.visit.onLargeMember) {
    Warn(state, source, "larger than 256 MiB; passed over");
    return true;
  }
  // The members before it are read first, in order, and their bytes freed.
  state.queue.Settle();
  const size_t room = Room(state);
  MemberStream stream(data, std::move(start), size, room);
  state.held += std::min(room, kStreamWindow + kStreamReadAhead);
  try {
    state.visit.onLargeMember(ContainerMember{source, name, ByteView(), nullptr, state.visit.cancelled}, stream);
  } catch (...) {
    state.held -= std::min(room, kStreamWindow + kStreamReadAhead);
    throw;
  }
  state.held -= std::min(room, kStreamWindow + kStreamReadAhead);
  if (stream.cancelled) throw ECancel();
  if (stream.bound) throw *stream.bound;
  if (stream.cut()) Warn(state, source, "an image longer than 128 MiB ahead of the search not taken");
  if (stream.damaged) {
    Warn(state, source, "the container cannot be read further: " + stream.failure);
    return false;
  }
  if (!stream.failure.empty()) Warn(state, source, "cannot be decoded (" + stream.failure + ")");
  return true;
}

void WalkMembers(ContainerReader& reader, const std::string& display, const std::string& ownName, int level,
                 WalkState& state) {
  const pictrove_container_api& api = reader.api;
  const std::string single = api.single_suffix(reader.handle);
  std::string last = display;  // what a damaged container's warning names
  for (;;) {
    CheckCancel(state);
    pictrove_member header{};
    const int status = api.next(reader.handle, &header);
    if (status == PICTROVE_CONTAINER_END) return;
    if (status != PICTROVE_CONTAINER_OK) {
      return Warn(state, last, std::string("the container cannot be read further: ") + api.error(reader.handle));
    }
    if (header.kind != PICTROVE_MEMBER_FILE) continue;  // folders, links and devices hold nothing to read
    const std::string path =
        single.empty() ? ShownPath(std::string(header.name, header.name_size)) : SingleMemberName(ownName, single);
    const std::string source = display + "!/" + path;
    last = source;
    if (header.encrypted != 0) {
      Warn(state, source, "encrypted; passed over");
      continue;
    }
    std::vector<uint8_t> bytes;
    std::string why;
    MemberData data(reader, source, state);
    switch (ReadMember(data, header.size, bytes, state, why)) {
      case ReadOutcome::Done: break;
      case ReadOutcome::Undecodable: Warn(state, source, "cannot be decoded (" + why + "); passed over"); continue;
      case ReadOutcome::TooLarge:
        if (!StreamMember(data, std::move(bytes), header.size, source, OwnName(path), state)) return;
        continue;
      case ReadOutcome::Damaged: return Warn(state, source, "the container cannot be read further: " + why);
    }
    VisitMember(bytes, source, OwnName(path), level, state);
  }
}

// One container is read at a time in the whole program, so that the member bytes held in
// memory stay within kBytesInMemory however many threads read files.
std::mutex& WalkLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

bool LooksExecutable(ByteView bytes) { return bytes.Size() >= 2 && bytes.U8(0) == 'M' && bytes.U8(1) == 'Z'; }

bool MayHoldContainer(TFileReader& file) {
  static constexpr unsigned char kCompoundFile[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  thread_local std::vector<uint8_t> head(kSniffHead);
  thread_local std::vector<uint8_t> tail(kSniffTail);
  const size_t headSize = file.ReadAtUnbuffered(0, head.data(), head.size());
  if (headSize >= sizeof kCompoundFile && std::equal(kCompoundFile, kCompoundFile + 8, head.begin())) return true;
  const uint64_t size = file.SizeHint();
  if (size <= headSize) return MayBeContainer(head.data(), headSize, head.data(), headSize, size);
  const uint64_t tailStart = size > tail.size() ? size - tail.size() : 0;
  const size_t tailSize = file.ReadAtUnbuffered(tailStart, tail.data(), static_cast<size_t>(size - tailStart));
  return MayBeContainer(head.data(), headSize, tail.data(), tailSize, size);
}

ContainerWalk::ContainerWalk() = default;
ContainerWalk::~ContainerWalk() = default;

bool ContainerWalk::OpenFile(const std::string& path, const std::string& display) {
  const pictrove_container_api& api = ContainerApi();
  pictrove_container* handle = nullptr;
  if (api.open_file(path.c_str(), &handle) == PICTROVE_CONTAINER_NOT_CONTAINER) return false;
  reader_ = std::make_unique<ContainerReader>(api, handle);
  display_ = display;
  try {
    TFileReader file(path);
    uint8_t start[2] = {};
    selfExtracting_ = file.Read(start, 2) == 2 && LooksExecutable(ByteView(start, 2));
  } catch (const EFOpenError&) {
    selfExtracting_ = false;
  }
  return true;
}

bool ContainerWalk::OpenBytes(ByteView bytes, const std::string& display) {
  reader_ = OpenMemoryReader(bytes);
  if (!reader_) return false;
  display_ = display;
  selfExtracting_ = LooksExecutable(bytes);
  return true;
}

// A cancel drops the members not read yet and cancels the one being read. Members
// decompressed before a failure are still read to their end, as they would have been before it
// on one thread; an error of the visit comes first, as it came earlier in the container.
void ContainerWalk::Walk(const ContainerVisit& visit) {
  if (!reader_) return;
  const std::lock_guard lock(WalkLock());
  MemberQueue queue(visit);
  WalkState state{visit, queue};
  std::exception_ptr walkError;
  try {
    try {
      WalkMembers(*reader_, display_, OwnName(display_), 1, state);
    } catch (const BoundReached& bound) {
      Warn(state, bound.source, bound.reason);
    }
    queue.Settle();
  } catch (const MemberQueue::VisitFailed&) {
  } catch (...) {
    walkError = std::current_exception();
    if (IsCancel(walkError)) queue.Cancel();
    try {
      queue.Drain();
    } catch (const MemberQueue::VisitFailed&) {
    }
  }
  if (std::exception_ptr visitError = queue.VisitError()) std::rethrow_exception(visitError);
  if (walkError) std::rethrow_exception(walkError);
}

}  // namespace pictrove
