// A container's members on their way to rows: decompressed by one thread at a time (the
// container's reader is sequential), searched by any thread, and handed to the driver in the
// container's order by sequence number. No thread belongs to a pipeline: the read-ahead's
// workers and the driver itself run its work through RunOne, one piece at a time, and a
// pipeline nobody helps runs its work on the driver's thread when the driver asks for the
// next member. Decompression runs ahead of the searches only while the process's byte budget
// has room, so the memory held stays bounded however many containers are open.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "resource/member_source.h"
#include "workflow/byte_budget.h"
#include "workflow/file_loads.h"

namespace pictrove {


class MemberPipeline {
 public:
  // Reads the members of the open container `source`, shown as `display`, with `settings`.
  MemberPipeline(std::unique_ptr<MemberSource> source, std::string display, const LoadSettings& settings);
  // Abandons the members not taken yet.
  ~MemberPipeline();
  MemberPipeline(const MemberPipeline&) = delete;
  MemberPipeline& operator=(const MemberPipeline&) = delete;

  // The next member, in the container's order; none after the last. Waiting for one, the
  // driver runs the pipeline's work itself when `help` (else only waits) and asks `cancelled`
  // every few milliseconds; once that answers true, the pipeline is abandoned and none comes
  // back.
  std::optional<LoadedMember> Next(const std::function<bool()>& cancelled, bool help = true);
  // Where the container's walk is, for the driver to show while it waits (MemberSource::Where).
  MemberSource::Place Where() const;
  // True once the driver's cancel has ended the members.
  bool Abandoned() const { return abandoned_.load(); }
  // Ends the members: the work under way stops at its next cancel check, and none comes back.
  void Abandon();

  // For helpers: runs one piece of work (a member's search, or decompressing the next
  // members); false when there is none to run now.
  bool RunOne();
  // True when no work will come any more.
  bool Finished() const;
  // Called when work arrives that a helper could run (members to search, budget freed).
  void OnWork(std::function<void()> wake);

 private:
  struct Search {
    uint64_t sequence = 0;
    std::unique_ptr<ContainerItem> item;
    ByteBudget::Hold hold;
  };

  bool Decompress(std::unique_lock<std::mutex>& lock);
  bool MayDecompress() const;
  void Done(uint64_t sequence, LoadedMember member);
  void Wake();

  const std::unique_ptr<MemberSource> source_;
  const std::string display_;
  const LoadSettings settings_;
  const std::function<bool()> cancelled_;  // asked by the reading and the searches

  mutable std::mutex mutex_;
  std::condition_variable ready_;  // the driver waits for its next member
  std::deque<Search> searches_;    // members decompressed, waiting for a search
  std::map<uint64_t, LoadedMember> done_;
  uint64_t nextSequence_ = 0;  // given to the next item decompressed
  uint64_t nextOut_ = 0;       // the item the driver takes next
  size_t held_ = 0;            // budget held by this pipeline's searches
  unsigned running_ = 0;       // searches and decompression under way
  bool decompressing_ = false;
  bool ended_ = false;  // the source has given its last item
  bool driverWaits_ = false;
  std::atomic<bool> abandoned_{false};
  std::function<void()> wake_;
};

}  // namespace pictrove
