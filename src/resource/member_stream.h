// A member too large to hold in memory, read front to back for the header search: the bytes
// from the scan's position on, up to its window, plus those of an image it takes ahead of it,
// within a read-ahead. What ends the member early (a bound, damage, cancel) is kept, not
// raised through the search: the search sees the end of the member, and the walk acts on it
// after.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "resource/scan_source.h"

namespace pictrove {

// A bound of container_bounds.h reached: the top-level file stops here, with a warning.
struct BoundReached {
  std::string source;
  std::string reason;
};

// Reads the member's next bytes: a count, 0 at its end, or a negative PICTROVE_READ_* with
// `why`; raises BoundReached or ECancel.
using MemberRead = std::function<long(uint8_t* buffer, size_t size, std::string& why)>;

class MemberStream : public IScanSource {
 public:
  // `start`: the bytes read already; `size`: the member's size, -1 when unknown; `limit`: the
  // most bytes held at once.
  MemberStream(MemberRead read, std::vector<uint8_t> start, int64_t size, size_t limit);

  ByteView From(uint64_t& offset, size_t need, bool skipZeros) override;
  uint64_t SkipTo(uint64_t offset) override;
  size_t ReadAt(uint64_t offset, uint8_t* buffer, size_t count) override;
  size_t Capacity() const override;
  uint64_t SizeHint() const override { return size_; }

  // Why the member ended early: "" when it was read to its end; set by a failure of the
  // container (then `damaged` when it cannot be read on), by a bound (`bound`) or by cancel.
  std::string failure;
  bool damaged = false;
  std::optional<BoundReached> bound;
  bool cancelled = false;
  // An image ahead was longer than the read-ahead.
  bool cut() const { return cut_; }

 private:
  ByteView View(uint64_t offset, size_t length) const;
  void Drop(uint64_t offset);
  void Fill(uint64_t offset, size_t count);

  MemberRead read_;
  std::vector<uint8_t> bytes_;  // from base_ on
  uint64_t base_ = 0;
  const uint64_t size_;
  const size_t limit_;
  bool ended_ = false;
  bool cut_ = false;
};

}  // namespace pictrove
