// The LZW string table of the GIF encoder.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

namespace pictrove {

// Codes 0..4095; code width 3..12 bits. Entry c (FFirstCode <= c < FNextCode) is the string
// of entry FPrefix[c] followed by the pixel index FSuffix[c].
//
// Lookup: the table is defined by a linear search upward from the larger of FFirstCode and
// code + 1 for the first entry with the given prefix and suffix. The encoder never adds a
// (prefix, suffix) pair that is already present, and an entry always has a larger code than
// its prefix, so that search has at most one candidate. FindEntry finds the same entry in
// constant time through an open-addressing hash of (prefix, suffix) pairs, and the encoded
// output is byte for byte what the linear search gives.
class TCodeTable {
 public:
  static constexpr int32_t kMaxCodes = 4096;
  static constexpr uint8_t kMaxCodeWidth = 12;

  TCodeTable() { Reset(3); }

  // Empties the table for codes of `width` bits: the first code assigned is
  // 2^(width - 1) + 2 (the clear code plus two).
  void Reset(uint8_t width);

  // Stores (prefix, suffix) as code FNextCode. The width grows by one when FNextCode then
  // exceeds 2^width; at 4096 codes the table is full and the width stays.
  void AddEntry(uint16_t prefix, uint8_t suffix) {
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

  // The code of the entry (code, pixel), or -1. A miss remembers where the pair would go:
  // the encoder adds exactly that pair next, and AddEntry then needs no second probe.
  int32_t FindEntry(uint16_t code, uint8_t pixel) {
    const uint32_t key = Key(code, pixel);
    for (uint32_t slot = Hash(key);; slot = (slot + 1) & kSlotMask) {
      const uint32_t entry = FSlots[slot];
      if (entry == kEmptySlot) {
        FMissKey = key;
        FMissSlot = slot;
        return -1;
      }
      if (entry >> kCodeBits == key) return static_cast<int32_t>(entry & kCodeMask);
    }
  }

  uint8_t CodeWidth() const { return FCodeWidth; }
  bool Full() const { return FFull; }
  uint16_t FirstCode() const { return FFirstCode; }
  uint16_t NextCode() const { return FNextCode; }
  uint16_t Prefix(int32_t code) const { return FPrefix.at(code); }
  uint8_t Suffix(int32_t code) const { return static_cast<uint8_t>(FSuffix.at(code)); }

 private:
  // Slots hold (key << 12) | code; a stored code is at least 4, so a slot of 0 is empty.
  // 8192 slots for at most 4096 entries keep the probe sequences short.
  static constexpr uint32_t kCodeBits = 12;
  static constexpr uint32_t kCodeMask = (1u << kCodeBits) - 1;
  static constexpr uint32_t kSlotBits = 13;
  static constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
  static constexpr uint32_t kEmptySlot = 0;
  static constexpr uint32_t kNoKey = 0xFFFFFFFFu;  // keys have 20 bits

  static uint32_t Key(uint16_t code, uint8_t pixel) { return uint32_t{code} << 8 | pixel; }
  static uint32_t Hash(uint32_t key) { return (key * 0x9E3779B1u) >> (32 - kSlotBits); }

  std::array<uint16_t, kMaxCodes> FSuffix{};
  std::array<uint16_t, kMaxCodes> FPrefix{};
  std::array<uint32_t, 1u << kSlotBits> FSlots{};
  uint8_t FCodeWidth = 0;
  bool FFull = false;
  uint16_t FFirstCode = 0;
  uint16_t FNextCode = 0;
  uint32_t FMissKey = kNoKey;
  uint32_t FMissSlot = 0;
};

}  // namespace pictrove
