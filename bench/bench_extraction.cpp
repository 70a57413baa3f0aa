// Extraction speed and memory:
// - the peak memory of `pictrove-cli list` on a 256 MiB file and on an 8 GiB sparse file;
// - `pictrove-cli list --method=header` on the 256 MiB file against `cat` of it;
// - the header search over 256 MiB of random bytes in memory against one plain pass that
//   reads the same buffer as 32-bit words;
// - `pictrove-cli list` over a folder of 10,000 small files, with --jobs=1 and at the
//   default, against `cat`-ing every file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_data.h"
#include "platform/save_file.h"
#include "platform/streams.h"
#include "resource/dll_image.h"

namespace {

namespace fs = std::filesystem;
using namespace pictrove;

// A 256 MiB file of random bytes, written in pieces before any large buffer exists in this
// process: a child's peak memory counts what it inherited at the fork.
const std::string& LargeFile() {
  static const std::string file = [] {
    const std::string path = (fs::temp_directory_path() / "pictrove-bench-256MiB.bin").string();
    if (!fs::exists(path) || fs::file_size(path) != (size_t{256} << 20)) {
      TSaveFile out(path);
      std::vector<uint8_t> piece(1 << 20);
      std::mt19937 random(3);
      for (int i = 0; i < 256; ++i) {
        for (uint8_t& b : piece) b = static_cast<uint8_t>(random());
        out.WriteBuffer(piece.data(), piece.size());
      }
      out.Commit();
    }
    return path;
  }();
  return file;
}

// An 8 GiB sparse file holding three icon images, far apart; the rest are holes.
const std::string& SparseFile() {
  static const std::string file = [] {
    const std::string path = (fs::temp_directory_path() / "pictrove-bench-8GiB-sparse-icons.bin").string();
    const std::vector<uint8_t> image = bench::SmallIconImage();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
      std::perror(path.c_str());
      return std::string();
    }
    for (const uint64_t at : {uint64_t{4096}, uint64_t{3} << 30, (uint64_t{8} << 30) - 8192}) {
      fseeko(f, static_cast<off_t>(at), SEEK_SET);
      std::fwrite(image.data(), 1, image.size(), f);
    }
    if (::ftruncate(fileno(f), off_t{8} << 30) != 0) std::perror("ftruncate");
    std::fclose(f);
    return path;
  }();
  return file;
}

// Runs `pictrove-cli list FILE` in a child; its peak resident memory in KiB.
long ChildPeakKiB(const std::string& file) {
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
  return usage.ru_maxrss;
}

// Runs first. Peak resident memory of `pictrove-cli list` on the 256 MiB file and on the
// 8 GiB sparse file. Nothing is mapped, so what is resident is private.
void CliListPeakMemory(benchmark::State& state) {
  const std::string& large = LargeFile();
  const std::string& sparse = SparseFile();
  long largeKiB = 0;
  long sparseKiB = 0;
  for (auto _ : state) {
    largeKiB = ChildPeakKiB(large);
    sparseKiB = ChildPeakKiB(sparse);
  }
  state.counters["peak_MiB_256MiB_file"] = static_cast<double>(largeKiB) / 1024.0;
  state.counters["peak_MiB_8GiB_sparse"] = static_cast<double>(sparseKiB) / 1024.0;
}
BENCHMARK(CliListPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void RunShell(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
  }
}

// Whole processes on the 256 MiB file: `cat` against `list --method=header`.
void CatLargeFile(benchmark::State& state) { RunShell(state, "cat " + LargeFile() + " > /dev/null"); }
BENCHMARK(CatLargeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void CliListLargeFile(benchmark::State& state) {
  RunShell(state, std::string(PICTROVE_CLI) + " list --method=header " + LargeFile() + " > /dev/null");
}
BENCHMARK(CliListLargeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

using bench::RandomBuffer;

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
    const std::string path = (fs::temp_directory_path() / "pictrove-bench-10000-files").string();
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
        const std::vector<uint8_t> image = bench::SmallIconImage();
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

void CatEveryFile(benchmark::State& state) {
  RunShell(state, "find " + SmallFilesFolder() + " -type f -exec cat {} + > /dev/null");
}
BENCHMARK(CatEveryFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void CliListFolderOneByOne(benchmark::State& state) {
  RunShell(state, std::string(PICTROVE_CLI) + " list --jobs=1 " + SmallFilesFolder() + " > /dev/null");
}
BENCHMARK(CliListFolderOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();

// --jobs at its default: one file read at a time per core.
void CliListFolder(benchmark::State& state) {
  RunShell(state, std::string(PICTROVE_CLI) + " list " + SmallFilesFolder() + " > /dev/null");
}
BENCHMARK(CliListFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
