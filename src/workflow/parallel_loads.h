// Reads the files of a command ahead of the extraction driver on several threads. A planning
// walk, the driver's own walk with no reading, lists the files in the order the driver will
// reach them; workers read a bounded number of them ahead; the driver takes each one when it
// reaches it. A container's members are decompressed and searched by the same workers
// (member_pipeline.h), the earliest container first, before any further file is read. So rows, names, numbering and errors are those of a one-by-one run: a file's
// error is raised when the driver reaches that file, and nothing read after it is shown.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "workflow/file_loads.h"
#include "workflow/member_pipeline.h"

namespace pictrove {

class ExtractionDriver;

class ParallelLoads : public IFileLoads {
 public:
  // `jobs` worker threads (at least 1), reading with `settings`. With `driverReads`, the
  // driver reads files itself rather than wait for one; without, a window's thread only waits,
  // asking its cancel check, and so stays live whatever the files hold.
  ParallelLoads(unsigned jobs, const LoadSettings& settings, bool driverReads = true);
  // Stops the planning walk and the workers and waits for them; reads not taken are dropped.
  ~ParallelLoads() override;
  ParallelLoads(const ParallelLoads&) = delete;
  ParallelLoads& operator=(const ParallelLoads&) = delete;

  // Starts listing the files of a drop of `names` (ExtractionDriver::FileDrop).
  void PlanDrop(const std::vector<std::string>& names);
  // Starts listing the files `command` reaches: the driver's own command, run by a driver that
  // reads nothing. What it refers to must last until the loads are dropped.
  void Plan(std::function<void(ExtractionDriver&)> command);

  // The next file of the plan when it is `path` read as `kind` with `settings`; otherwise
  // (the tree changed since the plan, or another command) the planning is given up and the
  // file is read here and now. Waiting for a file a worker reads, it asks `cancelled` every
  // few milliseconds, so that a window stays live; once that answers true (taken as final),
  // a file for the image finder is given up and comes back as cancelled (ECancel).
  LoadedFile Take(const std::string& path, ReaderKind kind, const LoadSettings& settings,
                  const std::function<bool()>& cancelled) override;
  bool DriverReads() const override { return driverReads_; }

 private:
  struct Job {
    std::string path;
    ReaderKind kind = ReaderKind::AnyFile;
    bool started = false;
    bool done = false;
    LoadedFile result;
  };

  void Queue(const std::string& path, ReaderKind kind);
  void PlanDone();
  void Work();
  void Read(Job& job, std::unique_lock<std::mutex>& lock, const std::function<bool()>& cancelled);
  void Stop();
  // The first job within the lookahead that no one reads yet; null when there is none.
  Job* NextUnstarted();
  // Runs one piece of the work of the containers read, the earliest first; false when none
  // has work now. Called and returns with the lock held.
  bool RunMemberWork(std::unique_lock<std::mutex>& lock);
  void MemberWorkArrived();

  const LoadSettings settings_;
  const bool driverReads_;
  const size_t lookahead_;
  std::mutex mutex_;
  std::condition_variable workReady_;   // workers wait for a job to start
  std::condition_variable frontReady_;  // the driver waits for the next file
  std::deque<Job> jobs_;   // jobs_[0] is the next file the driver takes
  std::vector<Job> planned_;  // planned, not yet queued: handed over in batches
  bool planDone_ = false;
  std::atomic<bool> givenUp_{false};  // also read by the planning walk, without the lock
  unsigned idle_ = 0;  // workers waiting for a job
  // The containers read, in the order of their files, whose members are still being read; a
  // pipeline the driver has dropped is gone.
  std::vector<std::weak_ptr<MemberPipeline>> pipelines_;
  uint64_t memberWork_ = 0;  // counts the times member work arrived
  size_t containersAhead_ = 0;  // containers read and not yet taken by the driver
  size_t workerCount_ = 0;      // set before the workers start
  std::atomic<bool> stop_{false};
  std::thread planner_;
  std::vector<std::thread> workers_;  // started by the constructor, which the workers do not wait for
};

}  // namespace pictrove
