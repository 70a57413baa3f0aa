// The desktop program reading real folders, on Qt's offscreen platform:
// - a folder of 10,000 small icon files (20,000 rows) dropped on a fresh window, timed until
//   the status line shows "Total Item = 20000", against `pictrove-cli list --jobs=1` on the
//   same folder as a whole process; the window's start-up is timed apart;
// - resident memory per row, as the slope between 50,000 and 100,000 rows read from a folder
//   of 32-bit DLLs with many icons, less the bytes the records themselves hold;
// - freeing 100,000 such rows by 新規, by deleting every row, and by closing the window.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QLabel>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "window_bench_main.h"
#include "app/list_view.h"
#include "app/main_form.h"
#include "app/setting_dlg.h"

namespace {

using namespace pictrove;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Resident memory after the allocator has given back what it holds free.
double ResidentBytes() {
  malloc_trim(0);
  std::ifstream status("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  status >> pages >> resident;
  return static_cast<double>(resident) * 4096.0;
}

// 10,000 copies of an icon file with two images.
const std::string& IconFolder() {
  static const std::string folder = [] {
    const fs::path path = fs::temp_directory_path() / "pictrove-bench-10000-icons";
    if (!fs::exists(path / "icon09999.ico")) {
      fs::remove_all(path);
      fs::create_directories(path);
      const fs::path sample = fs::path(PICTROVE_SOURCE_DIR) / "samples/gem.ICO";
      for (int i = 0; i < 10000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "icon%05d.ico", i);
        fs::copy_file(sample, path / name);
      }
    }
    return path.string();
  }();
  return folder;
}

// 19 DLLs of 60 rounds of four icon files each (360 rows a DLL) and the two launchers.
const std::string& DllFolder() {
  static const std::string folder = [] {
    const std::string path = (fs::temp_directory_path() / "pictrove-bench-many-icons").string();
    fs::remove_all(path);
    const std::string command = std::string(PICTROVE_SOURCE_DIR) + "/bench/make_pe_folder.sh " + path + " " +
                                PICTROVE_TESTDATA_DIR + "/icons 60";
    if (std::system(command.c_str()) != 0) return std::string();
    return path;
  }();
  return folder;
}

struct Window {
  std::unique_ptr<TMainForm> form;
  double startupMs = 0;

  Window() {
    const auto start = Clock::now();
    form = std::make_unique<TMainForm>();
    form->LoadSettings();
    form->FOptions.FDeleteConfirm = false;
    form->resize(1000, 700);
    form->show();
    QApplication::processEvents();
    startupMs = Millis(Clock::now() - start);
  }

  void Drop(const std::string& folder) const { form->FileDropFileDrop(nullptr, 1, {folder}, 0, 0); }
  QString Status() const { return form->StatusText->text(); }
};

// Whole process, output thrown away.
double CliListMs(const std::string& folder) {
  const std::string command = std::string(PICTROVE_CLI) + " list --jobs=1 '" + folder + "' > /dev/null";
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) return -1;
  return Millis(Clock::now() - start);
}

void DropTenThousandIconFiles(benchmark::State& state) {
  const std::string& folder = IconFolder();
  CliListMs(folder);  // the files in the page cache for both
  double cli = 0;
  double window = 0;
  double startup = 0;
  for (auto _ : state) {
    const double cliMs = CliListMs(folder);
    if (cliMs < 0) return state.SkipWithError("pictrove-cli failed");
    Window w;
    const auto start = Clock::now();
    w.Drop(folder);
    QApplication::processEvents();
    const double windowMs = Millis(Clock::now() - start);
    if (w.Status() != QStringLiteral("Total Item = 20000")) {
      return state.SkipWithError(("the window shows " + w.Status().toStdString()).c_str());
    }
    state.SetIterationTime(windowMs / 1000.0);
    cli += cliMs;
    window += windowMs;
    startup += w.startupMs;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["window_ms"] = window / n;
  state.counters["cli_jobs1_ms"] = cli / n;
  state.counters["window_per_cli"] = window / cli;
  state.counters["startup_ms"] = startup / n;
}
BENCHMARK(DropTenThousandIconFiles)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Drops the DLL folder until the window holds at least `rows` rows.
void FillTo(const Window& w, size_t rows) {
  while (w.form->FItems.Count() < rows) w.Drop(DllFolder());
}

// What the rows' records hold, the TResource objects not counted.
double RecordBytes(const TLVItemList& items) {
  double bytes = 0;
  for (size_t i = 0; i < items.Count(); ++i) bytes += static_cast<double>(items.Items(i).FResource->Bytes().capacity());
  return bytes;
}

// Every view style shown once, so that each view's own per-row state is counted.
void ShowEveryView(const Window& w) {
  for (int mode = 0; mode < 4; ++mode) {
    w.form->ViewChange(mode);
    QApplication::processEvents();
  }
}

void MemoryPerRow(benchmark::State& state) {
  if (DllFolder().empty()) return state.SkipWithError("the folder of DLLs could not be built");
  for (auto _ : state) {
    Window w;
    FillTo(w, 50000);
    ShowEveryView(w);
    const double rowsA = static_cast<double>(w.form->FItems.Count());
    const double residentA = ResidentBytes();
    const double recordsA = RecordBytes(w.form->FItems);
    FillTo(w, 100000);
    ShowEveryView(w);
    const double rowsB = static_cast<double>(w.form->FItems.Count());
    const double residentB = ResidentBytes();
    const double recordsB = RecordBytes(w.form->FItems);
    const double rows = rowsB - rowsA;
    state.counters["rows_a"] = rowsA;
    state.counters["rows_b"] = rowsB;
    state.counters["resident_a_MiB"] = residentA / (1 << 20);
    state.counters["resident_b_MiB"] = residentB / (1 << 20);
    state.counters["records_a_MiB"] = recordsA / (1 << 20);
    state.counters["records_b_MiB"] = recordsB / (1 << 20);
    state.counters["resident_per_row"] = (residentB - residentA) / rows;
    state.counters["record_bytes_per_row"] = (recordsB - recordsA) / rows;
    state.counters["beyond_records_per_row"] = (residentB - residentA - (recordsB - recordsA)) / rows;
  }
}
BENCHMARK(MemoryPerRow)->Iterations(1)->Unit(benchmark::kMillisecond);

// 0: 新規, 1: every row selected and deleted, 2: 終了 (the window closed).
void FreeHundredThousandRows(benchmark::State& state) {
  if (DllFolder().empty()) return state.SkipWithError("the folder of DLLs could not be built");
  for (auto _ : state) {
    state.PauseTiming();
    Window w;
    FillTo(w, 100000);
    w.form->ViewChange(vsReport);
    QApplication::processEvents();
    if (state.range(0) == 1) w.form->AllSelect();
    state.counters["rows"] = static_cast<double>(w.form->FItems.Count());
    state.ResumeTiming();
    switch (state.range(0)) {
      case 0: w.form->miFileNewClick(); break;
      case 1: w.form->IconDelete(); break;
      default: w.form->miFileExitClick(); break;
    }
    QApplication::processEvents();
    state.PauseTiming();
    if (w.form->FItems.Count() != 0) state.SkipWithError("rows remain");
    w.form.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(FreeHundredThousandRows)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return pictrove::bench::RunWindowBenchmarks(argc, argv);
}
