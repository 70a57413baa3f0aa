#include "workflow/parallel_loads.h"

#include <algorithm>

#include "workflow/extraction_driver.h"

namespace pictrove {

namespace {

// The planning walk's hooks: it reads nothing, and it stops when the loads are dropped.
class PlanProgress : public IProgress {
 public:
  explicit PlanProgress(const std::atomic<bool>& stop) : stop_(stop) {}
  bool Cancelled() override { return stop_.load(); }

 private:
  const std::atomic<bool>& stop_;
};

class PlanRecorder : public IFileLoads {
 public:
  explicit PlanRecorder(std::function<void(const std::string&, ReaderKind)> record) : record_(std::move(record)) {}
  LoadedFile Take(const std::string& path, ReaderKind kind, const LoadSettings&,
                  const std::function<bool()>&) override {
    record_(path, kind);
    return {};
  }

 private:
  std::function<void(const std::string&, ReaderKind)> record_;
};

}  // namespace

// Each worker holds at most one file in hand, and finished files wait for the driver; a few
// files per worker keep the workers busy while the driver makes rows.
ParallelLoads::ParallelLoads(unsigned jobs, const LoadSettings& settings)
    : settings_(settings), lookahead_(4 * size_t{std::max(jobs, 1u)}) {
  for (unsigned i = 0; i < std::max(jobs, 1u); ++i) workers_.emplace_back([this] { Work(); });
}

ParallelLoads::~ParallelLoads() {
  Stop();
  if (planner_.joinable()) planner_.join();
  for (std::thread& worker : workers_) worker.join();
}

void ParallelLoads::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
}

void ParallelLoads::PlanDrop(const std::vector<std::string>& names) {
  planner_ = std::thread([this, names] {
    try {
      TLVItemList items;
      PlanProgress progress(stop_);
      IRowView view;
      PlanRecorder recorder([this](const std::string& path, ReaderKind kind) { Plan(path, kind); });
      ExtractionDriver walk(items, progress, view);
      walk.FBmpHdrSearch = settings_.headerSearch;
      walk.FDLL32Analize = settings_.structAnalysis;
      walk.Loads = &recorder;
      walk.FileDrop(names);
    } catch (...) {
      // The plan ends here; the driver reads whatever it meets beyond it itself.
    }
    {
      const std::lock_guard lock(mutex_);
      planDone_ = true;
    }
    changed_.notify_all();
  });
}

void ParallelLoads::Plan(const std::string& path, ReaderKind kind) {
  {
    const std::lock_guard lock(mutex_);
    Job job;
    job.path = path;
    job.kind = kind;
    jobs_.push_back(std::move(job));
  }
  changed_.notify_all();
}

void ParallelLoads::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    Job* job = nullptr;
    changed_.wait(lock, [&] {
      if (stop_ || givenUp_) return true;
      const size_t end = std::min(jobs_.size(), lookahead_);
      for (size_t i = 0; i < end && job == nullptr; ++i) {
        if (!jobs_[i].started) job = &jobs_[i];
      }
      return job != nullptr;
    });
    if (stop_ || givenUp_) return;
    job->started = true;
    const std::string path = job->path;
    const ReaderKind kind = job->kind;
    lock.unlock();
    LoadedFile result = LoadFile(path, kind, settings_, [this] { return stop_.load(); });
    lock.lock();
    // The job stays in the queue until the driver has taken it, which waits for `done`.
    job->result = std::move(result);
    job->done = true;
    changed_.notify_all();
  }
}

LoadedFile ParallelLoads::Take(const std::string& path, ReaderKind kind, const LoadSettings& settings,
                               const std::function<bool()>& cancelled) {
  {
    std::unique_lock lock(mutex_);
    if (!givenUp_) {
      changed_.wait(lock, [&] { return !jobs_.empty() || planDone_; });
      if (!jobs_.empty() && jobs_.front().path == path && jobs_.front().kind == kind && settings == settings_) {
        changed_.wait(lock, [&] { return jobs_.front().done; });
        LoadedFile result = std::move(jobs_.front().result);
        jobs_.pop_front();
        lock.unlock();
        changed_.notify_all();
        return result;
      }
      givenUp_ = true;
      lock.unlock();
      changed_.notify_all();
    }
  }
  return LoadFile(path, kind, settings, cancelled);
}

}  // namespace pictrove
