#include "platform/word_search.h"

#include <gtest/gtest.h>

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
