/*
 * The worker's thread takes jobs from the back of the deque under mutex_ and runs each with the
 * lock released, until the destructor sets stop_. Submit, GiveUpWaiting, Hold and Resume change
 * the deque or held_ under the same lock, and call givenUp callbacks only after releasing it.
 */
#include "workflow/newest_first_worker.h"

namespace pictrove {

NewestFirstWorker::~NewestFirstWorker() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
    waiting_.clear();
  }
  ready_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void NewestFirstWorker::Submit(std::function<void()> run, std::function<void()> givenUp) {
  Job pushedOut;
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    wake = !held_;  // a held thread is woken by Resume, not once for every job handed in
    waiting_.push_back(Job{std::move(run), std::move(givenUp)});
    // With maxWaiting_ 2, a third waiting job pushes out the front one, the oldest.
    if (waiting_.size() > maxWaiting_) {
      pushedOut = std::move(waiting_.front());
      waiting_.pop_front();
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { Work(); });
  }
  if (wake) ready_.notify_one();
  if (pushedOut.givenUp) pushedOut.givenUp();
}

void NewestFirstWorker::GiveUpWaiting() {
  std::deque<Job> givenUp;
  {
    const std::lock_guard lock(mutex_);
    givenUp.swap(waiting_);
  }
  for (Job& job : givenUp) {
    if (job.givenUp) job.givenUp();
  }
}

void NewestFirstWorker::Hold() {
  const std::lock_guard lock(mutex_);
  held_ = true;
}

void NewestFirstWorker::Resume() {
  {
    const std::lock_guard lock(mutex_);
    held_ = false;
  }
  ready_.notify_one();
}

void NewestFirstWorker::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ready_.wait(lock, [this] { return stop_ || (!held_ && !waiting_.empty()); });
    if (stop_) return;
    // The back is the newest job handed in, so later jobs run first.
    Job job = std::move(waiting_.back());
    waiting_.pop_back();
    lock.unlock();
    job.run();
    job = Job{};  // what the job holds is freed outside the lock
    lock.lock();
  }
}

}  // namespace pictrove
