// Containers (archives, disk images, compressed single files, installers) read member by
// member through the container reader module. A container gives members: the path shown for
// each (CONTAINER!/MEMBER), the member's own file name, and its bytes. Whoever reads the
// members treats each as a file of that name and content and never learns the format.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/byte_view.h"
#include "resource/scan_source.h"

namespace pictrove {

class ContainerReader;

struct ContainerMember {
  std::string source;  // CONTAINER!/MEMBER, nested ones as OUTER!/INNER!/MEMBER
  std::string name;    // the member's own file name, for its dispatch and its rows' names
  ByteView bytes;      // valid while the visit runs
  // The bytes themselves, when the walk needs them no more after the visit: a reader may
  // take them instead of copying. Null when they are still needed.
  std::vector<uint8_t>* owned = nullptr;
  // Asked by a long read of the member (on the visit's thread): true once the walk is
  // cancelled.
  std::function<bool()> cancelled;
};

// The members are decompressed on the walking thread and read on a thread of the walk's own:
// onMember and onWarning are called there, one at a time, in the container's order;
// onLargeMember and cancelled on the walking thread, which waits meanwhile for the members
// before. What the visit raises ends the walk and is raised by Walk.
struct ContainerVisit {
  // Each regular member in the container's order; a member that is itself a container gives
  // its members in its place, after itself when it is an executable followed by an archive.
  std::function<void(const ContainerMember& member)> onMember;
  // A member too large to hold in memory (container_bounds.h): its bytes, without `bytes`, read
  // front to back through `source` (a window plus a bounded read-ahead), for the header search
  // alone. Unset, such a member is passed over with a warning.
  std::function<void(const ContainerMember& member, IScanSource& source)> onLargeMember;
  // A member passed over (encrypted, undecodable) or a container that ends early (damaged,
  // a bound reached): the path it concerns and why, in English.
  std::function<void(const std::string& source, const std::string& reason)> onWarning;
  // Asked before each member, every few MiB decompressed, and every few milliseconds while
  // the walking thread waits for the members before; true raises ECancel.
  std::function<bool()> cancelled;
};

class ContainerWalk {
 public:
  ContainerWalk();
  ~ContainerWalk();
  ContainerWalk(const ContainerWalk&) = delete;
  ContainerWalk& operator=(const ContainerWalk&) = delete;

  // Opens the file at `path` as a container, shown as `display`; false when no reader
  // recognises it (it is only a file). Raises Error when the module cannot be loaded.
  bool OpenFile(const std::string& path, const std::string& display);
  // Same for bytes in memory, which must outlive the walk.
  bool OpenBytes(ByteView bytes, const std::string& display);

  // True when the container is an executable followed by an archive: it is read as a file
  // too, before its members.
  bool SelfExtracting() const { return selfExtracting_; }

  // Visits the members; the bounds of container_bounds.h are counted over this walk and the
  // containers inside it. Returns when the container ends, early with a warning when it is
  // damaged or a bound is reached; raises ECancel when cancelled.
  void Walk(const ContainerVisit& visit);

 private:
  std::unique_ptr<ContainerReader> reader_;
  std::string display_;
  bool selfExtracting_ = false;
};

// True when `bytes` begin as an executable does ("MZ").
bool LooksExecutable(ByteView bytes);

// False when no container reader could take the open file, by a look at its first and last
// bytes: such a file is only a file, and the module is not asked. Raises EFOpenError when a
// read fails.
bool MayHoldContainer(TFileReader& file);

}  // namespace pictrove
