// A container's members are decompressed on the walking thread and read on another: the visit
// still sees them one at a time in the container's order, its error ends the walk after the
// members before, and a cancel asked on the walking thread reaches the member being read.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "platform/errors.h"
#include "resource/container_walk.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

class ContainerWalkTest : public ::testing::Test {
 protected:
  test::TempDir dir;

  // A zip of `count` small files m0 … m(count-1), each of its own content.
  std::string Zip(int count) {
    std::string command = "cd '" + dir.Path() + "' && zip -q z.zip";
    for (int i = 0; i < count; ++i) {
      const std::string name = "m" + std::to_string(i);
      dir.Write(name, std::vector<uint8_t>(size_t{1000} + static_cast<size_t>(i), static_cast<uint8_t>(i)));
      command += " " + name;
    }
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return dir / "z.zip";
  }
};

TEST_F(ContainerWalkTest, MembersAreReadOnAnotherThreadInTheirOrder) {
  ContainerWalk walk;
  ASSERT_TRUE(walk.OpenFile(Zip(40), "z.zip"));
  std::vector<std::string> seen;
  std::vector<std::thread::id> threads;
  std::vector<std::thread::id> askedOn;
  ContainerVisit visit;
  visit.cancelled = [&] {
    askedOn.push_back(std::this_thread::get_id());
    return false;
  };
  visit.onMember = [&](const ContainerMember& member) {
    // The reading thread is slower than the walk: members queue up meanwhile.
    if (seen.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    seen.push_back(member.name + ":" + std::to_string(member.bytes.Size()));
    threads.push_back(std::this_thread::get_id());
    ASSERT_NE(member.owned, nullptr);
    EXPECT_EQ(member.owned->size(), member.bytes.Size());
  };
  walk.Walk(visit);
  ASSERT_EQ(seen.size(), 40u);
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], "m" + std::to_string(i) + ":" + std::to_string(1000 + i));
    EXPECT_EQ(threads[i], threads[0]);
  }
  EXPECT_NE(threads[0], std::this_thread::get_id());
  for (const std::thread::id& asked : askedOn) EXPECT_EQ(asked, std::this_thread::get_id());
}

TEST_F(ContainerWalkTest, AnErrorOfTheVisitEndsTheWalkAfterTheMembersBefore) {
  ContainerWalk walk;
  ASSERT_TRUE(walk.OpenFile(Zip(20), "z.zip"));
  std::vector<std::string> seen;
  ContainerVisit visit;
  visit.onMember = [&](const ContainerMember& member) {
    seen.push_back(member.name);
    if (member.name == "m2") throw std::runtime_error("stop here");
  };
  EXPECT_THROW(
      {
        try {
          walk.Walk(visit);
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), "stop here");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(seen, (std::vector<std::string>{"m0", "m1", "m2"}));
}

// The walk has decompressed everything and waits for a slow member: the window's cancel, asked
// while it waits, ends that member's reading and drops the members after it.
TEST_F(ContainerWalkTest, ACancelWhileWaitingReachesTheMemberBeingRead) {
  ContainerWalk walk;
  ASSERT_TRUE(walk.OpenFile(Zip(5), "z.zip"));
  std::atomic<bool> slowStarted{false};
  std::atomic<bool> sawCancel{false};
  std::vector<std::string> seen;
  ContainerVisit visit;
  // Asked before each of the 5 members and before the end, then while the walk waits.
  int asked = 0;
  visit.cancelled = [&] { return ++asked > 6 && slowStarted; };
  visit.onMember = [&](const ContainerMember& member) {
    seen.push_back(member.name);
    if (member.name != "m1") return;
    slowStarted = true;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!member.cancelled() && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sawCancel = member.cancelled();
  };
  EXPECT_THROW(walk.Walk(visit), ECancel);
  EXPECT_TRUE(sawCancel);
  EXPECT_EQ(seen, (std::vector<std::string>{"m0", "m1"}));
}

}  // namespace
}  // namespace pictrove
