#include "codecs/gif/code_table.h"

#include <cassert>

namespace pictrove {

void TCodeTable::Reset(uint8_t width) {
  assert(width >= 3 && width <= kMaxCodeWidth);
  FCodeWidth = width;
  FFirstCode = FNextCode = static_cast<uint16_t>((1u << (width - 1)) + 2);
  FFull = false;
  FPrefix.fill(0);
  FSuffix.fill(0);
  FSlots.fill(kEmptySlot);
  FMissKey = kNoKey;
}

void TCodeTable::AddEntry(uint16_t prefix, uint8_t suffix) {
  assert(!FFull);
  FPrefix[FNextCode] = prefix;
  FSuffix[FNextCode] = suffix;
  const uint32_t key = Key(prefix, suffix);
  uint32_t slot = key == FMissKey ? FMissSlot : Hash(key);
  while (FSlots[slot] != kEmptySlot) slot = (slot + 1) & kSlotMask;
  FMissKey = kNoKey;
  FSlots[slot] = key << kCodeBits | FNextCode;
  ++FNextCode;
  if (FNextCode == kMaxCodes) {
    FFull = true;
  } else if (FNextCode > 1u << FCodeWidth) {
    ++FCodeWidth;
  }
}

}  // namespace pictrove
