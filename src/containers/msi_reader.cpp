// MSI packages, as a format of the compound-file module (pictrove-msi.so): libmsi reads a
// package only by path, so a source that is a whole file is read there, and any other (bytes
// in memory, a member of another container) through a file in memory, never on a disk.
#include <sys/mman.h>
#include <unistd.h>

#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "containers/container_sniff.h"
#include "containers/format_reader.h"
#include "containers/msi_package.h"

namespace pictrove::containers {

namespace {

class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("pictrove-msi", MFD_CLOEXEC)) {}
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Copies the source in; false when it cannot be read or written whole.
  bool Fill(pictrove_source& source) {
    if (fd_ < 0) return false;
    if (const auto* base = static_cast<const unsigned char*>(source.api->base(&source))) {
      return Write(base, static_cast<size_t>(source.api->length(&source)));
    }
    std::vector<unsigned char> block(size_t{1} << 20);
    for (uint64_t at = 0;;) {
      const int64_t got = source.api->read_at(&source, at, block.data(), block.size());
      if (got < 0) return false;
      if (got == 0) return true;
      if (!Write(block.data(), static_cast<size_t>(got))) return false;
      at += static_cast<uint64_t>(got);
    }
  }

  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  bool Write(const unsigned char* bytes, size_t size) {
    for (size_t done = 0; done < size;) {
      const ssize_t wrote = ::write(fd_, bytes + done, size - done);
      if (wrote <= 0) return false;
      done += static_cast<size_t>(wrote);
    }
    return true;
  }

  int fd_;
};

// libmsi and libgsf are not made for use from several threads at once (GObject types are
// registered on first use without a lock of their own), and packages may be read on any thread
// of the host: every call into them holds this lock. Packages are few; they are read one at a
// time.
std::recursive_mutex& LibraryLock() {
  static std::recursive_mutex lock;
  return lock;
}

class MsiReader final : public FormatReader {
 public:
  ~MsiReader() override {
    const std::lock_guard lock(LibraryLock());
    package_.reset();
  }

  // OK, NOT_CONTAINER when the source is no package or holds no member, DAMAGED when its
  // compound file cannot be read.
  int Open(pictrove_source& source) {
    const std::lock_guard lock(LibraryLock());
    package_ = std::make_unique<MsiPackage>();
    const char* path = source.api->file_path(&source);
    if (path == nullptr) {
      memoryFile_ = std::make_unique<MemoryFile>();
      if (!memoryFile_->Fill(source)) return PICTROVE_CONTAINER_NOT_CONTAINER;
    }
    switch (package_->Open(path != nullptr ? path : memoryFile_->Path().c_str())) {
      case MsiPackage::Opened::Package: return PICTROVE_CONTAINER_OK;
      case MsiPackage::Opened::Damaged: damaged_ = true; return PICTROVE_CONTAINER_DAMAGED;
      case MsiPackage::Opened::NotPackage: break;
    }
    return PICTROVE_CONTAINER_NOT_CONTAINER;
  }

  int Next(pictrove_member& member) override {
    if (damaged_) return PICTROVE_CONTAINER_DAMAGED;
    const std::lock_guard lock(LibraryLock());
    const int status = package_->Next(name_);
    if (status != 0) return status > 0 ? PICTROVE_CONTAINER_END : PICTROVE_CONTAINER_DAMAGED;
    member.name = name_.c_str();
    member.name_size = name_.size();
    member.size = -1;
    member.kind = PICTROVE_MEMBER_FILE;
    member.encrypted = 0;
    return PICTROVE_CONTAINER_OK;
  }

  int64_t Read(void* buffer, size_t size) override {
    const std::lock_guard lock(LibraryLock());
    const long got = package_->Read(buffer, size);
    if (got == -2) return PICTROVE_READ_DAMAGED;
    return got < 0 ? int64_t{PICTROVE_READ_UNDECODABLE} : got;
  }

  uint64_t Consumed() override {
    const std::lock_guard lock(LibraryLock());
    return package_->Consumed();
  }
  const char* Error() override { return package_->Error().c_str(); }

 private:
  std::unique_ptr<MemoryFile> memoryFile_;  // closed after the package
  std::unique_ptr<MsiPackage> package_;
  bool damaged_ = false;  // the compound file could not be read
  std::string name_;
};

int Bid(const Look& look) { return IsCompoundFile(look.head, look.headSize) ? 64 : 0; }

Opened Open(pictrove_source& source) {
  Opened opened;
  auto reader = std::make_unique<MsiReader>();
  opened.status = reader->Open(source);
  if (opened.status != PICTROVE_CONTAINER_NOT_CONTAINER) opened.reader = std::move(reader);
  return opened;
}

const FormatDescriptor kMsiFormat = {"msi", Bid, Open};
const FormatDescriptor* const kFormats[] = {&kMsiFormat};

}  // namespace

}  // namespace pictrove::containers

// The compound-file module's entry, loaded by the container module when a compound file wins
// its bid.
extern "C" __attribute__((visibility("default"))) const pictrove_containers_api* pictrove_containers(void) {
  using namespace pictrove::containers;
  return ModuleTable(kFormats, std::size(kFormats));
}
