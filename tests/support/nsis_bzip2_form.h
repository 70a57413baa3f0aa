// Streams in NSIS's bzip2 form made from libbz2's: libbz2 compresses, and the blocks' bits are
// copied into a stream without the "BZh" header and the CRCs, each block behind a 0x31 byte
// and the whole behind a 0x17 byte, as Nullsoft installers hold them.
#pragma once

#include <bzlib.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pictrove::test {

// Writes bits first bit highest, as bzip2 does; the last byte is filled up with zero bits.
class BitWriter {
 public:
  void Put(uint64_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) PutBit(static_cast<int>(value >> i & 1));
  }
  // A string of '0' and '1'; anything else (spaces) is passed over.
  void PutString(const char* bits) {
    for (; *bits != '\0'; ++bits) {
      if (*bits == '0' || *bits == '1') PutBit(*bits - '0');
    }
  }
  void PutBit(int bit) {
    if (used_ % 8 == 0) bytes_.push_back(0);
    if (bit != 0) bytes_.back() |= static_cast<unsigned char>(0x80 >> used_ % 8);
    ++used_;
  }
  const std::vector<unsigned char>& Bytes() const { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
  uint64_t used_ = 0;
};

inline std::vector<unsigned char> Bzip2Compress(const std::vector<unsigned char>& data, int level) {
  std::vector<unsigned char> out(data.size() + data.size() / 50 + 1024);
  auto size = static_cast<unsigned>(out.size());
  char none = 0;  // libbz2 refuses a null source, even of no bytes
  char* source = data.empty() ? &none : reinterpret_cast<char*>(const_cast<unsigned char*>(data.data()));
  const int status = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size, source,
                                              static_cast<unsigned>(data.size()), level, 0, 0);
  if (status != BZ_OK) throw std::runtime_error("libbz2 could not compress: " + std::to_string(status));
  out.resize(size);
  return out;
}

// NSIS's form of a stream libbz2 made. The block and end magics are found wherever they lie
// in the bits, as bzip2recover finds them (blocks are not byte aligned).
inline std::vector<unsigned char> NsisForm(const std::vector<unsigned char>& bzip2) {
  constexpr uint64_t kBlockMagic = 0x314159265359;
  constexpr uint64_t kEndMagic = 0x177245385090;
  constexpr uint64_t kMask = (uint64_t{1} << 48) - 1;
  constexpr uint64_t kHeaderBits = 32;  // "BZh" and the level digit
  const auto bit = [&](uint64_t at) { return bzip2[at / 8] >> (7 - at % 8) & 1; };

  // Where each magic starts, the end magic last.
  std::vector<uint64_t> starts;
  uint64_t window = 0;
  const uint64_t total = uint64_t{bzip2.size()} * 8;
  bool ended = false;
  for (uint64_t at = kHeaderBits; at < total && !ended; ++at) {
    window = (window << 1 | bit(at)) & kMask;
    if (at + 1 - kHeaderBits < 48) continue;
    if (window == kBlockMagic || window == kEndMagic) starts.push_back(at + 1 - 48);
    ended = window == kEndMagic;
  }
  if (!ended || starts.front() != kHeaderBits) throw std::runtime_error("not a bzip2 stream");

  BitWriter out;
  for (size_t block = 0; block + 1 < starts.size(); ++block) {
    out.Put(0x31, 8);
    // After the magic: the block's CRC (32 bits) and its randomised flag (1 bit), dropped.
    for (uint64_t at = starts[block] + 48 + 32 + 1; at < starts[block + 1]; ++at) out.PutBit(bit(at));
  }
  out.Put(0x17, 8);
  return out.Bytes();
}

}  // namespace pictrove::test
