// pictrove-cli: list and save the icons and cursors found in files, without a window.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace pictrove::cli {

// Runs one command line; returns the exit status: 0 done, 1 an error ended the run (or a
// file failed under --keep-going), 2 a usage error. `terminal` turns on the progress line.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal);

}  // namespace pictrove::cli
