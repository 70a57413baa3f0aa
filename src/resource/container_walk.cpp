#include "resource/container_walk.h"

#include <algorithm>
#include <mutex>

#include "platform/errors.h"
#include "platform/file_reader.h"
#include "resource/container_bounds.h"
#include "resource/container_module.h"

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

// How much is decompressed between two cancel checks, and read at a time.
constexpr uint64_t kCancelInterval = uint64_t{4} << 20;
constexpr size_t kPiece = size_t{1} << 20;

// A bound reached: the top-level file stops here, with a warning.
struct BoundReached {
  std::string source;
  std::string reason;
};

struct WalkState {
  const ContainerVisit& visit;
  uint64_t total = 0;       // decompressed from the top-level file
  size_t held = 0;          // member bytes in memory, nested containers' included
  uint64_t uncheckedBytes = 0;  // decompressed since the last cancel check
};

void Warn(const WalkState& state, const std::string& source, const std::string& reason) {
  if (state.visit.onWarning) state.visit.onWarning(source, reason);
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

// Reads the current member into `out`, within the bounds; `why` says why it failed.
ReadOutcome ReadMember(ContainerReader& reader, const std::string& source, int64_t size, std::vector<uint8_t>& out,
                       WalkState& state, std::string& why) {
  const size_t room = kBytesInMemory - std::min(state.held, kBytesInMemory);
  if (size > 0 && static_cast<uint64_t>(size) > room) return ReadOutcome::TooLarge;
  if (size > 0) out.reserve(static_cast<size_t>(size));
  const uint64_t start = reader.api.consumed(reader.handle);
  for (;;) {
    const size_t old = out.size();
    // At the bound, one byte more tells whether the member goes on.
    const size_t want = std::max<size_t>(std::min(kPiece, room - old), 1);
    out.resize(old + want);
    const long got = reader.api.read(reader.handle, out.data() + old, want);
    if (got < 0) {
      out.clear();
      why = reader.api.error(reader.handle);
      return got == PICTROVE_READ_DAMAGED ? ReadOutcome::Damaged : ReadOutcome::Undecodable;
    }
    out.resize(old + static_cast<size_t>(got));
    if (got == 0) return ReadOutcome::Done;
    if (out.size() > room) {
      out.clear();
      return ReadOutcome::TooLarge;
    }
    state.total += static_cast<uint64_t>(got);
    if (state.total > kTotalBytes) throw BoundReached{source, "more than 16 GiB decompressed from one file; stopped"};
    const uint64_t now = reader.api.consumed(reader.handle);
    const uint64_t consumed = now > start ? now - start : 0;
    if (out.size() > kRatioFreeBytes && out.size() / kMaxRatio > consumed) {
      throw BoundReached{source, "expands more than 1000 times; stopped"};
    }
    state.uncheckedBytes += static_cast<uint64_t>(got);
    if (state.uncheckedBytes >= kCancelInterval) CheckCancel(state);
  }
}

std::unique_ptr<ContainerReader> OpenMemoryReader(ByteView bytes) {
  const pictrove_container_api& api = ContainerApi();
  pictrove_container* handle = nullptr;
  const uint8_t* data = bytes.Empty() ? nullptr : bytes.Bytes(0, bytes.Size());
  if (data == nullptr || api.open_memory(data, bytes.Size(), &handle) == PICTROVE_CONTAINER_NOT_CONTAINER) return nullptr;
  return std::make_unique<ContainerReader>(api, handle);
}

void WalkMembers(ContainerReader& reader, const std::string& display, const std::string& ownName, int level,
                 WalkState& state);

// A member is a file, or a container to open while the nesting bound allows.
void VisitMember(std::vector<uint8_t>& bytes, const std::string& source, const std::string& name, int level,
                 WalkState& state) {
  ContainerMember member{source, name, ByteView(bytes)};
  if (level < kMaxDepth) {
    if (std::unique_ptr<ContainerReader> nested = OpenMemoryReader(member.bytes)) {
      if (LooksExecutable(member.bytes)) state.visit.onMember(member);
      WalkMembers(*nested, source, name, level + 1, state);
      return;
    }
  }
  member.owned = &bytes;
  state.visit.onMember(member);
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
    switch (ReadMember(reader, source, header.size, bytes, state, why)) {
      case ReadOutcome::Done: break;
      case ReadOutcome::Undecodable: Warn(state, source, "cannot be decoded (" + why + "); passed over"); continue;
      case ReadOutcome::TooLarge: Warn(state, source, "larger than 256 MiB; passed over"); continue;
      case ReadOutcome::Damaged: return Warn(state, source, "the container cannot be read further: " + why);
    }
    const size_t held = bytes.size();  // the visit may take the bytes
    state.held += held;
    try {
      VisitMember(bytes, source, OwnName(path), level, state);
    } catch (...) {
      state.held -= held;
      throw;
    }
    state.held -= held;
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

void ContainerWalk::Walk(const ContainerVisit& visit) {
  if (!reader_) return;
  const std::lock_guard lock(WalkLock());
  WalkState state{visit};
  try {
    WalkMembers(*reader_, display_, OwnName(display_), 1, state);
  } catch (const BoundReached& bound) {
    Warn(state, bound.source, bound.reason);
  }
}

}  // namespace pictrove
