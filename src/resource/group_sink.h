// What the group readers of each kind of file share (PE and NE programs, icon and cursor files,
// animated cursors): the bounded work of one file, handing groups on or reporting them passed
// over, and measuring an image from its first bytes. Only the group readers include this.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/random_source.h"
#include "resource/icon_groups.h"

namespace pictrove::group_reading {

constexpr uint64_t kGroupHeaderSize = 6;   // reserved, type, count
constexpr uint64_t kGroupEntrySize = 14;   // GRPICONDIRENTRY / CURSORDIR entry
constexpr uint64_t kGroupEntryIdOffset = 12;
constexpr uint64_t kGroupEntryBytesOffset = 8;
constexpr uint32_t kHotSpotSize = 4;       // a cursor resource's hot spot before its image
constexpr int64_t kStoredIconEntrySize = 8;  // width, height, colours, reserved, planes, bits

// Ends the reading of one group; the reason is shown under --verbose.
class GroupFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file needs more than the bounded work: it is malformed.
class WorkSpent {};

// Reads the measures of the image data at image.offset (image.size bytes): an info header or a
// PNG signature and IHDR. Raises GroupFault for data that is neither, EBoundsError for data
// outside the source.
void ReadImageHead(RandomSource& source, GroupImage& image);

// For the data of an RT_CURSOR resource at image.offset (image.size bytes): takes its hot spot
// and leaves the image after it. Raises GroupFault when no image follows the hot spot.
void TakeCursorHotSpot(RandomSource& source, GroupImage& image);

// The leading fields an icon group entry and an icon file's entry share.
StoredIconEntry ReadStoredIconEntry(ByteView entry);

class GroupSink;

// Reads the images of the icon or cursor file at [base, base + length) of the source into
// `group`: entry offsets count from base, and every image must lie inside that range. Icon
// entries keep their stored fields, cursor entries give hot spots.
void ReadIconDirectory(RandomSource& source, uint64_t base, uint64_t length, GroupSink& sink, IconGroup& group);

// Hands groups on to the caller's options and keeps the budgets of one file.
class GroupSink {
 public:
  explicit GroupSink(const GroupReadOptions& options) : options_(options) {}

  bool Wanted(uint16_t type) const { return options_.onlyType == 0 || options_.onlyType == type; }

  // Takes `work` from one of the budgets below; WorkSpent when it is gone.
  static void Spend(uint64_t work, uint32_t& left) {
    if (work > left) throw WorkSpent();
    left -= static_cast<uint32_t>(work);
  }

  // Builds a group with `build` and hands it on, or reports it passed over when building
  // raised GroupFault or EBoundsError; false when reading should stop.
  template <typename Build>
  bool Deliver(PassedOverGroup key, Build build) {
    IconGroup group;
    group.type = key.type;
    group.source = key.source;
    group.name = key.name;
    group.language = key.language;
    group.entry = key.entry;
    try {
      build(group);
    } catch (const GroupFault& fault) {
      key.reason = fault.what();
    } catch (const EBoundsError&) {
      key.reason = "data outside the file";
    }
    if (!key.reason.empty()) {
      PassOver(key);
      return true;
    }
    return !options_.onGroup || options_.onGroup(std::move(group));
  }

  // Reports a group passed over before it could be built.
  void PassOver(const PassedOverGroup& key) {
    Spend(1, passedOverLeft);
    if (options_.onPassedOver) options_.onPassedOver(key);
  }

  uint32_t entriesLeft = kMaxGroupEntries;
  uint32_t nameUnitsLeft = kMaxGroupNameUnits;
  uint32_t passedOverLeft = kMaxPassedOverGroups;

 private:
  const GroupReadOptions& options_;
};

}  // namespace pictrove::group_reading
