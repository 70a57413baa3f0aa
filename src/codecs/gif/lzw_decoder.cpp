#include "codecs/gif/lzw_decoder.h"

#include <array>
#include <cstring>
#include <memory>

#include "codecs/gif/gif_errors.h"

namespace pictrove {
namespace {

constexpr int32_t kMaxCodes = 4096;     // codes 0..4095
constexpr uint32_t kMaxCodeWidth = 12;  // code width m + 1 .. 12 bits
constexpr uint32_t kNoCode = 0xFFFF;        // no previous code: the start, or after Clear
constexpr uint32_t kNotStored = 0xFFFFFFFF;  // an entry whose string is not in the output

// Fixed-size decoder state. Entry c is the string of entry FPrefix[c] followed by FSuffix[c];
// FFirst and FLength describe the whole string (length 1..4096). An entry's string is also
// in the output already, at FOffset[c] (kNotStored when it lies past the capacity): the
// previous code's string followed by the first pixel of the code that made the entry.
struct TLzwTables {
  std::array<uint16_t, kMaxCodes> FPrefix;
  std::array<uint8_t, kMaxCodes> FSuffix;
  std::array<uint8_t, kMaxCodes> FFirst;
  std::array<uint16_t, kMaxCodes> FLength;
  std::array<uint32_t, kMaxCodes> FOffset;
};

// Reads codes of up to 12 bits, least significant bit first, from contiguous bytes.
class TCodeReader {
 public:
  explicit TCodeReader(ByteView data) : FData(data.Bytes(0, data.Size())), FSize(data.Size()) {}

  // False when fewer than `width` bits remain: the data has ended.
  bool Read(uint32_t width, uint32_t& code) {
    while (FBitCount < width) {
      if (FPosition == FSize) return false;
      FBits |= uint64_t{FData[FPosition++]} << FBitCount;
      FBitCount += 8;
    }
    code = static_cast<uint32_t>(FBits & ((1u << width) - 1));
    FBits >>= width;
    FBitCount -= width;
    return true;
  }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPosition = 0;
  uint64_t FBits = 0;
  uint32_t FBitCount = 0;
};

// Writes the string of `code` at output position `count`; only what fits the capacity is
// stored.
inline void PutString(const TLzwTables& t, uint32_t code, const TLzwOutput& output, uint64_t count) {
  const uint32_t length = t.FLength[code];
  if (length == 1) {
    if (count < output.capacity) output.pixels[count] = t.FSuffix[code];
    return;
  }
  const uint32_t offset = t.FOffset[code];
  if (offset != kNotStored && count + length <= output.capacity) {
    // A copy of the earlier output, forward and byte by byte where it overlaps itself (a code
    // equal to the next free code ends with the byte it starts with).
    uint8_t* dst = output.pixels + count;
    const uint8_t* src = output.pixels + offset;
    if (count - offset >= length && length > 16) {
      std::memcpy(dst, src, length);
    } else {
      for (uint32_t i = 0; i < length; ++i) dst[i] = src[i];
    }
    return;
  }
  // A string that runs past the capacity: walked back from its last pixel, keeping what fits.
  uint32_t c = code;
  for (uint64_t pos = count + length; pos-- > count; c = t.FPrefix[c]) {
    if (pos < output.capacity) output.pixels[pos] = t.FSuffix[c];
  }
}

}  // namespace

uint64_t LzwDecode(ByteView data, uint8_t codeSize, const TLzwOutput& output) {
  if (codeSize < 2 || codeSize > 9) throw EGifException("Bad code Size");
  const uint32_t clearCode = 1u << codeSize;
  const uint32_t endCode = clearCode + 1;
  // Literal codes are colour indexes; a code size of 9 leaves codes 256..511 without one.
  const uint32_t literalCodes = clearCode < 256 ? clearCode : 256;

  auto tables = std::make_unique<TLzwTables>();
  TLzwTables& t = *tables;
  for (uint32_t c = 0; c < literalCodes; ++c) {
    t.FPrefix[c] = 0;
    t.FSuffix[c] = static_cast<uint8_t>(c);
    t.FFirst[c] = static_cast<uint8_t>(c);
    t.FLength[c] = 1;
  }
  t.FOffset.fill(kNotStored);

  // Data that does not begin with Clear is decoded as if it did.
  uint32_t width = codeSize + 1;
  uint32_t nextCode = endCode + 1;
  uint32_t limit = 1u << width;
  bool full = false;
  bool afterClear = false;
  uint32_t prev = kNoCode;
  uint64_t prevOffset = 0;  // where the previous code's string was written
  uint64_t count = 0;

  TCodeReader reader(data);
  uint32_t code;
  while (reader.Read(width, code)) {
    if (code == clearCode) {
      width = codeSize + 1;
      nextCode = endCode + 1;
      limit = 1u << width;
      full = false;
      afterClear = true;
      prev = kNoCode;
      continue;
    }
    if (code == endCode) {
      if (afterClear) throw EGifException("Bad code");
      break;
    }
    afterClear = false;

    if (prev == kNoCode) {
      // The first code after Clear: a single pixel; a code not yet defined counts as 0.
      if (code >= nextCode) code = 0;
      if (code >= literalCodes) throw EGifException("Bad code");
      PutString(t, code, output, count);
    } else if (full) {
      // A full table stays as it is until the next Clear: its codes are read at width 12 and
      // no entry is added (every 12-bit code is then below the next free code).
      if (code < clearCode && code >= literalCodes) throw EGifException("Bad code");
      PutString(t, code, output, count);
    } else {
      if (code > nextCode || (code < clearCode && code >= literalCodes)) {
        throw EGifException("Bad code");
      }
      // For code == nextCode (the string of prev followed by its own first pixel) the entry
      // must exist before it is written out; otherwise it is added after.
      const uint8_t firstPixel = code == nextCode ? t.FFirst[prev] : t.FFirst[code];
      t.FPrefix[nextCode] = static_cast<uint16_t>(prev);
      t.FSuffix[nextCode] = firstPixel;
      t.FFirst[nextCode] = t.FFirst[prev];
      t.FLength[nextCode] = static_cast<uint16_t>(t.FLength[prev] + 1);
      t.FOffset[nextCode] = count + 1 <= output.capacity && prevOffset < kNotStored
                                ? static_cast<uint32_t>(prevOffset)
                                : kNotStored;
      PutString(t, code, output, count);
      if (++nextCode == limit) {
        if (width < kMaxCodeWidth) {
          ++width;
          limit <<= 1;
        } else {
          full = true;
        }
      }
    }
    prevOffset = count;
    count += t.FLength[code];
    if (count >= output.overflowLimit) throw EIndexOutOfBounds();
    prev = code;
  }
  return count;
}

}  // namespace pictrove
