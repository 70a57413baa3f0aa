// The members of a container as they are read. The container's walk runs on a thread of its
// own; the driver takes each member as soon as it is read and makes its rows while the next
// members are decompressed and searched. Members come in the container's order.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "workflow/file_loads.h"

namespace pictrove {

class MemberFeed {
 public:
  // Runs `walk` on a thread of its own: it hands the members on through Push, and stops when
  // Abandoned says so.
  explicit MemberFeed(std::function<void(MemberFeed& feed)> walk);
  // Abandons the members not taken yet: the walk is stopped and waited for.
  ~MemberFeed();
  MemberFeed(const MemberFeed&) = delete;
  MemberFeed& operator=(const MemberFeed&) = delete;

  // The next member, waiting until it is read; none after the last. While it waits, it asks
  // `cancelled` every few milliseconds; once that answers true, the walk is abandoned and none
  // comes back.
  std::optional<LoadedMember> Next(const std::function<bool()>& cancelled);

  // For the walk; Abandoned also tells the taker that its cancel ended the members.
  void Push(LoadedMember member);
  bool Abandoned() const { return abandoned_.load(); }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<LoadedMember> members_;
  bool finished_ = false;
  std::chrono::steady_clock::time_point lastWake_;
  std::atomic<bool> abandoned_{false};
  std::thread thread_;
};

}  // namespace pictrove
