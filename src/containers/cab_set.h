// A cabinet and the volumes of its set that its own files' data needs, joined through
// libmspack: the previous volumes as far back as the folder its first folder continues starts,
// and the next as far as the files it passes on go. A volume is only ever opened by the name its
// neighbour states, as a plain file name in the same folder, through the source's open_sibling.
// A volume that cannot be opened, is no cabinet, or does not belong (libmspack refuses to join
// it) ends the set on that side: what it names is kept, for warnings and for the files whose
// data needs it.
#pragma once

#include <mspack.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "containers/cab_header.h"
#include "containers/mspack_channel.h"

namespace pictrove::containers {

// A volume that could not be joined: what it is ("the next cabinet DISK2.CAB") and why not
// ("cannot be opened").
struct MissingVolume {
  std::string what;
  std::string why;
};

class CabinetSet {
 public:
  // `cabinets` reads through `channel`, whose input is the cabinet; the other volumes are files
  // beside `folder`.
  CabinetSet(mscab_decompressor& cabinets, MspackChannel& channel, pictrove_source& folder)
      : cabinets_(cabinets), channel_(channel), folder_(folder) {}
  // Closes the cabinets; the decompressor must still be there.
  ~CabinetSet();
  CabinetSet(const CabinetSet&) = delete;
  CabinetSet& operator=(const CabinetSet&) = delete;

  // Reads the cabinet `source`, the channel's input; false when its header does not check out
  // or libmspack does not take it.
  bool Open(pictrove_source& source);
  const CabinetHeader& Header() const { return own_.header; }
  const std::vector<CabinetEntry>& Entries() const { return own_.entries; }

  // Joins the volumes before the cabinet (`previous`) and after it (`next`) that its files need.
  void Join(bool previous, bool next);

  // The cabinet's folder `index` as joined (kContinuedToNext: its last folder).
  mscabd_folder* Folder(uint16_t index) const;
  const std::optional<MissingVolume>& MissingBefore() const { return missingBefore_; }
  const std::optional<MissingVolume>& MissingAfter() const { return missingAfter_; }

 private:
  struct Volume {
    std::string name;  // as its neighbour states it
    CabinetHeader header;
    std::vector<CabinetEntry> entries;
    mscabd_cabinet* cabinet = nullptr;
  };

  // Opens the volumes named one after another from `name` (`named`: the header names one),
  // backwards or forwards, while each holds a part of what the cabinet needs; the nearest first.
  std::vector<Volume> Gather(std::string name, bool named, bool backwards);
  std::optional<Volume> OpenVolume(const std::string& name, const std::string& what,
                                   std::optional<MissingVolume>& missing);

  mscab_decompressor& cabinets_;
  MspackChannel& channel_;
  pictrove_source& folder_;
  Volume own_;
  std::vector<mscabd_folder*> folders_;  // the cabinet's own, the first replaced by the one it joins
  std::optional<MissingVolume> missingBefore_;
  std::optional<MissingVolume> missingAfter_;
  std::vector<mscabd_cabinet*> opened_;
};

}  // namespace pictrove::containers
