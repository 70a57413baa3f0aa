// NSIS's bzip2 decoder against libbz2: what libbz2 compressed, in NSIS's form, decodes to the
// original bytes, in any size of pieces; damaged streams fail cleanly for the right reason.
#include "containers/nsis_bzip2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/nsis_bzip2_form.h"

namespace pictrove::containers {
namespace {

using Bytes = std::vector<unsigned char>;
using test::BitWriter;
using test::Bzip2Compress;
using test::NsisForm;

// The most bytes one block can give: 900000 bytes, all of them runs of four and a count of 255.
constexpr size_t kMostFromOneBlock = NsisBzip2Decoder::kMaxBlock / 5 * 259;

struct Decoded {
  Bytes bytes;
  int64_t last = 0;  // the Read result that ended the decoding
  std::string error;
};

// Decodes `stream` given to the decoder `inPiece` bytes at a time and read `outPiece` bytes at
// a time, until the end, a failure or more than `limit` bytes.
Decoded Decode(const Bytes& stream, size_t inPiece = 64 * 1024, size_t outPiece = 64 * 1024, size_t limit = SIZE_MAX) {
  size_t given = 0;
  NsisBzip2Decoder decoder([&](unsigned char* buffer, size_t size) {
    const size_t n = std::min({size, inPiece, stream.size() - given});
    std::copy_n(stream.begin() + given, n, buffer);
    given += n;
    return static_cast<int64_t>(n);
  });
  Decoded decoded;
  Bytes piece(outPiece);
  for (;;) {
    decoded.last = decoder.Read(piece.data(), piece.size());
    if (decoded.last <= 0 || decoded.bytes.size() > limit) break;
    decoded.bytes.insert(decoded.bytes.end(), piece.begin(), piece.begin() + decoded.last);
  }
  decoded.error = decoder.Error();
  // The end and a failure stay.
  if (decoded.last <= 0) {
    EXPECT_EQ(decoder.Read(piece.data(), piece.size()), decoded.last);
  }
  return decoded;
}

Bytes Random(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

// Words of an English-like text, 6 to 10 letters, from a vocabulary of a few hundred.
Bytes Text(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> words(300);
  for (std::string& word : words) {
    word.resize(6 + random() % 5);
    for (char& c : word) c = static_cast<char>('a' + random() % 26);
  }
  Bytes bytes;
  while (bytes.size() < size) {
    const std::string& word = words[random() % words.size()];
    bytes.insert(bytes.end(), word.begin(), word.end());
    bytes.push_back(random() % 12 == 0 ? '\n' : ' ');
  }
  bytes.resize(size);
  return bytes;
}

// Runs of every length from 1 to 300 (runs of four and a count: 4, 5, 259, 260 and the rest),
// a few long ones, and a long run of zeros that becomes long runs of RUNA and RUNB.
Bytes Runs() {
  Bytes bytes;
  for (size_t length = 1; length <= 300; ++length) {
    bytes.insert(bytes.end(), length, static_cast<unsigned char>(length));
  }
  for (size_t length : {1000, 4096, 70000}) bytes.insert(bytes.end(), length, 'x');
  bytes.insert(bytes.end(), 1500000, 0);
  return bytes;
}

// Text, random bytes and runs, more than three blocks of level 9.
Bytes Mixed(size_t size) {
  Bytes bytes;
  for (unsigned round = 0; bytes.size() < size; ++round) {
    const Bytes text = Text(200000, round);
    const Bytes random = Random(50000, round);
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.insert(bytes.end(), random.begin(), random.end());
    bytes.insert(bytes.end(), 30000 + round, static_cast<unsigned char>(round));
  }
  return bytes;
}

// Text, random bytes and a run, two blocks of level 1: a stream to damage.
Bytes TwoBlocks() {
  Bytes bytes = Text(110000, 6);
  const Bytes random = Random(20000, 6);
  bytes.insert(bytes.end(), random.begin(), random.end());
  bytes.insert(bytes.end(), 5000, 'z');
  return bytes;
}

TEST(NsisBzip2, DecodesWhatLibbz2Compressed) {
  const struct {
    const char* name;
    Bytes data;
  } cases[] = {
      {"empty", {}},
      {"one byte", {'A'}},
      {"runs", Runs()},
      {"random", Random(300000, 1)},
      {"text", Text(400000, 2)},
      {"several blocks", Mixed(3000000)},
  };
  for (const auto& c : cases) {
    for (int level : {1, 9}) {
      SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(level));
      const Decoded decoded = Decode(NsisForm(Bzip2Compress(c.data, level)));
      EXPECT_EQ(decoded.last, 0) << decoded.error;
      EXPECT_TRUE(decoded.bytes == c.data) << "have " << decoded.bytes.size() << " bytes, want " << c.data.size();
    }
  }
}

// A stream makensis wrote (tests/data/nsis), not one made from libbz2's.
TEST(NsisBzip2, DecodesWhatMakensisCompressed) {
  std::ifstream file(PICTROVE_TESTDATA_DIR "/nsis/lines_txt.nsis-bzip2", std::ios::binary);
  const Bytes stream((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(stream.empty());
  std::string lines;
  for (int n = 1; n <= 600; ++n) lines += "line " + std::to_string(n) + "\n";
  const Decoded decoded = Decode(stream, 1, 1);
  EXPECT_EQ(decoded.last, 0) << decoded.error;
  EXPECT_EQ(std::string(decoded.bytes.begin(), decoded.bytes.end()), lines);
}

TEST(NsisBzip2, PiecesOfAnySizeGiveTheSameBytes) {
  Bytes data = Text(150000, 3);
  const Bytes runs = Runs();
  data.insert(data.end(), runs.begin(), runs.begin() + 100000);
  const Bytes stream = NsisForm(Bzip2Compress(data, 1));
  const struct { size_t in, out; } pieces[] = {{1, 1}, {1, 100000}, {7, 4099}, {100000, 1}};
  for (const auto& p : pieces) {
    SCOPED_TRACE("in " + std::to_string(p.in) + ", out " + std::to_string(p.out));
    const Decoded decoded = Decode(stream, p.in, p.out);
    EXPECT_EQ(decoded.last, 0) << decoded.error;
    EXPECT_TRUE(decoded.bytes == data);
  }
}

// A block written field by field, by default one that holds "ab": the byte values a and b,
// two tables of four 2-bit codes (RUNA 00, RUNB 01, move-to-front position 1 10, end 11), and
// the transformed block "ba" (position 1 twice) with its start pointer 0; then the end marker.
struct HandMade {
  uint32_t marker = 0x31;
  uint32_t origin = 0;
  uint32_t usedGroups = 0x0200;   // 0x60 to 0x6F
  uint32_t usedMembers = 0x6000;  // 0x61, 0x62
  uint32_t tables = 2;
  uint32_t selectors = 1;
  const char* selectorBits = "0";
  uint32_t firstLength = 2;
  const char* lengthBits = "0 0 0 0";  // each table
  std::string symbolBits = "10 10 11";
  uint32_t end = 0x17;

  Bytes Stream() const {
    BitWriter w;
    w.Put(marker, 8);
    w.Put(origin, 24);
    w.Put(usedGroups, 16);
    w.Put(usedMembers, 16);
    w.Put(tables, 3);
    w.Put(selectors, 15);
    w.PutString(selectorBits);
    for (uint32_t t = 0; t < tables && t < 6; ++t) {
      w.Put(firstLength, 5);
      w.PutString(lengthBits);
    }
    w.PutString(symbolBits.c_str());
    w.Put(end, 8);
    return w.Bytes();
  }
};

// RUNA and RUNB (2-bit codes 00 and 01) for a run of `length`: its digits in bijective base 2,
// the lowest first.
std::string RunBits(uint32_t length) {
  std::string bits;
  for (; length > 0; length = (length - 1) / 2) bits += length % 2 == 1 ? "00" : "01";
  return bits;
}

std::string Repeat(const char* bits, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += bits;
  return all;
}

TEST(NsisBzip2, HandMadeBlocks) {
  const auto with = [](auto change) {
    HandMade block;
    change(block);
    return block.Stream();
  };
  EXPECT_TRUE(Decode(HandMade().Stream()).bytes == Bytes({'a', 'b'}));
  // Another start pointer inside the block is another rotation, not damage.
  EXPECT_TRUE(Decode(with([](HandMade& b) { b.origin = 1; })).bytes == Bytes({'b', 'a'}));

  // The largest block: 900000 times a, given as runs of four a and a count of 97 more.
  const Decoded largest = Decode(with([](HandMade& b) { b.symbolBits = RunBits(900000) + "11"; }));
  EXPECT_EQ(largest.last, 0) << largest.error;
  EXPECT_EQ(largest.bytes.size(), 900000 / 5 * (4 + 97));
  EXPECT_EQ(std::count(largest.bytes.begin(), largest.bytes.end(), 'a'), 900000 / 5 * (4 + 97));

  const struct {
    const char* name;
    Bytes stream;
    const char* reason;  // a word of Error()
  } damaged[] = {
      {"first marker 0x42", with([](HandMade& b) { b.marker = 0x42; }), "marker"},
      {"end marker 0x42", with([](HandMade& b) { b.end = 0x42; }), "marker"},
      {"start pointer at the block's length", with([](HandMade& b) { b.origin = 2; }), "start pointer"},
      {"start pointer 0xFFFFFF", with([](HandMade& b) { b.origin = 0xFFFFFF; }), "start pointer"},
      {"no byte value used", with([](HandMade& b) { b.usedGroups = 0; }), "no byte value"},
      {"one table", with([](HandMade& b) { b.tables = 1; }), "tables"},
      {"seven tables", with([](HandMade& b) { b.tables = 7; }), "tables"},
      {"no selector", with([](HandMade& b) { b.selectors = 0; }), "selectors"},
      {"18003 selectors", with([](HandMade& b) { b.selectors = 18003; }), "selectors"},
      {"a selector naming a third table", with([](HandMade& b) { b.selectorBits = "110"; }), "selector names"},
      {"code length 0", with([](HandMade& b) { b.firstLength = 0; }), "code length"},
      {"code length 21", with([](HandMade& b) { b.firstLength = 21; }), "code length"},
      {"code length stepped down to 0", with([](HandMade& b) { b.firstLength = 1, b.lengthBits = "11 0 0 0 0"; }),
       "code length"},
      {"four codes of one bit", with([](HandMade& b) { b.firstLength = 1, b.lengthBits = "0 0 0 0"; }), "more codes"},
      // End lengthened to 3 bits (110): 111 is no code.
      {"a code that is none", with([](HandMade& b) { b.lengthBits = "0 0 0 100", b.symbolBits = "10 111"; }),
       "no symbol"},
      {"51 symbols under one selector", with([](HandMade& b) { b.symbolBits = Repeat("10", 51) + "11"; }),
       "selectors cover"},
      {"a run of 900001", with([](HandMade& b) { b.symbolBits = RunBits(900001) + "11"; }), "900000"},
      {"900000 and one more", with([](HandMade& b) { b.symbolBits = RunBits(900000) + "10 11"; }), "900000"},
      {"cut before the end marker", HandMade().Stream(), "ends before"},
  };
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.name);
    Bytes stream = d.stream;
    if (std::string(d.name) == "cut before the end marker") stream.pop_back();
    const Decoded decoded = Decode(stream);
    EXPECT_EQ(decoded.last, NsisBzip2Decoder::kDamaged);
    EXPECT_NE(decoded.error.find(d.reason), std::string::npos) << decoded.error;
  }
}

TEST(NsisBzip2, AFailedReadIsPassedThrough) {
  const Bytes stream = NsisForm(Bzip2Compress(Text(300000, 4), 1));
  size_t given = 0;
  NsisBzip2Decoder decoder([&](unsigned char* buffer, size_t size) -> int64_t {
    if (given >= stream.size() / 2) return -7;
    const size_t n = std::min<size_t>(size, 1000);
    std::copy_n(stream.begin() + given, n, buffer);
    given += n;
    return static_cast<int64_t>(n);
  });
  Bytes out(4096);
  int64_t result;
  while ((result = decoder.Read(out.data(), out.size())) > 0) {
  }
  EXPECT_EQ(result, -7);
  EXPECT_EQ(decoder.Read(out.data(), out.size()), -7);
}

// Where a stream is cut, the bytes before the cut's block come out right and the decoding
// fails: the end marker is gone.
TEST(NsisBzip2, ACutStreamGivesAPrefixAndFails) {
  const Bytes data = TwoBlocks();
  const Bytes stream = NsisForm(Bzip2Compress(data, 1));
  std::vector<size_t> cuts;
  for (size_t cut = 0; cut < 40; ++cut) cuts.push_back(cut);
  for (size_t cut = 40; cut + 40 < stream.size(); cut += stream.size() / 150) cuts.push_back(cut);
  for (size_t cut = stream.size() - 40; cut < stream.size(); ++cut) cuts.push_back(cut);
  for (size_t cut : cuts) {
    SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(stream.size()));
    const Decoded decoded = Decode(Bytes(stream.begin(), stream.begin() + cut));
    ASSERT_EQ(decoded.last, NsisBzip2Decoder::kDamaged);
    EXPECT_EQ(decoded.error, "the input ends before the end marker");
    ASSERT_LE(decoded.bytes.size(), data.size());
    EXPECT_TRUE(std::equal(decoded.bytes.begin(), decoded.bytes.end(), data.begin()));
  }
}

// A flipped bit anywhere (the stream has no CRC to catch it) ends the decoding: at the end
// marker or as damage, never past a block more than the original's length.
TEST(NsisBzip2, AFlippedBitEndsTheDecoding) {
  const Bytes data = TwoBlocks();
  const Bytes stream = NsisForm(Bzip2Compress(data, 1));
  std::mt19937 random(5);
  for (int i = 0; i < 300; ++i) {
    const size_t bit = i < 100 ? static_cast<size_t>(i) : random() % (stream.size() * 8);
    SCOPED_TRACE("bit " + std::to_string(bit));
    Bytes flipped = stream;
    flipped[bit / 8] ^= static_cast<unsigned char>(0x80 >> bit % 8);
    const Decoded decoded = Decode(flipped, 64 * 1024, 64 * 1024, data.size() + 2 * kMostFromOneBlock);
    EXPECT_LE(decoded.last, 0);
    EXPECT_LE(decoded.bytes.size(), data.size() + kMostFromOneBlock);
    if (decoded.last == NsisBzip2Decoder::kDamaged) {
      EXPECT_FALSE(decoded.error.empty());
    }
  }
}

}  // namespace
}  // namespace pictrove::containers
