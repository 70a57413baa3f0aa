// The cost of the modern-images switch:
// - the PNG search over 256 MiB of random bytes, and both searches in one pass, against the
//   header search of the same bytes;
// - `pictrove-cli list` over a folder of real Windows files (the folder named by the
//   environment variable PICTROVE_WINDOWS_FILES; skipped when it is not set), by structure
//   analysis and by header search, with the switch off and on; the rows are a counter;
// - the same by header search over the Windows programs and DLLs of bench/make_pe_folder.sh
//   with PNG-compressed icons, where the switch checks every PNG icon (target: on at most
//   1.5 times off).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_data.h"
#include "platform/streams.h"
#include "resource/dll_image.h"
#include "resource/header_search.h"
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

// Both searches in the one pass that the modern switch makes, over the same bytes.
void HeaderAndPngSearch(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = RandomBuffer();
  for (auto _ : state) {
    MemoryScanSource source{ByteView(bytes)};
    size_t found = 0;
    ImageSearch search;
    search.takeBitmap = [&](uint64_t position, size_t length) {
      found += position + length <= bytes.size() ? 1 : 0;
      return position + length <= bytes.size();
    };
    search.takePng = [&](uint64_t, std::vector<uint8_t>) { ++found; };
    SearchImages(source, search);
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(HeaderAndPngSearch)->Unit(benchmark::kMillisecond);

// 64 MiB of PNG signatures with icon-shaped IHDR chunks, each followed by 255 empty chunks and
// no IEND: every candidate's chunk walk runs to its bound. Searched in memory (argument 0) and
// from a file through the window (argument 1).
void PngSearchOfCandidatesWithoutEnd(benchmark::State& state) {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> unit(kPngSignatureText.begin(), kPngSignatureText.end());
    const uint8_t ihdr[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 16, 0, 0, 0, 16, 8, 6, 0, 0, 0, 0, 0, 0, 0};
    unit.insert(unit.end(), std::begin(ihdr), std::end(ihdr));
    const uint8_t empty[] = {0, 0, 0, 0, 't', 'E', 'X', 't', 0, 0, 0, 0};
    for (int i = 0; i < 255; ++i) unit.insert(unit.end(), std::begin(empty), std::end(empty));
    std::vector<uint8_t> out;
    while (out.size() + unit.size() <= (size_t{64} << 20)) out.insert(out.end(), unit.begin(), unit.end());
    return out;
  }();
  static const std::string path = [] {
    const std::string scratch = (std::filesystem::temp_directory_path() / "pictrove-bench-png-candidates.bin").string();
    WriteWholeFile(scratch, ByteView(bytes));
    return scratch;
  }();
  for (auto _ : state) {
    if (state.range(0) == 0) {
      benchmark::DoNotOptimize(SearchPngImages(ByteView(bytes)));
    } else {
      TFileReader reader(path);
      FileScanSource source(reader);
      benchmark::DoNotOptimize(SearchPngImages(source));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(PngSearchOfCandidatesWithoutEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// `pictrove-cli list` over `folder`: argument 0 chooses structure analysis (0) or header
// search (1), argument 1 the switch off (0) or on (1).
void CliList(benchmark::State& state, const std::string& folder) {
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

void CliListWindowsFiles(benchmark::State& state) {
  const char* folder = std::getenv("PICTROVE_WINDOWS_FILES");
  if (folder == nullptr) return state.SkipWithError("PICTROVE_WINDOWS_FILES is not set");
  CliList(state, folder);
}
BENCHMARK(CliListWindowsFiles)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

void CliListPeFolderWithPngIcons(benchmark::State& state) {
  if (bench::PeFolder(true).empty()) return state.SkipWithError("the folder of PE files could not be built");
  CliList(state, bench::PeFolder(true));
}
BENCHMARK(CliListPeFolderWithPngIcons)->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
