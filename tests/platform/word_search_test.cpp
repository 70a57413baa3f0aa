#include "platform/word_search.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace pictrove {
namespace {

// The wide path and the word-at-a-time path agree on every length and every place of the
// value, aligned or not, including the tail after the last full 64-byte round.
TEST(WordSearch, TheWidePathFindsWhatTheWordPathFinds) {
  std::mt19937 random(5);
  for (size_t size = 0; size <= 200; ++size) {
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() % 4);  // many near misses
    EXPECT_EQ(FindAlignedWord(bytes.data(), size, 40), kNoWord) << size;
    for (size_t at = 0; at + 4 <= size; ++at) {
      std::vector<uint8_t> planted = bytes;
      planted[at] = 40;
      planted[at + 1] = planted[at + 2] = planted[at + 3] = 0;
      const size_t want = FindAlignedWordPortable(planted.data(), size, 40);
      EXPECT_EQ(want, at % 4 == 0 ? at : kNoWord);
      EXPECT_EQ(FindAlignedWord(planted.data(), size, 40), want) << size << " " << at;
    }
  }
}

}  // namespace
}  // namespace pictrove

namespace pictrove {
namespace {

// The wide path and the offset-at-a-time path agree for the word alone, the four bytes alone
// and both, at every phase and every bound on the positions: over bytes full of near misses
// (each of the four bytes, the word's bytes), with a word or the four bytes planted at every
// offset, whole or cut by the end of the data.
TEST(WordSearch, WordOrBytesTheWidePathFindsWhatTheOffsetPathFinds) {
  const std::array<uint8_t, 4> signature = {0x89, 'P', 'N', 'G'};
  const uint8_t alphabet[] = {0x89, 'P', 'N', 'G', 40, 0, 1};
  std::mt19937 random(7);
  for (size_t size : {size_t{0}, size_t{3}, size_t{66}, size_t{67}, size_t{130}, size_t{200}}) {
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = alphabet[random() % sizeof alphabet];
    // Planted things are found where they are, or earlier by chance: both paths must agree.
    std::vector<std::vector<uint8_t>> planted = {bytes};
    for (size_t at = 0; at < size; ++at) {
      std::vector<uint8_t> withWord = bytes, withBytes = bytes;
      for (size_t k = 0; k < 4 && at + k < size; ++k) {
        withWord[at + k] = k == 0 ? 40 : 0;
        withBytes[at + k] = signature[k];
      }
      planted.push_back(withWord);
      planted.push_back(withBytes);
    }
    for (const std::vector<uint8_t>& data : planted) {
      for (int kinds = 1; kinds <= 3; ++kinds) {
        for (size_t phase = 0; phase < 4; ++phase) {
          for (size_t positions : {size, size / 2, size_t{64}, SIZE_MAX}) {
            TWordOrBytes what;
            what.findWord = (kinds & 1) != 0;
            what.word = 40;
            what.wordPhase = phase;
            what.findBytes = (kinds & 2) != 0;
            what.bytes = signature;
            const size_t want = FindWordOrBytesPortable(data.data(), size, positions, what);
            ASSERT_EQ(FindWordOrBytes(data.data(), size, positions, what), want)
                << "size " << size << " kinds " << kinds << " phase " << phase << " positions " << positions;
          }
        }
      }
    }
  }
}

// What the offset-at-a-time path finds, by example.
TEST(WordSearch, WordOrBytesFindsTheFirstOfEitherBelowTheBound) {
  // The word 40 at 3 (phase 3) and 8 (phase 0), the four bytes at 13 and three of them at 17,
  // the end.
  const std::vector<uint8_t> data = {1, 1, 1, 40, 0, 0, 0, 1, 40, 0, 0, 0, 1, 0x89, 'P', 'N', 'G', 0x89, 'P', 'N'};
  const auto find = [&](bool word, size_t phase, bool bytes, size_t from, size_t positions) {
    TWordOrBytes what;
    what.findWord = word;
    what.word = 40;
    what.wordPhase = phase;
    what.findBytes = bytes;
    what.bytes = {0x89, 'P', 'N', 'G'};
    const size_t at = FindWordOrBytesPortable(data.data() + from, data.size() - from, positions, what);
    return at == kNoWord ? at : from + at;
  };
  EXPECT_EQ(find(true, 0, false, 0, SIZE_MAX), 8u);
  EXPECT_EQ(find(true, 3, false, 0, SIZE_MAX), 3u);
  EXPECT_EQ(find(true, 0, false, 0, 8), kNoWord);  // at the bound: not below it
  EXPECT_EQ(find(false, 0, true, 0, SIZE_MAX), 13u);
  EXPECT_EQ(find(true, 0, true, 0, SIZE_MAX), 8u);
  EXPECT_EQ(find(false, 0, true, 0, 13), kNoWord);
  EXPECT_EQ(find(false, 0, true, 14, SIZE_MAX), 17u);  // a start that more data may complete
}

}  // namespace
}  // namespace pictrove
