// The bytes a container reader of the module reads: a file, bytes in memory, or a part of
// either, given to the module as the source table of container_api.h. Every read is a
// positioned read of the core's, checked against the source's size, and asks the walk's
// cancel check first, so that a reader deep inside a long decompression stops soon after a
// cancel: its read fails, and the walk raises ECancel in place of the reader's failure.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "containers/container_api.h"
#include "platform/byte_view.h"
#include "platform/file_reader.h"

namespace pictrove {

// The cancel check shared by a container's source and the sources made from it. Once it has
// answered true it stays cancelled.
class SourceCancel {
 public:
  void Set(std::function<bool()> check) { check_ = std::move(check); }
  bool Asked() {
    if (!hit_ && check_) hit_ = check_();
    return hit_;
  }
  bool Hit() const { return hit_; }

 private:
  std::function<bool()> check_;
  bool hit_ = false;
};

class ContainerSource : public pictrove_source {
 public:
  // A regular file; raises EFOpenError when it cannot be opened.
  static std::unique_ptr<ContainerSource> ForFile(const std::string& path, std::shared_ptr<SourceCancel> cancel);
  // Bytes in memory, which must outlive the source.
  static std::unique_ptr<ContainerSource> ForBytes(ByteView bytes, std::shared_ptr<SourceCancel> cancel);
  // [offset, offset + size) of `whole` (clipped to it), which must outlive the part.
  static std::unique_ptr<ContainerSource> Part(ContainerSource& whole, uint64_t offset, uint64_t size);
  // Bytes in memory that the source owns; `release` is called with their size when it closes.
  static std::unique_ptr<ContainerSource> ForOwnedBytes(std::vector<uint8_t> bytes, std::shared_ptr<SourceCancel> cancel,
                                                        std::function<void(size_t)> release = {});
  // What names a file beside a member: the members of the same folder of its container.
  using SiblingFinder = std::function<std::unique_ptr<ContainerSource>(const std::string& name)>;
  // `inner`, a member named `name`, whose siblings `find` gives.
  static std::unique_ptr<ContainerSource> WithSiblings(std::unique_ptr<ContainerSource> inner, std::string name,
                                                       SiblingFinder find);

  virtual ~ContainerSource() = default;
  ContainerSource(const ContainerSource&) = delete;
  ContainerSource& operator=(const ContainerSource&) = delete;

  // Up to `count` bytes at `offset`, fewer only at the end; raises EFOpenError when a read fails.
  virtual size_t ReadAt(uint64_t offset, void* buffer, size_t count) = 0;
  virtual uint64_t Size() const = 0;
  // Where in a file the last read ended, for a display of how far a walk has come; 0 for
  // other sources.
  virtual uint64_t Reached() const { return 0; }
  virtual const void* Base() const { return nullptr; }
  virtual const char* FilePath() const { return nullptr; }
  // Its own file name, without its folder; null when it has none.
  virtual const char* OwnName() const { return nullptr; }
  // A file named `name` beside this one; null when there is none.
  virtual std::unique_ptr<ContainerSource> Sibling(const std::string& /*name*/) const { return nullptr; }
  // A source of the same bytes, read from their start by a reader of its own (which this source
  // must outlive).
  virtual std::unique_ptr<ContainerSource> Again() = 0;

  SourceCancel& Cancel() const { return *cancel_; }
  const std::shared_ptr<SourceCancel>& SharedCancel() const { return cancel_; }

 protected:
  explicit ContainerSource(std::shared_ptr<SourceCancel> cancel);

 private:
  std::shared_ptr<SourceCancel> cancel_;
};

}  // namespace pictrove
