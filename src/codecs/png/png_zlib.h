// The zlib side of the PNG codec, row by row: the row deflater, which compresses filtered rows
// into a buffer that is handed out as IDAT chunk data whenever it fills, and the row inflater,
// which decompresses exactly the bytes of one filtered row at a time. They take the images
// that are not compressed or decompressed in one call (png_deflate.h).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "codecs/png/png_types.h"

namespace pictrove {

// zlib's level for a compression setting: 0, -1 (zlib's default), 1 or 9.
int ZlibLevel(TPNGCompression compression);

class TZRowDeflater {
 public:
  // Receives each full output buffer, and the last partial one, as IDAT chunk data.
  using TFlushHandler = std::function<void(std::span<const uint8_t>)>;

  TZRowDeflater() = default;
  ~TZRowDeflater();
  TZRowDeflater(const TZRowDeflater&) = delete;
  TZRowDeflater& operator=(const TZRowDeflater&) = delete;

  // Starts deflate (method 8, window bits 15, memory level 8, default strategy) with an
  // output buffer of `bufferSize` bytes. False when zlib cannot start.
  bool Init(int level, size_t bufferSize, TFlushHandler onFlush);
  // Feeds a filtered row to deflate without flushing; false when deflate reports an error.
  bool Write(std::span<const uint8_t> row);
  // Ends the zlib stream, hands out what is left and resets the stream; errors are ignored.
  void Finish();
  // Ends the deflate stream and frees the buffer. Each thread keeps one started deflate
  // state, which the next Init resets instead of making a new one.
  void Release();

 private:
  bool Deflate(std::span<const uint8_t> data, int flush);

  z_stream* FZ = nullptr;  // the thread's kept stream, or FOwnZ when that is in use
  z_stream FOwnZ{};
  bool FStarted = false;
  bool FKept = false;
  std::vector<uint8_t> FOut;
  TFlushHandler FOnFlush;
};

class TZRowInflater {
 public:
  static constexpr size_t kInputSize = 0x6000;
  // Fills the input buffer with the next compressed bytes; returns how many (0 = none left).
  using TRefillHandler = std::function<size_t(std::span<uint8_t>)>;

  TZRowInflater() = default;
  ~TZRowInflater();
  TZRowInflater(const TZRowInflater&) = delete;
  TZRowInflater& operator=(const TZRowInflater&) = delete;

  // Starts inflate; false when zlib cannot start.
  bool Init(TRefillHandler refill);
  // Inflates exactly out.size() bytes, refilling the input as needed; false on a zlib error or
  // a stream (or input) that ends first.
  bool Inflate(std::span<uint8_t> out);
  void Release();

 private:
  z_stream FZ{};
  bool FStarted = false;
  bool FEnded = false;
  TRefillHandler FRefill;
  std::vector<uint8_t> FInput;
};

}  // namespace pictrove
