#include <unistd.h>

#include <iostream>

#include "cli/cli.h"
#include "platform/save_file.h"

int main(int argc, char** argv) {
  pictrove::IgnoreFileSizeSignal();  // a save past `ulimit -f` fails with its error message instead
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return pictrove::cli::RunCli(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
