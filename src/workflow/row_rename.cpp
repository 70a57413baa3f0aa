/*
 * Checks a proposed row name: a name holding '/' is refused first, then one holding NUL, and any
 * other name passes, the empty one included.
 */
#include "workflow/row_rename.h"

namespace pictrove {

std::optional<std::string> RenameRefusal(const std::string& name) {
  if (name.find('/') != std::string::npos) return "名前に使えない文字（/）が含まれています";
  if (name.find('\0') != std::string::npos) return "名前に使えない文字（NUL）が含まれています";
  return std::nullopt;
}

}  // namespace pictrove
