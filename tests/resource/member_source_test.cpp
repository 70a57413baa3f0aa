// A container's members are pulled one at a time on the caller's thread, in the container's
// order; nested containers give their members in their place; a cancel asked between members
// or inside a long decompression raises ECancel; a member's bytes are its own.
#include "resource/member_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/streams.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

class MemberSourceTest : public ::testing::Test {
 protected:
  test::TempDir dir;

  void Run(const std::string& command) { ASSERT_EQ(std::system(("cd '" + dir.Path() + "' && " + command).c_str()), 0) << command; }

  // A zip of `count` small files m0 … m(count-1), each of its own content.
  std::string Zip(int count, const std::string& zip = "z.zip") {
    std::string command = "zip -q " + zip;
    for (int i = 0; i < count; ++i) {
      const std::string name = "m" + std::to_string(i);
      dir.Write(name, std::vector<uint8_t>(size_t{1000} + static_cast<size_t>(i), static_cast<uint8_t>(i)));
      command += " " + name;
    }
    Run(command);
    return dir / zip;
  }

  static std::vector<std::string> Items(MemberSource& members) {
    std::vector<std::string> seen;
    while (std::optional<ContainerItem> item = members.Next()) {
      if (item->kind == ContainerItem::Kind::Warning) {
        seen.push_back("warning " + item->source + ": " + item->reason);
      } else {
        seen.push_back(item->source + " " + item->name + ":" + std::to_string(item->bytes.Size()));
      }
    }
    return seen;
  }
};

TEST_F(MemberSourceTest, MembersComeInTheirOrderWithBytesOfTheirOwn) {
  MemberSource members;
  ASSERT_TRUE(members.OpenFile(Zip(40), "z.zip"));
  EXPECT_FALSE(members.SelfExtracting());
  for (int i = 0; i < 40; ++i) {
    std::optional<ContainerItem> item = members.Next();
    ASSERT_TRUE(item);
    const std::string name = "m" + std::to_string(i);
    EXPECT_EQ(item->source, "z.zip!/" + name);
    EXPECT_EQ(item->name, name);
    const std::vector<uint8_t> bytes = item->bytes.Take();  // moved out, not copied
    ASSERT_EQ(bytes.size(), size_t{1000} + static_cast<size_t>(i));
    EXPECT_EQ(bytes.front(), static_cast<uint8_t>(i));
  }
  EXPECT_FALSE(members.Next());
}

// A zip inside a tar inside a file in memory: the inner members in place of the zip, whose
// bytes the walk holds while they are read; a damaged container ends with a warning naming the
// member it was reading.
TEST_F(MemberSourceTest, NestedContainersAndDamageInOrder) {
  Zip(2, "in.zip");
  Run("printf 'plain' > p.txt && tar cf t.tar p.txt in.zip && head -c 1600 t.tar > cut.tar && tar cf all.tar t.tar cut.tar");
  const std::vector<uint8_t> bytes = ReadWholeFile(dir / "all.tar");
  MemberSource members;
  ASSERT_TRUE(members.OpenBytes(MemberBytes(bytes), "all.tar"));
  const std::vector<std::string> seen = Items(members);
  // The cut tar ends inside the zip's data: what came of the zip is walked as far as it goes,
  // and what came of its member is that member, each end with a warning naming it.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "all.tar!/t.tar!/p.txt p.txt:5",
                      "all.tar!/t.tar!/in.zip!/m0 m0:1000",
                      "all.tar!/t.tar!/in.zip!/m1 m1:1001",
                      "all.tar!/cut.tar!/p.txt p.txt:5",
                      "warning all.tar!/cut.tar!/in.zip: the container cannot be read further: Truncated tar archive",
                      "warning all.tar!/cut.tar!/in.zip!/m0: the container cannot be read further: ZIP decompression "
                      "failed (-5)",
                      "all.tar!/cut.tar!/in.zip!/m0 m0:260",
                  }));
}

// A member stored as one range of a container in memory is that range itself, not a copy (past
// the first few KiB, which libarchive copies while it tells the formats apart); a compressed
// one is decompressed into bytes of its own. Both hold the member's bytes.
TEST_F(MemberSourceTest, StoredMembersAreTheirRangeOfTheSource) {
  dir.Write("pad", std::vector<uint8_t>(size_t{100} << 10, 'p'));
  std::vector<uint8_t> big(size_t{300} << 10);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  dir.Write("big", big);
  Run("gzip -k big && tar cf both.tar pad big big.gz");
  const std::vector<uint8_t> tar = ReadWholeFile(dir / "both.tar");
  MemberSource members;
  ASSERT_TRUE(members.OpenBytes(MemberBytes(ByteView(tar), nullptr), "both.tar"));
  ASSERT_TRUE(members.Next());  // pad
  for (const std::string name : {"big", "big.gz!/big"}) {
    std::optional<ContainerItem> item = members.Next();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->source, "both.tar!/" + name);
    const ByteView bytes = item->bytes.View();
    ASSERT_EQ(bytes.Size(), big.size());
    const uint8_t* at = bytes.Bytes(0, bytes.Size());
    EXPECT_TRUE(std::equal(big.begin(), big.end(), at));
    EXPECT_EQ(at >= tar.data() && at + bytes.Size() <= tar.data() + tar.size(), name == "big");
  }
  EXPECT_FALSE(members.Next());
}

TEST_F(MemberSourceTest, ACancelEndsTheWalkBetweenMembersAndInsideOne) {
  {
    MemberSource members;
    ASSERT_TRUE(members.OpenFile(Zip(5), "z.zip"));
    bool cancel = false;
    members.SetCancel([&] { return cancel; });
    ASSERT_TRUE(members.Next());
    ASSERT_TRUE(members.Next());
    cancel = true;
    EXPECT_THROW(members.Next(), ECancel);
  }
  // 100 MiB of one line repeated compress to little: the cancel reaches the member's
  // decompression.
  Run("yes | head -c 104857600 | xz -0 > big.xz");
  MemberSource members;
  ASSERT_TRUE(members.OpenFile(dir / "big.xz", "big.xz"));
  uint64_t asked = 0;
  members.SetCancel([&] { return ++asked > 3; });
  EXPECT_THROW(members.Next(), ECancel);
}

// While a long member is decompressed, the place says which member and how far into the file
// the reads have come, growing up to the file's size; a walk in memory has no such measure.
TEST_F(MemberSourceTest, ThePlaceNamesTheMemberAndHowFarTheFileIsRead) {
  Run("head -c 6000000 /dev/urandom > r.bin && printf 'x' > small && tar cf - small r.bin | gzip -1 > t.tar.gz");
  const uint64_t size = ReadWholeFile(dir / "t.tar.gz").size();
  MemberSource members;
  ASSERT_TRUE(members.OpenFile(dir / "t.tar.gz", "t.tar.gz"));
  EXPECT_EQ(members.Where().member, "");
  std::vector<MemberSource::Place> seen;
  members.SetCancel([&] {
    seen.push_back(members.Where());
    return false;
  });
  while (members.Next()) {
  }
  ASSERT_GT(seen.size(), size_t{3});
  uint64_t before = 0;
  for (const MemberSource::Place& place : seen) {
    EXPECT_EQ(place.size, size);
    EXPECT_GE(place.reached, before);
    EXPECT_LE(place.reached, size);
    before = place.reached;
  }
  EXPECT_EQ(seen.back().member, "t.tar.gz!/r.bin");
  EXPECT_GT(std::count_if(seen.begin(), seen.end(),
                          [&](const MemberSource::Place& place) { return place.member == "t.tar.gz!/r.bin" && place.reached < size / 2; }),
            0);
  EXPECT_EQ(seen.back().reached, size);

  const std::vector<uint8_t> bytes = ReadWholeFile(dir / "t.tar.gz");
  MemberSource inMemory;
  ASSERT_TRUE(inMemory.OpenBytes(MemberBytes(bytes), "stdin"));
  while (inMemory.Next()) {
  }
  EXPECT_EQ(inMemory.Where().member, "stdin!/r.bin");
  EXPECT_EQ(inMemory.Where().size, 0u);
}

}  // namespace
}  // namespace pictrove
