/*
 * Lends each borrower a free kept buffer of the thread, marked lent until the borrower's
 * destruction gives it back, or allocates bytes for the borrower alone when none is free or the
 * size passes kKeptSize. A move hands the buffer on.
 */
#include "platform/scratch_bytes.h"

#include <algorithm>
#include <array>
#include <bit>

namespace pictrove {

namespace {

struct KeptBuffer {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
  bool lent = false;
};

thread_local std::array<KeptBuffer, TScratchBytes::kKeptBuffers> tKept;

}  // namespace

TScratchBytes::TScratchBytes(size_t size) : FSize(size) {
  const auto free = std::ranges::find(tKept, false, &KeptBuffer::lent);
  if (free == tKept.end() || size > kKeptSize) {
    FOwn = std::make_unique_for_overwrite<uint8_t[]>(size);
    FData = FOwn.get();
    return;
  }
  if (free->size < size) {
    // Grown to a power of two, so that a few growths serve every size that is kept.
    free->data.reset();
    free->size = 0;
    // For example, 5000 bytes grow the buffer to 8192, 100 bytes to the floor of 4096, and 600 KiB
    // to kKeptSize.
    const size_t grown = std::min(kKeptSize, std::bit_ceil(std::max<size_t>(size, 4096)));
    free->data = std::make_unique_for_overwrite<uint8_t[]>(grown);
    free->size = grown;
  }
  free->lent = true;
  FKept = static_cast<int>(free - tKept.begin());
  FData = free->data.get();
}

TScratchBytes::TScratchBytes(TScratchBytes&& other) noexcept
    : FOwn(std::move(other.FOwn)), FData(other.FData), FSize(other.FSize), FKept(other.FKept) {
  other.FData = nullptr;
  other.FSize = 0;
  // With FKept at -1, the moved-from object's destructor gives nothing back, so the buffer stays
  // lent to the new owner.
  other.FKept = -1;
}

TScratchBytes::~TScratchBytes() {
  if (FKept >= 0) tKept[static_cast<size_t>(FKept)].lent = false;
}

}  // namespace pictrove
