// One file's icon and cursor groups read on their own, apart from whoever reports them: what
// the read passed over is kept, in order, to be told later. So a container's members can have
// their groups read by any thread of the member pipeline and reported in the container's order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/random_source.h"
#include "resource/icon_groups.h"

namespace pictrove {

struct FileGroups {
  std::vector<IconGroup> groups;
  std::optional<AnimationSequence> sequence;  // an animated cursor's
  // Each group whose images could not be resolved or read, and malformed data that ended the
  // read (the groups before it stay): the reason in English, as list --groups words it.
  std::vector<std::string> passedOver;
};

// Reads the groups of `source`, in resource-directory order. Malformed data ends the read
// quietly; other errors (out of memory) pass on.
FileGroups ReadFileGroups(RandomSource& source);

// How a group's name is listed: a number in decimal, a string in single quotes (so that '101'
// and 101 differ), "-" for an icon or cursor file's own group. Control characters show as '_'.
std::string GroupNameText(const IconGroup& group);

// The language listed: decimal, "-" for an NE group (NE has no languages) and for an icon or
// cursor file's own group.
std::string GroupLanguageText(const IconGroup& group);

}  // namespace pictrove
