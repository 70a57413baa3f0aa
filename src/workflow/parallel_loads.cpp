#include "workflow/parallel_loads.h"

#include <algorithm>
#include <chrono>

#include "workflow/extraction_driver.h"

namespace pictrove {

namespace {

// How often the driver's cancel check is asked while it waits for a file a worker reads.
constexpr std::chrono::milliseconds kCancelPoll{10};

// The planning walk's hooks: it reads nothing, and it stops when the loads are dropped.
class PlanProgress : public IProgress {
 public:
  PlanProgress(const std::atomic<bool>& stop, const std::atomic<bool>& givenUp) : stop_(stop), givenUp_(givenUp) {}
  bool Cancelled() override { return stop_.load() || givenUp_.load(); }

 private:
  const std::atomic<bool>& stop_;
  const std::atomic<bool>& givenUp_;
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
// files per worker keep the workers busy while the driver makes rows. Workers start jobs and
// the driver takes them through one lock; each side wakes the other only when it has to.
ParallelLoads::ParallelLoads(unsigned jobs, const LoadSettings& settings, bool driverReads)
    : settings_(settings), driverReads_(driverReads), lookahead_(32 * size_t{std::max(jobs, 1u)}) {
  workerCount_ = std::max(jobs, 1u);
  for (size_t i = 0; i < workerCount_; ++i) workers_.emplace_back([this] { Work(); });
}

ParallelLoads::~ParallelLoads() {
  Stop();
  if (planner_.joinable()) planner_.join();
  for (std::thread& worker : workers_) worker.join();
}

// The containers' work under way stops too, at its next cancel check.
void ParallelLoads::Stop() {
  std::vector<std::shared_ptr<MemberPipeline>> pipelines;
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
    for (const std::weak_ptr<MemberPipeline>& weak : pipelines_) {
      if (std::shared_ptr<MemberPipeline> pipeline = weak.lock()) pipelines.push_back(std::move(pipeline));
    }
  }
  for (const std::shared_ptr<MemberPipeline>& pipeline : pipelines) {
    pipeline->OnWork(nullptr);  // a pipeline the driver still holds no longer calls back here
    pipeline->Abandon();
  }
  workReady_.notify_all();
  frontReady_.notify_all();
}

void ParallelLoads::PlanDrop(const std::vector<std::string>& names) {
  Plan([names](ExtractionDriver& walk) { walk.FileDrop(names); });
}

void ParallelLoads::Plan(std::function<void(ExtractionDriver&)> command) {
  planner_ = std::thread([this, command = std::move(command)] {
    try {
      TLVItemList items;
      PlanProgress progress(stop_, givenUp_);
      IRowView view;
      PlanRecorder recorder([this](const std::string& path, ReaderKind kind) { Queue(path, kind); });
      ExtractionDriver walk(items, progress, view);
      walk.UseSettings(settings_);
      walk.Loads = &recorder;
      // Standard input is read by the driver itself, never ahead: the plan passes it by.
      walk.ReadStandardInput = [] { return std::vector<uint8_t>(); };
      command(walk);
    } catch (...) {
      // The plan ends here; the driver reads whatever it meets beyond it itself.
    }
    PlanDone();
  });
}

// Planned files are queued in small batches, so that a walk over many small files costs few
// wake-ups; the first batch is a single file, so that reading starts at once.
void ParallelLoads::Queue(const std::string& path, ReaderKind kind) {
  constexpr size_t kBatch = 32;
  Job job;
  job.path = path;
  job.kind = kind;
  planned_.push_back(std::move(job));
  bool queueEmpty;
  {
    const std::lock_guard lock(mutex_);
    queueEmpty = jobs_.empty();
    if (!queueEmpty && planned_.size() < kBatch) return;
    for (Job& queued : planned_) jobs_.push_back(std::move(queued));
  }
  planned_.clear();
  workReady_.notify_all();
  frontReady_.notify_one();
}

void ParallelLoads::PlanDone() {
  {
    const std::lock_guard lock(mutex_);
    for (Job& queued : planned_) jobs_.push_back(std::move(queued));
    planDone_ = true;
  }
  planned_.clear();
  workReady_.notify_all();
  frontReady_.notify_one();
}

// Containers read ahead stay open, with their readers' buffers, until the driver takes them:
// beyond a few of them, only the next file the driver takes is started.
ParallelLoads::Job* ParallelLoads::NextUnstarted() {
  if (containersAhead_ >= workerCount_ + 2) return !jobs_.empty() && !jobs_[0].started ? &jobs_[0] : nullptr;
  const size_t end = std::min(jobs_.size(), lookahead_);
  for (size_t i = 0; i < end; ++i) {
    if (!jobs_[i].started) return &jobs_[i];
  }
  return nullptr;
}

void ParallelLoads::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stop_ || givenUp_) return;
    const uint64_t seen = memberWork_;
    if (RunMemberWork(lock)) continue;
    if (Job* job = NextUnstarted()) {
      Read(*job, lock, [this] { return stop_.load(); });
      continue;
    }
    ++idle_;
    workReady_.wait(lock, [&] { return stop_ || givenUp_ || memberWork_ != seen || NextUnstarted() != nullptr; });
    --idle_;
  }
}

bool ParallelLoads::RunMemberWork(std::unique_lock<std::mutex>& lock) {
  if (pipelines_.empty()) return false;  // no container read: plain files cost nothing here
  std::vector<std::shared_ptr<MemberPipeline>> pipelines;
  for (const std::weak_ptr<MemberPipeline>& weak : pipelines_) {
    if (std::shared_ptr<MemberPipeline> pipeline = weak.lock()) pipelines.push_back(std::move(pipeline));
  }
  lock.unlock();
  bool worked = false;
  std::vector<const MemberPipeline*> finished;
  for (const std::shared_ptr<MemberPipeline>& pipeline : pipelines) {
    if (pipeline->RunOne()) {
      worked = true;
      break;
    }
    if (pipeline->Finished()) finished.push_back(pipeline.get());
  }
  lock.lock();
  std::erase_if(pipelines_, [&](const std::weak_ptr<MemberPipeline>& weak) {
    const std::shared_ptr<MemberPipeline> pipeline = weak.lock();
    return !pipeline || std::find(finished.begin(), finished.end(), pipeline.get()) != finished.end();
  });
  lock.unlock();
  pipelines.clear();  // a pipeline dropped meanwhile ends here, without the lock
  lock.lock();
  return worked;
}

void ParallelLoads::MemberWorkArrived() {
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    ++memberWork_;
    wake = idle_ > 0;
  }
  if (wake) workReady_.notify_all();
}

// Reads the job with the lock released and publishes the result. A container's pipeline is
// run by the workers from then on, the earliest first.
void ParallelLoads::Read(Job& job, std::unique_lock<std::mutex>& lock, const std::function<bool()>& cancelled) {
  job.started = true;
  const std::string path = job.path;
  const ReaderKind kind = job.kind;
  lock.unlock();
  LoadedFile result = LoadFile(path, kind, settings_, cancelled);
  if (result.members) result.members->OnWork([this] { MemberWorkArrived(); });
  lock.lock();
  if (result.members) {
    pipelines_.push_back(result.members);
    ++containersAhead_;
    ++memberWork_;
  }
  // The job stays in the queue until the driver has taken it, which waits for `done`.
  job.result = std::move(result);
  job.done = true;
  if (&job == &jobs_.front()) frontReady_.notify_one();
  if (job.result.members && idle_ > 0) workReady_.notify_all();
}

// The driver never sits idle while there is a file to read: waiting for the next file, it
// reads a later one itself. Sleeping workers are woken only once a good part of the
// lookahead is free again, so that many small files do not cost a wake-up each, or when the
// plan is complete and files remain.
LoadedFile ParallelLoads::Take(const std::string& path, ReaderKind kind, const LoadSettings& settings,
                               const std::function<bool()>& cancelled) {
  std::unique_lock lock(mutex_);
  if (!givenUp_) {
    frontReady_.wait(lock, [&] { return !jobs_.empty() || planDone_; });
    if (!jobs_.empty() && jobs_.front().path == path && jobs_.front().kind == kind && settings == settings_) {
      Job& front = jobs_.front();
      bool cancel = false;  // the driver's answer, final once true
      const auto askCancel = [&] {  // asked with the lock released
        if (!cancel && cancelled) cancel = cancelled();
        return cancel;
      };
      while (!front.done) {
        if (!front.started && driverReads_) {
          Read(front, lock, cancelled);
        } else if (cancel && kind == ReaderKind::AnyFile) {
          // The file stays with its worker until the loads are dropped; nothing more is taken.
          givenUp_ = true;
          lock.unlock();
          workReady_.notify_all();
          LoadedFile result;
          result.error = std::make_exception_ptr(ECancel());
          return result;
        } else if (Job* later = cancel || !driverReads_ ? nullptr : NextUnstarted()) {
          Read(*later, lock, [this, &askCancel] { return stop_.load() || askCancel(); });
        } else if (!front.started && idle_ > 0) {
          workReady_.notify_all();  // the next file waits for a worker
          frontReady_.wait_for(lock, kCancelPoll);
        } else if (!cancelled || cancel) {
          frontReady_.wait(lock, [&] { return front.done; });
        } else if (!frontReady_.wait_for(lock, kCancelPoll, [&] { return front.done; })) {
          lock.unlock();
          askCancel();
          lock.lock();
        }
      }
      LoadedFile result = std::move(front.result);
      jobs_.pop_front();
      const bool container = result.members != nullptr;
      if (container) --containersAhead_;
      size_t unstarted = 0;
      for (size_t i = 0; i < std::min(jobs_.size(), lookahead_); ++i) unstarted += jobs_[i].started ? 0 : 1;
      // Once the plan is complete no batch will wake them, so the last files wake them too; a
      // container taken may let them start files again.
      const bool wake = idle_ > 0 && unstarted > 0 && (unstarted >= lookahead_ / 2 || planDone_ || container);
      lock.unlock();
      if (wake) workReady_.notify_all();
      return result;
    }
    givenUp_ = true;
    lock.unlock();
    workReady_.notify_all();
  } else {
    lock.unlock();
  }
  return LoadFile(path, kind, settings, cancelled);
}

}  // namespace pictrove
