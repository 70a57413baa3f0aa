/*
 * Hands out file names for one save, adding "~1", "~2" and so on to a base until base plus
 * extension is unused.
 */
#include "workflow/unique_names.h"

namespace pictrove {

std::string UniqueFileNames::Claim(const std::string& basePath, const std::string& extension) {
  std::string candidate = basePath;
  for (int n = 1; taken_.count(candidate + extension) != 0; ++n) candidate = basePath + "~" + std::to_string(n);
  taken_.insert(candidate + extension);
  return candidate;
}

}  // namespace pictrove
