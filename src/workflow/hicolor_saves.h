// The desktop-icon save of the command line: icon groups as the freedesktop.org icon theme
// lays them out, one PNG per size in OUT/hicolor/NxN/apps/STEM.png, so that a desktop entry's
// Icon=STEM finds them under ~/.local/share/icons.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "workflow/group_reads.h"
#include "workflow/unique_names.h"

namespace pictrove {

// The square sizes Debian's hicolor theme has folders for; images of other sizes are passed
// over.
inline constexpr std::array<uint32_t, 13> kHicolorSizes = {16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256, 512};

// For each hicolor size the group holds, the image written for it: the deepest square image
// of that size (the first of equal depths), in the order of kHicolorSizes. `refused` marks
// images already found unreadable; the next deepest of the size is taken instead.
std::vector<size_t> HicolorImages(const IconGroup& group, const std::vector<bool>& refused = {});

enum class HicolorSkip {
  Existed,     // the file existed before the save, and noClobber keeps it
  Unreadable,  // no image of that size decodes
};

struct HicolorSaveEvents {
  // An earlier group of this save took the stem `wanted`; this group is written as `written`.
  std::function<void(size_t index, const std::string& wanted, const std::string& written)> OnRenamed;
  // The group's PNG `file` is not written.
  std::function<void(size_t index, const std::string& file, HicolorSkip why)> OnSkipped;
};

class HicolorSaver {
 public:
  // Writes under `folder` + "/hicolor/". Without `indexes` each file's first icon group;
  // else the groups with these indexes (ascending, counted over all files' groups in order).
  HicolorSaver(std::string folder, bool noClobber, std::optional<std::vector<size_t>> indexes,
               HicolorSaveEvents events = {});

  // Writes the chosen groups of the next file, reading their images through `source`, or
  // through the file opened again (OpenGroupSource) when it is not given. The file's first
  // icon group is STEM (the file's safe stem), its other groups STEM-NAME as the groups save
  // names them; a stem an earlier file took gets "~1", "~2", ...
  void SaveFile(const GroupSourceFile& file, RandomSource* source = nullptr);

 private:
  void SaveGroup(size_t index, const IconGroup& group, const std::string& stem, RandomSource& source);

  std::string folder_;
  bool noClobber_;
  std::optional<std::vector<size_t>> indexes_;
  HicolorSaveEvents events_;
  UniqueFileNames stems_;
  size_t index_ = 0;  // of the next group, over all files
  size_t next_ = 0;   // the next of indexes_ to write
};

}  // namespace pictrove
