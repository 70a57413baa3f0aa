#include "resource/header_search.h"

#include <algorithm>
#include <cstring>

#include "resource/dll_image.h"

namespace pictrove {

ByteView MemoryScanSource::From(uint64_t& offset, size_t /*need*/, bool /*skipZeros*/) {
  if (offset >= bytes_.Size()) return ByteView();
  return bytes_.Sub(static_cast<int64_t>(offset), bytes_.Size() - offset);
}

bool MemoryScanSource::CopyOut(uint64_t offset, size_t length, std::vector<uint8_t>& out) {
  if (!bytes_.Contains(static_cast<int64_t>(offset), length)) return false;
  PutBytes(out, bytes_.Sub(static_cast<int64_t>(offset), length));
  return true;
}

FileScanSource::FileScanSource(TFileReader& reader, size_t windowSize) : reader_(reader) {
  constexpr size_t kSmallest = 64;
  constexpr size_t kSmallFile = 4096;
  const uint64_t fits = std::max<uint64_t>(reader_.SizeHint() + 8, kSmallFile);
  capacity_ = static_cast<size_t>(std::max<uint64_t>(std::min<uint64_t>(windowSize, fits), kSmallest));
  window_.reset(new uint8_t[capacity_]);
  base_ = reader_.Position();
}

ByteView FileScanSource::From(uint64_t& offset, size_t need, bool skipZeros) {
  const uint64_t end = base_ + size_;
  if (offset < base_ || offset > end) {
    throw std::logic_error("scan window asked for bytes behind it or past the reader");
  }
  const auto held = static_cast<size_t>(end - offset);
  if (held < need || held == 0) {
    // Keep the bytes from `offset` on and fill the rest of the window from the file.
    std::memmove(window_.get(), window_.get() + (offset - base_), held);
    base_ = offset;
    size_ = held;
    if (held == 0 && skipZeros && !ended_) {
      base_ = offset = reader_.SkipToData(offset, 4);
    }
    // A short read is the end of the file: it is not asked again.
    const size_t room = capacity_ - size_;
    const size_t got = ended_ ? 0 : reader_.Read(window_.get() + size_, room);
    ended_ = got < room;
    size_ += got;
  }
  return ByteView(window_.get() + (offset - base_), static_cast<size_t>(base_ + size_ - offset));
}

uint64_t FileScanSource::SkipTo(uint64_t offset) {
  const uint64_t end = base_ + size_;
  if (offset <= end) return offset;
  base_ = ended_ ? offset : reader_.SkipToData(offset, 1);
  size_ = 0;
  return base_;
}

bool FileScanSource::CopyOut(uint64_t offset, size_t length, std::vector<uint8_t>& out) {
  constexpr size_t kStep = size_t{1} << 20;
  const uint64_t end = base_ + size_;
  if (offset < base_ || offset > end) throw std::logic_error("image copied from outside the scan window");
  const size_t held = static_cast<size_t>(std::min<uint64_t>(length, end - offset));
  const uint8_t* from = window_.get() + (offset - base_);
  out.insert(out.end(), from, from + held);
  size_t remaining = length - held;
  if (remaining == 0) return true;
  if (ended_) return false;
  // The rest goes straight from the file into the image, growing with what really arrives, so
  // that a header claiming more than the file holds costs no more than the file.
  base_ = reader_.Position();
  size_ = 0;
  while (remaining > 0) {
    // Steps no larger than what the file held when it was opened, while it still holds more.
    const uint64_t hinted = reader_.SizeHint() > base_ ? reader_.SizeHint() - base_ : 0;
    const size_t step = std::min({remaining, kStep, static_cast<size_t>(std::max<uint64_t>(hinted, 4096))});
    const size_t old = out.size();
    out.resize(old + step);
    const size_t got = reader_.Read(out.data() + old, step);
    base_ += got;
    if (got < step) {
      ended_ = true;
      out.resize(old + got);
      return false;
    }
    remaining -= step;
  }
  return true;
}

namespace {

// Finds the next acceptable header from `pos` on, as the 4-byte stepping search would: a
// value 40 whose 40-byte header is not acceptable is stepped over by 4; a value 40 with
// fewer than 40 bytes after it ends the search. Returns false when there is no header; then
// `pos` is meaningless. The cancel check is asked whenever `pos` passes `checkAt`.

bool FindNextHeader(IScanSource& source, uint64_t& pos, uint64_t& checkAt,
                    const std::function<bool()>& cancelled) {
  for (;;) {
    if (cancelled && pos >= checkAt) {
      if (cancelled()) throw ECancel();
      checkAt = pos + kCancelInterval;
    }
    ByteView bytes = source.From(pos, 4, true);
    const size_t limit = static_cast<size_t>(std::min<uint64_t>(bytes.Size(), checkAt - pos));
    const size_t at = limit < 4 ? ByteView::npos : bytes.Sub(0, limit).FindAlignedU32(0, kInfoHeaderSize);
    if (at == ByteView::npos) {
      if (bytes.Size() < 4) return false;
      pos += limit & ~size_t{3};
      continue;
    }
    pos += at;
    if (bytes.Size() - at < kInfoHeaderSize) {
      bytes = source.From(pos, kInfoHeaderSize, false);
      if (bytes.Size() < kInfoHeaderSize) return false;
    } else {
      bytes = bytes.Sub(static_cast<int64_t>(at), bytes.Size() - at);
    }
    if (IsAcceptableIconHeader(bytes.Sub(0, kInfoHeaderSize))) return true;
    pos += 4;
  }
}

}  // namespace

void ScanIconHeaders(IScanSource& source, const std::function<bool(uint64_t, size_t)>& take,
                     const std::function<bool()>& cancelled) {
  uint64_t pos = 0;
  uint64_t checkAt = cancelled ? kCancelInterval : UINT64_MAX;
  while (FindNextHeader(source, pos, checkAt, cancelled)) {
    const ByteView header = source.From(pos, kInfoHeaderSize, false).Sub(0, kInfoHeaderSize);
    const auto length = static_cast<size_t>(DibSize(header));
    if (!take(pos, length)) return;
    pos += length;
  }
}

std::vector<FoundImage> SearchIconImages(IScanSource& source, const std::function<bool()>& cancelled) {
  std::vector<FoundImage> found;
  ScanIconHeaders(
      source,
      [&](uint64_t position, size_t length) {
        // A header may claim up to 128 MiB: the copy asks the cancel check as the search does.
        std::vector<uint8_t> bytes;
        for (size_t done = 0; done < length;) {
          if (cancelled && done > 0 && cancelled()) throw ECancel();
          const size_t piece = std::min<size_t>(length - done, kCancelInterval);
          if (!source.CopyOut(position + done, piece, bytes)) return false;
          done += piece;
        }
        found.push_back({position, std::move(bytes)});
        return true;
      },
      cancelled);
  return found;
}

}  // namespace pictrove
