// --ani: animated cursors read as a cursor file of their frames' images.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli.h"
#include "platform/streams.h"
#include "support/ani_builder.h"
#include "support/icon_bytes.h"
#include "support/cli_run.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

using test::Invoke;
using test::Result;

class AniCliTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  // Three frames: a cursor, a cursor of two sizes, an icon.
  test::Bytes Busy() const {
    test::AniParts parts;
    parts.frames = {test::IconFile(kResCursor, {{test::ImageData(32, 1, 1), 32, 32, 3, 5}}),
                    test::IconFile(kResCursor, {{test::ImageData(32, 4, 2), 32, 32, 7, 9}, {test::ImageData(16, 4, 3), 16, 16, 1, 2}}),
                    test::IconFile(kResIcon, {{test::ImageData(16, 8, 4), 16, 16, 1, 8}})};
    parts.seq = std::vector<uint32_t>{2, 1, 0, 1};
    return test::BuildAni(parts);
  }
};

TEST_F(AniCliTest, FramesAreACursorFilesRows) {
  const std::string ani = dir.Write("in/busy.ani", Busy());
  const Result r = Invoke({"list", "--ani", ani});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "busy(0)\t32 x 32\t2\tCursor\t" + ani + "\nbusy(1)\t32 x 32\t16\tCursor\t" + ani +
                       "\nbusy(2)\t16 x 16\t16\tCursor\t" + ani + "\nbusy(3)\t16 x 16\t256\tCursor\t" + ani + "\n");
  // The hot spots as icoutils read them from the cursor files saved.
  ASSERT_EQ(Invoke({"save", "--ani", "--format=ico", "--output=" + (dir / "out"), ani}).status, 0);
  const char* const spots[] = {"--hotspot-x=3 --hotspot-y=5", "--hotspot-x=7 --hotspot-y=9", "--hotspot-x=1 --hotspot-y=2",
                               "--hotspot-x=0 --hotspot-y=0"};
  for (int i = 0; i < 4; ++i) {
    const std::string listed =
        test::CaptureText("icotool -l '" + (dir / ("out/busy(" + std::to_string(i) + ").CUR")) + "'");
    EXPECT_NE(listed.find(spots[i]), std::string::npos) << i << ": " << listed;
  }
}

// Without the option the header search reads the file as before: no cursor rows.
TEST_F(AniCliTest, WithoutTheOptionNothingChanges) {
  const std::string ani = dir.Write("in/busy.ani", Busy());
  const std::string out = Invoke({"list", ani}).out;
  EXPECT_EQ(out.find("\tCursor\t"), std::string::npos) << out;
  EXPECT_NE(out.find("\tIcon\t"), std::string::npos) << out;
  // Other files are read as before with it.
  const std::string cur = dir.Write("in/arrow.cur", test::IconFile(kResCursor, {{test::ImageData(32, 1), 32, 32, 4, 4}}));
  EXPECT_EQ(Invoke({"list", "--ani", cur}).out, Invoke({"list", cur}).out);
}

TEST_F(AniCliTest, ParallelReadsStandardInputAndMalformedFiles) {
  const std::string a = dir.Write("in/a.ani", Busy());
  test::Bytes cut = Busy();
  cut.resize(cut.size() - 20);  // the last frame cut: the first two give their rows
  const std::string b = dir.Write("in/b.ani", cut);
  const Result one = Invoke({"list", "--ani", "--jobs=1", "--verbose", a, b});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.err, "pictrove-cli: passed over " + b + ": malformed data\n");
  EXPECT_NE(one.out.find("b(2)\t16 x 16\t16\tCursor"), std::string::npos) << one.out;
  EXPECT_EQ(one.out.find("b(3)"), std::string::npos) << one.out;
  const Result two = Invoke({"list", "--ani", "--jobs=2", "--verbose", a, b});
  EXPECT_EQ(two.out, one.out);
  EXPECT_EQ(two.err, one.err);
  const Result input = Invoke({"list", "--ani", "-"}, [&] { return Busy(); });
  EXPECT_EQ(input.status, 0) << input.err;
  EXPECT_EQ(input.out.substr(0, input.out.find('\n')), "stdin(0)\t32 x 32\t2\tCursor\tstdin");
}

}  // namespace
}  // namespace pictrove
