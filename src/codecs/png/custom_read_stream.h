// A buffered reader over a range of a TStream: big-endian numbers, a 64 KB window (or, for a
// memory stream, the stream's own memory), the MacBinary skip, and progress staging.
// Reading past the end of the range never raises: it sets the past-end flag, after which every
// read returns 0. Every access to the window goes through a bounds-checked ByteView.
#pragma once

#include <cstdint>
#include <vector>

#include "codecs/png/progress_staging.h"
#include "platform/streams.h"

namespace pictrove {

class TCustomReadStream {
 public:
  static constexpr size_t kBufferSize = 65536;
  static constexpr uint64_t kMacBinarySize = 128;

  TCustomReadStream() = default;
  virtual ~TCustomReadStream() = default;
  TCustomReadStream(const TCustomReadStream&) = delete;
  TCustomReadStream& operator=(const TCustomReadStream&) = delete;

  // Opens the range that starts at the stream's position and runs `length` bytes, or to the
  // end of the stream when `length` is 0 or less; skips a MacBinary header when asked to.
  void BeginRead(TStream& source, int64_t length);
  // Frees the buffer and leaves the source right behind the consumed bytes.
  void EndRead();

  // Reads `count` bytes; returns the count read (0 when nothing was). A count of 0 sets the
  // stop flag; a read past the range end sets the past-end flag and reads nothing.
  size_t ReadBytes(void* data, size_t count);
  uint8_t ReadByte();
  uint16_t ReadWordBE();
  uint32_t ReadLongBE();
  // Moves forward `count` bytes; 0 sets the stop flag, past the end sets the past-end flag.
  void Skip(uint64_t count);

  // The unread bytes of the range that are in memory now: the rest of a memory stream's range,
  // or the rest of the buffer. Empty once the stop or past-end flag is set.
  ByteView Ahead() const {
    return Blocked() ? ByteView() : FWindow.Sub(static_cast<int64_t>(FWindowPos), Available());
  }

  bool Stopped() const { return FStop; }
  bool PastEnd() const { return FPastEnd; }
  uint64_t Position() const { return FPosition; }
  uint64_t RangeLength() const { return FLength; }

  bool SkipMacBinary = true;
  bool MacBinarySkipped() const { return FMacBinarySkipped; }

  void BeginProgress();
  // `byPosition`: the stage runs over the range by read position, else over `total` counts.
  void SetProgressStage(int64_t total, int32_t percent, bool byPosition);
  void StepProgress(int64_t count);
  void EndProgress();

 protected:
  virtual bool DoProgress(int32_t percent);
  void SetStop() { FStop = true; }

 private:
  size_t Available() const { return FWindow.Size() - FWindowPos; }
  bool Blocked() const { return FStop || FPastEnd; }
  // True (and the past-end flag set) when `count` more bytes would leave the range.
  bool BeyondRange(uint64_t count);
  // Keeps the `keep` unread bytes of the window and reads what fits behind them.
  void Refill(size_t keep);
  // The next `count` (at most 4) bytes, refilling first when the window holds fewer.
  const uint8_t* Take(size_t count);

  TStream* FSource = nullptr;
  bool FDirect = false;  // reading straight from a memory stream's memory
  uint64_t FStart = 0;
  uint64_t FLength = 0;
  uint64_t FPosition = 0;
  uint64_t FSourceRead = 0;  // bytes of the range taken from the source (buffered mode)
  std::vector<uint8_t> FBuffer;
  ByteView FWindow;
  size_t FWindowPos = 0;
  bool FStop = false;
  bool FPastEnd = false;
  bool FMacBinarySkipped = false;

  TProgressStaging FProgress;
  bool FProgressByPosition = false;
  uint64_t FStageStart = 0;
};

}  // namespace pictrove
