// --archives over NSIS installers that makensis builds here from the fixtures, each checked against
// the tree 7-Zip unpacks from it; and damaged installers, which end with a warning and the rows
// before.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/streams.h"
#include "support/cli_run.h"
#include "support/member_rows.h"
#include "support/nsis_builder.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using test::Invoke;
using test::Result;
using ::testing::HasSubstr;

// A row without its name, which carries the file's stem.
std::string Measures(const std::string& row) { return row.substr(row.find('\t'), row.rfind('\t') - row.find('\t')); }

class NsisCliTest : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteNsisPayload(dir.Path()); }

  std::string BuildInstaller(const test::NsisVariant& variant) { return test::BuildNsisInstaller(dir.Path(), variant); }

  // The oracle: the rows of the installer by member equal the folder command's rows over the tree
  // 7-Zip unpacks from it.
  void ExpectOracle(const std::string& installer) {
    SCOPED_TRACE(installer);
    const std::string unpacked = dir / ("x-" + fs::path(installer).filename().string());
    fs::create_directories(unpacked);
    ASSERT_EQ(test::Shell(unpacked, "7z x -y '" + installer + "'"), 0);
    const Result ours = Invoke({"list", "--archives", installer});
    ASSERT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.err, "");
    const Result theirs = Invoke({"list", unpacked});
    ASSERT_EQ(theirs.status, 0) << theirs.err;
    const test::MemberRows got = test::MembersOf(ours.out, installer);
    EXPECT_EQ(got.rows, test::ByMember(theirs.out, unpacked + "/").rows);
    EXPECT_EQ(got.order, (std::vector<std::string>{"app.exe", "copy.exe", "lib/tool.dll", "$PLUGINSDIR/splash.ico",
                                                   "uninst.exe"}));
  }

  test::TempDir dir;
};

// Each compressor, solid and not, in Unicode and ANSI installers.
TEST_F(NsisCliTest, EachCompressionGivesTheRowsOf7ZipsTree) {
  for (const char* compressor : {"zlib", "/SOLID zlib", "bzip2", "/SOLID bzip2", "lzma", "/SOLID lzma"}) {
    for (const bool unicode : {true, false}) ExpectOracle(BuildInstaller({compressor, unicode}));
  }
}

// An installer read from standard input and as a member of a tar gives the rows its path does.
TEST_F(NsisCliTest, StandardInputAndMembersGiveTheSameRows) {
  const std::string path = BuildInstaller({"/SOLID bzip2", true});
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  const Result ours = Invoke({"list", "--archives", path});
  ASSERT_EQ(ours.status, 0) << ours.err;
  const Result fromStdin = Invoke({"list", "--archives", "-"}, [&] { return bytes; });
  EXPECT_EQ(fromStdin.status, 0) << fromStdin.err;
  EXPECT_EQ(fromStdin.out, test::AsStandardInput(ours.out, path, fs::path(path).stem().string()));
  const std::string name = fs::path(path).filename().string();
  ASSERT_EQ(test::Shell(dir.Path(), "tar cf p.tar '" + name + "'"), 0);
  const Result inTar = Invoke({"list", "--archives", dir / "p.tar"});
  EXPECT_EQ(inTar.status, 0) << inTar.err;
  EXPECT_EQ(inTar.out, test::AsMember(ours.out, path, dir / ("p.tar!/" + name)));
}

// Cut and bit-flipped installers: a warning naming the installer, the rows read before it, and
// never a crash.
TEST_F(NsisCliTest, DamagedInstallersEndWithAWarning) {
  const std::string whole = BuildInstaller({"/SOLID lzma", true});
  const std::vector<uint8_t> bytes = ReadWholeFile(whole);
  const Result intact = Invoke({"list", "--archives", whole});
  ASSERT_EQ(intact.status, 0);
  struct Damage {
    const char* name;
    size_t cut;   // bytes kept; 0 keeps them all
    size_t flip;  // the byte flipped from the end; 0 flips none
  };
  const std::string signature = "NullsoftInst";
  const size_t header =
      static_cast<size_t>(std::search(bytes.begin(), bytes.end(), signature.begin(), signature.end()) - bytes.begin());
  ASSERT_LT(header, bytes.size());
  for (const Damage& damage :
       {Damage{"cut_half.exe", bytes.size() - 20000, 0}, Damage{"cut_crc.exe", bytes.size() - 2, 0},
        Damage{"flip_header.exe", 0, bytes.size() - header - 40}, Damage{"flip_data.exe", 0, 3000},
        Damage{"flip_end.exe", 0, 10}}) {
    SCOPED_TRACE(damage.name);
    std::vector<uint8_t> damaged(bytes.begin(),
                                 bytes.begin() + static_cast<ptrdiff_t>(damage.cut == 0 ? bytes.size() : damage.cut));
    if (damage.flip != 0) damaged[damaged.size() - damage.flip] ^= 0x10;
    const std::string path = dir / damage.name;
    WriteWholeFile(path, ByteView(damaged));
    const Result got = Invoke({"list", "--archives", path});
    EXPECT_EQ(got.status, 1);
    EXPECT_THAT(got.err, HasSubstr(damage.name));
    // The stub's own rows come first, whatever follows.
    EXPECT_EQ(Measures(test::Lines(got.out).at(0)), Measures(test::Lines(intact.out).at(0)));
  }
}

}  // namespace
}  // namespace pictrove
