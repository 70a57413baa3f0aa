/*
 * Checks that the checked add, subtract and multiply helpers throw EIntOverflow when a result
 * leaves its type's range, and that Narrow throws ERangeError when a value does not fit the target
 * type, each carrying its fixed message.
 */
#include "platform/checked.h"

#include <gtest/gtest.h>

#include <climits>

namespace pictrove {
namespace {

TEST(Checked, OverflowRaisesTheOverflowError) {
  EXPECT_EQ(CheckedMul(1000, 1000), 1000000);
  // (INT_MAX / 2 + 1) * 2 is INT_MAX + 1.
  EXPECT_THROW(CheckedMul(INT_MAX / 2 + 1, 2), EIntOverflow);
  EXPECT_THROW(CheckedAdd(INT_MAX, 1), EIntOverflow);
  EXPECT_THROW(CheckedSub(INT_MIN, 1), EIntOverflow);
  EXPECT_THROW(CheckedAddU32(0xFFFFFFFFu, 1), EIntOverflow);
  try {
    CheckedAdd(INT_MAX, 1);
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "整数のオーバーフロー");
  }
}

TEST(Checked, NarrowRaisesTheRangeError) {
  EXPECT_EQ(Narrow<uint8_t>(255), 255);
  EXPECT_THROW(Narrow<uint8_t>(256), ERangeError);
  EXPECT_THROW(Narrow<uint32_t>(-1), ERangeError);
  EXPECT_THROW(Narrow<uint16_t>(65536u), ERangeError);
  try {
    Narrow<uint8_t>(-1);
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "範囲チェックエラー");
  }
}

}  // namespace
}  // namespace pictrove
