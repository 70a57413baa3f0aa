// The bzip2 streams of Nullsoft installers, decoded as they are pulled. NSIS writes bzip2's
// blocks without its stream header and without CRCs: each block starts with a one-byte marker
// in the bit stream (0x31 a block, 0x17 the end of the stream), a block's 24-bit start pointer
// follows the marker at once, and the rest of a block is bzip2's. Memory is one block's worth
// (3.6 MB) whatever the length of the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pictrove::containers {

// Pulls compressed bytes: fills up to `size` bytes, returns the count, 0 when there is no more
// input, negative when reading failed (that value is passed through by Read).
using NsisFill = std::function<int64_t(unsigned char* buffer, size_t size)>;

class NsisBzip2Decoder {
 public:
  explicit NsisBzip2Decoder(NsisFill fill);

  // Up to `size` decoded bytes: a count > 0; 0 after the end marker; kDamaged when the data is
  // damaged (Error() says why); a negative value from fill passed through as it is. A failure
  // stays: every later call returns it again.
  int64_t Read(unsigned char* out, size_t size);
  // Why the stream is damaged; empty while it is not.
  const char* Error() const { return error_; }

  static constexpr int64_t kDamaged = -1000;

  // The most bytes a block holds before its runs of four are expanded (bzip2's level 9).
  static constexpr uint32_t kMaxBlock = 900000;

 private:
  // The next bits of the stream: `count` of them, the low bits of `buffer`, the first bit
  // highest. Past the end of the input, zero bits are put in (`padding`, the lowest); a stream
  // that uses one of them has ended early.
  struct Bits {
    uint64_t buffer = 0;
    int count = 0;
    int padding = 0;
  };
  enum class State { kBlockStart, kBlockOutput, kEnd, kFailed };

  // Reads the next marker and, for a block, the whole block into tt_.
  void StartBlock();
  // Reads a block's tables and symbols after its marker; false when it failed (state_ says so).
  bool ReadBlock(Bits& in);
  // Up to `size` bytes of the block read, its runs of four expanded.
  size_t Emit(unsigned char* out, size_t size);
  // Fills `in` to 57 bits or more, with zero bits past the end of the input.
  void Refill(Bits& in);
  // Gets the next piece of input; false at its end or when reading failed.
  bool Pull();
  // Ends decoding for `reason`; a stream that has run out of input has failed for that instead.
  void Fail(const Bits& in, const char* reason);

  NsisFill fill_;
  std::vector<unsigned char> input_;
  size_t inputNext_ = 0;
  size_t inputEnd_ = 0;
  bool inputDone_ = false;
  int64_t fillFailure_ = 0;
  Bits bits_;

  State state_ = State::kBlockStart;
  int64_t failure_ = 0;
  const char* error_ = "";

  // A block as read: each entry's low byte is a byte of the block; the inverse transform adds
  // in the upper 24 bits the index of the entry that follows it.
  std::unique_ptr<uint32_t[]> tt_;
  // Where the output of the block stands.
  uint32_t position_ = 0;
  uint32_t left_ = 0;
  uint32_t repeat_ = 0;
  int run_ = 0;
  int last_ = -1;
};

}  // namespace pictrove::containers
