/*
 * Reads a byte range of a TStream, either straight from a memory stream's memory or through a 64
 * KB buffer, and exposes both the same way: a window plus a position inside it. BeginRead sets the
 * range and fills the window. Each reader first checks the range with BeyondRange, then copies
 * from the window, refilling it from the source as it empties. EndRead puts the source right
 * behind the consumed bytes. The stop and past-end flags stay set until the next BeginRead, and
 * progress reports may set the stop flag.
 */
#include "codecs/png/custom_read_stream.h"

#include <algorithm>
#include <cstring>

namespace pictrove {

// A length of 0 or less means the rest of the stream. A stream position at or past its size gives
// an empty range, which is marked past-end at once, so every read returns 0.
void TCustomReadStream::BeginRead(TStream& source, int64_t length) {
  FSource = &source;
  FStart = source.Position();
  const uint64_t size = source.Size();
  const uint64_t toEnd = size > FStart ? size - FStart : 0;
  FLength = length > 0 ? static_cast<uint64_t>(length) : toEnd;
  FPosition = 0;
  FSourceRead = 0;
  FStop = FPastEnd = FMacBinarySkipped = false;
  FWindow = ByteView();
  FWindowPos = 0;
  if (FLength == 0) {
    FPastEnd = true;
    return;
  }
  // Only a memory stream is read in place; any other stream is copied into the buffer in chunks of
  // at most kBufferSize bytes.
  auto* memory = dynamic_cast<TMemoryStream*>(&source);
  FDirect = memory != nullptr;
  if (FDirect) {
    // The whole range is available at once; a range that claims more than the memory holds
    // is cut to what is there, so the window never points outside it.
    const uint64_t inMemory = std::min(FLength, toEnd);
    FLength = inMemory;
    if (FLength == 0) {
      FPastEnd = true;
      return;
    }
    FWindow = memory->View().Sub(static_cast<int64_t>(FStart), FLength);
  } else {
    FBuffer.resize(kBufferSize);
    Refill(0);
  }
  // A range longer than 128 bytes whose bytes 0 and 74 are both zero is taken to open with a
  // 128-byte MacBinary header and is read from behind it. In both modes the window holds more than
  // 128 bytes here, so both indexes lie inside it.
  if (SkipMacBinary && FLength > kMacBinarySize && FWindow.U8(FWindowPos) == 0 &&
      FWindow.U8(FWindowPos + 74) == 0) {
    Skip(kMacBinarySize);
    FMacBinarySkipped = true;
  }
}

void TCustomReadStream::EndRead() {
  FBuffer.clear();
  FBuffer.shrink_to_fit();
  FWindow = ByteView();
  FWindowPos = 0;
  // The source position is set from the consumed count, not from how far the buffer read ahead, so
  // buffered but unread bytes are left in the stream.
  if (FSource != nullptr) FSource->SetPosition(FStart + FPosition);
  FSource = nullptr;
}

bool TCustomReadStream::BeyondRange(uint64_t count) {
  // FPosition never passes FLength, so the subtraction does not wrap.
  if (count > FLength - FPosition) {
    FPastEnd = true;
    return true;
  }
  return false;
}

void TCustomReadStream::Refill(size_t keep) {
  if (FDirect) return;  // the whole range is in the window already
  // The unread tail is moved to the front before reading, so a value that straddles the buffer end
  // can be taken from one contiguous place.
  if (keep > 0)
    std::memmove(FBuffer.data(), FWindow.Bytes(static_cast<int64_t>(FWindowPos), keep), keep);
  // The read is limited to what is left of the range, so the source is never read past the range
  // end.
  const uint64_t unread = FLength - FSourceRead;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(kBufferSize - keep, unread));
  FSource->ReadBuffer(FBuffer.data() + keep, n);
  FSourceRead += n;
  FWindow = ByteView(FBuffer.data(), keep + n);
  FWindowPos = 0;
}

size_t TCustomReadStream::ReadBytes(void* data, size_t count) {
  if (Blocked()) return 0;
  if (count == 0) {
    FStop = true;
    return 0;
  }
  if (BeyondRange(count)) return 0;
  auto* out = static_cast<uint8_t*>(data);
  size_t wanted = count;
  size_t avail = Available();
  // In direct mode the window holds the whole rest of the range, so this branch is reached only in
  // buffered mode.
  if (avail < wanted) {
    if (avail > 0) std::memcpy(out, FWindow.Bytes(static_cast<int64_t>(FWindowPos), avail), avail);
    out += avail;
    wanted -= avail;
    FWindowPos += avail;
    // Large reads go straight from the source into `data`, leaving exactly kBufferSize bytes for
    // the refill. For example, with 5 bytes in the window and 200000 wanted, 5 are copied, 134459
    // are read directly and the last 65536 come through the buffer.
    if (wanted > kBufferSize - 1) {
      const size_t direct = wanted - kBufferSize;
      FSource->ReadBuffer(out, direct);
      FSourceRead += direct;
      out += direct;
      wanted -= direct;
    }
    Refill(0);
  }
  std::memcpy(out, FWindow.Bytes(static_cast<int64_t>(FWindowPos), wanted), wanted);
  FWindowPos += wanted;
  FPosition += count;
  return count;
}

const uint8_t* TCustomReadStream::Take(size_t count) {
  // The range check made before every call guarantees the source still has `count` bytes. After
  // the unread tail is kept, the window therefore holds all of them.
  if (Available() < count) Refill(Available());
  const uint8_t* p = FWindow.Bytes(static_cast<int64_t>(FWindowPos), count);
  FWindowPos += count;
  FPosition += count;
  return p;
}

uint8_t TCustomReadStream::ReadByte() {
  if (Blocked() || BeyondRange(1)) return 0;
  return *Take(1);
}

uint16_t TCustomReadStream::ReadWordBE() {
  if (Blocked() || BeyondRange(2)) return 0;
  const uint8_t* p = Take(2);
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t TCustomReadStream::ReadLongBE() {
  if (Blocked() || BeyondRange(4)) return 0;
  const uint8_t* p = Take(4);
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

void TCustomReadStream::Skip(uint64_t count) {
  if (Blocked()) return;
  if (count == 0) {
    FStop = true;
    return;
  }
  if (BeyondRange(count)) return;
  const size_t avail = Available();
  FPosition += count;
  if (count > avail) {
    // Once past the window, the window is marked used up and the source is moved forward; the next
    // Take refills from the new source position.
    FWindowPos = FWindow.Size();
    const uint64_t ahead = count - avail;
    FSource->Seek(static_cast<int64_t>(ahead), SeekOrigin::Current);
    FSourceRead += ahead;
  } else {
    FWindowPos += static_cast<size_t>(count);
  }
}

bool TCustomReadStream::DoProgress(int32_t) { return false; }

void TCustomReadStream::BeginProgress() {
  FProgress.Begin();
  // DoProgress is called before FStop is or-ed in, so the report is made even when a stop is
  // already set, and once set the stop flag stays set.
  FStop = DoProgress(0) || FStop;
}

void TCustomReadStream::SetProgressStage(int64_t total, int32_t percent, bool byPosition) {
  FProgressByPosition = byPosition;
  if (byPosition) {
    FStageStart = FPosition;
    // By position, the stage total is the range length clamped to int64_t. Each step then counts
    // the bytes read since the stage began instead of the count passed in.
    total = static_cast<int64_t>(std::min<uint64_t>(FLength, INT64_MAX));
  }
  FProgress.SetStage(total, percent);
}

void TCustomReadStream::StepProgress(int64_t count) {
  if (FProgressByPosition) count = static_cast<int64_t>(FPosition - FStageStart);
  int32_t percent;
  if (FProgress.Step(count, percent)) FStop = DoProgress(percent) || FStop;
}

void TCustomReadStream::EndProgress() { FStop = DoProgress(100) || FStop; }

}  // namespace pictrove
