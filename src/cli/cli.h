// pictrove-cli: list and save the icons and cursors found in files, without a window.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace pictrove::cli {

// Reads the whole of standard input (for the PATH "-").
using InputReader = std::function<std::vector<uint8_t>()>;

// Runs one command line; returns the exit status: 0 done, 1 an error ended the run, a file
// failed under --keep-going or a PATH named could not be read, 2 a usage error. `terminal`
// turns on the progress line; `readInput` stands in for standard input when given.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal,
           const InputReader& readInput = {});

}  // namespace pictrove::cli
