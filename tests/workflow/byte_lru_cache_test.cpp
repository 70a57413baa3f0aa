#include "workflow/byte_lru_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace pictrove {
namespace {

TEST(ByteLruCache, GivesUpTheLeastRecentlyUsedToStayWithinItsBytes) {
  ByteLruCache<int, std::string> cache(10);
  cache.Insert(1, "one", 4);
  cache.Insert(2, "two", 4);
  ASSERT_NE(cache.Find(1), nullptr);  // 1 is now the most recently used
  cache.Insert(3, "three", 4);        // 12 bytes: 2 goes
  EXPECT_EQ(cache.Find(2), nullptr);
  EXPECT_EQ(*cache.Find(1), "one");
  EXPECT_EQ(*cache.Find(3), "three");
  EXPECT_EQ(cache.Bytes(), 8u);

  cache.Insert(1, "ONE", 7);  // replaced: its bytes counted once, and 3 goes to make room
  EXPECT_EQ(*cache.Find(1), "ONE");
  EXPECT_EQ(cache.Find(3), nullptr);
  EXPECT_EQ(cache.Bytes(), 7u);

  cache.Insert(4, "too big", 11);  // larger than the whole cache: not kept, nothing given up
  EXPECT_EQ(cache.Find(4), nullptr);
  EXPECT_EQ(cache.Count(), 1u);

  cache.Erase(1);
  EXPECT_EQ(cache.Bytes(), 0u);
  cache.Insert(5, "five", 10);
  cache.Clear();
  EXPECT_EQ(cache.Count(), 0u);
  EXPECT_EQ(cache.Bytes(), 0u);
}

}  // namespace
}  // namespace pictrove
