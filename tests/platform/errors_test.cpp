#include "platform/errors.h"

#include <gtest/gtest.h>

namespace pictrove {
namespace {

// The window shows these texts in other languages by kind and argument; the text itself is
// the kind's format with the arguments put in once, whatever they hold.
TEST(ErrorKinds, CarryTheirTextKindAndArguments) {
  const EFOpenError open("/tmp/%1 and %2.ico", "No such file or directory");
  EXPECT_STREQ(open.what(), "ファイル /tmp/%1 and %2.ico は開けません");
  EXPECT_EQ(open.Kind(), ErrorKind::FileOpen);
  EXPECT_EQ(open.Args(), std::vector<std::string>{"/tmp/%1 and %2.ico"});
  EXPECT_EQ(open.Path(), "/tmp/%1 and %2.ico");

  EXPECT_STREQ(EFCreateError("a").what(), "ファイル a を作成できません");
  EXPECT_EQ(EWriteError("a", "No space left on device").Kind(), ErrorKind::StreamWrite);
  EXPECT_EQ(EBoundsError().Kind(), ErrorKind::RangeCheck);
  EXPECT_STREQ(EBoundsError().what(), ERangeError().what());
  EXPECT_EQ(Error("Read Header(PNG): Error ColorType").Kind(), ErrorKind::Other);
}

TEST(ErrorKinds, FillPlaceholdersLeavesUnknownOnesAlone) {
  EXPECT_EQ(FillPlaceholders("%1 (%2) %3 100%", {"a", "%1"}), "a (%1) %3 100%");
}

}  // namespace
}  // namespace pictrove
