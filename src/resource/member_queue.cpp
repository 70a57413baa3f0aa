#include "resource/member_queue.h"

#include <chrono>

#include "platform/errors.h"

namespace pictrove {

namespace {

// How much may wait to be read while the next members are decompressed: enough to keep the
// reading thread busy, little enough to stay in the processor's caches.
constexpr size_t kQueuedBytes = size_t{8} << 20;
// The reading thread, when idle, is woken once this much waits for it, or when the walking
// thread itself waits: small members do not cost a wake-up each.
constexpr size_t kWakeItems = 16;
constexpr size_t kWakeBytes = size_t{1} << 20;
// How often the cancel check is asked while the walking thread waits.
constexpr std::chrono::milliseconds kCancelPoll{10};

}  // namespace

MemberQueue::MemberQueue(const ContainerVisit& visit) : visit_(visit) {}

MemberQueue::~MemberQueue() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
    cancelled_ = true;
  }
  itemReady_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void MemberQueue::PushMember(std::string source, std::string name, std::vector<uint8_t> bytes) {
  {
    std::unique_lock lock(mutex_);
    Wait(lock, [&] { return queuedBytes_ + readingBytes_ < kQueuedBytes || (items_.empty() && !reading_); }, true);
  }
  Push(Item{std::move(source), std::move(name), std::move(bytes), std::nullopt});
}

void MemberQueue::PushWarning(std::string source, std::string reason) {
  Push(Item{std::move(source), {}, {}, std::move(reason)});
}

void MemberQueue::Push(Item item) {
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    ThrowIfFailed();
    // The thread first: an item no thread will read would be waited for for ever.
    if (!thread_.joinable()) thread_ = std::thread([this] { Work(); });
    queuedBytes_ += item.bytes.size();
    items_.push_back(std::move(item));
    wake = items_.size() >= kWakeItems || queuedBytes_ >= kWakeBytes;
  }
  if (wake) itemReady_.notify_one();
}

void MemberQueue::Settle() {
  std::unique_lock lock(mutex_);
  Wait(lock, [&] { return items_.empty() && !reading_; }, true);
}

void MemberQueue::Drain() {
  std::unique_lock lock(mutex_);
  Wait(lock, [&] { return items_.empty() && !reading_; }, false);
}

void MemberQueue::Cancel() {
  const std::lock_guard lock(mutex_);
  cancelled_ = true;
  DropQueued();
}

void MemberQueue::DropQueued() {
  items_.clear();
  queuedBytes_ = 0;
}

size_t MemberQueue::HeldBytes() const {
  const std::lock_guard lock(mutex_);
  return queuedBytes_ + readingBytes_;
}

std::exception_ptr MemberQueue::VisitError() const {
  const std::lock_guard lock(mutex_);
  return visitError_;
}

void MemberQueue::ThrowIfFailed() const {
  if (visitError_) throw VisitFailed{};
}

// The cancel check belongs to the walking thread (a window's, say): it is asked there while
// that thread waits, and a cancel reaches the reading thread through `cancelled_`.
template <typename Done>
void MemberQueue::Wait(std::unique_lock<std::mutex>& lock, Done done, bool askCancel) {
  for (;;) {
    ThrowIfFailed();
    if (done()) return;
    itemReady_.notify_one();
    if (!askCancel || !visit_.cancelled) {
      itemDone_.wait(lock);
      continue;
    }
    if (itemDone_.wait_for(lock, kCancelPoll, [&] { return done() || visitError_; })) continue;
    lock.unlock();
    const bool cancel = visit_.cancelled();
    lock.lock();
    if (cancel) {
      cancelled_ = true;
      DropQueued();
      throw ECancel();
    }
  }
}

void MemberQueue::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    itemReady_.wait(lock, [&] { return stop_ || !items_.empty(); });
    if (stop_) return;
    Item item = std::move(items_.front());
    items_.pop_front();
    reading_ = true;
    queuedBytes_ -= item.bytes.size();
    readingBytes_ = item.bytes.size();
    lock.unlock();
    try {
      if (item.warning) {
        if (visit_.onWarning) visit_.onWarning(item.source, *item.warning);
      } else {
        ContainerMember member{item.source, item.name, ByteView(item.bytes), &item.bytes, [this] { return cancelled_.load(); }};
        visit_.onMember(member);
      }
      item = Item();
      lock.lock();
    } catch (...) {
      item = Item();
      lock.lock();
      visitError_ = std::current_exception();
      DropQueued();
    }
    readingBytes_ = 0;
    reading_ = false;
    itemDone_.notify_all();
  }
}

}  // namespace pictrove
