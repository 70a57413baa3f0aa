#include "containers/nsis_bzip2.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace pictrove::containers {

namespace {

constexpr size_t kInputPiece = 64 * 1024;
constexpr unsigned kBlockMarker = 0x31;
constexpr unsigned kEndMarker = 0x17;
constexpr int kMaxTables = 6;
constexpr int kMaxCodeLength = 20;
constexpr int kGroupSize = 50;
// A selector for every 50 symbols of the largest block and its end, with bzip2's margin.
constexpr unsigned kMaxSelectors = 2 + NsisBzip2Decoder::kMaxBlock / kGroupSize;
// 256 byte values after the first as move-to-front positions, the two run symbols and the end.
constexpr int kMaxAlphabet = 258;

constexpr const char* kEndsEarly = "the input ends before the end marker";
constexpr const char* kReadFailed = "reading the input failed";
constexpr const char* kBadMarker = "a block starts with neither the block nor the end marker";
constexpr const char* kNoBytes = "a block uses no byte value";
constexpr const char* kBadTableCount = "a block has fewer than 2 or more than 6 Huffman tables";
constexpr const char* kBadSelectorCount = "a block's number of selectors is out of range";
constexpr const char* kBadSelector = "a selector names a Huffman table the block does not have";
constexpr const char* kBadLength = "a code length is outside 1 to 20";
constexpr const char* kNotPrefixCode = "a Huffman table's code lengths give more codes than fit";
constexpr const char* kNoSymbol = "a code decodes to no symbol";
constexpr const char* kNoSelectorLeft = "a block has more symbols than its selectors cover";
constexpr const char* kTooLong = "a block is longer than 900000 bytes";
constexpr const char* kBadStart = "a block's start pointer is not inside the block";

// The next `n` bits (1 to 24) of the `count` low bits of `buffer`, `count` being `n` or more.
inline uint32_t Peek(uint64_t buffer, int count, int n) {
  return static_cast<uint32_t>(buffer >> (count - n)) & ((uint32_t{1} << n) - 1);
}

// One Huffman table of a block. Codes are canonical: shorter codes first, and among codes of
// one length the lower symbol first. Codes of up to kFastBits bits are looked up at once by the
// next kFastBits bits; longer ones, which are rare, are found length by length.
class HuffmanTable {
 public:
  static constexpr int kFastBits = 10;

  // False when the lengths (each 1 to 20) give more codes than fit.
  bool Build(const uint8_t* lengths, int alphabet) {
    std::array<uint32_t, kMaxCodeLength + 1> counts{};
    for (int i = 0; i < alphabet; ++i) ++counts[lengths[i]];
    int32_t room = 1;
    for (int length = 1; length <= kMaxCodeLength; ++length) {
      room = room * 2 - static_cast<int32_t>(counts[length]);
      if (room < 0) return false;
    }
    uint32_t code = 0;
    uint32_t index = 0;
    longest_ = 0;
    for (int length = 1; length <= kMaxCodeLength; ++length) {
      first_[length] = code;
      offset_[length] = index;
      count_[length] = counts[length];
      index += counts[length];
      code = (code + counts[length]) << 1;
      if (counts[length] > 0) longest_ = length;
    }
    fast_.fill(0);
    std::array<uint32_t, kMaxCodeLength + 1> placed{};
    for (int symbol = 0; symbol < alphabet; ++symbol) {
      const int length = lengths[symbol];
      const uint32_t rank = placed[length]++;
      sorted_[offset_[length] + rank] = static_cast<uint16_t>(symbol);
      if (length > kFastBits) continue;
      const uint32_t start = (first_[length] + rank) << (kFastBits - length);
      const uint32_t end = start + (uint32_t{1} << (kFastBits - length));
      const auto entry = static_cast<uint16_t>(symbol << 5 | length);
      std::fill(fast_.begin() + start, fast_.begin() + end, entry);
    }
    return true;
  }

  // The next symbol, its bits taken off `count` (20 or more bits of `buffer`); -1 when the
  // bits start no code.
  int Decode(uint64_t buffer, int& count) const {
    const uint16_t entry = fast_[Peek(buffer, count, kFastBits)];
    if ((entry & 31) != 0) {
      count -= entry & 31;
      return entry >> 5;
    }
    for (int length = kFastBits + 1; length <= longest_; ++length) {
      const uint32_t rank = Peek(buffer, count, length) - first_[length];  // wraps when below the first
      if (rank < count_[length]) {
        count -= length;
        return sorted_[offset_[length] + rank];
      }
    }
    return -1;
  }

 private:
  // (symbol << 5 | length) of the code the next kFastBits bits start; 0 for a longer code.
  std::array<uint16_t, 1 << kFastBits> fast_{};
  // Per length: the first code, how many codes and where their symbols start in sorted_.
  std::array<uint32_t, kMaxCodeLength + 1> first_{};
  std::array<uint32_t, kMaxCodeLength + 1> count_{};
  std::array<uint32_t, kMaxCodeLength + 1> offset_{};
  std::array<uint16_t, kMaxAlphabet> sorted_{};
  int longest_ = 0;
};

}  // namespace

NsisBzip2Decoder::NsisBzip2Decoder(NsisFill fill) : fill_(std::move(fill)), input_(kInputPiece) {}

int64_t NsisBzip2Decoder::Read(unsigned char* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    if (state_ == State::kBlockOutput) {
      done += Emit(out + done, size - done);
      if (done == size) break;
      state_ = State::kBlockStart;
    }
    if (state_ == State::kBlockStart) StartBlock();
    if (state_ == State::kEnd || state_ == State::kFailed) break;
  }
  // A failure met after some bytes is told by the next call.
  if (done > 0) return static_cast<int64_t>(done);
  return state_ == State::kFailed ? failure_ : 0;
}

bool NsisBzip2Decoder::Pull() {
  if (inputDone_) return false;
  const int64_t got = fill_(input_.data(), input_.size());
  if (got <= 0) {
    inputDone_ = true;
    fillFailure_ = got;
    return false;
  }
  inputNext_ = 0;
  // A source that claims more than it was asked for is taken at the buffer's size.
  inputEnd_ = static_cast<size_t>(std::min<int64_t>(got, static_cast<int64_t>(input_.size())));
  return true;
}

void NsisBzip2Decoder::Refill(Bits& in) {
  if (in.count <= 55 && inputEnd_ - inputNext_ >= 8) {
    uint64_t word = 0;
    for (int i = 0; i < 8; ++i) word = word << 8 | input_[inputNext_ + i];
    const int bytes = (63 - in.count) >> 3;
    in.buffer = in.buffer << (8 * bytes) | word >> (64 - 8 * bytes);
    in.count += 8 * bytes;
    inputNext_ += bytes;
  }
  while (in.count <= 56) {
    if (inputNext_ == inputEnd_ && !Pull()) {
      in.buffer <<= 8;
      in.count += 8;
      in.padding += 8;
      continue;
    }
    in.buffer = in.buffer << 8 | input_[inputNext_++];
    in.count += 8;
  }
}

void NsisBzip2Decoder::Fail(const Bits& in, const char* reason) {
  state_ = State::kFailed;
  failure_ = kDamaged;
  error_ = reason;
  if (in.count >= in.padding) return;
  // The bits that were found wrong came after the input's end.
  error_ = fillFailure_ < 0 ? kReadFailed : kEndsEarly;
  if (fillFailure_ < 0) failure_ = fillFailure_;
}

void NsisBzip2Decoder::StartBlock() {
  Bits in = bits_;
  if (in.count < 8) Refill(in);
  const uint32_t marker = Peek(in.buffer, in.count, 8);
  in.count -= 8;
  bits_ = in;
  if (in.count < in.padding) return Fail(in, kEndsEarly);
  if (marker == kEndMarker) {
    state_ = State::kEnd;
    return;
  }
  if (marker != kBlockMarker) return Fail(in, kBadMarker);
  if (!ReadBlock(bits_)) return;
  state_ = State::kBlockOutput;
}

bool NsisBzip2Decoder::ReadBlock(Bits& bits) {
  Bits in = bits;
  const auto take = [&](int n) {
    if (in.count < n) Refill(in);
    const uint32_t value = Peek(in.buffer, in.count, n);
    in.count -= n;
    return value;
  };
  const auto fail = [&](const char* reason) {
    bits = in;
    Fail(in, reason);
    return false;
  };

  const uint32_t origin = take(24);

  // The byte values the block uses, in sixteen groups of sixteen.
  std::array<uint8_t, 256> byteOf{};
  int used = 0;
  const uint32_t groups = take(16);
  for (int group = 0; group < 16; ++group) {
    if ((groups & (0x8000u >> group)) == 0) continue;
    const uint32_t members = take(16);
    for (int i = 0; i < 16; ++i) {
      if ((members & (0x8000u >> i)) != 0) byteOf[used++] = static_cast<uint8_t>(group * 16 + i);
    }
  }
  if (used == 0) return fail(kNoBytes);
  const int alphabet = used + 2;
  const int endOfBlock = alphabet - 1;

  const auto tables = static_cast<int>(take(3));
  if (tables < 2 || tables > kMaxTables) return fail(kBadTableCount);
  const uint32_t selectors = take(15);
  if (selectors < 1 || selectors > kMaxSelectors) return fail(kBadSelectorCount);

  // Which table each group of 50 symbols uses: move-to-front positions, each in unary.
  std::array<uint8_t, kMaxSelectors> selector;
  std::array<uint8_t, kMaxTables> recent = {0, 1, 2, 3, 4, 5};
  for (uint32_t s = 0; s < selectors; ++s) {
    int position = 0;
    while (take(1) != 0) {
      if (++position >= tables) return fail(kBadSelector);
    }
    const uint8_t table = recent[position];
    for (; position > 0; --position) recent[position] = recent[position - 1];
    recent[0] = table;
    selector[s] = table;
  }

  // Each table's code lengths: a 5-bit start, then per symbol steps of one up or down until a 0.
  std::array<HuffmanTable, kMaxTables> huffman;
  for (int t = 0; t < tables; ++t) {
    std::array<uint8_t, kMaxAlphabet> lengths;
    int length = static_cast<int>(take(5));
    for (int symbol = 0; symbol < alphabet; ++symbol) {
      for (;;) {
        if (length < 1 || length > kMaxCodeLength) return fail(kBadLength);
        if (take(1) == 0) break;
        length += take(1) == 0 ? 1 : -1;
      }
      lengths[symbol] = static_cast<uint8_t>(length);
    }
    if (!huffman[t].Build(lengths.data(), alphabet)) return fail(kNotPrefixCode);
  }

  if (!tt_) tt_ = std::make_unique_for_overwrite<uint32_t[]>(kMaxBlock);
  uint32_t* const tt = tt_.get();
  std::array<uint32_t, 256> counts{};
  // Move-to-front positions of the used values, as indexes into byteOf.
  std::array<uint8_t, 256> order;
  for (int i = 0; i < 256; ++i) order[i] = static_cast<uint8_t>(i);
  uint32_t size = 0;
  // A run of the front value, its length in bijective base 2 (RUNA a 1 digit, RUNB a 2).
  uint32_t run = 0;
  uint32_t digit = 1;
  uint32_t group = 0;
  int inGroup = 0;
  const HuffmanTable* table = nullptr;
  for (;;) {
    if (inGroup == 0) {
      if (group == selectors) return fail(kNoSelectorLeft);
      // Symbols decoded from bits past the input's end are not taken further than one group.
      if (in.count < in.padding) return fail(kEndsEarly);
      table = &huffman[selector[group++]];
      inGroup = kGroupSize;
    }
    --inGroup;
    if (in.count < kMaxCodeLength) Refill(in);
    const int symbol = table->Decode(in.buffer, in.count);
    if (symbol < 0) return fail(kNoSymbol);
    if (symbol <= 1) {
      run += digit << symbol;
      digit <<= 1;
      if (run > kMaxBlock) return fail(kTooLong);  // keeps `digit` far from overflowing too
      continue;
    }
    if (run > 0) {
      if (run > kMaxBlock - size) return fail(kTooLong);
      const uint8_t value = byteOf[order[0]];
      counts[value] += run;
      std::fill(tt + size, tt + size + run, value);
      size += run;
      run = 0;
      digit = 1;
    }
    if (symbol == endOfBlock) break;
    if (size == kMaxBlock) return fail(kTooLong);
    // Symbols 2 and up are move-to-front positions 1 and up (RUNA and RUNB take position 0).
    const int position = symbol - 1;
    const uint8_t front = order[position];
    std::memmove(order.data() + 1, order.data(), position);
    order[0] = front;
    const uint8_t value = byteOf[front];
    ++counts[value];
    tt[size++] = value;
  }
  if (in.count < in.padding) return fail(kEndsEarly);
  if (origin >= size) return fail(kBadStart);
  bits = in;

  // The inverse transform: every entry gets the index of the entry that follows it.
  std::array<uint32_t, 256> next;
  uint32_t sum = 0;
  for (int value = 0; value < 256; ++value) {
    next[value] = sum;
    sum += counts[value];
  }
  for (uint32_t i = 0; i < size; ++i) tt[next[tt[i] & 0xFF]++] |= i << 8;
  position_ = tt[origin] >> 8;
  left_ = size;
  repeat_ = 0;
  run_ = 0;
  last_ = -1;
  return true;
}

// Four equal bytes are followed by a count of further copies (0 to 255); a block may end
// after the four without one.
size_t NsisBzip2Decoder::Emit(unsigned char* out, size_t size) {
  const uint32_t* const tt = tt_.get();
  uint32_t position = position_;
  uint32_t left = left_;
  uint32_t repeat = repeat_;
  int run = run_;
  int last = last_;
  size_t done = 0;
  while (done < size) {
    if (repeat > 0) {
      const size_t copies = std::min<size_t>(repeat, size - done);
      std::memset(out + done, last, copies);
      done += copies;
      repeat -= static_cast<uint32_t>(copies);
      continue;
    }
    if (left == 0) break;
    const uint32_t entry = tt[position];
    position = entry >> 8;
    --left;
    const int value = static_cast<int>(entry & 0xFF);
    if (run == 4) {
      repeat = static_cast<uint32_t>(value);
      run = 0;
      continue;
    }
    run = value == last ? run + 1 : 1;
    last = value;
    out[done++] = static_cast<unsigned char>(value);
  }
  position_ = position;
  left_ = left;
  repeat_ = repeat;
  run_ = run;
  last_ = last;
  return done;
}

}  // namespace pictrove::containers
