// Extraction speed and memory:
// - the header search over 256 MiB of random bytes against one plain pass that reads the
//   same buffer as 32-bit words;
// - `pictrove-cli list` over a folder of 10,000 small files against `cat`-ing every file;
// - the peak memory of `pictrove-cli list` on one large file against the file's size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/streams.h"
#include "resource/dll_image.h"

namespace {

namespace fs = std::filesystem;
using namespace pictrove;

// Runs first. Peak resident memory of a child running `pictrove-cli list` on a 128 MiB file, reported
// as a counter next to the file's size.
void CliListLargeFileMemory(benchmark::State& state) {
  const std::string file = (fs::temp_directory_path() / "pictrove-bench-large.bin").string();
  // Written in pieces, before any large buffer exists in this process: a child's peak memory
  // counts what it inherited at the fork.
  if (!fs::exists(file)) {
    TFileStream out(file, TFileStream::Mode::Create);
    std::vector<uint8_t> piece(1 << 20);
    std::mt19937 random(3);
    for (int i = 0; i < 128; ++i) {
      for (uint8_t& b : piece) b = static_cast<uint8_t>(random());
      out.WriteBuffer(piece.data(), piece.size());
    }
    out.Close();
  }
  long peakKiB = 0;
  for (auto _ : state) {
    const pid_t child = fork();
    if (child == 0) {
      const int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, STDOUT_FILENO);
      ::execl(PICTROVE_CLI, PICTROVE_CLI, "list", file.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    peakKiB = usage.ru_maxrss;
  }
  state.counters["file_MiB"] = 128;
  state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024.0;
}
BENCHMARK(CliListLargeFileMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

const std::vector<uint8_t>& RandomBuffer() {
  static const std::vector<uint8_t> buffer = [] {
    std::vector<uint8_t> bytes(size_t{256} << 20);
    std::mt19937_64 random(42);
    for (size_t i = 0; i < bytes.size(); i += 8) {
      const uint64_t v = random();
      std::memcpy(&bytes[i], &v, 8);
    }
    return bytes;
  }();
  return buffer;
}

void PlainWordPass(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = RandomBuffer();
  for (auto _ : state) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
      uint32_t v;
      std::memcpy(&v, &bytes[i], 4);
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(PlainWordPass)->Unit(benchmark::kMillisecond);

void HeaderSearch(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = RandomBuffer();
  for (auto _ : state) benchmark::DoNotOptimize(SearchIconHeaders(ByteView(bytes)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(HeaderSearch)->Unit(benchmark::kMillisecond);

// A folder of 10,000 files of 1 to 4 KiB: every tenth an icon file, the rest random bytes
// with an icon image at a 4-aligned offset in every fifth.
const std::string& SmallFilesFolder() {
  static const std::string folder = [] {
    const std::string path = (fs::temp_directory_path() / "pictrove-bench-10000").string();
    if (fs::exists(path + "/done")) return path;
    fs::remove_all(path);
    std::mt19937 random(7);
    for (int i = 0; i < 10000; ++i) {
      const std::string sub = path + "/d" + std::to_string(i / 500);
      fs::create_directories(sub);
      std::vector<uint8_t> bytes(1024 + random() % 3072);
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
      std::string name = sub + "/f" + std::to_string(i) + ".bin";
      if (i % 10 == 0 || i % 5 == 0) {
        std::vector<uint8_t> image(40 + 64 + 512 + 128, 0x11);
        const uint32_t header[] = {40, 32, 64};
        std::memcpy(image.data(), header, sizeof header);
        image[12] = 1;
        image[14] = 4;
        if (i % 10 == 0) {
          std::vector<uint8_t> ico = {0, 0, 1, 0, 1, 0, 32, 32, 16, 0, 1, 0, 4, 0, 0xE8, 2, 0, 0, 22, 0, 0, 0};
          ico.insert(ico.end(), image.begin(), image.end());
          bytes = ico;
          name = sub + "/f" + std::to_string(i) + ".ico";
        } else {
          std::memcpy(&bytes[256], image.data(), std::min(image.size(), bytes.size() - 256));
          if (bytes.size() < 256 + image.size()) bytes.insert(bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(bytes.size() - 256), image.end());
        }
      }
      WriteWholeFile(name, ByteView(bytes));
    }
    WriteWholeFile(path + "/done", ByteView());
    return path;
  }();
  return folder;
}

void RunShell(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
  }
}

void CatEveryFile(benchmark::State& state) {
  RunShell(state, "find " + SmallFilesFolder() + " -type f -exec cat {} + > /dev/null");
}
BENCHMARK(CatEveryFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void CliListFolder(benchmark::State& state) {
  RunShell(state, std::string(PICTROVE_CLI) + " list " + SmallFilesFolder() + " > /dev/null");
}
BENCHMARK(CliListFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
