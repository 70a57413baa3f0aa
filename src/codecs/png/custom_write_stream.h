// A buffered writer over a TStream: a 64 KB output buffer, big-endian numbers, and progress
// staging for the codec that drives it.
#pragma once

#include <cstdint>
#include <vector>

#include "codecs/png/progress_staging.h"
#include "platform/streams.h"

namespace pictrove {

class TCustomWriteStream {
 public:
  static constexpr size_t kBufferSize = 65536;
  // Blocks this large go straight to the output stream after a flush.
  static constexpr size_t kDirectWrite = 65520;

  TCustomWriteStream();
  virtual ~TCustomWriteStream() = default;
  TCustomWriteStream(const TCustomWriteStream&) = delete;
  TCustomWriteStream& operator=(const TCustomWriteStream&) = delete;

  // Copies `count` bytes into the buffer. A count of 0 sets the stop flag and writes nothing;
  // every write does nothing once the stop flag is set.
  void WriteBytes(const void* data, size_t count);
  // Four bytes, most significant first.
  void WriteLongBE(uint32_t value);
  // Passes the buffered bytes to the output stream (EWriteError on a short write).
  void Flush();

  bool Stopped() const { return FStop; }
  // Bytes passed to the output stream so far.
  uint64_t TotalWritten() const { return FTotal; }

  void BeginProgress();
  void SetProgressStage(int64_t total, int32_t percent);
  void StepProgress(int64_t count);
  void EndProgress();

 protected:
  // Binds the output stream: empty buffer, counters zero, stop flag clear.
  void BindOutput(TStream& output);
  // Reports a percentage; returns a stop request. The base never asks to stop.
  virtual bool DoProgress(int32_t percent);

 private:
  std::vector<uint8_t> FBuffer;
  size_t FCount = 0;
  uint64_t FTotal = 0;
  TStream* FOutput = nullptr;
  bool FStop = false;
  TProgressStaging FProgress;
};

}  // namespace pictrove
