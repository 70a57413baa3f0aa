#include "app/arguments.h"

#include <filesystem>
#include <system_error>

#include "resource/file_names.h"

namespace pictrove {

std::vector<std::string> ArgumentPaths(int argc, char** argv) {
  std::error_code error;
  const std::string workingFolder = std::filesystem::current_path(error).string();
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    // Without a working folder (it was removed) a relative path is passed on as it is.
    paths.push_back(error ? std::string(argv[i]) : AbsolutePath(argv[i], workingFolder));
  }
  return paths;
}

}  // namespace pictrove
