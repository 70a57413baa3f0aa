// A GIF colour table of up to 256 entries, kept both as file triples and as colour values.
#pragma once

#include <array>
#include <cstdint>

namespace pictrove {

class TColorTable {
 public:
  static constexpr int32_t kMaxColors = 256;

  // Count 0 or 2: black and white; 16: the sixteen standard colours; 256: a grey ramp;
  // any other count leaves the entries zero. FCount is then `count`.
  explicit TColorTable(int32_t count);

  int32_t Count() const { return FCount; }
  void SetCount(int32_t count) { FCount = count; }

  // Entry colours as platform colour values, 0x00BBGGRR (red in the low byte).
  uint32_t Value(int32_t index) const { return FValues.at(index); }
  void SetValue(int32_t index, uint32_t value) { FValues.at(index) = value; }

  // Entry colours as R, G, B bytes in file order (3 * kMaxColors bytes).
  const uint8_t* Triples() const { return FTriples.data(); }
  uint8_t* Triples() { return FTriples.data(); }

  // The index of `value` searching from entry FCount - 1 down to 0, or -1.
  int32_t IndexOf(uint32_t value) const;

  // Raises FCount to the next power of two (0, 1 and 2 stay as they are; at most 256).
  void RoundUpCount();
  // Sets the triples of entries 0..FCount-1 from their colour values.
  void ValuesToTriples();
  // Sets the colour values of entries 0..FCount-1 from their triples (after a read).
  void TriplesToValues();

 private:
  int32_t FCount = 0;
  std::array<uint8_t, 3 * kMaxColors> FTriples{};
  std::array<uint32_t, kMaxColors> FValues{};
};

// log2 of a colour table size 2, 4, ..., 256; 0 for any other count.
int32_t ColorCountBits(int32_t count);

}  // namespace pictrove
