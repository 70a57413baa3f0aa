#include "platform/scratch_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace pictrove {
namespace {

// Bytes that are alive at the same time never share memory, however many there are, whatever
// their sizes and after being moved; memory given back is lent again.
TEST(ScratchBytes, LiveBytesNeverShareMemoryAndGivenBackMemoryIsLentAgain) {
  const uint8_t* first = nullptr;
  {
    std::vector<TScratchBytes> live;
    live.emplace_back(300000);
    first = live.front().Data();
    live.emplace_back(4096);
    live.emplace_back(TScratchBytes::kKeptSize + 1);  // above what is kept: bytes of its own
    live.emplace_back(100);
    live.emplace_back(100);  // more than the thread keeps
    TScratchBytes moved(std::move(live[1]));
    std::set<const uint8_t*> seen;
    for (const TScratchBytes* bytes : {&live[0], &live[2], &live[3], &live[4], &moved}) {
      EXPECT_TRUE(seen.insert(bytes->Data()).second);
      std::fill(bytes->Span().begin(), bytes->Span().end(), 0xAB);  // each may be written whole
    }
    EXPECT_EQ(live[1].Size(), 0u);
  }
  const TScratchBytes again(200000);
  EXPECT_EQ(again.Data(), first);
  const TScratchBytes other(200000);
  EXPECT_NE(other.Data(), first);
}

}  // namespace
}  // namespace pictrove
