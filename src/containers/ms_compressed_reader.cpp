#include "containers/ms_compressed_reader.h"

#include <mspack.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pictrove::containers {

namespace {

constexpr std::string_view kSzdd("SZDD\x88\xF0\x27\x33", 8);
constexpr std::string_view kSzddQBasic("SZ \x88\xF0\x27\x33\xD1", 8);
constexpr std::string_view kKwaj("KWAJ\x88\xF0\x27\xD1", 8);
// How far the decompression may run ahead of the reads, and in what pieces.
constexpr size_t kChannelBytes = size_t{1} << 20;
constexpr size_t kPieceBytes = size_t{64} << 10;
// The names libmspack is given: handles of ours, not paths.
constexpr const char* kInput = "input";
constexpr const char* kOutput = "output";

bool StartsWith(const Look& look, std::string_view magic) {
  return look.headSize >= magic.size() && std::memcmp(look.head, magic.data(), magic.size()) == 0;
}

enum class Kind { Szdd, Kwaj };

// libmspack pushes the member's bytes through write() while our caller pulls them through
// Read(): the decompression runs on a thread of its own, at most kChannelBytes ahead. Every
// read of the source is made on the caller's thread (it asks the caller's cancel check): the
// decompression asks for input and waits while Read() serves it.
class MsCompressedReader final : public FormatReader {
 public:
  MsCompressedReader(pictrove_source& source, Kind kind) : source_(source), kind_(kind) {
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

  ~MsCompressedReader() override {
    {
      const std::lock_guard lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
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
      szdd_ = mspack_create_szdd_decompressor(&system_);
      if (szdd_ == nullptr) throw std::bad_alloc();
      szddHeader_ = szdd_->open(szdd_, kInput);
      if (szddHeader_ == nullptr) return false;
      size_ = szddHeader_->length;
      if (szddHeader_->missing_char != 0) replacement_ = std::string(1, szddHeader_->missing_char);
      suffix_ = "_";
      return true;
    }
    kwaj_ = mspack_create_kwaj_decompressor(&system_);
    if (kwaj_ == nullptr) throw std::bad_alloc();
    kwajHeader_ = kwaj_->open(kwaj_, kInput);
    if (kwajHeader_ == nullptr) return false;
    size_ = (kwajHeader_->headers & MSKWAJ_HDR_HASLENGTH) != 0 ? kwajHeader_->length : -1;
    if (kwajHeader_->filename != nullptr && kwajHeader_->filename[0] != '\0') {
      name_ = kwajHeader_->filename;
    } else {
      suffix_ = "_";
    }
    return true;
  }

  int Next(pictrove_member& member) override {
    if (given_) return PICTROVE_CONTAINER_END;
    given_ = true;
    member.name = name_.c_str();
    member.name_size = name_.size();
    member.size = size_;
    member.kind = PICTROVE_MEMBER_FILE;
    member.encrypted = 0;
    return PICTROVE_CONTAINER_OK;
  }

  int64_t Read(void* buffer, size_t size) override;
  uint64_t Consumed() override { return consumed_; }
  const char* SingleSuffix() override { return suffix_.c_str(); }
  const char* SingleReplacement() override { return replacement_.c_str(); }
  const char* Error() override { return error_.c_str(); }

 private:
  struct System : mspack_system {
    MsCompressedReader* owner = nullptr;
  };
  struct File : mspack_file {
    MsCompressedReader* owner = nullptr;
    bool output = false;
    uint64_t position = 0;
  };

  static MsCompressedReader& Owner(mspack_file* file) { return *static_cast<File*>(file)->owner; }

  static mspack_file* Open(mspack_system* self, const char* name, int mode) {
    const bool input = std::strcmp(name, kInput) == 0 && mode == MSPACK_SYS_OPEN_READ;
    const bool output = std::strcmp(name, kOutput) == 0 && mode == MSPACK_SYS_OPEN_WRITE;
    if (!input && !output) return nullptr;
    auto* file = new (std::nothrow) File;
    if (file == nullptr) return nullptr;
    file->owner = static_cast<System*>(self)->owner;
    file->output = output;
    return file;
  }
  static void Close(mspack_file* file) { delete static_cast<File*>(file); }
  static int ReadFile(mspack_file* file, void* buffer, int bytes) {
    auto& self = *static_cast<File*>(file);
    if (self.output || bytes < 0) return -1;
    const int64_t got = self.owner->Input(self.position, buffer, static_cast<size_t>(bytes));
    if (got < 0) return -1;
    self.position += static_cast<uint64_t>(got);
    return static_cast<int>(got);
  }
  static int WriteFile(mspack_file* file, void* buffer, int bytes) {
    auto& self = *static_cast<File*>(file);
    if (!self.output || bytes < 0) return -1;
    return self.owner->Output(static_cast<const unsigned char*>(buffer), static_cast<size_t>(bytes)) ? bytes : -1;
  }
  static int Seek(mspack_file* file, off_t offset, int mode) {
    auto& self = *static_cast<File*>(file);
    const auto length = static_cast<int64_t>(self.owner->source_.api->length(&self.owner->source_));
    int64_t base = 0;
    if (mode == MSPACK_SYS_SEEK_CUR) base = static_cast<int64_t>(self.position);
    if (mode == MSPACK_SYS_SEEK_END) base = length;
    int64_t target = 0;
    if (self.output || __builtin_add_overflow(base, static_cast<int64_t>(offset), &target) || target < 0 ||
        target > length) {
      return -1;
    }
    self.position = static_cast<uint64_t>(target);
    return 0;
  }
  static off_t Tell(mspack_file* file) { return static_cast<off_t>(static_cast<File*>(file)->position); }
  static void Message(mspack_file*, const char*, ...) {}
  static void* Alloc(mspack_system*, size_t bytes) { return std::malloc(bytes); }
  static void Copy(void* from, void* to, size_t bytes) { std::memmove(to, from, bytes); }

  // The source's bytes at `offset`: read here before the decompression starts, else asked of
  // the caller's thread.
  int64_t Input(uint64_t offset, void* buffer, size_t size);
  // Hands decompressed bytes to the reads; false once the reader is closing.
  bool Output(const unsigned char* bytes, size_t size);
  bool HandOver();
  int64_t ReadSource(uint64_t offset, void* buffer, size_t size) {
    const int64_t got = source_.api->read_at(&source_, offset, buffer, size);
    if (got > 0) consumed_ = std::max(consumed_, offset + static_cast<uint64_t>(got));
    return got;
  }
  void Decompress();

  pictrove_source& source_;
  const Kind kind_;
  System system_{};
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
  uint64_t consumed_ = 0;

  // Between the decompression's thread and the reads.
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<unsigned char> gathered_;  // by the decompression's thread alone
  std::deque<std::vector<unsigned char>> chunks_;
  size_t queued_ = 0;
  size_t chunkOffset_ = 0;  // into the first chunk
  struct Request {
    uint64_t offset = 0;
    void* buffer = nullptr;
    size_t size = 0;
    int64_t result = 0;
    bool asked = false;
    bool answered = false;
  } request_;
  bool started_ = false;
  bool finished_ = false;
  int status_ = MSPACK_ERR_OK;
  bool closed_ = false;
};

int64_t MsCompressedReader::Input(uint64_t offset, void* buffer, size_t size) {
  if (!started_) return ReadSource(offset, buffer, size);
  std::unique_lock lock(mutex_);
  request_ = Request{offset, buffer, size, 0, true, false};
  changed_.notify_all();
  changed_.wait(lock, [this] { return request_.answered || closed_; });
  if (!request_.answered) return -1;
  request_.asked = false;
  return request_.result;
}

// libmspack writes as it decodes, down to a byte at a time: the bytes are gathered here and
// handed over a piece at a time.
bool MsCompressedReader::Output(const unsigned char* bytes, size_t size) {
  gathered_.insert(gathered_.end(), bytes, bytes + size);
  return gathered_.size() < kPieceBytes || HandOver();
}

bool MsCompressedReader::HandOver() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queued_ < kChannelBytes || closed_; });
  if (closed_) return false;
  queued_ += gathered_.size();
  chunks_.push_back(std::move(gathered_));
  gathered_ = {};
  gathered_.reserve(kPieceBytes);
  changed_.notify_all();
  return true;
}

void MsCompressedReader::Decompress() {
  int status = MSPACK_ERR_OK;
  try {
    gathered_.reserve(kPieceBytes);
    status = kind_ == Kind::Szdd ? szdd_->extract(szdd_, szddHeader_, kOutput) : kwaj_->extract(kwaj_, kwajHeader_, kOutput);
    if (!gathered_.empty()) HandOver();  // what came before an error too
  } catch (...) {
    status = MSPACK_ERR_NOMEMORY;
  }
  const std::lock_guard lock(mutex_);
  finished_ = true;
  status_ = status;
  changed_.notify_all();
}

int64_t MsCompressedReader::Read(void* buffer, size_t size) {
  if (!started_) {
    started_ = true;
    worker_ = std::thread([this] { Decompress(); });
  }
  std::unique_lock lock(mutex_);
  for (;;) {
    if (request_.asked && !request_.answered) {
      const Request asked = request_;
      lock.unlock();
      const int64_t got = ReadSource(asked.offset, asked.buffer, asked.size);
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
      changed_.notify_all();
      return static_cast<int64_t>(given);
    }
    if (finished_) {
      if (status_ == MSPACK_ERR_OK) return 0;
      if (status_ == MSPACK_ERR_NOMEMORY) return PICTROVE_READ_NO_MEMORY;
      error_ = "the compressed data cannot be decoded (libmspack error " + std::to_string(status_) + ")";
      return PICTROVE_READ_DAMAGED;
    }
    changed_.wait(lock);
  }
}

int Bid(const Look& look) {
  return StartsWith(look, kSzdd) || StartsWith(look, kSzddQBasic) || StartsWith(look, kKwaj) ? 40 : 0;
}

Opened OpenSource(pictrove_source& source) {
  unsigned char start[8] = {};
  Opened opened;
  if (source.api->read_at(&source, 0, start, sizeof start) != sizeof start) return opened;
  const std::string_view magic(reinterpret_cast<const char*>(start), sizeof start);
  const Kind kind = magic == kKwaj ? Kind::Kwaj : Kind::Szdd;
  auto reader = std::make_unique<MsCompressedReader>(source, kind);
  if (!reader->OpenHeader()) return opened;
  opened.status = PICTROVE_CONTAINER_OK;
  opened.reader = std::move(reader);
  return opened;
}

}  // namespace

const FormatDescriptor kMsCompressedFormat = {"MS-compressed", Bid, OpenSource};

}  // namespace pictrove::containers
