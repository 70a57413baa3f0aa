// The thumbnailer's process: limits on memory and time before anything is read, then one run.
#include <sys/resource.h>
#include <unistd.h>

#include <iostream>

#include "platform/save_file.h"
#include "thumbnailer/thumbnailer.h"

namespace {

// Hard limits behind the reader's own bounds, so that no input can hold a file manager's
// worker for long or take much of the machine: 256 MiB of address space and 10 s of processor
// time (SIGXCPU ends the process; the output is written whole or not at all), and no core
// file, which would be a write beside OUTPUT. Sanitizer builds reserve far more address space
// than they use and are left without the memory limit.
constexpr rlim_t kProcessorSeconds = 10;

void LimitResources() {
#if !defined(__SANITIZE_ADDRESS__) && !defined(PICTROVE_SANITIZERS)
  constexpr rlim_t kAddressSpace = rlim_t{256} << 20;
  const rlimit memory{kAddressSpace, kAddressSpace};
  ::setrlimit(RLIMIT_AS, &memory);
#endif
  const rlimit processor{kProcessorSeconds, kProcessorSeconds + 1};
  ::setrlimit(RLIMIT_CPU, &processor);
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
}

}  // namespace

int main(int argc, char** argv) {
  pictrove::IgnoreFileSizeSignal();
  LimitResources();
  std::ios::sync_with_stdio(false);
  return pictrove::thumbnailer::RunThumbnailer(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
