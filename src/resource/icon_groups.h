// Icons and cursors as Windows groups them: an RT_GROUP_ICON or RT_GROUP_CURSOR resource lists
// the RT_ICON or RT_CURSOR images of one picture (several sizes and depths). This reader gives
// the groups of a PE file (32- and 64-bit, bitmap and PNG images) in resource-directory order,
// the groups of a 16-bit NE program or icon library in resource-table order, an icon or cursor
// file as one group of its own, and an animated cursor (.ani) as one cursor group per frame. It stands beside the image walk of the
// structure analysis, which reads single images and stays as it is.
//
// It reads through a RandomSource: the directories, the group data and the first bytes of
// each image, never the whole file. Everything it reads is bounded (kMaxGroupEntries,
// kMaxGroupNameUnits, kMaxPassedOverGroups), so a hostile file costs bounded time and memory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/random_source.h"
#include "resource/resource.h"

namespace pictrove {

// Resource directory entries visited, group entries read and resources indexed, together, in
// one file; a file that needs more is malformed (real programs need a few thousand). Reading
// ends there, keeping the groups read before.
constexpr uint32_t kMaxGroupEntries = uint32_t{1} << 18;
// UTF-16 units of string names read in one file.
constexpr uint32_t kMaxGroupNameUnits = uint32_t{1} << 19;
// Groups passed over in one file; a file with more is malformed.
constexpr uint32_t kMaxPassedOverGroups = 4096;

// A resource name: a number, or a string as the file stores it (a PE file's UTF-16, any units
// at all; an NE file's bytes, one unit each, so U+0000 to U+00FF).
struct ResourceName {
  bool isString = false;
  uint32_t id = 0;
  std::u16string text;

  friend bool operator==(const ResourceName&, const ResourceName&) = default;
};

// The first fields of an icon group's directory entry (GRPICONDIRENTRY in a program,
// ICONDIRENTRY in an icon file) as the author stored them. Windows chooses an image by these,
// so a group file keeps them even where they differ from the image itself.
struct StoredIconEntry {
  uint8_t width = 0;
  uint8_t height = 0;
  uint8_t colorCount = 0;
  uint8_t reserved = 0;
  uint16_t planes = 0;
  uint16_t bitCount = 0;

  friend bool operator==(const StoredIconEntry&, const StoredIconEntry&) = default;
};

// One image of a group, resolved to the resource data it names.
struct GroupImage {
  uint16_t id = 0;          // the RT_ICON/RT_CURSOR ID the group names (0 in an icon file)
  uint64_t offset = 0;      // file offset of the image data (after a cursor's hot spot)
  uint32_t size = 0;        // bytes of image data (without a cursor's hot spot)
  // The image's own measures, from its info header or IHDR chunk: a bitmap's height is
  // |biHeight| / 2.
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t planes = 0;      // biPlanes; 1 for PNG data
  uint16_t bitCount = 0;    // biBitCount; for PNG data its depth times samples per pixel
  uint8_t colorCount = 0;   // the colour-count byte: 2^bits below 8 bits per pixel, else 0
  bool png = false;
  uint16_t hotSpotX = 0;    // a cursor's hot spot (the first 4 bytes of its RT_CURSOR data)
  uint16_t hotSpotY = 0;
  StoredIconEntry stored;   // the group's own entry (icon groups only)
};

// Where a program's group lies in its resource directory: the two fields its name entry
// stores as they are (the name: an ID, or the high bit and a string's offset; the offset of
// the language directory, with its high bit), and its place among the name's languages. An
// NE group's are its name record's rnID and rnOffset.
struct GroupDirectoryEntry {
  uint32_t nameField = 0;
  uint32_t offsetField = 0;
  uint32_t languageIndex = 0;
};

// Where a group comes from; names and the language column follow it.
enum class GroupSourceKind : uint8_t {
  Pe,        // a group resource of a PE program: a name and a language
  Ne,        // a group resource of a 16-bit NE program or icon library: a name, no languages
  IconFile,  // an icon or cursor file, itself one group: neither
  AnimatedCursor,  // one frame of an .ani file: its index as the name, no language
};

struct IconGroup {
  uint16_t type = kResIcon;         // kResIcon or kResCursor
  GroupSourceKind source = GroupSourceKind::Pe;
  ResourceName name;                // empty for an icon or cursor file's own group
  std::optional<uint32_t> language; // a PE group's only
  std::vector<GroupImage> images;   // in the group directory's order
  GroupDirectoryEntry entry;        // a PE file's group; zero in an icon or cursor file

  bool IsFileGroup() const { return source == GroupSourceKind::IconFile; }
};

// A group that was passed over: what it is called, and why, in English.
struct PassedOverGroup {
  uint16_t type = kResIcon;
  GroupSourceKind source = GroupSourceKind::Pe;
  ResourceName name;
  std::optional<uint32_t> language;
  std::string reason;
  GroupDirectoryEntry entry;
};

// One step of an animated cursor's sequence: the frame shown and for how long, in jiffies of
// 1/60 s.
struct AnimationStep {
  uint32_t frame = 0;
  uint32_t jiffies = 0;

  friend bool operator==(const AnimationStep&, const AnimationStep&) = default;
};

// An animated cursor's steps, and what its header says that its chunks do not bear out (in
// English, for --verbose).
struct AnimationSequence {
  std::vector<AnimationStep> steps;
  std::vector<std::string> notes;
};

struct GroupReadOptions {
  // Read only groups of this type (kResIcon or kResCursor); 0 reads both.
  uint16_t onlyType = 0;
  // Each group read, in order; returning false stops reading.
  std::function<bool(IconGroup&& group)> onGroup;
  // A group with an image that cannot be resolved or read, passed over whole.
  std::function<void(const PassedOverGroup& group)> onPassedOver;
  // An animated cursor's sequence, before its frames' groups.
  std::function<void(AnimationSequence&& sequence)> onSequence;
};

// Reads the groups of a PE or NE file or an icon or cursor file; any other file has none. A
// program whose headers or resource directory or table are malformed raises EBoundsError or
// EAbort (after the groups read before the fault were handed on); a group's own faults only
// pass it over.
void ReadIconGroups(RandomSource& source, const GroupReadOptions& options);

// True for a program whose groups the reader reads: "MZ" first, and the PE or NE signature
// where the DOS header's e_lfanew points, inside the file.
bool HasProgramSignature(RandomSource& source);

// Every group, in order.
std::vector<IconGroup> ReadIconGroups(RandomSource& source,
                                      const std::function<void(const PassedOverGroup&)>& onPassedOver = {});

}  // namespace pictrove
