/*
 * Keeps a sliding window of a large member's bytes: `bytes_` holds the bytes from `base_` on. From
 * and ReadAt call Fill, which pulls pieces through `read_` up to `limit_` bytes held. Drop moves
 * `base_` forward, reading and discarding bytes when the caller skips ahead. Offsets must never go
 * backwards, and a bound, cancel or read failure is recorded in the public fields and ends the
 * stream instead of being raised.
 */
#include "resource/member_stream.h"

#include <algorithm>
#include <stdexcept>

#include "containers/container_api.h"
#include "platform/errors.h"
#include "resource/container_bounds.h"

namespace pictrove {

namespace {

using container_bounds::kStreamWindow;

// How much is read at a time.
constexpr size_t kPiece = size_t{1} << 20;

}  // namespace

// A size of 0 or less (unknown) hints UINT64_MAX, and the limit is raised to at least
// kStreamWindow so that one window always fits.
MemberStream::MemberStream(MemberRead read, std::vector<uint8_t> start, int64_t size, size_t limit)
    : read_(std::move(read)), bytes_(std::move(start)), size_(size > 0 ? static_cast<uint64_t>(size) : UINT64_MAX),
      limit_(std::max(limit, kStreamWindow)) {}

ByteView MemberStream::From(uint64_t& offset, size_t need, bool /*skipZeros*/) {
  Drop(offset);
  Fill(offset, std::max(need, kStreamWindow));
  // Gives every byte held from `offset` on, which may be fewer than `need` at the member's end or
  // the limit; an offset past the held bytes gives an empty view.
  return View(offset, bytes_.size() - static_cast<size_t>(std::min<uint64_t>(offset - base_, bytes_.size())));
}

uint64_t MemberStream::SkipTo(uint64_t offset) {
  Drop(offset);
  return offset;
}

// Bytes behind the window are gone; bytes ahead are read as far as the read-ahead allows.
size_t MemberStream::ReadAt(uint64_t offset, uint8_t* buffer, size_t count) {
  if (offset < base_) return 0;
  // A read reaching past `limit_` is shortened and marks `cut_`: with a limit of 8 MiB, offset -
  // base_ of 7 MiB and count 2 MiB, count becomes 1 MiB.
  if (offset - base_ + count > limit_) {
    cut_ = true;
    count = offset - base_ >= limit_ ? 0 : static_cast<size_t>(limit_ - (offset - base_));
  }
  Fill(offset, count);
  const uint64_t at = offset - base_;
  if (at >= bytes_.size()) return 0;
  const size_t got = std::min(count, bytes_.size() - static_cast<size_t>(at));
  std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(at), got, buffer);
  return got;
}

size_t MemberStream::Capacity() const { return kStreamWindow; }

ByteView MemberStream::View(uint64_t offset, size_t length) const {
  const uint64_t at = offset - base_;
  if (at >= bytes_.size() || length == 0) return ByteView();
  return ByteView(bytes_.data() + at, std::min(length, bytes_.size() - static_cast<size_t>(at)));
}

// Forgets the bytes before `offset`, reading and dropping those between when it lies ahead.
void MemberStream::Drop(uint64_t offset) {
  if (offset < base_) throw std::logic_error("member stream asked for bytes behind it");
  // Skipping far ahead discards the held bytes and reads at most kPiece at a time, so it never
  // holds more than a piece.
  while (offset - base_ > bytes_.size() && !ended_) {
    base_ += bytes_.size();
    bytes_.clear();
    Fill(base_, std::min<uint64_t>(offset - base_, kPiece));
  }
  const uint64_t drop = std::min<uint64_t>(offset - base_, bytes_.size());
  // Bytes are dropped only when that frees more than a piece (or half the limit) or empties the
  // buffer, so small steps do not shift the vector each call.
  if (drop > std::min(kPiece, limit_ / 2) || drop == bytes_.size()) {
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<ptrdiff_t>(drop));
    base_ += drop;
    if (bytes_.capacity() > 4 * std::max(bytes_.size(), kStreamWindow)) bytes_.shrink_to_fit();
  }
  // If the member ended before `offset`, `base_` jumps to it so that later reads see offset -
  // base_ = 0.
  if (bytes_.empty()) base_ = offset;
}

// Reads until the bytes from `offset` on number `count`, the member ends, or the limit.
void MemberStream::Fill(uint64_t offset, size_t count) {
  const uint64_t want = offset - base_ + count;
  while (!ended_ && bytes_.size() < want && bytes_.size() < limit_) {
    const size_t old = bytes_.size();
    const size_t piece = static_cast<size_t>(std::min<uint64_t>({kPiece, want - old, limit_ - old}));
    bytes_.resize(old + piece);
    long got = 0;
    // After BoundReached or ECancel, `got` stays 0, which ends the stream as the member's end
    // would.
    try {
      got = read_(bytes_.data() + old, piece, failure);
    } catch (const BoundReached& reached) {
      bound = reached;
    } catch (const ECancel&) {
      cancelled = true;
    }
    bytes_.resize(old + static_cast<size_t>(std::max<long>(got, 0)));
    // Only PICTROVE_READ_DAMAGED sets `damaged`; other negative codes leave just `failure`, filled
    // by `read_`.
    if (got < 0) damaged = got == PICTROVE_READ_DAMAGED;
    if (got <= 0) ended_ = true;
  }
}

}  // namespace pictrove
