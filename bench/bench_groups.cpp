// Icon groups and thumbnails, whole processes, each against its peer in the same run, the two
// run in turn so that a drifting machine moves both:
// - pictrove-thumbnailer against the thumbnailer of Debian's icoextract (its main, run by
//   `python3 -c`) on the launchers of python3-distlib, per file (target: at most 0.1x);
// - pictrove-thumbnailer on a 200 MiB program whose icons lie at its end: time and peak
//   memory (targets: under 20 ms and 16 MiB);
// - the same through libpictrove's C interface (a C program: open, groups, the thumbnail as
//   PNG bytes): time and peak memory (targets the same);
// - `pictrove-cli save --format=groups` over a folder of 200 programs and DLLs against
//   `wrestool -x -t14` followed by `wrestool -x -t12` of the same files (target: at most 0.5x),
//   writing to a tmpfs and to disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include "child_run.h"
#include "platform/random_source.h"
#include "platform/streams.h"
#include "resource/icon_groups.h"
#include "support/pe_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace pictrove;
using bench::ChildRun;
using bench::RunChild;

const char* const kLaunchers[] = {"t32", "t64", "w32", "w64", "t64-arm", "w64-arm"};

std::string Launcher(const std::string& name) { return "/usr/lib/python3/dist-packages/distlib/" + name + ".exe"; }

std::string Scratch(const std::string& name) { return (fs::temp_directory_path() / ("pictrove-bench-" + name)).string(); }

// A's and B's times over the benchmark, set as counters with their ratio.
struct Pair {
  ChildRun a, b;
  void Add(const ChildRun& runA, const ChildRun& runB) {
    a.wallSeconds += runA.wallSeconds;
    a.cpuSeconds += runA.cpuSeconds;
    b.wallSeconds += runB.wallSeconds;
    b.cpuSeconds += runB.cpuSeconds;
  }
  void Report(benchmark::State& state, const char* a_name, const char* b_name, double units) const {
    state.counters[std::string(a_name) + "_ms"] = a.wallSeconds * 1000 / units;
    state.counters[std::string(b_name) + "_ms"] = b.wallSeconds * 1000 / units;
    state.counters["ratio_wall"] = a.wallSeconds / b.wallSeconds;
    state.counters["ratio_cpu"] = a.cpuSeconds / b.cpuSeconds;
  }
};

void ThumbnailerAgainstIcoextract(benchmark::State& state) {
  const std::string out = Scratch("thumbnail.png");
  Pair pair;
  size_t files = 0;
  for (auto _ : state) {
    for (const char* name : kLaunchers) {
      const std::string input = Launcher(name);
      const ChildRun ours = RunChild({PICTROVE_THUMBNAILER, "-s", "256", input, out});
      const ChildRun theirs = RunChild({"/usr/bin/python3", "-c",
                                        "import sys\nfrom icoextract.scripts.thumbnailer import main\n"
                                        "sys.argv[0] = 'exe-thumbnailer'\nmain()",
                                        "-s", "256", input, out});
      if (!ours.ok || !theirs.ok) return state.SkipWithError(("a thumbnailer failed on " + input).c_str());
      pair.Add(ours, theirs);
      ++files;
    }
    state.SetIterationTime(pair.a.wallSeconds);
  }
  pair.Report(state, "ours_per_file", "icoextract_per_file", static_cast<double>(files));
}
BENCHMARK(ThumbnailerAgainstIcoextract)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// The resources of an icon or cursor file as they would be stored in a program: one RT_ICON or
// RT_CURSOR per image (a cursor's with its hot spot first) and one group naming them.
void AddGroupOf(const std::string& iconFile, uint32_t groupId, std::vector<test::TestResource>& resources,
                uint16_t& nextImageId) {
  const std::vector<uint8_t> bytes = ReadWholeFile(iconFile);
  MemorySource source{ByteView(bytes)};
  for (const IconGroup& group : ReadIconGroups(source)) {
    const bool cursor = group.type == kResCursor;
    std::vector<test::GroupEntry> entries;
    for (const GroupImage& image : group.images) {
      std::vector<uint8_t> data;
      if (cursor) {
        PutU16(data, image.hotSpotX);
        PutU16(data, image.hotSpotY);
      }
      const std::vector<uint8_t> pixels = source.Bytes(image.offset, image.size);
      data.insert(data.end(), pixels.begin(), pixels.end());
      entries.push_back({static_cast<uint16_t>(image.width), static_cast<uint16_t>(image.height), image.colorCount,
                         image.planes, image.bitCount, static_cast<uint32_t>(data.size()), nextImageId});
      resources.push_back({cursor ? 1u : 3u, uint32_t{nextImageId++}, 1033, data});
    }
    resources.push_back({cursor ? 12u : 14u, groupId, 1033, test::CompiledGroupData(group.type, entries)});
  }
}

std::vector<test::TestResource> BenchResources() {
  std::vector<test::TestResource> resources;
  uint16_t nextImageId = 1;
  uint32_t groupId = 100;
  for (const char* name : {"python.ico", "pillow.ico", "hopper.ico", "black_and_white.ico", "deerstalker.cur"}) {
    AddGroupOf(std::string(PICTROVE_TESTDATA_DIR) + "/icons/" + name, groupId++, resources, nextImageId);
  }
  return resources;
}

// 200 MiB of filler in a first section, then the resource section: made once, in its own
// scope, so that its buffer is gone before any child is forked.
const std::string& BigProgram() {
  static const std::string path = [] {
    const std::string file = Scratch("200MiB-icons-at-end.exe");
    test::PeLayout layout;
    layout.leadingBytes = uint32_t{200} << 20;
    layout.leadingFill = 0xCC;
    const std::vector<uint8_t> bytes = test::BuildPe(BenchResources(), layout);
    WriteWholeFile(file, ByteView(bytes));
    return file;
  }();
  return path;
}

void ThumbnailerOnABigProgram(benchmark::State& state) {
  const std::string& input = BigProgram();
  const std::string out = Scratch("big-thumbnail.png");
  ChildRun total;
  long peak = 0;
  for (auto _ : state) {
    const ChildRun run = RunChild({PICTROVE_THUMBNAILER, "-s", "256", input, out});
    if (!run.ok) return state.SkipWithError("the thumbnailer failed on the big program");
    total.wallSeconds += run.wallSeconds;
    peak = std::max(peak, run.peakKiB);
    state.SetIterationTime(run.wallSeconds);
  }
  state.counters["file_MiB"] = static_cast<double>(fs::file_size(input)) / (1 << 20);
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(ThumbnailerOnABigProgram)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

void LibraryOnABigProgram(benchmark::State& state) {
  const std::string& input = BigProgram();
  long peak = 0;
  for (auto _ : state) {
    const ChildRun run = RunChild({PICTROVE_LIBRARY_PROBE, input, "256"});
    if (!run.ok) return state.SkipWithError("the library failed on the big program");
    peak = std::max(peak, run.peakKiB);
    state.SetIterationTime(run.wallSeconds);
  }
  state.counters["file_MiB"] = static_cast<double>(fs::file_size(input)) / (1 << 20);
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(LibraryOnABigProgram)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

// 200 32-bit programs and DLLs: the two 32-bit launchers and programs holding five groups each
// (four icons, one cursor), each under names of their own.
const std::string& GroupsFolder() {
  static const std::string folder = [] {
    const std::string path = Scratch("groups-folder");
    fs::remove_all(path);
    fs::create_directories(path);
    const std::vector<uint8_t> program = test::BuildPe(BenchResources());
    for (int i = 0; i < 200; ++i) {
      const std::string name = path + "/file" + std::to_string(i);
      if (i % 10 == 0) {
        fs::copy_file(Launcher(i % 20 == 0 ? "t32" : "w32"), name + ".exe");
      } else {
        WriteWholeFile(name + (i % 2 == 0 ? ".exe" : ".dll"), ByteView(program));
      }
    }
    return path;
  }();
  return folder;
}

// Each run writes into a folder of its own, made fresh and removed only after the benchmark:
// removing and making thousands of files in turn makes ext4 search for reusable inodes, which
// would time the file system rather than the programs. Argument 0 writes to a tmpfs
// (/dev/shm), where creating a file costs little; argument 1 to the temporary folder's disk.
void SaveGroupsAgainstWrestool(benchmark::State& state) {
  const std::string& folder = GroupsFolder();
  const std::string base = state.range(0) == 0 ? std::string("/dev/shm/pictrove-bench-groups-out") : Scratch("groups-out");
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().string());
  std::string inputs;
  for (const std::string& file : files) inputs += " '" + file + "'";
  fs::remove_all(base);
  Pair pair;
  size_t written = 0;
  int run = 0;
  for (auto _ : state) {
    const std::string ours = base + "/ours" + std::to_string(run);
    const std::string theirs = base + "/wrestool" + std::to_string(run++);
    fs::create_directories(theirs);
    const ChildRun a = RunChild({PICTROVE_CLI, "save", "--format=groups", "--output=" + ours, folder});
    const ChildRun b = RunChild({"sh", "-c", "wrestool -x -t14 -o '" + theirs + "'" + inputs + " && wrestool -x -t12 -o '" +
                                                 theirs + "'" + inputs});
    if (!a.ok || !b.ok) return state.SkipWithError("a save failed");
    pair.Add(a, b);
    state.SetIterationTime(a.wallSeconds);
    written = static_cast<size_t>(std::distance(fs::directory_iterator(ours), fs::directory_iterator()));
  }
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["group_files"] = static_cast<double>(written);
  pair.Report(state, "ours", "wrestool", static_cast<double>(state.iterations()));
  fs::remove_all(base);
}
BENCHMARK(SaveGroupsAgainstWrestool)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
