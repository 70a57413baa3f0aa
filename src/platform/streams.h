// Byte streams: an abstract stream with checked whole-buffer reads and writes, a growable
// memory stream, and a file stream for reading. Files are written through TSaveFile
// (save_file.h), whole or not at all; WriteWholeFile is the usual way.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/byte_view.h"

namespace pictrove {

enum class SeekOrigin { Begin, Current, End };

// What a write does when something already has the target's name.
enum class WriteMode {
  Replace,    // replaces it
  NoReplace,  // keeps it and raises EFileExists; the look and the write are one step
  InPlace,    // writes into it, for a caller that made the file and reads it back through the
              // descriptor it holds (a thumbnail service)
};

class TStream {
 public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  TStream(TStream&&) = default;
  TStream& operator=(TStream&&) = default;

  // Reads up to `count` bytes; returns how many were read.
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes up to `count` bytes; returns how many were written.
  virtual size_t Write(const void* buffer, size_t count) = 0;
  // Moves the position; returns the new position. Raises EReadError for a position before 0.
  virtual uint64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual uint64_t Size() = 0;

  uint64_t Position() { return Seek(0, SeekOrigin::Current); }
  void SetPosition(uint64_t position);

  // Read or write exactly `count` bytes, raising EReadError / EWriteError otherwise.
  void ReadBuffer(void* buffer, size_t count);
  void WriteBuffer(const void* buffer, size_t count);
  void WriteBytes(ByteView bytes) { WriteBuffer(bytes.Bytes(0, bytes.Size()), bytes.Size()); }
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  uint64_t Seek(int64_t offset, SeekOrigin origin) override;
  uint64_t Size() override { return data_.size(); }

  void SetSize(size_t size);
  void Clear();

  // The whole memory of the stream, whatever the position.
  ByteView View() const { return ByteView(data_); }
  const std::vector<uint8_t>& Bytes() const { return data_; }
  uint8_t* Memory() { return data_.data(); }

  // Replaces the contents with the whole file (position 0); raises EFOpenError.
  void LoadFromFile(const std::string& path);
  // Writes the whole memory to a file as WriteWholeFile does.
  void SaveToFile(const std::string& path, WriteMode mode = WriteMode::Replace) const;
  // Replaces the contents with `bytes` (position 0).
  void Assign(std::vector<uint8_t> bytes);

 private:
  std::vector<uint8_t> data_;
  size_t position_ = 0;
};

// A file opened for reading.
class TFileStream : public TStream {
 public:
  enum class Mode { OpenRead };
  // Raises EFOpenError.
  TFileStream(const std::string& path, Mode mode);
  ~TFileStream() override;

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  uint64_t Seek(int64_t offset, SeekOrigin origin) override;
  uint64_t Size() override;

  void Close();

 private:
  std::FILE* file_ = nullptr;
};

// The cause given when a path names something other than a regular file (a folder, a FIFO,
// a device), which is not read.
inline constexpr const char* kNotRegularFile = "not a regular file";

// The whole contents of a file; raises EFOpenError when it cannot be opened or read.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

// The whole of an open descriptor (standard input), read to its end; raises EFOpenError
// naming it `name`, with the system's reason, when a read fails.
std::vector<uint8_t> ReadWholeDescriptor(int fd, const std::string& name);

// Creates or replaces `path` with `bytes`, whole or not at all where the target allows it (see
// TSaveFile). Raises EFCreateError (EFileExists with NoReplace) / EWriteError.
void WriteWholeFile(const std::string& path, ByteView bytes, WriteMode mode = WriteMode::Replace);

}  // namespace pictrove
