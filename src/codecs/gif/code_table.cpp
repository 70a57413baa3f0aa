/*
 * Empties the LZW table for a new code width and forgets any remembered miss.
 */
#include "codecs/gif/code_table.h"

#include <cassert>

namespace pictrove {

void TCodeTable::Reset(uint8_t width) {
  assert(width >= 3 && width <= kMaxCodeWidth);
  FCodeWidth = width;
  // Width 9 gives first code 258.
  FFirstCode = FNextCode = static_cast<uint16_t>((1u << (width - 1)) + 2);
  FFull = false;
  FPrefix.fill(0);
  FSuffix.fill(0);
  FSlots.fill(kEmptySlot);
  FMissKey = kNoKey;
}

}  // namespace pictrove
