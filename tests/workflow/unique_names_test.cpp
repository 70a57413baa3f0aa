/*
 * Checks that UniqueFileNames gives a name back unchanged the first time for each extension, and
 * gives later repeats the lowest unused "~N" suffix.
 */
#include "workflow/unique_names.h"

#include <gtest/gtest.h>

namespace pictrove {
namespace {

TEST(UniqueFileNames, LaterClaimsGetTheSmallestFreeSuffix) {
  UniqueFileNames names;
  EXPECT_EQ(names.Claim("o/x(0)", ".png"), "o/x(0)");
  EXPECT_EQ(names.Claim("o/x(0)", ".gif"), "o/x(0)");  // another file
  EXPECT_EQ(names.Claim("o/x(0)", ".png"), "o/x(0)~1");
  // A taken name that already ends in "~1" gets a further "~1" appended; its number is not raised.
  EXPECT_EQ(names.Claim("o/x(0)~1", ".png"), "o/x(0)~1~1");
  EXPECT_EQ(names.Claim("o/x(0)", ".png"), "o/x(0)~2");
}

}  // namespace
}  // namespace pictrove
