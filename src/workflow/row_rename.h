// Renaming a row. A row's name becomes the stem of the file a per-row save writes into the
// folder the user chose, so it may hold any text but the folder separator and NUL: the saves
// always add an extension, so even ".." names a file inside that folder.
#pragma once

#include <optional>
#include <string>

namespace pictrove {

// Why a row cannot be named `name`, as the status line says it; nothing when it can. An empty
// name is a name too.
std::optional<std::string> RenameRefusal(const std::string& name);

}  // namespace pictrove
