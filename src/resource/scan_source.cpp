/*
 * Serves the header search's bytes either straight from memory or through one window refilled from
 * a TFileReader as the offset moves forward. From slides the unread tail of the window to its
 * start before each refill, so base_ and size_ always say which file bytes the window holds.
 * SkipTo drops the window when the scan jumps past it, and ReadAt reaches any offset without
 * moving it. CopyFromScan copies short lengths through the window and long ones with ReadAt in
 * pieces.
 */
#include "resource/scan_source.h"

#include <algorithm>
#include <cstring>

#include "platform/errors.h"

namespace pictrove {

// Memory holds the whole file, so `need` and `skipZeros` are not used and the view runs to its
// end.
ByteView MemoryScanSource::From(uint64_t& offset, size_t /*need*/, bool /*skipZeros*/) {
  if (offset >= bytes_.Size()) return ByteView();
  return bytes_.Sub(static_cast<int64_t>(offset), bytes_.Size() - offset);
}

namespace {

size_t WindowSize(const TFileReader& reader, size_t windowSize) {
  constexpr size_t kSmallest = 64;
  constexpr size_t kSmallFile = 4096;
  // The asked size, but no more than the hinted size plus 8 (at least 4096) and no less than 64: a
  // 1000-byte file with the default 256 KiB gets 4096.
  const uint64_t fits = std::max<uint64_t>(reader.SizeHint() + 8, kSmallFile);
  return static_cast<size_t>(std::max<uint64_t>(std::min<uint64_t>(windowSize, fits), kSmallest));
}

}  // namespace

FileScanSource::FileScanSource(TFileReader& reader, size_t windowSize)
    : reader_(reader), capacity_(WindowSize(reader, windowSize)), window_(capacity_), base_(reader.Position()) {}

ByteView FileScanSource::From(uint64_t& offset, size_t need, bool skipZeros) {
  const uint64_t end = base_ + size_;
  // The window only slides forward, so bytes behind it or past what was read cannot be served.
  if (offset < base_ || offset > end) {
    throw std::logic_error("scan window asked for bytes behind it or past the reader");
  }
  const auto held = static_cast<size_t>(end - offset);
  if (held < need || held == 0) {
    // Keep the bytes from `offset` on and fill the rest of the window from the file.
    std::memmove(window_.Data(), window_.Data() + (offset - base_), held);
    base_ = offset;
    size_ = held;
    // Zeros are skipped only when the window is empty, so no held byte is passed over; base_ and
    // the caller's offset move together.
    if (held == 0 && skipZeros && !ended_) {
      base_ = offset = reader_.SkipToData(offset, 4);
    }
    // A short read is the end of the file: it is not asked again.
    const size_t room = capacity_ - size_;
    const size_t got = ended_ ? 0 : reader_.Read(window_.Data() + size_, room);
    ended_ = got < room;
    size_ += got;
  }
  return ByteView(window_.Data() + (offset - base_), static_cast<size_t>(base_ + size_ - offset));
}

uint64_t FileScanSource::SkipTo(uint64_t offset) {
  const uint64_t end = base_ + size_;
  if (offset <= end) return offset;
  // After the end no reader call is made; the window just restarts empty at the new offset.
  base_ = ended_ ? offset : reader_.SkipToData(offset, 1);
  size_ = 0;
  return base_;
}

size_t FileScanSource::ReadAt(uint64_t offset, uint8_t* buffer, size_t count) {
  size_t done = 0;
  // Bytes already in the window are copied first; only the rest is read from the reader.
  if (offset >= base_ && offset - base_ < size_) {
    done = static_cast<size_t>(std::min<uint64_t>(count, base_ + size_ - offset));
    std::memcpy(buffer, window_.Data() + (offset - base_), done);
  }
  if (done < count) done += reader_.ReadAt(offset + done, buffer + done, count - done);
  return done;
}

bool CopyFromScan(IScanSource& source, uint64_t offset, size_t length, std::vector<uint8_t>& out,
                  const std::function<bool()>& cancelled) {
  // A length that fits goes through one From without zero skipping, so the bytes are exactly those
  // at `offset`.
  if (length <= source.Capacity()) {
    uint64_t at = offset;
    const ByteView bytes = source.From(at, length, false);
    if (bytes.Size() < length) return false;
    PutBytes(out, bytes.Sub(0, length));
    return true;
  }
  constexpr size_t kStep = size_t{1} << 20;
  uint64_t askAt = kCancelInterval;
  for (size_t done = 0; done < length;) {
    // The callback is asked once per kCancelInterval bytes copied, not once per step.
    if (cancelled && done >= askAt) {
      if (cancelled()) throw ECancel();
      askAt = done + kCancelInterval;
    }
    // Steps no larger than what the file held when it was opened, while it still holds more.
    const uint64_t from = offset + done;
    const uint64_t hinted = source.SizeHint() > from ? source.SizeHint() - from : 0;
    // With 10 MiB left and the hint 3 MiB ahead the step is 1 MiB; with the hint only 1000 bytes
    // ahead it is 4096.
    const size_t step = std::min({length - done, kStep, static_cast<size_t>(std::max<uint64_t>(hinted, 4096))});
    const size_t old = out.size();
    out.resize(old + step);
    const size_t got = source.ReadAt(from, out.data() + old, step);
    // `out` is trimmed to what arrived, so its size shows what was copied before false is
    // returned.
    if (got < step) {
      out.resize(old + got);
      return false;
    }
    done += step;
  }
  return true;
}

}  // namespace pictrove
