#include "platform/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/streams.h"

namespace pictrove {

namespace {

// From this size on, reading is announced as sequential and holes are looked for.
constexpr uint64_t kLargeFile = uint64_t{1} << 20;

}  // namespace

TFileReader::TFileReader(const std::string& path) : path_(path) {
  // Opened without blocking so that a FIFO or device met in a folder cannot stall the read;
  // only regular files are read, and their reads never heed the flag, so it stays.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) throw EFOpenError(path, SystemReason(errno));
  struct stat st {};
  const bool statFailed = ::fstat(fd_, &st) != 0;
  if (statFailed || !S_ISREG(st.st_mode)) {
    const std::string cause = statFailed ? SystemReason(errno) : kNotRegularFile;
    ::close(fd_);
    throw EFOpenError(path, cause);
  }
  sizeHint_ = static_cast<uint64_t>(st.st_size);
  if (sizeHint_ > kLargeFile) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

TFileReader::~TFileReader() { ::close(fd_); }

// Reads at the position with positioned reads, so that the bytes Head keeps can stand for the
// file's start.
size_t TFileReader::Read(uint8_t* buffer, size_t count) {
  size_t filled = 0;
  if (position_ < head_.size()) {
    filled = std::min(count, head_.size() - static_cast<size_t>(position_));
    std::memcpy(buffer, head_.data() + position_, filled);
    if (filled < count && headIsFile_) count = filled;
  } else if (headIsFile_) {
    return 0;
  }
  while (filled < count) {
    const ssize_t n = ::pread(fd_, buffer + filled, count - filled, static_cast<off_t>(position_ + filled));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EFOpenError(path_, SystemReason(errno));
    }
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  position_ += filled;
  return filled;
}

size_t TFileReader::ReadAt(uint64_t offset, uint8_t* buffer, size_t count) {
  constexpr size_t kBlock = size_t{64} << 10;
  if (count > kBlock / 2) return ReadDirectlyAt(offset, buffer, count);
  // A short block ends at the end of the file: what lies beyond it is not there either.
  const bool held = offset >= blockStart_ && offset - blockStart_ <= blockHeld_ &&
                    (offset - blockStart_ + count <= blockHeld_ || blockHeld_ < block_.size());
  if (!held) {
    block_.resize(kBlock);
    blockStart_ = offset;
    blockHeld_ = ReadDirectlyAt(offset, block_.data(), kBlock);
  }
  const auto at = static_cast<size_t>(offset - blockStart_);
  const size_t got = std::min(count, blockHeld_ - at);
  if (got > 0) std::memcpy(buffer, block_.data() + at, got);
  return got;
}

size_t TFileReader::ReadDirectlyAt(uint64_t offset, uint8_t* buffer, size_t count) {
  size_t filled = 0;
  while (filled < count) {
    const ssize_t n = ::pread(fd_, buffer + filled, count - filled, static_cast<off_t>(offset + filled));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EFOpenError(path_, SystemReason(errno));
    }
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  return filled;
}

const std::vector<uint8_t>& TFileReader::Head(size_t count) {
  // Asking for no more than the file holds spares the read that would find its end.
  head_.resize(static_cast<size_t>(std::min<uint64_t>(count, sizeHint_)));
  head_.resize(ReadDirectlyAt(0, head_.data(), head_.size()));
  // The file as it was opened ends within them: reads past them find nothing.
  headIsFile_ = head_.size() < count || head_.size() >= sizeHint_;
  return head_;
}

void TFileReader::Rewind() { position_ = 0; }

void TFileReader::ReadToEnd(std::vector<uint8_t>& out, const std::function<void()>& afterPiece) {
  constexpr size_t kPiece = size_t{4} << 20;
  // The size is a hint: a file that changes while it is read is taken as read.
  // The end is made sure of with a small read of its own, so that a file of the hinted size is
  // never copied into a larger buffer.
  size_t filled = out.size();
  if (sizeHint_ > position_) out.resize(filled + static_cast<size_t>(sizeHint_ - position_));
  for (;;) {
    size_t got = 0;
    if (filled < out.size()) {
      got = Read(out.data() + filled, std::min(out.size() - filled, kPiece));
      filled += got;
    } else {
      uint8_t more[4096];
      got = Read(more, sizeof more);
      out.insert(out.end(), more, more + got);
      filled += got;
    }
    if (got == 0) break;
    if (afterPiece) afterPiece();
  }
  out.resize(filled);
}

uint64_t TFileReader::SkipToData(uint64_t offset, uint64_t alignment) {
  if (offset < position_) return position_;
  // Holes are looked for only where they can save reading: in large files.
  if (sizeHint_ <= kLargeFile && offset == position_) return offset;
  uint64_t target = offset;
  const off_t data = ::lseek(fd_, static_cast<off_t>(offset), SEEK_DATA);
  if (data >= 0) {
    target = static_cast<uint64_t>(data) / alignment * alignment;
    if (target < offset) target = offset;
  } else if (errno == ENXIO) {
    // Nothing but a hole from `offset` on: the file ends for the scan.
    target = offset > sizeHint_ ? offset : sizeHint_;
  }
  if (::lseek(fd_, static_cast<off_t>(target), SEEK_SET) < 0) throw EFOpenError(path_, SystemReason(errno));
  position_ = target;
  return target;
}

}  // namespace pictrove
