// A container member's bytes: a view and what keeps it alive. Bytes decompressed for the
// member are its own; bytes shared with something else (a nested container walked from them)
// stay valid as long as any holder keeps them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/byte_view.h"

namespace pictrove {

class MemberBytes {
 public:
  MemberBytes() = default;
  explicit MemberBytes(std::vector<uint8_t> bytes)
      : owned_(std::make_shared<std::vector<uint8_t>>(std::move(bytes))), view_(*owned_), keep_(owned_) {}
  MemberBytes(ByteView view, std::shared_ptr<const void> keep) : view_(view), keep_(std::move(keep)) {}

  ByteView View() const { return view_; }
  size_t Size() const { return view_.Size(); }

  // The same bytes, held by one more holder.
  MemberBytes Share() const { return MemberBytes(view_, keep_); }
  // `length` of them from `offset` (checked against the view), held by one more holder.
  MemberBytes Part(uint64_t offset, uint64_t length) const {
    return MemberBytes(view_.Sub(static_cast<int64_t>(offset), length), keep_);
  }

  // The bytes as a vector of the caller's: moved out when this is their only holder, else
  // copied. This object is empty afterwards.
  std::vector<uint8_t> Take() {
    std::vector<uint8_t> out;
    if (owned_ && owned_.use_count() == 2 && keep_ == owned_) {  // owned_ and keep_ themselves
      out = std::move(*owned_);
    } else if (!view_.Empty()) {
      const uint8_t* data = view_.Bytes(0, view_.Size());
      out.assign(data, data + view_.Size());
    }
    *this = MemberBytes();
    return out;
  }

 private:
  std::shared_ptr<std::vector<uint8_t>> owned_;  // set when the bytes were made for this member
  ByteView view_;
  std::shared_ptr<const void> keep_;
};

}  // namespace pictrove
