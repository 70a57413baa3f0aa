// The icon and cursor groups of a 16-bit NE file: a Windows 3.x program or library, or an
// .ICL icon library (an NE file of icons only). Only the group reader includes this.
#pragma once

#include <cstdint>

#include "platform/random_source.h"
#include "resource/group_sink.h"

namespace pictrove {

// Reads the groups of the NE file whose "NE" header lies at `header`, in resource-table order,
// into `sink`. The resource table is read whole (it is at most 64 KiB, as 16-bit offsets bound
// it); every record and every name in it is checked against the table, every resource against
// the file. A table whose records run past its end raises EBoundsError after the groups before
// the fault were handed on; a group's own faults (data past the file, an alignment shift above
// 15, an image it names missing) pass only that group over.
void ReadNeGroups(RandomSource& source, uint64_t header, group_reading::GroupSink& sink);

}  // namespace pictrove
