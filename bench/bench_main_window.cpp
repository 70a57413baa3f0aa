// The main window with 100,000 rows, on Qt's offscreen platform:
// - the list shown after an extraction ends (the count set, the view laid out and painted),
//   in each view style;
// - a sort by each column (selection parked and restored, view repainted);
// - one page scrolled in each view style with no picture made yet, for rows of bitmap images
//   as the header search finds them, and for rows of 256-pixel PNG images (made on a worker:
//   the page shows empty pictures until they come; the time until they all have is a counter);
//   and the same PNG rows scrolled between two pages whose pictures are all made, the time a
//   page of empty pictures should not exceed;
// - the memory of the rows, and of the rows after every view style has shown them;
// - the longest wait of the cancel button: the time between two cancel checks while a folder
//   of files and one 64 MiB file are read.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QPushButton>
#include <QTimer>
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
#include "window_bench_main.h"
#include "resource/res_image.h"
#include "workflow/extraction_driver.h"

namespace {

using namespace pictrove;
namespace fs = std::filesystem;

constexpr int kRows = 100000;
constexpr int kPngRows = 20000;

double ResidentMiB() {
  std::ifstream status("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  status >> pages >> resident;
  return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

struct Record {
  std::vector<uint8_t> bytes;
  bool png = false;
};

// Records of icon files, cycled to make the rows: the samples and python.ico's 16, 32 and
// 48-pixel images of 32 bits, as the header search finds them in programs; or pillow.ico's
// 256-pixel PNG image, as modern images read it.
std::vector<Record> Records(bool png) {
  std::vector<Record> records;
  const std::vector<std::string> names =
      png ? std::vector<std::string>{"tests/data/icons/pillow.ico"}
          : std::vector<std::string>{"samples/gem.ICO", "samples/arrow.CUR", "tests/data/icons/python.ico"};
  for (const std::string& name : names) {
    TResImage reader;
    reader.FModernImages = png;
    reader.LoadFromFile(std::string(PICTROVE_SOURCE_DIR) + "/" + name);
    for (size_t i = 0; i < reader.Count(); ++i) {
      if (png && !reader.Items(i).FPngImage) continue;
      records.push_back({reader.Items(i).Bytes(), reader.Items(i).FPngImage});
    }
  }
  return records;
}

struct Window {
  std::unique_ptr<TMainForm> form;
  double emptyMiB = 0;
  double rowsMiB = 0;

  // `png`: rows of 256-pixel PNG images, fewer of them (each record holds 85 KB).
  explicit Window(bool png) {
    form = std::make_unique<TMainForm>();
    form->LoadSettings();
    form->resize(1000, 700);
    form->show();
    QApplication::processEvents();
    emptyMiB = ResidentMiB();
    const auto records = Records(png);
    // 5,000 files; as the driver does, a file's rows share its path.
    std::vector<SharedPath> sources;
    for (int file = 0; file < 5000; ++file) {
      sources.emplace_back("/data/icons/set" + std::to_string(file % 50) + "/file" + std::to_string(file) + ".dll");
    }
    std::mt19937 random(7);
    for (int i = 0; i < (png ? kPngRows : kRows); ++i) {
      const Record& record = records[static_cast<size_t>(i) % records.size()];
      auto item = std::make_unique<TLVItem>();
      item->FResource = std::make_unique<TResource>();
      item->FResource->Assign(record.bytes);
      item->FResource->FPngImage = record.png;
      const int file = static_cast<int>(random() % 5000);
      item->FName = "file" + std::to_string(file) + "(" + std::to_string(i % 37) + ")";
      item->FSource = sources[static_cast<size_t>(file)];
      item->FImageIndex = form->AddPicture(*item->FResource);
      form->FItems.Add(std::move(item));
    }
    rowsMiB = ResidentMiB();
  }

  void Paint() {
    QApplication::processEvents();
    form->ListView->View()->viewport()->repaint();
  }
};

// Made on first use, freed before the application.
std::unique_ptr<Window> window;
std::unique_ptr<Window> pngWindow;

Window& TheWindow() {
  if (!window) window = std::make_unique<Window>(false);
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

// Waits for the pictures being made on the worker, which arrive as events and are painted as
// they come; the time it took, in milliseconds.
double FillPage(QAbstractItemView* view, TPictureCache& pictures) {
  QElapsedTimer filled;
  filled.start();
  while (pictures.Waiting() > 0 && filled.elapsed() < 60000) {
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    view->viewport()->repaint();
  }
  return static_cast<double>(filled.nsecsElapsed()) / 1e6;
}

// One page down (in the list style, across), repainted: `cold`, every picture to be made; else
// back and forth between two pages whose pictures are all made.
void ScrollPage(benchmark::State& state, Window& w, bool cold = true) {
  w.form->ViewChange(static_cast<int>(state.range(0)));
  w.Paint();
  QAbstractItemView* view = w.form->ListView->View();
  QScrollBar* bar = state.range(0) == vsList ? view->horizontalScrollBar() : view->verticalScrollBar();
  const int first = 0;
  const int second = bar->pageStep();
  if (!cold) {
    for (const int value : {second, first}) {
      bar->setValue(value);
      view->viewport()->repaint();
      FillPage(view, w.form->Pictures);
    }
  }
  double filledMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (cold) w.form->Pictures.Clear();
    const int next = cold ? bar->value() + bar->pageStep() : bar->value() == first ? second : first;
    state.ResumeTiming();
    bar->setValue(next > bar->maximum() ? 0 : next);
    view->viewport()->repaint();
    state.PauseTiming();
    filledMs += FillPage(view, w.form->Pictures);
    state.ResumeTiming();
  }
  state.counters["pictures_on_page"] = static_cast<double>(w.form->Pictures.Count());
  state.counters["page_filled_ms"] = filledMs / static_cast<double>(state.iterations());
}

void ScrollPageColdBitmaps(benchmark::State& state) { ScrollPage(state, TheWindow()); }
BENCHMARK(ScrollPageColdBitmaps)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Memory: the rows, then after every style has shown them (with the pictures they made).
void Memory(benchmark::State& state) {
  Window& w = TheWindow();
  for (auto _ : state) {
    for (int mode = 0; mode < 4; ++mode) {
      w.form->ViewChange(mode);
      w.Paint();
    }
  }
  state.counters["rows_MiB"] = w.rowsMiB - w.emptyMiB;
  state.counters["after_views_MiB"] = ResidentMiB() - w.emptyMiB;
}
BENCHMARK(Memory)->Iterations(1)->Unit(benchmark::kMillisecond);

Window& ThePngWindow() {
  if (!pngWindow) pngWindow = std::make_unique<Window>(true);
  return *pngWindow;
}

void ScrollPageColdPng256(benchmark::State& state) { ScrollPage(state, ThePngWindow()); }
BENCHMARK(ScrollPageColdPng256)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void ScrollPageReadyPng256(benchmark::State& state) { ScrollPage(state, ThePngWindow(), false); }
BENCHMARK(ScrollPageReadyPng256)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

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

// The window's answer to cancel: four 64 MiB files dropped, each word of them 40 (an info
// header's start, so the search is slow), cancel pressed 100 ms later; the time from then until
// the command has ended, read one by one (argument 1) and ahead on every core (argument 0).
void CancelInTheWindow(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "pictrove-bench-cancel";
  fs::create_directories(folder);
  const std::string big = (folder / "slow.bin").string();
  if (!fs::exists(big)) {
    std::vector<uint32_t> words(16 << 20, 40);
    std::ofstream(big, std::ios::binary)
        .write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size() * 4));
  }
  Window& w = TheWindow();
  w.form->miFileNewClick();
  const unsigned jobs = w.form->FReadJobs;
  if (state.range(0) == 1) w.form->FReadJobs = 1;
  double longest = 0;
  for (auto _ : state) {
    QTimer::singleShot(100, w.form.get(), [&] { w.form->ProgressMsg->BtnCancel->click(); });
    const auto start = std::chrono::steady_clock::now();
    w.form->FileDropFileDrop(nullptr, 4, {big, big, big, big}, 0, 0);
    // From when the press was due, so that the wait for events to be processed counts.
    const auto due = start + std::chrono::milliseconds(100);
    const auto waited = std::chrono::steady_clock::now() - due;
    longest = std::max(longest, std::chrono::duration<double, std::milli>(waited).count());
    if (w.form->FItems.Count() != 0) state.SkipWithError("rows were added");
  }
  w.form->FReadJobs = jobs;
  state.counters["cancel_ms"] = longest;
}
BENCHMARK(CancelInTheWindow)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return pictrove::bench::RunWindowBenchmarks(argc, argv, [] {
    window.reset();
    pngWindow.reset();
  });
}
