// The command line run inside the test's own process, with what it printed.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace pictrove::test {

struct Result {
  int status;
  std::string out;
  std::string err;
};

// RunCli as the program calls it, standard error not a terminal; `input` stands for standard
// input.
inline Result Invoke(const std::vector<std::string>& args, const cli::InputReader& input = {}) {
  std::ostringstream out, err;
  const int status = cli::RunCli(args, out, err, false, input);
  return {status, out.str(), err.str()};
}

// The lines of what a run printed.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace pictrove::test
