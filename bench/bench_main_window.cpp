// The main window with 100,000 rows, on Qt's offscreen platform:
// - the list shown after an extraction ends (the count set, the view laid out and painted),
//   in each view style;
// - a sort by each column (selection parked and restored, view repainted);
// - one page of scrolling in the details view, repainted;
// - the cost of a row's pictures, and the memory of the rows with their pictures against the
//   same rows after every view style has shown them;
// - the longest wait of the cancel button: the time between two cancel checks while a folder
//   of files and one 64 MiB file are read.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeView>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "app/item_model.h"
#include "app/list_view.h"
#include "app/main_form.h"
#include "app/progress_msg.h"
#include "app/fonts.h"
#include "resource/res_image.h"
#include "workflow/extraction_driver.h"

namespace {

using namespace pictrove;
namespace fs = std::filesystem;

constexpr int kRows = 100000;

double ResidentMiB() {
  std::ifstream status("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  status >> pages >> resident;
  return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

// Records of the samples, cycled to make the rows.
std::vector<std::vector<uint8_t>> SampleRecords() {
  std::vector<std::vector<uint8_t>> records;
  for (const char* name : {"samples/gem.ICO", "samples/arrow.CUR"}) {
    TResImage reader;
    reader.LoadFromFile(std::string(PICTROVE_SOURCE_DIR) + "/" + name);
    for (size_t i = 0; i < reader.Count(); ++i) records.push_back(reader.Items(i).Bytes());
  }
  return records;
}

struct Window {
  std::unique_ptr<TMainForm> form;
  double emptyMiB = 0;
  double rowsMiB = 0;
  double picturesMicros = 0;

  Window() {
    form = std::make_unique<TMainForm>();
    form->LoadSettings();
    form->resize(1000, 700);
    form->show();
    QApplication::processEvents();
    emptyMiB = ResidentMiB();
    const auto records = SampleRecords();
    std::mt19937 random(7);
    QElapsedTimer pictures;
    qint64 pictureNanos = 0;
    for (int i = 0; i < kRows; ++i) {
      auto item = std::make_unique<TLVItem>();
      item->FResource = std::make_unique<TResource>();
      item->FResource->Assign(records[static_cast<size_t>(i) % records.size()]);
      const int file = static_cast<int>(random() % 5000);
      item->FName = "file" + std::to_string(file) + "(" + std::to_string(i % 37) + ")";
      item->FSource = "/data/icons/set" + std::to_string(file % 50) + "/file" + std::to_string(file) + ".dll";
      pictures.start();
      item->FImageIndex = form->AddPicture(*item->FResource);
      pictureNanos += pictures.nsecsElapsed();
      form->FItems.Add(std::move(item));
    }
    picturesMicros = static_cast<double>(pictureNanos) / 1000.0 / kRows;
    rowsMiB = ResidentMiB();
  }

  void Paint() {
    QApplication::processEvents();
    form->ListView->View()->viewport()->repaint();
  }
};

std::unique_ptr<Window> window;  // made on first use, freed before the application

Window& TheWindow() {
  if (!window) window = std::make_unique<Window>();
  return *window;
}

void ListShownAfterExtraction(benchmark::State& state) {
  Window& w = TheWindow();
  w.form->ViewChange(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    w.form->Model->SetItemCount(0);
    w.Paint();
    state.ResumeTiming();
    w.form->RefreshList();
    w.Paint();
  }
  state.counters["rows"] = kRows;
}
BENCHMARK(ListShownAfterExtraction)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void SortByColumn(benchmark::State& state) {
  Window& w = TheWindow();
  w.form->ViewChange(vsReport);
  w.form->ListView->SelectRows({1, 5, 9, 400, 401, 402, 50000});
  for (auto _ : state) {
    w.form->ListViewColumnClick(static_cast<int>(state.range(0)));
    w.Paint();
  }
}
BENCHMARK(SortByColumn)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

void ScrollPageInDetails(benchmark::State& state) {
  Window& w = TheWindow();
  w.form->ViewChange(vsReport);
  w.Paint();
  QScrollBar* bar = w.form->ListView->ReportView()->verticalScrollBar();
  for (auto _ : state) {
    const int next = bar->value() + bar->pageStep();
    bar->setValue(next > bar->maximum() ? 0 : next);
    w.form->ListView->ReportView()->viewport()->repaint();
  }
}
BENCHMARK(ScrollPageInDetails)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Memory: the rows with their pictures, then after every style has shown them.
void Memory(benchmark::State& state) {
  Window& w = TheWindow();
  for (auto _ : state) {
    for (int mode = 0; mode < 4; ++mode) {
      w.form->ViewChange(mode);
      w.Paint();
    }
  }
  state.counters["rows_and_pictures_MiB"] = w.rowsMiB - w.emptyMiB;
  state.counters["after_views_MiB"] = ResidentMiB() - w.emptyMiB;
  state.counters["picture_us_per_row"] = w.picturesMicros;
}
BENCHMARK(Memory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The longest time an extraction goes without a cancel check, in milliseconds: from its start
// to the first check, between checks, and from the last check to its end.
class GapProgress : public IProgress {
 public:
  GapProgress() : last_(std::chrono::steady_clock::now()) {}
  bool Cancelled() override {
    Mark();
    QApplication::processEvents();
    return false;
  }
  void Mark() {
    const auto now = std::chrono::steady_clock::now();
    longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last_).count());
    last_ = now;
  }
  double longest = 0;

 private:
  std::chrono::steady_clock::time_point last_;
};

void CancelWait(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "pictrove-bench-cancel";
  fs::create_directories(folder);
  const fs::path big = folder / "big.bin";
  if (!fs::exists(big)) {
    std::ofstream out(big, std::ios::binary);
    std::mt19937 random(5);
    std::vector<char> piece(1 << 20);
    for (int i = 0; i < 64; ++i) {
      for (char& c : piece) c = static_cast<char>(random());
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
  }
  double folderGap = 0;
  double bigGap = 0;
  for (auto _ : state) {
    TLVItemList items;
    IRowView view;
    GapProgress walk;
    ExtractionDriver driver(items, walk, view);
    driver.ExtractDirectoryTree(std::string(PICTROVE_SOURCE_DIR) + "/samples");
    walk.Mark();
    folderGap = walk.longest;
    GapProgress one;
    ExtractionDriver single(items, one, view);
    single.ExtractFileList({big.string(), big.string()});
    one.Mark();
    bigGap = one.longest;
  }
  state.counters["samples_folder_ms"] = folderGap;
  state.counters["file_64MiB_ms"] = bigGap;
}
BENCHMARK(CancelWait)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InstallFontSubstitutions();
  // The window starts from the defaults, whatever the user has stored.
  const QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  window.reset();
  return 0;
}
