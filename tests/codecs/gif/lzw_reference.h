// The encoder's string table in its plain form: entries found by a linear search
// upward from the larger of the first code and code + 1. Our encoder finds them by hashing and
// must write the same bytes; this literal version also logs every code with its width.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace pictrove::test {

struct LoggedCode {
  uint32_t code;
  uint32_t width;
};

struct ReferenceLzw {
  std::vector<uint8_t> bytes;  // the packed codes, without sub-block lengths
  std::vector<LoggedCode> codes;
};

inline ReferenceLzw ReferenceEncode(const std::vector<uint8_t>& p, uint32_t m) {
  ReferenceLzw out;
  std::vector<uint32_t> prefix(4096), suffix(4096);
  uint32_t width = 0, firstCode = 0, nextCode = 0;
  bool full = false;
  uint32_t bitBuffer = 0, bitCount = 0;
  auto reset = [&] {
    width = m + 1;
    firstCode = nextCode = (1u << m) + 2;
    full = false;
  };
  auto add = [&](uint32_t pre, uint32_t suf) {
    prefix[nextCode] = pre;
    suffix[nextCode] = suf;
    ++nextCode;
    if (nextCode == 4096) full = true;
    else if (nextCode > (1u << width)) ++width;
  };
  auto find = [&](uint32_t code, uint32_t pixel) -> int {
    for (uint32_t c = std::max(firstCode, code + 1); c < nextCode; ++c) {
      if (prefix[c] == code && suffix[c] == pixel) return static_cast<int>(c);
    }
    return -1;
  };
  auto put = [&](uint32_t code) {
    out.codes.push_back({code, width});
    bitBuffer |= code << bitCount;
    bitCount += width;
    while (bitCount >= 8) {
      out.bytes.push_back(static_cast<uint8_t>(bitBuffer));
      bitBuffer >>= 8;
      bitCount -= 8;
    }
  };
  const uint32_t clear = 1u << m;
  reset();
  put(clear);
  put(p[0]);
  uint32_t prev = p[0];
  size_t i = 1;
  while (i < p.size()) {
    const uint32_t k = p[i++];
    add(prev, k);
    uint32_t cur = k;
    for (int code; i < p.size() && (code = find(cur, p[i])) >= 0; ++i) cur = static_cast<uint32_t>(code);
    put(cur);
    prev = cur;
    if (full && i < p.size()) {
      put(clear);
      reset();
      put(p[i]);
      prev = p[i++];
    }
  }
  put(clear + 1);
  if (bitCount > 0) out.bytes.push_back(static_cast<uint8_t>(bitBuffer));
  return out;
}

}  // namespace pictrove::test
