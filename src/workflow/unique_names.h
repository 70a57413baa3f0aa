// Names for the files of one per-row save, such that no row replaces the file an earlier row
// of the same save wrote: the later row's name gets "~1", "~2", ... before its extension
// (x(0).png, x(0)~1.png, x(0)~2.png).
#pragma once

#include <string>
#include <unordered_set>

namespace pictrove {

class UniqueFileNames {
 public:
  // The base path to write for `basePath` + `extension`: `basePath` itself when that file is
  // not taken yet in this save, else basePath + "~N" with the smallest free N from 1. The
  // file counts as taken from here on.
  std::string Claim(const std::string& basePath, const std::string& extension);

 private:
  std::unordered_set<std::string> taken_;
};

}  // namespace pictrove
