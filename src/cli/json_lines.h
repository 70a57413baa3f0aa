// list --json: one JSON object a line (JSON Lines), the fields the man page states. Text that
// is not UTF-8 (a path, a name) is written with U+FFFD, and its bytes beside it in base64.
#pragma once

#include <iosfwd>
#include <vector>

#include "workflow/group_reads.h"
#include "workflow/lv_item.h"

namespace pictrove::cli {

// index, name, width, height, colors, type ("icon", "cursor", "unknown"), hotspot ([x, y] for
// a cursor row, null otherwise), png, source; name_bytes and source_bytes where needed.
void PrintRowsJson(std::ostream& out, const TLVItemList& items);

// index, stem, name (a number, a string, null for an icon or cursor file's own group),
// language (a number or null), type, images (width, height, bits, png), source; name_bytes
// (the UTF-16LE units) for a string name with an unpaired surrogate, source_bytes.
void PrintGroupsJson(std::ostream& out, const std::vector<GroupSourceFile>& files);

}  // namespace pictrove::cli
