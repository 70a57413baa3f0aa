// A container's members reach the driver while its walk goes on, in order; a cancel while the
// driver waits, or a feed dropped unread, stops the walk.
#include "workflow/member_feed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace pictrove {
namespace {

LoadedMember Member(int i) {
  LoadedMember member;
  member.source = "c!/m" + std::to_string(i);
  return member;
}

// The walk hands on a member, then waits for the taker to have it before the next one: a feed
// that gave members only at the end would never finish.
TEST(MemberFeed, MembersArriveWhileTheWalkGoesOn) {
  std::atomic<int> taken{0};
  MemberFeed feed([&](MemberFeed& walk) {
    for (int i = 0; i < 3; ++i) {
      walk.Push(Member(i));
      while (taken.load() <= i && !walk.Abandoned()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::vector<std::string> sources;
  while (std::optional<LoadedMember> member = feed.Next({})) {
    sources.push_back(member->source);
    ++taken;
  }
  EXPECT_EQ(sources, (std::vector<std::string>{"c!/m0", "c!/m1", "c!/m2"}));
  EXPECT_FALSE(feed.Abandoned());
}

TEST(MemberFeed, ACancelWhileWaitingAbandonsTheWalk) {
  std::atomic<bool> stopped{false};
  {
    MemberFeed feed([&](MemberFeed& walk) {
      walk.Push(Member(0));
      while (!walk.Abandoned()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      stopped = true;
    });
    int asked = 0;
    const auto cancelled = [&] { return ++asked >= 3; };
    EXPECT_EQ(feed.Next(cancelled)->source, "c!/m0");
    EXPECT_FALSE(feed.Next(cancelled).has_value());
    EXPECT_TRUE(feed.Abandoned());
    EXPECT_GE(asked, 3);
  }
  EXPECT_TRUE(stopped);
}

// The walk would go on for ever: dropping the feed returns all the same.
TEST(MemberFeed, AFeedDroppedUnreadStopsItsWalk) {
  std::atomic<bool> stopped{false};
  {
    MemberFeed feed([&](MemberFeed& walk) {
      for (int i = 0; !walk.Abandoned(); ++i) {
        walk.Push(Member(i));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      stopped = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(stopped);
}

}  // namespace
}  // namespace pictrove
