/*
 * Gathers a cabinet's neighbouring volumes and links them through libmspack's append, so a folder
 * split across volumes decodes as one. Open reads and checks the cabinet itself, and Join then
 * opens and appends the neighbours. Gather walks the names each volume's header gives, and
 * OpenVolume opens and checks each one found. Any step that fails records a MissingVolume for its
 * side instead of failing the whole set. opened_ collects every libmspack cabinet, so the
 * destructor can close each joined chain once. folders_ holds the cabinet's folders as they stand
 * after joining.
 */
#include "containers/cab_set.h"

#include <algorithm>
#include <new>
#include <string_view>

namespace pictrove::containers {

namespace {

// Volumes joined on either side of a cabinet, at most: the names are the file's to state.
constexpr size_t kMaxVolumes = 64;

// A name opened as a file beside the cabinet: never a path, whichever separator it uses.
bool PlainFileName(const std::string& name) {
  // The string_view has length 3 so that the NUL is searched for too, along with '/' and '\'.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

// Some file's data starts in the previous volume.
bool ContinuesFromPrevious(const std::vector<CabinetEntry>& entries) {
  return std::any_of(entries.begin(), entries.end(), [](const CabinetEntry& e) { return e.ContinuedFromPrevious(); });
}

// Some file starts before this volume and goes on after it.
bool PassesThrough(const std::vector<CabinetEntry>& entries) {
  return std::any_of(entries.begin(), entries.end(), [](const CabinetEntry& e) { return e.folder == kContinuedBoth; });
}

mscabd_folder* LastFolder(mscabd_folder* folder) {
  while (folder != nullptr && folder->next != nullptr) folder = folder->next;
  return folder;
}

}  // namespace

// Joined cabinets share their tables and are closed together, through any one of them.
CabinetSet::~CabinetSet() {
  // Closing one cabinet of a chain closes all of it, so every cabinet reachable through prevcab
  // and nextcab is noted. A later entry of opened_ found among them is skipped, not closed twice.
  std::vector<mscabd_cabinet*> closed;
  for (mscabd_cabinet* cabinet : opened_) {
    if (std::find(closed.begin(), closed.end(), cabinet) != closed.end()) continue;
    for (mscabd_cabinet* joined = cabinet; joined != nullptr; joined = joined->prevcab) closed.push_back(joined);
    for (mscabd_cabinet* joined = cabinet->nextcab; joined != nullptr; joined = joined->nextcab) closed.push_back(joined);
    cabinets_.close(&cabinets_, cabinet);
  }
}

bool CabinetSet::Open(pictrove_source& source) {
  SourceBytes bytes(source);
  // The header and file table are checked by our own code before libmspack is given the bytes.
  std::optional<CabinetHeader> header = ReadCabinetHeader(bytes, 0, bytes.Size());
  if (!header) return false;
  std::optional<std::vector<CabinetEntry>> entries = ReadCabinetEntries(bytes, 0, *header);
  if (!entries) return false;
  own_.cabinet = cabinets_.open(&cabinets_, MspackChannel::kInput);
  if (own_.cabinet == nullptr) {
    // Running out of memory is raised; any other refusal just rejects the bytes.
    if (cabinets_.last_error(&cabinets_) == MSPACK_ERR_NOMEMORY) throw std::bad_alloc();
    return false;
  }
  opened_.push_back(own_.cabinet);
  own_.header = std::move(*header);
  own_.entries = std::move(*entries);
  for (mscabd_folder* folder = own_.cabinet->folders; folder != nullptr; folder = folder->next) folders_.push_back(folder);
  // libmspack's folder list must match the folder table checked above, so indexes from the file
  // table line up with it.
  return folders_.size() == own_.header.compression.size();
}

mscabd_folder* CabinetSet::Folder(uint16_t index) const {
  if (index == kContinuedToNext) return folders_.back();
  // An index past the folders, other than kContinuedToNext, falls back to the first folder.
  return index < folders_.size() ? folders_[index] : folders_.front();
}

std::optional<CabinetSet::Volume> CabinetSet::OpenVolume(const std::string& name, const std::string& what,
                                                         std::optional<MissingVolume>& missing) {
  // A source without open_sibling cannot reach other volumes, so every neighbour counts as not
  // openable.
  pictrove_source* sibling =
      folder_.api->open_sibling != nullptr ? folder_.api->open_sibling(&folder_, name.c_str()) : nullptr;
  if (sibling == nullptr) {
    missing = MissingVolume{what, "cannot be opened"};
    return std::nullopt;
  }
  const char* handle = channel_.Adopt(sibling);
  Volume volume;
  volume.name = name;
  SourceBytes bytes(*sibling);
  std::optional<CabinetHeader> header = ReadCabinetHeader(bytes, 0, bytes.Size());
  std::optional<std::vector<CabinetEntry>> entries;
  if (header) entries = ReadCabinetEntries(bytes, 0, *header);
  // libmspack is tried only on bytes whose header and entries have checked out. This is why the
  // out-of-memory test below also needs `entries`.
  if (entries) volume.cabinet = cabinets_.open(&cabinets_, handle);
  if (volume.cabinet == nullptr) {
    if (entries && cabinets_.last_error(&cabinets_) == MSPACK_ERR_NOMEMORY) throw std::bad_alloc();
    missing = MissingVolume{what, "is not a cabinet"};
    return std::nullopt;
  }
  opened_.push_back(volume.cabinet);
  volume.header = std::move(*header);
  volume.entries = std::move(*entries);
  return volume;
}

std::vector<CabinetSet::Volume> CabinetSet::Gather(std::string name, bool named, bool backwards) {
  std::optional<MissingVolume>& missing = backwards ? missingBefore_ : missingAfter_;
  const std::string side = backwards ? "the previous cabinet" : "the next cabinet";
  std::vector<Volume> gathered;
  std::vector<std::string> seen;
  for (;;) {
    if (!named) {
      // Names whichever header failed to name the next volume on this side: this cabinet's, or the
      // last volume gathered.
      missing = MissingVolume{side, "is not named in " + (gathered.empty() ? "this cabinet's header" : gathered.back().name)};
      break;
    }
    const std::string what = side + " " + name;
    if (!PlainFileName(name)) {
      missing = MissingVolume{what, "is not a plain file name, and is not opened"};
      break;
    }
    // At most 64 volumes, and no name twice. A set where A names B and B names A again stops at
    // the second A.
    if (gathered.size() >= kMaxVolumes || std::find(seen.begin(), seen.end(), name) != seen.end()) {
      missing = MissingVolume{what, "is not opened: the set goes round or on too far"};
      break;
    }
    seen.push_back(name);
    std::optional<Volume> volume = OpenVolume(name, what, missing);
    if (!volume) break;
    gathered.push_back(std::move(*volume));
    const Volume& last = gathered.back();
    // Backwards, a volume holding one folder continued from its own previous volume goes on
    // there; forwards, a volume a file passes through goes on into its next.
    const bool more = backwards ? last.header.compression.size() == 1 && ContinuesFromPrevious(last.entries)
                                : PassesThrough(last.entries);
    if (!more) break;
    // The walk goes on only when the last volume's flags name a further neighbour, and then by the
    // name it states.
    named = (last.header.flags & (backwards ? kCabinetHasPrevious : kCabinetHasNext)) != 0;
    name = backwards ? last.header.previous : last.header.next;
  }
  return gathered;
}

// The volumes are joined from the first on: libmspack keeps the left folder of each two it
// joins and frees the right one, so the cabinet's first folder, when joined, becomes the last
// folder of the volumes before it.
void CabinetSet::Join(bool previous, bool next) {
  std::vector<Volume> before;
  if (previous) before = Gather(own_.header.previous, (own_.header.flags & kCabinetHasPrevious) != 0, true);
  std::vector<Volume> after;
  if (next) after = Gather(own_.header.next, (own_.header.flags & kCabinetHasNext) != 0, false);
  std::vector<const Volume*> order;
  // Gather lists the nearest volume first, so the previous volumes are reversed. With before =
  // [P1, P2] and after = [N1], the order is P2, P1, own, N1 and ownAt is 2.
  for (auto volume = before.rbegin(); volume != before.rend(); ++volume) order.push_back(&*volume);
  const size_t ownAt = order.size();
  order.push_back(&own_);
  for (const Volume& volume : after) order.push_back(&volume);
  const std::string refused = "does not belong to this set (libmspack refuses to join it)";
  for (size_t i = 1; i < order.size(); ++i) {
    // Taken before append, which merges and frees the right cabinet's first folder when it
    // continues this one.
    mscabd_folder* joining = LastFolder(order[i - 1]->cabinet->folders);
    const int status = cabinets_.append(&cabinets_, order[i - 1]->cabinet, order[i]->cabinet);
    if (status == MSPACK_ERR_OK) {
      // Appending onto our own cabinet merged its first folder into the previous volume's last, so
      // that folder now stands for folder 0.
      if (i == ownAt && ContinuesFromPrevious(own_.entries)) folders_.front() = joining;
      continue;
    }
    if (status == MSPACK_ERR_NOMEMORY) throw std::bad_alloc();
    // A refusal on the previous side is recorded and the joining goes on, so the next side is
    // still joined. The first refusal on the next side stops it.
    if (i <= ownAt) {
      missingBefore_ = MissingVolume{"the previous cabinet " + order[i - 1]->name, refused};
    } else {
      missingAfter_ = MissingVolume{"the next cabinet " + order[i]->name, refused};
      break;
    }
  }
}

}  // namespace pictrove::containers
