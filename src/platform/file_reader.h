// A file read front to back in pieces, for scans that keep only a window of it in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pictrove {

class TFileReader {
 public:
  // Opens a regular file for reading, as whole-file reads do (a FIFO or device cannot be
  // opened); raises EFOpenError.
  explicit TFileReader(const std::string& path);
  ~TFileReader();
  TFileReader(const TFileReader&) = delete;
  TFileReader& operator=(const TFileReader&) = delete;

  // Reads up to `count` bytes at the current position, fewer only at the end of the file.
  // A file that shrinks while it is read simply ends sooner. Raises EFOpenError when a read
  // fails.
  size_t Read(uint8_t* buffer, size_t count);

  // Appends everything from the current position to the end of the file to `out`, a few MiB
  // at a time; `afterPiece`, when given, is called after each piece and may throw to stop.
  void ReadToEnd(std::vector<uint8_t>& out, const std::function<void()>& afterPiece = {});

  // Moves forward to `offset`, or further, to the first multiple of `alignment` at or after
  // it from which the file may hold bytes other than zero: the holes of a sparse file are
  // passed over. Returns the new position.
  uint64_t SkipToData(uint64_t offset, uint64_t alignment);

  // Reads up to `count` bytes at `offset`, fewer only at the end of the file, without moving
  // the position of the reads front to back. Small reads are served from a block kept between
  // calls, so many reads close together cost one system call. Raises EFOpenError when a read
  // fails.
  size_t ReadAt(uint64_t offset, uint8_t* buffer, size_t count);

  // Reads up to `count` bytes at `offset` with positioned reads of their own, past the block
  // ReadAt keeps: for callers that keep blocks of their own. Raises EFOpenError.
  size_t ReadAtUnbuffered(uint64_t offset, uint8_t* buffer, size_t count) {
    return ReadDirectlyAt(offset, buffer, count);
  }

  // The first `count` bytes (all of a shorter file), kept: the reads front to back that
  // follow are served from them, so a look at a file's start costs no second read. Valid
  // until the next call of Head.
  const std::vector<uint8_t>& Head(size_t count);

  // Goes back to the start of the file, for another pass over it.
  void Rewind();

  uint64_t Position() const { return position_; }
  // The size when the file was opened; it may change while the file is read.
  uint64_t SizeHint() const { return sizeHint_; }

 private:
  int fd_ = -1;
  std::string path_;
  uint64_t position_ = 0;
  uint64_t sizeHint_ = 0;
  std::vector<uint8_t> head_;   // Head's bytes
  bool headIsFile_ = false;     // the file ended within them
  std::vector<uint8_t> block_;  // ReadAt's block: blockHeld_ bytes from blockStart_
  uint64_t blockStart_ = 0;
  size_t blockHeld_ = 0;

  size_t ReadDirectlyAt(uint64_t offset, uint8_t* buffer, size_t count);
};

}  // namespace pictrove
