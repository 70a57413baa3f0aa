// Bytes read at any offset, a few at a time, from a file or from memory. Readers of structures
// scattered through a big file (a resource directory and the images it names) take only what
// they look at, so their memory does not grow with the file. Every read is checked: bytes
// that are not all there (past the end, or in a file that shrank) raise EBoundsError, which a
// reader handles like any other malformed data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/byte_view.h"
#include "platform/file_reader.h"

namespace pictrove {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  RandomSource() = default;
  RandomSource(const RandomSource&) = delete;
  RandomSource& operator=(const RandomSource&) = delete;

  // The size the bytes had when the source was opened.
  virtual uint64_t Size() const = 0;

  // True when [offset, offset + length) lies inside Size().
  bool Contains(uint64_t offset, uint64_t length) const { return offset <= Size() && length <= Size() - offset; }

  // Exactly `count` bytes at `offset`; EBoundsError when they are not all there. The vector is
  // allocated only after the range is checked against Size().
  std::vector<uint8_t> Bytes(uint64_t offset, size_t count);
  void Read(uint64_t offset, uint8_t* buffer, size_t count);

 protected:
  // Up to `count` bytes at `offset`, fewer only where the bytes end.
  virtual size_t ReadAt(uint64_t offset, uint8_t* buffer, size_t count) = 0;
};

// A regular file, read with positioned reads; never mapped, so a file truncated while it is
// read ends the reads instead of raising SIGBUS. Small reads are served from a few aligned
// blocks kept between calls: a resource directory and the images it names lie close together
// and are read back and forth, so one system call serves many reads.
class FileSource : public RandomSource {
 public:
  // Raises EFOpenError when the file cannot be opened or is not a regular file.
  explicit FileSource(const std::string& path) : reader_(path) {}
  uint64_t Size() const override { return reader_.SizeHint(); }

 protected:
  size_t ReadAt(uint64_t offset, uint8_t* buffer, size_t count) override;

 private:
  // Small blocks: what is read around a directory entry or an image's header is little, and
  // every byte of a block is copied once more on its way in.
  static constexpr size_t kBlockSize = size_t{16} << 10;
  static constexpr size_t kBlocks = 8;  // 128 KiB at most
  struct Block {
    uint64_t start = UINT64_MAX;
    size_t held = 0;
    uint64_t lastUse = 0;
    std::unique_ptr<uint8_t[]> bytes;  // allocated when first used, left uninitialised
  };
  const Block& BlockAt(uint64_t start);

  TFileReader reader_;
  Block blocks_[kBlocks];
  uint64_t uses_ = 0;
};

// Bytes already in memory (standard input, tests, fuzzing); they must outlive the source.
class MemorySource : public RandomSource {
 public:
  explicit MemorySource(ByteView bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.Size(); }

 protected:
  size_t ReadAt(uint64_t offset, uint8_t* buffer, size_t count) override {
    return bytes_.CopyAt(offset, buffer, count);
  }

 private:
  ByteView bytes_;
};

}  // namespace pictrove
