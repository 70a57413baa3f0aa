// The cost of the modern-images switch:
// - the PNG search over 256 MiB of random bytes against the header search of the same bytes;
// - `pictrove-cli list` over a folder of real Windows files (the folder named by the
//   environment variable PICTROVE_WINDOWS_FILES; skipped when it is not set), by structure
//   analysis and by header search, with the switch off and on; the rows are a counter.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_data.h"
#include "resource/dll_image.h"
#include "resource/png_search.h"

namespace {

using namespace pictrove;

using bench::RandomBuffer;

void HeaderSearch(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = RandomBuffer();
  for (auto _ : state) benchmark::DoNotOptimize(SearchIconHeaders(ByteView(bytes)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(HeaderSearch)->Unit(benchmark::kMillisecond);

void PngSearch(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = RandomBuffer();
  for (auto _ : state) benchmark::DoNotOptimize(SearchPngImages(ByteView(bytes)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(PngSearch)->Unit(benchmark::kMillisecond);

// Arguments: 0 structure analysis, 1 header search; 0 switch off, 1 on.
void CliListWindowsFiles(benchmark::State& state) {
  const char* folder = std::getenv("PICTROVE_WINDOWS_FILES");
  if (folder == nullptr) {
    state.SkipWithError("PICTROVE_WINDOWS_FILES is not set");
    return;
  }
  const std::string command = std::string(PICTROVE_CLI) + " list --keep-going" +
                              (state.range(0) == 0 ? " --method=pe" : " --method=header") +
                              (state.range(1) == 1 ? " --modern" : "") + " '" + folder + "' 2>/dev/null";
  size_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      state.SkipWithError("cannot run pictrove-cli");
      return;
    }
    for (int c; (c = std::fgetc(pipe)) != EOF;) rows += c == '\n';
    pclose(pipe);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(CliListWindowsFiles)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
