#include "workflow/member_pipeline.h"

#include <chrono>
#include <new>
#include <vector>

#include "platform/errors.h"
#include "resource/container_bounds.h"
#include "resource/member_source.h"

namespace pictrove {

namespace {

// How often a waiting driver asks its cancel check.
constexpr std::chrono::milliseconds kCancelPoll{10};
// One piece of decompression ends after this many members or bytes queued for a search, so
// that helpers start on them while the next are decompressed.
constexpr size_t kPieceMembers = 16;
constexpr size_t kPieceBytes = size_t{1} << 20;

// The driver's cancel check while the driver itself works on a pipeline: asked by the reading and
// the searches it runs as by those of a file it reads, so that a window whose thread reads
// stays live and its cancel is prompt.
thread_local const std::function<bool()>* tDriverCancel = nullptr;

// Sets tDriverCancel for as long as the driver runs a piece of work.
class DriverWorks {
 public:
  explicit DriverWorks(const std::function<bool()>& cancelled) { tDriverCancel = cancelled ? &cancelled : nullptr; }
  ~DriverWorks() { tDriverCancel = nullptr; }
  DriverWorks(const DriverWorks&) = delete;
  DriverWorks& operator=(const DriverWorks&) = delete;
};

}  // namespace

MemberPipeline::MemberPipeline(std::unique_ptr<MemberSource> source, std::string display,
                               const LoadSettings& settings)
    : source_(std::move(source)), display_(std::move(display)), settings_(settings),
      cancelled_([this] {
        if (!abandoned_ && tDriverCancel != nullptr && (*tDriverCancel)()) abandoned_ = true;
        return abandoned_.load();
      }) {
  source_->SetCancel(cancelled_);
}

MemberPipeline::~MemberPipeline() = default;

void MemberPipeline::OnWork(std::function<void()> wake) {
  const std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

void MemberPipeline::Wake() {
  std::function<void()> wake;
  {
    const std::lock_guard lock(mutex_);
    wake = wake_;
  }
  if (wake) wake();
}

void MemberPipeline::Abandon() {
  {
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
  }
  ready_.notify_all();
}

bool MemberPipeline::Finished() const {
  const std::lock_guard lock(mutex_);
  return abandoned_ || (ended_ && searches_.empty() && running_ == 0);
}

bool MemberPipeline::MayDecompress() const {
  return !decompressing_ && !ended_ && held_ < container_bounds::kBytesAwaitingSearch &&
         ByteBudget::Process().HasRoom(held_, driverWaits_);
}

void MemberPipeline::Done(uint64_t sequence, LoadedMember member) { done_.emplace(sequence, std::move(member)); }

// The decompression comes first: it is the one part of the work that cannot be shared, so a
// thread that is free takes it up again at once while the others search.
bool MemberPipeline::RunOne() {
  std::unique_lock lock(mutex_);
  if (abandoned_) return false;
  if (Decompress(lock)) return true;
  if (searches_.empty()) return false;
  Search search = std::move(searches_.front());
  searches_.pop_front();
  ++running_;
  lock.unlock();
  LoadedMember member = LoadContainerItem(*search.item, settings_, cancelled_);
  search.item.reset();
  const size_t bytes = search.hold.Bytes();
  search.hold.Release();
  lock.lock();
  held_ -= bytes;
  --running_;
  Done(search.sequence, std::move(member));
  lock.unlock();
  ready_.notify_all();
  Wake();  // the budget has room again
  return true;
}

// Decompresses the next members, one piece of work: the members held in memory go to the
// searches; warnings are done at once, and a member too large to hold is searched here, as
// it is read.
bool MemberPipeline::Decompress(std::unique_lock<std::mutex>& lock) {
  ByteBudget& budget = ByteBudget::Process();
  if (!MayDecompress()) return false;
  decompressing_ = true;
  ++running_;
  uint64_t sequence = nextSequence_;
  const size_t heldBefore = held_;
  lock.unlock();

  std::vector<Search> searches;
  std::vector<std::pair<uint64_t, LoadedMember>> done;
  size_t taken = 0;
  bool end = false;
  try {
    while (searches.size() < kPieceMembers && taken < kPieceBytes && done.size() < kPieceMembers) {
      std::optional<ContainerItem> item = source_->Next();
      if (!item) {
        end = true;
        break;
      }
      if (item->kind == ContainerItem::Kind::Member) {
        const size_t size = item->bytes.Size();
        searches.push_back(Search{sequence++, std::make_unique<ContainerItem>(std::move(*item)), ByteBudget::Hold(budget, size)});
        taken += size;
        if (!budget.HasRoom(heldBefore + taken, false)) break;
      } else {
        done.emplace_back(sequence++, LoadContainerItem(*item, settings_, cancelled_));
        if (IsCancel(done.back().second.file.error)) {
          end = true;
          break;
        }
      }
    }
  } catch (...) {
    // What ends the walk ends the container, after the members before it; a cancel of an
    // abandoned pipeline ends it quietly.
    LoadedMember ended;
    ended.source = display_;
    try {
      throw;
    } catch (const std::bad_alloc&) {
      ended.file.error = std::make_exception_ptr(EOutOfMemory());
    } catch (...) {
      ended.file.error = std::current_exception();
    }
    if (!(abandoned_ && IsCancel(ended.file.error))) done.emplace_back(sequence++, std::move(ended));
    end = true;
  }

  lock.lock();
  for (Search& search : searches) searches_.push_back(std::move(search));
  for (auto& [at, member] : done) Done(at, std::move(member));
  held_ += taken;
  nextSequence_ = sequence;
  ended_ = end;
  decompressing_ = false;
  --running_;
  lock.unlock();
  ready_.notify_all();
  Wake();
  lock.lock();
  return true;
}

MemberSource::Place MemberPipeline::Where() const { return source_->Where(); }

std::optional<LoadedMember> MemberPipeline::Next(const std::function<bool()>& cancelled, bool help) {
  std::unique_lock lock(mutex_);
  const auto askCancel = [&] {
    if (!cancelled) return false;
    lock.unlock();
    const bool cancel = cancelled();
    lock.lock();
    if (cancel) abandoned_ = true;
    return cancel;
  };
  driverWaits_ = true;
  for (;;) {
    if (const auto found = done_.find(nextOut_); found != done_.end() && !abandoned_) {
      LoadedMember member = std::move(found->second);
      done_.erase(found);
      ++nextOut_;
      driverWaits_ = false;
      return member;
    }
    if (abandoned_ || (ended_ && nextOut_ >= nextSequence_)) {
      driverWaits_ = false;
      return std::nullopt;
    }
    if (help) {
      lock.unlock();
      bool worked = false;
      {
        const DriverWorks driverWorks(cancelled);
        worked = RunOne();
      }
      lock.lock();
      if (worked) {
        askCancel();  // the work may be long: the cancel is asked after each piece
        continue;
      }
    }
    const bool arrived = ready_.wait_for(lock, kCancelPoll, [&] {
      return done_.count(nextOut_) != 0 || abandoned_ || (ended_ && nextOut_ >= nextSequence_) ||
             (help && (!searches_.empty() || MayDecompress()));
    });
    if (!arrived) askCancel();
  }
}

}  // namespace pictrove
