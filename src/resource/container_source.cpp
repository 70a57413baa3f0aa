/*
 * Implements the source kinds behind ContainerSource and the C table through which the module
 * calls them. Each object starts with a pointer to kSourceTable, so the table's calls cast the
 * module's pictrove_source pointer back to the ContainerSource it came from. Reads, sibling opens
 * and cancel checks catch exceptions and return codes or null to the module. Sources made by Part,
 * Sibling or Again take the parent's SourceCancel, so one cancel stops all of them. A part reads
 * through its whole, which must outlive it.
 */
#include "resource/container_source.h"

#include <new>

#include "platform/errors.h"
#include "resource/file_names.h"

namespace pictrove {

namespace {

class FileContainerSource final : public ContainerSource {
 public:
  FileContainerSource(const std::string& path, std::shared_ptr<SourceCancel> cancel)
      : ContainerSource(std::move(cancel)), path_(path), file_(path) {}
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    // A read at or past the size hint reports the end without touching the file.
    if (offset >= Size()) return 0;
    const size_t read = file_.ReadAtUnbuffered(offset, static_cast<uint8_t*>(buffer), count);
    reached_ = offset + read;  // the look at a file's tail comes first: the last read says where the walk is
    return read;
  }
  uint64_t Size() const override { return file_.SizeHint(); }
  uint64_t Reached() const override { return reached_; }
  const char* FilePath() const override { return path_.c_str(); }
  std::unique_ptr<ContainerSource> Again() override { return ForFile(path_, SharedCancel()); }
  // Points into path_ just past the length of the folder ExtractFilePath gives, so the name lives
  // as long as the source.
  const char* OwnName() const override { return path_.c_str() + ExtractFilePath(path_).size(); }

  // Only a plain name, in the same folder: a name from a container never leaves it.
  std::unique_ptr<ContainerSource> Sibling(const std::string& name) const override {
    // A NUL inside the name would end the path early once it is passed on as a C string.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
      return nullptr;
    }
    // A sibling that cannot be opened counts as missing. Other errors pass on to OpenSiblingCall,
    // which also turns them into null.
    try {
      return ForFile(ExtractFilePath(path_) + name, SharedCancel());
    } catch (const EFOpenError&) {
      return nullptr;
    }
  }

 private:
  std::string path_;
  TFileReader file_;
  uint64_t reached_ = 0;
};

class MemoryContainerSource final : public ContainerSource {
 public:
  MemoryContainerSource(ByteView bytes, std::shared_ptr<SourceCancel> cancel)
      : ContainerSource(std::move(cancel)), bytes_(bytes) {}
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    return bytes_.CopyAt(offset, static_cast<uint8_t*>(buffer), count);
  }
  uint64_t Size() const override { return bytes_.Size(); }
  // Lets the module read the bytes in place without copying them; an empty view gives null, like a
  // source with no memory.
  const void* Base() const override { return bytes_.Empty() ? nullptr : bytes_.Bytes(0, bytes_.Size()); }
  std::unique_ptr<ContainerSource> Again() override { return ForBytes(bytes_, SharedCancel()); }

 private:
  ByteView bytes_;
};

// Holds its bytes itself; the release callback runs once, from the destructor, with their size.
class OwnedBytesSource final : public ContainerSource {
 public:
  OwnedBytesSource(std::vector<uint8_t> bytes, std::shared_ptr<SourceCancel> cancel, std::function<void(size_t)> release)
      : ContainerSource(std::move(cancel)), bytes_(std::move(bytes)), release_(std::move(release)) {}
  ~OwnedBytesSource() override {
    if (release_) release_(bytes_.size());
  }
  OwnedBytesSource(const OwnedBytesSource&) = delete;
  OwnedBytesSource& operator=(const OwnedBytesSource&) = delete;
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    return ByteView(bytes_).CopyAt(offset, static_cast<uint8_t*>(buffer), count);
  }
  uint64_t Size() const override { return bytes_.size(); }
  const void* Base() const override { return bytes_.empty() ? nullptr : bytes_.data(); }
  // The new source views bytes_, so it must close before this one.
  std::unique_ptr<ContainerSource> Again() override { return ForBytes(ByteView(bytes_), SharedCancel()); }

 private:
  std::vector<uint8_t> bytes_;
  std::function<void(size_t)> release_;
};

// Another source with a finder of its siblings.
class SiblingsSource final : public ContainerSource {
 public:
  // The base is built before inner_ is moved in, so the parameter still owns the inner source when
  // its cancel is taken.
  SiblingsSource(std::unique_ptr<ContainerSource> inner, std::string name, SiblingFinder find)
      : ContainerSource(inner->SharedCancel()), inner_(std::move(inner)), name_(std::move(name)), find_(std::move(find)) {}
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override { return inner_->ReadAt(offset, buffer, count); }
  uint64_t Size() const override { return inner_->Size(); }
  uint64_t Reached() const override { return inner_->Reached(); }
  const void* Base() const override { return inner_->Base(); }
  const char* FilePath() const override { return inner_->FilePath(); }
  std::unique_ptr<ContainerSource> Sibling(const std::string& name) const override { return find_(name); }
  // The returned source has neither this name nor the sibling finder.
  std::unique_ptr<ContainerSource> Again() override { return inner_->Again(); }
  const char* OwnName() const override { return name_.c_str(); }

 private:
  std::unique_ptr<ContainerSource> inner_;
  std::string name_;
  SiblingFinder find_;
};

// [offset, offset + size) of another source, which must outlive it.
class SubRangeSource final : public ContainerSource {
 public:
  // offset_ is clipped first, so whole.Size() - offset_ cannot wrap. For example, a 100-byte whole
  // with offset 120 gives offset 100 and size 0; offset 90 with size 50 gives size 10.
  SubRangeSource(ContainerSource& whole, uint64_t offset, uint64_t size)
      : ContainerSource(whole.SharedCancel()), whole_(whole), offset_(std::min(offset, whole.Size())),
        size_(std::min(size, whole.Size() - offset_)) {}
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    if (offset >= size_) return 0;
    // Clipping count keeps a read from running past the part into the bytes of the whole that
    // follow it.
    return whole_.ReadAt(offset_ + offset, buffer, static_cast<size_t>(std::min<uint64_t>(count, size_ - offset)));
  }
  uint64_t Size() const override { return size_; }
  const void* Base() const override {
    const auto* base = static_cast<const uint8_t*>(whole_.Base());
    return base != nullptr ? base + offset_ : nullptr;
  }
  // Another part of the same whole, read from the part's own start.
  std::unique_ptr<ContainerSource> Again() override { return Part(whole_, offset_, size_); }

 private:
  ContainerSource& whole_;
  const uint64_t offset_;
  const uint64_t size_;
};

ContainerSource& Self(pictrove_source* source) { return *static_cast<ContainerSource*>(source); }

// The cancel is asked before every read, so a long decompression fails at its next read once a
// cancel is set.
int64_t ReadAtCall(pictrove_source* source, uint64_t offset, void* buffer, size_t count) {
  ContainerSource& self = Self(source);
  try {
    if (self.Cancel().Asked()) return PICTROVE_SOURCE_CANCELLED;
    return static_cast<int64_t>(self.ReadAt(offset, buffer, count));
  } catch (...) {
    return PICTROVE_SOURCE_FAILED;
  }
}

uint64_t SizeCall(pictrove_source* source) { return Self(source).Size(); }
const void* BaseCall(pictrove_source* source) { return Self(source).Base(); }
const char* FilePathCall(pictrove_source* source) { return Self(source).FilePath(); }

pictrove_source* SubRangeCall(pictrove_source* source, uint64_t offset, uint64_t size) {
  // On failed allocation the module gets null; a part it does get is freed through CloseCall.
  return new (std::nothrow) SubRangeSource(Self(source), offset, size);
}

pictrove_source* OpenSiblingCall(pictrove_source* source, const char* name) {
  try {
    return name != nullptr ? Self(source).Sibling(name).release() : nullptr;
  } catch (...) {
    return nullptr;
  }
}

// A cancel check that throws is taken as a cancel.
int CancelledCall(pictrove_source* source) {
  try {
    return Self(source).Cancel().Asked() ? 1 : 0;
  } catch (...) {
    return 1;
  }
}

// Deletes through the virtual destructor, so an owned-bytes source reports its release here.
void CloseCall(pictrove_source* source) { delete &Self(source); }

const char* OwnNameCall(pictrove_source* source) { return Self(source).OwnName(); }

// Positional: the entries must keep the field order of pictrove_source_api.
const pictrove_source_api kSourceTable = {
    sizeof(pictrove_source_api), PICTROVE_SOURCE_MAJOR, ReadAtCall, SizeCall, BaseCall, FilePathCall,
    SubRangeCall, OpenSiblingCall, CancelledCall, CloseCall, OwnNameCall,
};

}  // namespace

// A null cancel is replaced, so Cancel() always has an object; a SourceCancel whose check was
// never Set never reports a cancel.
ContainerSource::ContainerSource(std::shared_ptr<SourceCancel> cancel) : pictrove_source{&kSourceTable}, cancel_(std::move(cancel)) {
  if (!cancel_) cancel_ = std::make_shared<SourceCancel>();
}

std::unique_ptr<ContainerSource> ContainerSource::ForFile(const std::string& path,
                                                          std::shared_ptr<SourceCancel> cancel) {
  return std::make_unique<FileContainerSource>(path, std::move(cancel));
}

std::unique_ptr<ContainerSource> ContainerSource::ForBytes(ByteView bytes, std::shared_ptr<SourceCancel> cancel) {
  return std::make_unique<MemoryContainerSource>(bytes, std::move(cancel));
}

std::unique_ptr<ContainerSource> ContainerSource::Part(ContainerSource& whole, uint64_t offset, uint64_t size) {
  return std::make_unique<SubRangeSource>(whole, offset, size);
}

std::unique_ptr<ContainerSource> ContainerSource::ForOwnedBytes(std::vector<uint8_t> bytes,
                                                                std::shared_ptr<SourceCancel> cancel,
                                                                std::function<void(size_t)> release) {
  return std::make_unique<OwnedBytesSource>(std::move(bytes), std::move(cancel), std::move(release));
}

std::unique_ptr<ContainerSource> ContainerSource::WithSiblings(std::unique_ptr<ContainerSource> inner,
                                                               std::string name, SiblingFinder find) {
  return std::make_unique<SiblingsSource>(std::move(inner), std::move(name), std::move(find));
}

}  // namespace pictrove
