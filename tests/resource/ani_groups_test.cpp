// Animated cursors as group sources: one cursor group per frame, the sequence of steps, and
// files whose chunks cannot be believed. The files are built here from cursor and icon files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "resource/ani_file.h"
#include "resource/icon_groups.h"
#include "support/ani_builder.h"
#include "support/icon_bytes.h"

namespace pictrove {
namespace {

using test::Bytes;
using ::testing::ElementsAre;

// A frame as one line: each image as WxH/bits@x,y (the hot spot).
std::string Describe(const IconGroup& group) {
  std::string out = std::to_string(group.name.id) + ":";
  for (const GroupImage& image : group.images) {
    out += " " + std::to_string(image.width) + "x" + std::to_string(image.height) + "/" +
           std::to_string(image.bitCount) + "@" + std::to_string(image.hotSpotX) + "," + std::to_string(image.hotSpotY);
  }
  return out;
}

struct Read {
  std::vector<std::string> frames;
  std::vector<AnimationStep> steps;
  std::vector<std::string> notes;
  std::vector<std::string> passedOver;
  bool malformed = false;
};

Read ReadBytes(const Bytes& bytes) {
  MemorySource source{ByteView(bytes)};
  Read read;
  GroupReadOptions options;
  options.onGroup = [&](IconGroup&& group) {
    EXPECT_EQ(group.type, kResCursor);
    EXPECT_EQ(group.source, GroupSourceKind::AnimatedCursor);
    EXPECT_FALSE(group.language.has_value());
    read.frames.push_back(Describe(group));
    return true;
  };
  options.onPassedOver = [&](const PassedOverGroup& skipped) {
    read.passedOver.push_back(std::to_string(skipped.name.id) + " " + skipped.reason);
  };
  options.onSequence = [&](AnimationSequence&& sequence) {
    read.steps = sequence.steps;
    read.notes = sequence.notes;
  };
  try {
    ReadIconGroups(source, options);
  } catch (const EBoundsError&) {
    read.malformed = true;
  }
  return read;
}

const Bytes kArrow = test::IconFile(2, {{test::ImageData(32, 1, 1), 32, 32, 3, 5}});
const Bytes kTwoSizes =
    test::IconFile(2, {{test::ImageData(32, 4, 2), 32, 32, 7, 9}, {test::ImageData(16, 4, 3), 16, 16, 1, 2}});
const Bytes kIconFrame = test::IconFile(1, {{test::ImageData(16, 8, 4), 16, 16, 1, 8}});

TEST(AniGroups, OneCursorGroupPerFrameWithItsHotSpots) {
  Bytes odd = kArrow;
  odd.push_back(0xEE);  // a frame chunk of odd length, padded in the file
  test::AniParts parts;
  parts.frames = {odd, kTwoSizes, kIconFrame};
  parts.title = "Busy";
  const Read read = ReadBytes(test::BuildAni(parts));
  EXPECT_THAT(read.frames, ElementsAre("0: 32x32/1@3,5", "1: 32x32/4@7,9 16x16/4@1,2", "2: 16x16/8@0,0"));
  // No seq: one step per frame, each for anih's default rate.
  EXPECT_THAT(read.steps, ElementsAre(AnimationStep{0, 10}, AnimationStep{1, 10}, AnimationStep{2, 10}));
  EXPECT_TRUE(read.notes.empty());
  EXPECT_FALSE(read.malformed);
}

TEST(AniGroups, SequenceAndRatesDecideTheSteps) {
  test::AniParts parts;
  parts.frames = {kArrow, kTwoSizes};
  parts.seq = std::vector<uint32_t>{1, 0, 1, 1};
  parts.rate = std::vector<uint32_t>{5, 6, 7, 8};
  const Read read = ReadBytes(test::BuildAni(parts));
  EXPECT_EQ(read.frames.size(), 2u);
  EXPECT_THAT(read.steps, ElementsAre(AnimationStep{1, 5}, AnimationStep{0, 6}, AnimationStep{1, 7}, AnimationStep{1, 8}));

  // The header's counts only differ, said as notes; a short rate leaves the default rate.
  parts.headerFrames = 7;
  parts.headerSteps = 2;
  parts.rate = std::vector<uint32_t>{5};
  const Read differing = ReadBytes(test::BuildAni(parts));
  EXPECT_THAT(differing.steps,
              ElementsAre(AnimationStep{1, 5}, AnimationStep{0, 10}, AnimationStep{1, 10}, AnimationStep{1, 10}));
  EXPECT_THAT(differing.notes, ElementsAre("anih gives 7 frames, the file holds 2", "anih gives 2 steps, the file holds 4",
                                           "rate holds 1 entries for 4 steps"));
  EXPECT_FALSE(differing.malformed);
}

// Damage, one case a row: the frames kept, and whether the file ends as malformed.
TEST(AniGroups, HostileChunks) {
  struct Case {
    const char* what;
    std::function<Bytes()> make;
    size_t frames;
    bool malformed;
  };
  const auto ani = [](std::vector<Bytes> frames, std::optional<std::vector<uint32_t>> seq = {}) {
    test::AniParts parts;
    parts.frames = std::move(frames);
    parts.seq = std::move(seq);
    return test::BuildAni(parts);
  };
  const std::vector<Case> cases = {
      {"the last frame's size past the file",
       [&] {
         Bytes b = ani({kArrow, kArrow});
         StoreU32(&b[b.size() - kArrow.size() - 4], 0xFFFFFFF0);
         return b;
       },
       1, true},
      {"a cut file",
       [&] {
         Bytes b = ani({kArrow, kTwoSizes});
         b.resize(b.size() - 10);
         return b;
       },
       1, true},
      {"a frame that is not a cursor file",
       [&] { return ani({kArrow, Bytes(40, 'x'), kArrow}); }, 1, true},
      {"a step naming a missing frame", [&] { return ani({kArrow, kArrow}, std::vector<uint32_t>{0, 2}); }, 2, true},
      {"more than 4096 frames", [&] { return ani(std::vector<Bytes>(4097, kIconFrame)); }, 4096, true},
      {"more than 4096 steps", [&] { return ani({kArrow}, std::vector<uint32_t>(4097, 0)); }, 0, true},
      {"a RIFF size past the file, its chunks whole",
       [&] {
         Bytes b = ani({kArrow});
         StoreU32(&b[4], 0x7FFFFFFF);
         return b;
       },
       1, false},
      {"only a RIFF header", [] { return Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'C', 'O', 'N'}; }, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Read read = ReadBytes(c.make());
    EXPECT_EQ(read.frames.size(), c.frames);
    EXPECT_EQ(read.malformed, c.malformed);
  }
}

// A frame whose image lies outside its chunk is passed over; the frames after it are read.
TEST(AniGroups, AFrameWithAnImageOutsideItIsPassedOver) {
  Bytes broken = kArrow;
  StoreU32(&broken[6 + 12], 1000);  // the image's offset, past the frame
  test::AniParts parts;
  parts.frames = {broken, kArrow};
  const Read read = ReadBytes(test::BuildAni(parts));
  EXPECT_THAT(read.frames, ElementsAre("1: 32x32/1@3,5"));
  EXPECT_THAT(read.passedOver, ElementsAre("0 image data outside the file"));
  EXPECT_FALSE(read.malformed);
}

TEST(AniGroups, ByContentOnly) {
  test::AniParts parts;
  parts.frames = {kArrow};
  Bytes wave = test::BuildAni(parts);
  wave[8] = 'W';  // RIFF of another form
  MemorySource source{ByteView(wave)};
  EXPECT_FALSE(IsAniFile(source));
  EXPECT_TRUE(ReadIconGroups(source).empty());
}

}  // namespace
}  // namespace pictrove
