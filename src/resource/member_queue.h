// Hands a container's members from the thread that decompresses them to a thread of its own
// that reads them, so that decompressing the next members and searching the ones before take
// two processors. The visit sees the members and warnings in the container's order, one at a
// time, as a walk on one thread would show them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "resource/container_walk.h"

namespace pictrove {

class MemberQueue {
 public:
  // `visit.onMember` and `visit.onWarning` are called on the queue's thread; `visit.cancelled`
  // only on the thread that owns the queue, while it waits.
  explicit MemberQueue(const ContainerVisit& visit);
  // Stops the queue's thread; members not yet read are dropped.
  ~MemberQueue();
  MemberQueue(const MemberQueue&) = delete;
  MemberQueue& operator=(const MemberQueue&) = delete;

  // Queues a member with its bytes. Waits while much is queued already; raises ECancel when
  // the cancel check answers true meanwhile, and VisitFailed once the visit has raised.
  void PushMember(std::string source, std::string name, std::vector<uint8_t> bytes);
  void PushWarning(std::string source, std::string reason);

  // Waits until the visit has seen everything queued; the bytes it held are then free.
  void Settle();
  // Waits until the visit has seen everything queued, without asking the cancel check: the
  // members decompressed before a cancel, or before the walk stopped, are read to their end.
  void Drain();
  // Cancels the member the visit reads and drops those after it.
  void Cancel();

  // The member bytes queued or being read.
  size_t HeldBytes() const;
  // The error the visit raised, if any; the walk stops at once when there is one.
  std::exception_ptr VisitError() const;

  // Raised on the walking thread once the visit has raised: the walk unwinds, then the visit's
  // own error is raised in its place.
  struct VisitFailed {};

 private:
  struct Item {
    std::string source;
    std::string name;
    std::vector<uint8_t> bytes;
    std::optional<std::string> warning;
  };

  void Push(Item item);
  void Work();
  // Waits for `done`, asking the cancel check every few milliseconds when `askCancel`.
  template <typename Done>
  void Wait(std::unique_lock<std::mutex>& lock, Done done, bool askCancel);
  void ThrowIfFailed() const;
  void DropQueued();

  const ContainerVisit& visit_;
  mutable std::mutex mutex_;
  std::condition_variable itemReady_;  // the queue's thread waits for an item
  std::condition_variable itemDone_;   // the walking thread waits for room or for the end
  std::deque<Item> items_;
  size_t queuedBytes_ = 0;   // bytes of the queued items
  size_t readingBytes_ = 0;  // and of the one being read
  bool reading_ = false;
  bool stop_ = false;
  std::atomic<bool> cancelled_{false};
  std::exception_ptr visitError_;
  std::thread thread_;
};

}  // namespace pictrove
