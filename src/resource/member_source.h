// Containers (archives, disk images, compressed single files, installers) read member by
// member through the container reader module, pulled one item at a time on the caller's
// thread. A container gives members: the path shown for each (CONTAINER!/MEMBER), the member's
// own file name, and its bytes. Whoever reads the members treats each as a file of that name
// and content and never learns the format. Nested containers are walked in place of the
// member that holds them, through an explicit stack, within the bounds of container_bounds.h.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_view.h"
#include "platform/file_reader.h"
#include "resource/member_bytes.h"
#include "resource/scan_source.h"

namespace pictrove {

class ContainerSource;

class ContainerReader;
class SourceCancel;

struct ContainerItem {
  enum class Kind {
    Member,       // a member held in memory: `bytes`
    LargeMember,  // a member too large to hold: `stream`, valid until the next call of Next
    Warning,      // a member passed over or a container that ends early: `reason`
  };
  Kind kind = Kind::Member;
  std::string source;  // CONTAINER!/MEMBER, nested ones as OUTER!/INNER!/MEMBER; a warning's path
  std::string name;    // the member's own file name, for its dispatch and its rows' names
  MemberBytes bytes;
  IScanSource* stream = nullptr;
  std::string reason;  // why, in English
};

class MemberSource {
 public:
  MemberSource();
  ~MemberSource();
  MemberSource(const MemberSource&) = delete;
  MemberSource& operator=(const MemberSource&) = delete;

  // Opens the file at `path` as a container, shown as `display`; false when no reader
  // recognises it (it is only a file). Raises Error when the module cannot be loaded, and
  // EOutOfMemory.
  bool OpenFile(const std::string& path, const std::string& display);
  // Same for bytes in memory, which the source keeps as long as it needs them.
  bool OpenBytes(MemberBytes bytes, const std::string& display);

  // True when the container is an executable followed by an archive: it is read as a file
  // too, before its members.
  bool SelfExtracting() const { return selfExtracting_; }

  // Asked before each member and every few MiB decompressed, on the thread that calls Next;
  // true makes Next raise ECancel. Set before the first Next.
  void SetCancel(std::function<bool()> cancelled);
  // Whether members too large to hold are given as streams (LargeMember); else they are
  // passed over with a warning. Default: given.
  void SetStreamLargeMembers(bool stream) { streamLarge_ = stream; }

  // The next item in the container's order: each regular member, a member that is itself a
  // container giving its members in its place (after itself when it is an executable followed
  // by an archive), and the warnings between them. None after the last: a container ends
  // early with a warning when it is damaged or a bound is reached. Raises ECancel when
  // cancelled, EOutOfMemory, and the errors of the module.
  std::optional<ContainerItem> Next();

  // Where the walk is, for a display on another thread while Next runs: the member being read
  // (CONTAINER!/MEMBER, none before the first) and where in the top-level file the last read
  // ended, of its size (both 0 when it is not a file). Brought up to date at each read of the
  // container's bytes and every few MiB decompressed.
  struct Place {
    std::string member;
    uint64_t reached = 0;
    uint64_t size = 0;
  };
  Place Where() const;

 private:
  struct Frame;
  struct Walk;

  void Step();
  void ReadMember(Frame& frame, const std::string& path, int64_t size);
  bool WalkInPlace(Frame& frame, const std::string& source, const std::string& path);
  std::unique_ptr<ContainerSource> WithSiblings(std::unique_ptr<ContainerSource> nested, ContainerSource& holder,
                                                const std::string& path);
  std::optional<MemberBytes> ReadInPlace(Frame& frame, const std::string& source, int64_t size, size_t room);
  void FinishStream();
  void Warn(const std::string& source, const std::string& reason);
  void TakeWarnings();
  void PopFrame();
  void CheckCancel();

  void NoteMember(const std::string& source);
  void NotePlace();

  std::unique_ptr<Walk> walk_;
  mutable std::mutex placeMutex_;
  Place place_;
  std::function<bool()> cancelled_;
  std::string display_;
  bool selfExtracting_ = false;
  bool streamLarge_ = true;
};

// True when `bytes` begin as an executable does ("MZ").
bool LooksExecutable(ByteView bytes);

// False when no container reader could take the open file, by the module's look at its
// first and last bytes: such a file is only a file, and no reader is set up. Without the
// module, true only for the plain starts of the common containers. Raises EFOpenError when a
// read fails.
bool MayHoldContainer(TFileReader& file);

}  // namespace pictrove
