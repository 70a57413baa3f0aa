#include "workflow/member_feed.h"

#include <chrono>

namespace pictrove {

namespace {

// How often the driver looks again while it waits for a member, asking its cancel check.
constexpr std::chrono::milliseconds kPoll{10};
// A waiting driver is woken once this many members wait, or for the first member after a
// quiet while: small members do not cost a wake-up each.
constexpr size_t kWakeMembers = 16;
constexpr std::chrono::milliseconds kQuiet{2};

}  // namespace

MemberFeed::MemberFeed(std::function<void(MemberFeed& feed)> walk) {
  thread_ = std::thread([this, walk = std::move(walk)] {
    try {
      walk(*this);
    } catch (...) {
      // The walk hands its own errors on as members; only memory for them can fail here.
    }
    {
      const std::lock_guard lock(mutex_);
      finished_ = true;
    }
    ready_.notify_all();
  });
}

MemberFeed::~MemberFeed() {
  abandoned_ = true;
  thread_.join();
}

void MemberFeed::Push(LoadedMember member) {
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    members_.push_back(std::move(member));
    const auto now = std::chrono::steady_clock::now();
    wake = members_.size() >= kWakeMembers || now - lastWake_ >= kQuiet;
    if (wake) lastWake_ = now;
  }
  if (wake) ready_.notify_all();
}

std::optional<LoadedMember> MemberFeed::Next(const std::function<bool()>& cancelled) {
  std::unique_lock lock(mutex_);
  const auto arrived = [this] { return !members_.empty() || finished_; };
  while (!arrived()) {
    if (ready_.wait_for(lock, kPoll, arrived) || !cancelled) continue;
    lock.unlock();
    const bool cancel = cancelled();
    lock.lock();
    if (cancel) {
      abandoned_ = true;
      return std::nullopt;
    }
  }
  if (members_.empty()) return std::nullopt;
  LoadedMember member = std::move(members_.front());
  members_.pop_front();
  return member;
}

}  // namespace pictrove
