// Fuzzes NSIS's bzip2 decoder. The first input byte chooses the sizes of the pieces the input
// is given in (bits 0-1) and the output read in (bits 2-3), a second decoding in large pieces
// whose bytes and end must be the same (bit 4), and a read failure halfway through the input
// (bit 5). The rest is the stream. The output (4 MiB, 256 KiB when compared) and the number of
// reads are capped so that a block of long runs costs the fuzzer little time. Run with a file
// argument to replay.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "containers/nsis_bzip2.h"

namespace {

using pictrove::containers::NsisBzip2Decoder;

constexpr size_t kPieces[] = {1, 3, 4096, 65536};
constexpr int64_t kReadFailure = -3;

struct Outcome {
  std::vector<unsigned char> bytes;  // kept only when asked
  size_t total = 0;
  int64_t last = 1;  // the Read result that ended the decoding; > 0 when the cap did
};

Outcome Decode(const uint8_t* data, size_t size, size_t inPiece, size_t outPiece, bool failHalfway, size_t cap,
               bool keep) {
  size_t given = 0;
  const size_t available = failHalfway ? size / 2 : size;
  NsisBzip2Decoder decoder([&](unsigned char* buffer, size_t room) -> int64_t {
    if (given == available && failHalfway) return kReadFailure;
    const size_t n = std::min({room, inPiece, available - given});
    std::copy_n(data + given, n, buffer);
    given += n;
    return static_cast<int64_t>(n);
  });
  Outcome outcome;
  // Kept bytes are read in place; others all into one piece.
  std::vector<unsigned char> out(keep ? cap + outPiece : outPiece);
  size_t reads = 0;
  while (outcome.total < cap && ++reads < (size_t{1} << 16)) {
    unsigned char* const piece = out.data() + (keep ? outcome.total : 0);
    const int64_t got = decoder.Read(piece, outPiece);
    if (got <= 0) {
      outcome.last = got;
      break;
    }
    if (static_cast<size_t>(got) > outPiece) __builtin_trap();
    outcome.total += static_cast<size_t>(got);
  }
  if (keep) {
    out.resize(outcome.total);
    outcome.bytes = std::move(out);
  }
  if (outcome.last <= 0) {
    unsigned char piece[1];
    const bool damaged = outcome.last == NsisBzip2Decoder::kDamaged;
    if (outcome.last != 0 && !damaged && !(failHalfway && outcome.last == kReadFailure)) __builtin_trap();
    if ((outcome.last == 0) != (decoder.Error()[0] == '\0')) __builtin_trap();  // a failure says why
    if (decoder.Read(piece, sizeof piece) != outcome.last) __builtin_trap();    // the end stays
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t options = data[0];
  ++data;
  --size;
  const size_t inPiece = kPieces[options & 3];
  const size_t outPiece = kPieces[options >> 2 & 3];
  const bool compare = (options & 16) != 0;
  const bool failHalfway = (options & 32) != 0;
  const size_t cap = compare ? size_t{256} << 10 : size_t{4} << 20;

  const Outcome first = Decode(data, size, inPiece, outPiece, failHalfway, cap, compare);
  if (!compare) return 0;
  const Outcome second = Decode(data, size, 65536, 65536, failHalfway, cap, true);
  const size_t common = std::min(first.total, second.total);
  if (!std::equal(first.bytes.begin(), first.bytes.begin() + common, second.bytes.begin())) __builtin_trap();
  if (first.last <= 0 && second.last <= 0 && (first.last != second.last || first.total != second.total)) {
    __builtin_trap();
  }
  return 0;
}
