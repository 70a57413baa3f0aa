/*
 * Implements the streams declared in streams.h. ReadBuffer and WriteBuffer check the count that
 * the virtual Read or Write returns. The memory stream keeps a vector and a position that Seek may
 * move past the end. The file stream reads through stdio. Whole files are read through TFileReader
 * and written through TSaveFile, which puts them in place only on Commit.
 */
#include "platform/streams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/checked.h"
#include "platform/file_reader.h"
#include "platform/save_file.h"

namespace pictrove {

void TStream::SetPosition(uint64_t position) {
  Seek(Narrow<int64_t>(position), SeekOrigin::Begin);
}

void TStream::ReadBuffer(void* buffer, size_t count) {
  // A count of 0 never calls Read, so an empty request succeeds even at the end. Any short read
  // raises.
  if (count != 0 && Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError();
}

size_t TMemoryStream::Read(void* buffer, size_t count) {
  if (position_ >= data_.size()) return 0;
  const size_t n = std::min(count, data_.size() - position_);
  std::copy_n(data_.data() + position_, n, static_cast<uint8_t*>(buffer));
  position_ += n;
  return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  const size_t end = CheckedAddSize(position_, count);
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  if (position_ == data_.size()) {
    // Appended without clearing the new memory first.
    data_.insert(data_.end(), bytes, bytes + count);
  } else {
    // The position may lie past the end after Seek. The gap is then filled by resize: writing 2
    // bytes at position 10 of a 4-byte stream gives 12 bytes, with bytes 4 to 9 zero.
    if (end > data_.size()) data_.resize(end);
    std::copy_n(bytes, count, data_.data() + position_);
  }
  position_ = end;
  return count;
}

uint64_t TMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = 0;
  if (origin == SeekOrigin::Current) base = static_cast<int64_t>(position_);
  if (origin == SeekOrigin::End) base = static_cast<int64_t>(data_.size());
  int64_t target;
  // Only a sum that overflows int64 or falls below 0 raises. A position past the end is kept, and
  // Read returns 0 there.
  if (__builtin_add_overflow(base, offset, &target) || target < 0) throw EReadError();
  position_ = static_cast<size_t>(target);
  return position_;
}

void TMemoryStream::SetSize(size_t size) {
  data_.resize(size);
  // After a shrink, the position is clamped to the new end.
  position_ = std::min(position_, size);
}

void TMemoryStream::Clear() {
  data_.clear();
  // Clear also gives the vector's memory back, not just its contents.
  data_.shrink_to_fit();
  position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& path) { Assign(ReadWholeFile(path)); }

void TMemoryStream::SaveToFile(const std::string& path, WriteMode mode) const { WriteWholeFile(path, View(), mode); }

void TMemoryStream::Assign(std::vector<uint8_t> bytes) {
  data_ = std::move(bytes);
  position_ = 0;
}

// The mode is not looked at: the file is always opened for reading only.
TFileStream::TFileStream(const std::string& path, Mode) {
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) throw EFOpenError(path, SystemReason(errno));
}

TFileStream::~TFileStream() {
  if (file_ != nullptr) std::fclose(file_);
}

size_t TFileStream::Read(void* buffer, size_t count) { return std::fread(buffer, 1, count, file_); }

// Returning 0 makes WriteBuffer and WriteBytes raise EWriteError on this stream.
size_t TFileStream::Write(const void*, size_t) { return 0; }

uint64_t TFileStream::Seek(int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  if (fseeko(file_, offset, whence) != 0) throw EReadError();
  return static_cast<uint64_t>(ftello(file_));
}

uint64_t TFileStream::Size() {
  struct stat st {};
  if (fstat(fileno(file_), &st) != 0) throw EReadError();
  std::fflush(file_);
  return static_cast<uint64_t>(st.st_size);
}

void TFileStream::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  TFileReader reader(path);
  std::vector<uint8_t> bytes;
  reader.ReadToEnd(bytes);
  return bytes;
}

std::vector<uint8_t> ReadWholeDescriptor(int fd, const std::string& name) {
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A read cut short by a signal is tried again, not reported. A return of 0 ends the loop
      // with everything read.
      if (errno == EINTR) continue;
      throw EFOpenError(name, SystemReason(errno));
    }
    if (n == 0) return bytes;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
}

void WriteWholeFile(const std::string& path, ByteView bytes, WriteMode mode) {
  TSaveFile file(path, mode);
  // If WriteBytes raises, Commit is never reached, and the TSaveFile destructor leaves the target
  // as it was.
  file.WriteBytes(bytes);
  file.Commit();
}

}  // namespace pictrove
