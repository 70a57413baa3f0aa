// The command line of pictrove-cli, parsed into plain values.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pictrove::cli {

enum class Command { List, Save, Help, Version };
enum class Method { Header, Pe, None };
enum class Format { Ico, Bmp, Gif, Png, Library, Dll };

struct Options {
  Command command = Command::Help;
  Method method = Method::Header;
  std::optional<Format> format;
  std::string output;
  int background = 0;
  std::optional<std::string> select;
  bool keepGoing = false;
  unsigned jobs = 0;  // files read at once; 0: one per core
  std::vector<std::string> paths;
};

// A command line that cannot be run as given; its text is shown with the usage.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

extern const char* const kUsage;

Options ParseOptions(const std::vector<std::string>& args);

// Row indexes from a list such as "0,3,5-9", ascending and without repeats; every index must
// be below `rowCount`.
std::vector<size_t> ParseSelection(const std::string& list, size_t rowCount);

}  // namespace pictrove::cli
