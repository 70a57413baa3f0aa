// A command run whole in a child process, for benchmarks against the peers' own programs.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace pictrove::bench {

struct ChildRun {
  double wallSeconds = 0;
  double cpuSeconds = 0;
  long peakKiB = 0;
  long peakThreads = 0;  // with RunChild's sampling asked for
  bool ok = false;
};

// The threads a running process has now; 0 once it has ended.
inline long ThreadsOf(pid_t process) {
  const std::string path = "/proc/" + std::to_string(process) + "/status";
  const int file = ::open(path.c_str(), O_RDONLY);
  if (file < 0) return 0;
  char text[4096];
  const ssize_t got = ::read(file, text, sizeof text - 1);
  ::close(file);
  if (got <= 0) return 0;
  text[got] = '\0';
  const char* at = std::strstr(text, "Threads:");
  return at != nullptr ? std::strtol(at + 8, nullptr, 10) : 0;
}

// Runs `argv` with its output thrown away; its wall time, processor time and peak memory. The
// benchmark process holds no large buffer when it forks, so the child's peak is its own.
// With `sampleThreads`, the child's threads are counted every few hundred microseconds while it
// runs, for their peak.
inline ChildRun RunChild(const std::vector<std::string>& argv, bool sampleThreads = false) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, STDOUT_FILENO);
    ::dup2(devnull, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    _exit(127);
  }
  long peakThreads = 0;
  if (sampleThreads) {
    siginfo_t info{};
    // Until it ends, left unreaped so that wait4 below gets its figures.
    while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0) {
      peakThreads = std::max(peakThreads, ThreadsOf(child));
      ::usleep(200);
    }
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  ChildRun run;
  run.peakThreads = peakThreads;
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.peakKiB = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

}  // namespace pictrove::bench
