/*
 * Gives libmspack an mspack_system whose files are pictrove sources and whose output is a queue of
 * byte chunks, so a decompressor can run as a producer while callers pull decoded bytes. The first
 * Read with an extract call starts a worker thread that runs the extraction. Its writes are
 * gathered and handed over in pieces, blocking while 1 MiB is queued. Its reads of a source become
 * requests that the caller's thread serves inside Read, so sources are only read on that thread.
 * mutex_ and changed_ guard the request, the queue and the final status; End stops the worker and
 * resets everything.
 */
#include "containers/mspack_channel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace pictrove::containers {

namespace {

// How far the extraction may run ahead of the reads, and in what pieces.
constexpr size_t kChannelBytes = size_t{1} << 20;
// Output is handed over once 64 KiB has gathered; a small source read during an extraction fetches
// 256 KiB ahead, and a read of at least that size goes through unbuffered.
constexpr size_t kPieceBytes = size_t{64} << 10;
constexpr size_t kReadAhead = size_t{256} << 10;

}  // namespace

// The static callbacks only receive the mspack_system pointer, so system_ carries owner to lead
// them back to this channel; free is std::free, matching Alloc's calloc.
MspackChannel::MspackChannel(pictrove_source& source) : source_(source) {
  system_.open = Open;
  system_.close = Close;
  system_.read = ReadFile;
  system_.write = WriteFile;
  system_.seek = Seek;
  system_.tell = Tell;
  system_.message = Message;
  system_.alloc = Alloc;
  system_.free = std::free;
  system_.copy = Copy;
  system_.null_ptr = nullptr;
  system_.owner = this;
}

MspackChannel::~MspackChannel() {
  // End first, so the worker has stopped before the adopted sources it may be reading are closed.
  End();
  for (const Adopted& adopted : adopted_) adopted.source->api->close(adopted.source);
}

// Takes ownership of the source: it is closed with the channel, or here at once if recording it
// fails, before the exception goes on. The returned name ("source 1", "source 2" and so on) is
// what libmspack passes to Open to reach it.
const char* MspackChannel::Adopt(pictrove_source* source) {
  try {
    adopted_.push_back({"source " + std::to_string(adopted_.size() + 1), source, 0});
  } catch (...) {
    source->api->close(source);
    throw;
  }
  return adopted_.back().name.c_str();
}

uint64_t MspackChannel::Consumed() const {
  uint64_t total = consumed_;
  for (const Adopted& adopted : adopted_) total += adopted.consumed;
  return total;
}

// Only kInput or an adopted name opens for reading, and only kOutput for writing; any other name
// or mode gives null. A read file carries its source and the output file a null source, which is
// how ReadFile, WriteFile and Seek tell them apart.
mspack_file* MspackChannel::Open(mspack_system* self, const char* name, int mode) {
  MspackChannel& owner = *static_cast<OwnedSystem*>(self)->owner;
  pictrove_source* source = nullptr;
  if (mode == MSPACK_SYS_OPEN_READ) {
    if (std::strcmp(name, kInput) == 0) source = &owner.source_;
    for (const Adopted& adopted : owner.adopted_) {
      if (adopted.name == name) source = adopted.source;
    }
    if (source == nullptr) return nullptr;
  } else if (mode != MSPACK_SYS_OPEN_WRITE || std::strcmp(name, kOutput) != 0) {
    return nullptr;
  }
  // An allocation failure returns null to libmspack rather than throwing through its C code.
  auto* file = new (std::nothrow) File;
  if (file == nullptr) return nullptr;
  file->owner = &owner;
  file->source = source;
  return file;
}

// libmspack may go on with a file it has closed after a failure (a cabinet set's next volume
// missing): a null file fails every call.
void MspackChannel::Close(mspack_file* file) { delete static_cast<File*>(file); }

// Each File keeps its own position, so several files open on one source do not disturb each other;
// the output file and a negative count give -1.
int MspackChannel::ReadFile(mspack_file* file, void* buffer, int bytes) {
  if (file == nullptr) return -1;
  auto& self = *static_cast<File*>(file);
  if (self.source == nullptr || bytes < 0) return -1;
  const int64_t got = self.owner->Input(self.source, self.position, buffer, static_cast<size_t>(bytes));
  if (got < 0) return -1;
  self.position += static_cast<uint64_t>(got);
  return static_cast<int>(got);
}

// Only the output file writes; the whole count is reported, or -1 when HandOver fails because the
// channel is closed.
int MspackChannel::WriteFile(mspack_file* file, void* buffer, int bytes) {
  if (file == nullptr) return -1;
  auto& self = *static_cast<File*>(file);
  if (self.source != nullptr || bytes < 0) return -1;
  return self.owner->Output(static_cast<const unsigned char*>(buffer), static_cast<size_t>(bytes)) ? bytes : -1;
}

// The target must lie between 0 and the source's length, and the sum is checked for overflow:
// SEEK_CUR by INT64_MAX from position 10 fails instead of wrapping. Any mode other than CUR or END
// counts from the start.
int MspackChannel::Seek(mspack_file* file, off_t offset, int mode) {
  if (file == nullptr) return -1;
  auto& self = *static_cast<File*>(file);
  if (self.source == nullptr) return -1;
  const auto length = static_cast<int64_t>(self.source->api->length(self.source));
  int64_t base = 0;
  if (mode == MSPACK_SYS_SEEK_CUR) base = static_cast<int64_t>(self.position);
  if (mode == MSPACK_SYS_SEEK_END) base = length;
  int64_t target = 0;
  if (__builtin_add_overflow(base, static_cast<int64_t>(offset), &target) || target < 0 ||
      target > length) {
    return -1;
  }
  self.position = static_cast<uint64_t>(target);
  return 0;
}

off_t MspackChannel::Tell(mspack_file* file) {
  return file != nullptr ? static_cast<off_t>(static_cast<File*>(file)->position) : -1;
}
// libmspack's messages are dropped.
void MspackChannel::Message(mspack_file*, const char*, ...) {}
// Zeroed: libmspack frees a KWAJ header's name on a failed open without having set it.
void* MspackChannel::Alloc(mspack_system*, size_t bytes) { return std::calloc(1, bytes); }
// libmspack's copy takes its source first, so the arguments are swapped for memmove, which also
// allows overlapping ranges.
void MspackChannel::Copy(void* from, void* to, size_t bytes) { std::memmove(to, from, bytes); }

// Records the furthest byte reached, in consumed_ or in the adopted source's own count: reading
// 100 bytes at 0 and then 10 at 20 leaves 100, so rereads are not counted twice. A zero or failed
// read records nothing.
int64_t MspackChannel::ReadSource(pictrove_source* source, uint64_t offset, void* buffer, size_t size) {
  const int64_t got = source->api->read_at(source, offset, buffer, size);
  if (got <= 0) return got;
  uint64_t* consumed = &consumed_;
  for (Adopted& adopted : adopted_) {
    if (adopted.source == source) consumed = &adopted.consumed;
  }
  *consumed = std::max(*consumed, offset + static_cast<uint64_t>(got));
  return got;
}

// Outside an extraction (a header read by the caller's own call) the source is read at once.
// During one, each read of the source is a round trip to the walk's thread, and libmspack reads
// in small pieces (a data block's header, a decoder's input buffer): those are served from what
// the last round trip read ahead.
int64_t MspackChannel::Input(pictrove_source* source, uint64_t offset, void* buffer, size_t size) {
  if (!threaded_) return ReadSource(source, offset, buffer, size);
  // Large reads make one round trip straight into the caller's buffer.
  if (size >= kReadAhead) return Ask(source, offset, buffer, size);
  // True when the whole requested range lies inside the read-ahead of this source; written with
  // subtractions so no sum can overflow. For example, 256 KiB held from 1000 covers 512 bytes at
  // 1100.
  const auto held = [&] {
    return source == aheadSource_ && offset >= aheadOffset_ && offset - aheadOffset_ <= ahead_.size() &&
           size <= ahead_.size() - (offset - aheadOffset_);
  };
  if (!held()) {
    ahead_.resize(kReadAhead);
    const int64_t got = Ask(source, offset, ahead_.data(), ahead_.size());
    // A failed round trip forgets the buffer, so the next read asks again.
    aheadSource_ = got >= 0 ? source : nullptr;
    aheadOffset_ = offset;
    ahead_.resize(got > 0 ? static_cast<size_t>(got) : 0);
    if (got < 0) return got;
    // After a fresh fill, the request can miss only because the source ended first: asking 16
    // bytes where 10 remain returns those 10.
    if (!held()) size = ahead_.size();  // the source ends sooner: what there is, from `offset`
  }
  if (size == 0) return 0;
  std::memcpy(buffer, ahead_.data() + (offset - aheadOffset_), size);
  return static_cast<int64_t>(size);
}

// Runs on the worker: posts a single request and waits until the caller's Read answers it, or
// returns -1 if the channel closes first. Only one request is pending at a time, since the worker
// waits on each.
int64_t MspackChannel::Ask(pictrove_source* source, uint64_t offset, void* buffer, size_t size) {
  std::unique_lock lock(mutex_);
  request_ = Request{source, offset, buffer, size, 0, true, false};
  changed_.notify_all();
  changed_.wait(lock, [this] { return request_.answered || closed_; });
  if (!request_.answered) return -1;
  request_.asked = false;
  return request_.result;
}

// libmspack writes as it decodes, down to a byte at a time: the bytes are gathered here and
// handed over a piece at a time.
bool MspackChannel::Output(const unsigned char* bytes, size_t size) {
  gathered_.insert(gathered_.end(), bytes, bytes + size);
  // A 1-byte write arriving with 65535 bytes gathered makes a full piece and hands it over;
  // smaller totals just accumulate.
  return gathered_.size() < kPieceBytes || HandOver();
}

bool MspackChannel::HandOver() {
  std::unique_lock lock(mutex_);
  // The check comes before the add, so the queue can pass 1 MiB by one piece; once closed the
  // write fails and libmspack stops.
  changed_.wait(lock, [this] { return queued_ < kChannelBytes || closed_; });
  if (closed_) return false;
  queued_ += gathered_.size();
  chunks_.push_back(std::move(gathered_));
  gathered_ = {};
  // Reserved again because the moved-from vector no longer has its capacity.
  gathered_.reserve(kPieceBytes);
  changed_.notify_all();
  return true;
}

int64_t MspackChannel::Read(void* buffer, size_t size, std::string& error, const std::function<int()>& extract,
                            int64_t stated) {
  // The worker stays joinable after it finishes, until End, so extract runs only once per run of
  // the channel.
  if (!worker_.joinable()) {
    Start(extract);
    given_ = 0;
  }
  const int64_t got = Read(buffer, size, error);
  if (got > 0) given_ += static_cast<uint64_t>(got);
  // A 0 before the stated length is damage: stated 5000 with the data ending at 4096 reports "the
  // data ends after 4096 of its 5000 bytes". A negative stated length skips the check.
  if (got != 0 || stated < 0 || given_ >= static_cast<uint64_t>(stated)) return got;
  error = "the data ends after " + std::to_string(given_) + " of its " + std::to_string(stated) + " bytes";
  return PICTROVE_READ_DAMAGED;
}

void MspackChannel::Start(std::function<int()> extract) {
  End();
  // Set before the worker exists, so every source read of the extraction goes through Ask.
  threaded_ = true;
  worker_ = std::thread([this, extract = std::move(extract)] {
    int status = MSPACK_ERR_OK;
    try {
      gathered_.reserve(kPieceBytes);
      status = extract();
      if (!gathered_.empty() && !HandOver()) status = MSPACK_ERR_WRITE;  // what came before an error too
    } catch (...) {
      // Any exception from the extraction, such as a failed allocation while gathering, is
      // reported as out of memory.
      status = MSPACK_ERR_NOMEMORY;
    }
    const std::lock_guard lock(mutex_);
    finished_ = true;
    status_ = status;
    changed_.notify_all();
  });
}

void MspackChannel::End() {
  if (!worker_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    // closed_ wakes both waits of the worker: Ask returns -1 and HandOver false, so the extraction
    // fails and the thread ends before the join.
    closed_ = true;
  }
  changed_.notify_all();
  worker_.join();
  threaded_ = false;
  gathered_.clear();
  chunks_.clear();
  queued_ = 0;
  chunkOffset_ = 0;
  request_ = Request{};
  ahead_.clear();
  aheadSource_ = nullptr;
  finished_ = false;
  status_ = MSPACK_ERR_OK;
  closed_ = false;
}

int64_t MspackChannel::Read(void* buffer, size_t size, std::string& error) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (request_.asked && !request_.answered) {
      const Request asked = request_;
      // The source is read with the lock released; the worker is blocked in Ask until the answer
      // is posted.
      lock.unlock();
      const int64_t got = ReadSource(asked.source, asked.offset, asked.buffer, asked.size);
      lock.lock();
      request_.result = got;
      request_.answered = true;
      changed_.notify_all();
      continue;
    }
    if (!chunks_.empty()) {
      size_t given = 0;
      while (given < size && !chunks_.empty()) {
        std::vector<unsigned char>& chunk = chunks_.front();
        const size_t count = std::min(size - given, chunk.size() - chunkOffset_);
        std::memcpy(static_cast<unsigned char*>(buffer) + given, chunk.data() + chunkOffset_, count);
        given += count;
        chunkOffset_ += count;
        queued_ -= count;
        if (chunkOffset_ == chunk.size()) {
          chunks_.pop_front();
          chunkOffset_ = 0;
        }
      }
      // Frees room in the queue for a HandOver waiting on the 1 MiB limit.
      changed_.notify_all();
      return static_cast<int64_t>(given);
    }
    // Queued bytes come out before the status, so output written before an error still reaches the
    // caller. Without a running extraction, the reset status gives 0.
    if (finished_ || !threaded_) {
      if (status_ == MSPACK_ERR_OK) return 0;
      if (status_ == MSPACK_ERR_NOMEMORY) return PICTROVE_READ_NO_MEMORY;
      error = "the compressed data cannot be decoded (libmspack error " + std::to_string(status_) + ")";
      return PICTROVE_READ_DAMAGED;
    }
    changed_.wait(lock);
  }
}

}  // namespace pictrove::containers
