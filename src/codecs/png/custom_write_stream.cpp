/*
 * Collects small writes in a 64 KB buffer and passes them to the bound output stream when the next
 * write would not fit, or on Flush; large blocks go straight through. A zero-length write, or a
 * stop request from progress, sets the stop flag, after which every write is dropped.
 */
#include "codecs/png/custom_write_stream.h"

#include <cstring>

namespace pictrove {

TCustomWriteStream::TCustomWriteStream() : FBuffer(kBufferSize) {}

void TCustomWriteStream::BindOutput(TStream& output) {
  FOutput = &output;
  FCount = 0;
  FTotal = 0;
  FStop = false;
}

void TCustomWriteStream::WriteBytes(const void* data, size_t count) {
  if (FStop) return;
  if (count == 0) {
    FStop = true;
    return;
  }
  // The buffer is flushed first so that bytes reach the output in the order they were written.
  if (count >= kDirectWrite) {
    Flush();
    FOutput->WriteBuffer(data, count);
    FTotal += count;
    return;
  }
  // At most kBufferSize - 1 bytes stay buffered: with 65530 bytes buffered, a 10-byte write
  // flushes first.
  if (FCount + count > kBufferSize - 1) Flush();
  std::memcpy(FBuffer.data() + FCount, data, count);
  FCount += count;
}

void TCustomWriteStream::WriteLongBE(uint32_t value) {
  if (FStop) return;
  if (FCount + 4 > kBufferSize - 1) Flush();
  uint8_t* p = FBuffer.data() + FCount;
  p[0] = static_cast<uint8_t>(value >> 24);
  p[1] = static_cast<uint8_t>(value >> 16);
  p[2] = static_cast<uint8_t>(value >> 8);
  p[3] = static_cast<uint8_t>(value);
  FCount += 4;
}

void TCustomWriteStream::Flush() {
  if (FCount == 0 || FOutput == nullptr) return;
  FOutput->WriteBuffer(FBuffer.data(), FCount);
  FTotal += FCount;
  FCount = 0;
}

bool TCustomWriteStream::DoProgress(int32_t) { return false; }

void TCustomWriteStream::BeginProgress() {
  FProgress.Begin();
  FStop = DoProgress(0) || FStop;
}

void TCustomWriteStream::SetProgressStage(int64_t total, int32_t percent) {
  FProgress.SetStage(total, percent);
}

void TCustomWriteStream::StepProgress(int64_t count) {
  int32_t percent;
  if (FProgress.Step(count, percent)) FStop = DoProgress(percent) || FStop;
}

void TCustomWriteStream::EndProgress() { FStop = DoProgress(100) || FStop; }

}  // namespace pictrove
