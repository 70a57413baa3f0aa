// One background thread that runs the jobs handed to it newest first, and keeps only so many
// waiting: the row pictures a view asked for last are the ones on the screen now, and those it
// asked for before may have been scrolled away. A job given up is told so on the thread that
// hands in the job that pushes it out. The thread that hands in jobs can hold the worker back
// while it has quick work of its own to finish (a paint) that the jobs would only slow down.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace pictrove {

class NewestFirstWorker {
 public:
  explicit NewestFirstWorker(size_t maxWaiting) : maxWaiting_(maxWaiting == 0 ? 1 : maxWaiting) {}
  // Gives up the waiting jobs (without telling them) and waits for the running one.
  ~NewestFirstWorker();
  NewestFirstWorker(const NewestFirstWorker&) = delete;
  NewestFirstWorker& operator=(const NewestFirstWorker&) = delete;

  // Queues `run`; when more than the maximum wait, the oldest waiting job is given up and its
  // `givenUp` is called here. The thread starts with the first job.
  void Submit(std::function<void()> run, std::function<void()> givenUp = {});

  // Gives up every waiting job, calling their `givenUp` here; a running job runs to its end.
  void GiveUpWaiting();

  // Starts no further job until Resume; a running job runs to its end. Jobs are still taken in.
  void Hold();
  void Resume();

 private:
  struct Job {
    std::function<void()> run;
    std::function<void()> givenUp;
  };
  void Work();

  const size_t maxWaiting_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> waiting_;  // newest at the back
  bool stop_ = false;
  bool held_ = false;
  std::thread thread_;
};

}  // namespace pictrove
