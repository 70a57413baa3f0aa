// Rows handed to other programs as files (copied to the clipboard or dragged out): each row's
// record written as the icon or cursor file the per-row ICO/CUR save writes, named after the
// row's name made safe for a file name.
#pragma once

#include <string>
#include <vector>

#include "workflow/lv_item.h"

namespace pictrove {

// Writes the rows, in order, into `folder` (which must exist) and returns the paths written.
// A name becomes its safe file stem + ".ICO" or ".CUR" by type; a later row whose file an
// earlier one took gets "~1", "~2", ... before the extension. Raises the write errors, and the
// range error of a row that is neither icon nor cursor; files written before stay.
std::vector<std::string> WriteRowIconFiles(const TLVItemList& items, const std::vector<size_t>& rows,
                                           const std::string& folder);

}  // namespace pictrove
