// 16-bit programs, animated cursors and X cursors, each against its baseline in the same run,
// the two run in turn so that a drifting machine moves both:
// - the group reader per group over an NE icon library and over an animated cursor, against
//   the same images as a PE program's groups (target: at most 1.5x), read from files;
// - `pictrove-cli save --format=xcursor` over a folder of cursor files against writing their
//   pictures as PNG files (`pictrove-cli save --format=png --transparent`) and running
//   `xcursorgen` on each cursor's PNGs (target: at most 0.2x).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "child_run.h"
#include "platform/random_source.h"
#include "platform/streams.h"
#include "resource/icon_groups.h"
#include "support/ani_builder.h"
#include "support/icon_bytes.h"
#include "support/ne_builder.h"
#include "support/pe_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace pictrove;
using bench::ChildRun;
using bench::RunChild;

constexpr int kGroups = 400;

std::string Scratch(const std::string& name) { return (fs::temp_directory_path() / ("pictrove-bench-" + name)).string(); }

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Three images of an icon: 16, 32 and 48 pixels, 8 and 32 bits.
std::vector<std::vector<uint8_t>> Images(uint8_t seed) {
  return {test::ImageData(16, 8, seed), test::ImageData(32, 32, seed), test::ImageData(48, 32, seed)};
}

struct Inputs {
  std::string pe, ne, ani;
};

// The same kGroups groups of three images as a PE program, an NE icon library and an animated
// cursor of kGroups frames.
const Inputs& Files() {
  static const Inputs inputs = [] {
    std::vector<test::TestResource> pe;
    std::vector<test::NeResource> ne;
    test::AniParts ani;
    uint16_t id = 1;
    for (int g = 0; g < kGroups; ++g) {
      std::vector<test::GroupEntry> entries;
      std::vector<test::FileImage> frame;
      for (const std::vector<uint8_t>& image : Images(static_cast<uint8_t>(g))) {
        const auto side = static_cast<uint16_t>(ByteView(image).I32(4));
        entries.push_back({side, side, 0, 1, ByteView(image).U16(14), static_cast<uint32_t>(image.size()), id});
        pe.push_back({3, uint32_t{id}, 1033, image});
        ne.push_back({3, id, image});
        frame.push_back({image, static_cast<uint8_t>(side), static_cast<uint8_t>(side), 1, 2});
        ++id;
      }
      const std::vector<uint8_t> group = test::CompiledGroupData(1, entries);
      pe.push_back({14, static_cast<uint32_t>(1000 + g), 1033, group});
      ne.push_back({14, std::string("ICON") + std::to_string(g), group});
      ani.frames.push_back(test::IconFile(kResCursor, frame));
    }
    Inputs out{Scratch("groups.dll"), Scratch("groups.icl"), Scratch("frames.ani")};
    WriteWholeFile(out.pe, ByteView(test::BuildPe(pe)));
    WriteWholeFile(out.ne, ByteView(test::BuildNe(ne, {9})));
    WriteWholeFile(out.ani, ByteView(test::BuildAni(ani)));
    return out;
  }();
  return inputs;
}

size_t ReadGroups(const std::string& path) {
  FileSource source(path);
  size_t groups = 0;
  GroupReadOptions options;
  options.onGroup = [&](IconGroup&& group) {
    benchmark::DoNotOptimize(group.images.data());
    ++groups;
    return true;
  };
  ReadIconGroups(source, options);
  return groups;
}

void GroupReadingAgainstPe(benchmark::State& state) {
  const Inputs& inputs = Files();
  double pe = 0, ne = 0, ani = 0;
  size_t groups = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const size_t peGroups = ReadGroups(inputs.pe);
    pe += Seconds(start);
    start = std::chrono::steady_clock::now();
    const size_t neGroups = ReadGroups(inputs.ne);
    ne += Seconds(start);
    start = std::chrono::steady_clock::now();
    const size_t aniGroups = ReadGroups(inputs.ani);
    ani += Seconds(start);
    if (peGroups != kGroups || neGroups != kGroups || aniGroups != kGroups) return state.SkipWithError("groups missing");
    groups += kGroups;
  }
  const auto perGroup = [&](double seconds) { return seconds * 1e6 / static_cast<double>(groups); };
  state.counters["pe_us_per_group"] = perGroup(pe);
  state.counters["ne_us_per_group"] = perGroup(ne);
  state.counters["ani_us_per_group"] = perGroup(ani);
  state.counters["ne_ratio"] = ne / pe;
  state.counters["ani_ratio"] = ani / pe;
}
BENCHMARK(GroupReadingAgainstPe)->Unit(benchmark::kMillisecond)->Iterations(50);

// Runs `argv` with its output thrown away; its wall time, or -1 when it failed.
double Run(const std::vector<std::string>& argv) {
  const ChildRun run = RunChild(argv);
  return run.ok ? run.wallSeconds : -1;
}

constexpr int kCursors = 60;

// kCursors cursor files of three sizes each, and for the baseline the xcursorgen configs that
// name the PNG files the per-row save writes for them (NAME(N).png, N counting in the file).
const std::string& CursorFolder() {
  static const std::string folder = [] {
    const std::string path = Scratch("cursors");
    fs::remove_all(path);
    fs::create_directories(path + "/in");
    fs::create_directories(path + "/configs");
    for (int i = 0; i < kCursors; ++i) {
      const std::string name = "c" + std::to_string(i);
      std::vector<test::FileImage> images;
      std::string config;
      int n = 0;
      for (const std::vector<uint8_t>& image : Images(static_cast<uint8_t>(i))) {
        const auto side = static_cast<uint8_t>(ByteView(image).I32(4));
        images.push_back({image, side, side, 1, 2});
        config += std::to_string(side) + " 1 2 " + path + "/png/" + name + "(" + std::to_string(n++) + ").png\n";
      }
      WriteWholeFile(path + "/in/" + name + ".cur", ByteView(test::IconFile(kResCursor, images)));
      WriteWholeFile(path + "/configs/" + name, ByteView(std::vector<uint8_t>(config.begin(), config.end())));
    }
    return path;
  }();
  return folder;
}

void XcursorSaveAgainstPngsAndXcursorgen(benchmark::State& state) {
  const std::string& folder = CursorFolder();
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    fs::remove_all(folder + "/x");
    fs::remove_all(folder + "/png");
    fs::remove_all(folder + "/xc");
    fs::create_directories(folder + "/xc");
    const double a = Run({PICTROVE_CLI, "save", "--format=xcursor", "--output=" + folder + "/x", folder + "/in"});
    double b = Run({PICTROVE_CLI, "save", "--format=png", "--transparent", "--output=" + folder + "/png", folder + "/in"});
    for (int i = 0; i < kCursors && b >= 0; ++i) {
      const std::string name = "c" + std::to_string(i);
      const double one = Run({"xcursorgen", folder + "/configs/" + name, folder + "/xc/" + name});
      b = one < 0 ? -1 : b + one;
    }
    if (a < 0 || b < 0) return state.SkipWithError("a save or xcursorgen failed");
    ours += a;
    theirs += b;
    state.SetIterationTime(a);
  }
  state.counters["ours_ms_per_cursor"] = ours * 1000 / kCursors / static_cast<double>(state.iterations());
  state.counters["png_xcursorgen_ms_per_cursor"] = theirs * 1000 / kCursors / static_cast<double>(state.iterations());
  state.counters["ratio"] = ours / theirs;
}
BENCHMARK(XcursorSaveAgainstPngsAndXcursorgen)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
