// Export speed. 10,000 records of 32 x 32 pixels (4, 8, 24 and 32 bits in turn, with a
// transparent border) written as PNG files through SaveResAsPngFile (and as GIF files), against ImageMagick's
// mogrify converting the same records, saved as .ico files, to PNG in one process. Both
// report files per second. The icons of real PE files rendered and saved as PNG into memory
// (the per-row cost to compare between versions), and to PNG files against icoutils.
//
// WriteCost/FORMAT/new|replaced: what writing a file whole or not at all (TSaveFile) adds per
// file (added_us) to a plain open-truncate-write-close of the same bytes, in the same folder
// of the bench's file system (the temporary folder; TMPDIR chooses another), for files that
// are new and files that replace others.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_data.h"
#include "codecs/gif/gif_file.h"
#include "codecs/png/png_graphic.h"
#include "platform/byte_view.h"
#include "platform/save_file.h"
#include "platform/streams.h"
#include "resource/bitmap_export.h"
#include "resource/dll_image.h"
#include "resource/res_image.h"
#include "resource/resource.h"

namespace {

namespace fs = std::filesystem;
using namespace pictrove;
using bench::PeFolder;

constexpr int kRecords = 10000;
constexpr int32_t kSide = 32;

std::vector<uint8_t> IconImage(uint16_t bits, std::mt19937& random) {
  std::vector<uint8_t> image;
  PutU32(image, 40);
  PutU32(image, kSide);
  PutU32(image, 2 * kSide);
  PutU16(image, 1);
  PutU16(image, bits);
  for (int i = 0; i < 6; ++i) PutU32(image, 0);
  const ByteView header(image);
  const int32_t palette = PaletteSize(header), pixels = XorMaskSize(header);
  for (int32_t i = 0; i < palette; ++i) PutU8(image, (i & 3) == 3 ? 0 : static_cast<uint8_t>(random()));
  // Runs of one value, as drawn pictures have, rather than noise.
  uint8_t value = 0;
  for (int32_t i = 0; i < pixels; ++i) {
    if (random() % 8 == 0) value = static_cast<uint8_t>(random());
    PutU8(image, value);
  }
  // Mask: a transparent 3-pixel border.
  const int32_t maskRow = RowBytes(kSide, 1);
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t b = 0; b < maskRow; ++b) {
      const bool edgeRow = y < 3 || y >= kSide - 3;
      PutU8(image, edgeRow ? 0xFF : b == 0 ? 0xE0 : b == 3 ? 0x07 : 0x00);
    }
  return image;
}

const std::vector<TResource>& Records() {
  static const std::vector<TResource> records = [] {
    std::vector<TResource> out(kRecords);
    std::mt19937 random(11);
    const uint16_t depths[] = {4, 8, 24, 32};
    for (int i = 0; i < kRecords; ++i) {
      const std::vector<uint8_t> image = IconImage(depths[i % 4], random);
      AppendDirHeader(out[static_cast<size_t>(i)], 0, kResIcon);
      AppendDirEntry(out[static_cast<size_t>(i)], ByteView(image), static_cast<int32_t>(image.size()));
      out[static_cast<size_t>(i)].WriteBytes(ByteView(image));
    }
    return out;
  }();
  return records;
}

std::string Folder(const std::string& name) {
  const std::string path = (fs::temp_directory_path() / ("pictrove-bench-export-" + name)).string();
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

// Writes every record as a file through `save` (SaveResAsPngFile or SaveResAsGifFile).
void ExportFiles(benchmark::State& state, const std::string& folder,
                 void (*save)(const TResource&, const std::string&, TColor, WriteMode)) {
  const std::vector<TResource>& records = Records();
  const std::string out = Folder(folder);
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i)
      save(records[static_cast<size_t>(i)], out + "/r" + std::to_string(i), MakeColor(0, 128, 128), WriteMode::Replace);
  }
  state.counters["files_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
  fs::remove_all(out);
}

void PictrovePngExport(benchmark::State& state) { ExportFiles(state, "ours", SaveResAsPngFile); }
BENCHMARK(PictrovePngExport)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void PictroveGifExport(benchmark::State& state) { ExportFiles(state, "ours-gif", SaveResAsGifFile); }
BENCHMARK(PictroveGifExport)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The same GIF exports into memory: the per-row cost of rendering and encoding alone.
void PictroveGifExportInMemory(benchmark::State& state) {
  const std::vector<TResource>& records = Records();
  size_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) {
      auto bitmap = std::make_unique<TBitmap>();
      ResToBitmap(records[static_cast<size_t>(i)], *bitmap, MakeColor(0, 128, 128));
      TGifFile gif;
      gif.AddBitmap(std::move(bitmap));
      TMemoryStream out;
      gif.SaveToStream(out);
      bytes += static_cast<size_t>(out.Size());
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.counters["files_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
}
BENCHMARK(PictroveGifExportInMemory)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The icons of the folder of real Windows files below, read by structure analysis: every row
// rendered over the background and saved as PNG into memory, the per-row cost of rendering and
// encoding alone.
const std::vector<TResource>& RealIcons() {
  static const std::vector<TResource> records = [] {
    std::vector<TResource> out;
    if (PeFolder().empty()) return out;
    for (const auto& entry : fs::directory_iterator(PeFolder())) {
      TDLLImage image;
      image.FStructAnalysis = true;
      image.LoadFromFile(entry.path().string());
      for (int32_t i = 0; i < image.IconCount(); ++i) image.GetIcon(i, out.emplace_back());
    }
    return out;
  }();
  return records;
}

void PictrovePngExportOfRealIconsInMemory(benchmark::State& state) {
  const std::vector<TResource>& records = RealIcons();
  if (records.empty()) return state.SkipWithError("the folder of PE files could not be built");
  size_t bytes = 0;
  for (auto _ : state) {
    for (const TResource& res : records) {
      TBitmap bitmap;
      ResToBitmap(res, bitmap, MakeColor(0, 128, 128));
      TPngGraphic png;
      png.AssignFrom(bitmap);
      TMemoryStream out;
      png.SavePng(out);
      bytes += static_cast<size_t>(out.Size());
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.counters["rows"] = static_cast<double>(records.size());
  // Seconds of processor time per row.
  state.counters["per_row"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(records.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(PictrovePngExportOfRealIconsInMemory)->Unit(benchmark::kMillisecond);

void ImageMagickMogrifyPng(benchmark::State& state) {
  const std::vector<TResource>& records = Records();
  const std::string in = Folder("ico");
  for (int i = 0; i < kRecords; ++i) records[static_cast<size_t>(i)].SaveToFile(in + "/r" + std::to_string(i) + ".ico");
  const std::string out = Folder("magick");
  // The pattern is quoted: ImageMagick expands it itself, so no argument list limit applies.
  const std::string command = "mogrify -path '" + out + "' -format png '" + in + "/*.ico' 2>/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("mogrify failed");
  }
  state.counters["files_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
  fs::remove_all(in);
  fs::remove_all(out);
}
BENCHMARK(ImageMagickMogrifyPng)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Every icon of a folder of 32-bit Windows programs and DLLs to PNG, whole processes:
// `pictrove-cli save --method=pe --format=png` against icoutils' `wrestool -x -t14` of each
// file followed by `icotool -x` of each icon file it wrote.
void RunShell(benchmark::State& state, const std::string& command) {
  if (PeFolder().empty()) return state.SkipWithError("the folder of PE files could not be built");
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
  }
}

void PictrovePeIconsToPng(benchmark::State& state) {
  const std::string out = Folder("pe-ours");
  RunShell(state, "rm -rf '" + out + "' && " + PICTROVE_CLI + " save --method=pe --format=png --output='" + out +
                      "' '" + PeFolder() + "'");
  fs::remove_all(out);
}
BENCHMARK(PictrovePeIconsToPng)->Unit(benchmark::kMillisecond)->UseRealTime();

void IcoutilsPeIconsToPng(benchmark::State& state) {
  const std::string out = Folder("pe-icoutils");
  RunShell(state, "rm -rf '" + out + "' && mkdir '" + out + "' && for f in '" + PeFolder() +
                      "'/*; do wrestool -x -t14 -o '" + out + "' \"$f\"; done && for i in '" + out +
                      "'/*.ico; do icotool -x -o '" + out + "' \"$i\" 2>/dev/null; done");
  fs::remove_all(out);
}
BENCHMARK(IcoutilsPeIconsToPng)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the cost of writing whole or not at all -----------------------------------------------

constexpr int kCostFiles = 2000;
constexpr int kRecordsPerLibrary = 16;

enum class CostFormat { Ico, Bmp, Gif, Png, Library, Dll };

struct CostCase {
  const char* name;
  const char* extension;
  CostFormat format;
};

constexpr CostCase kCostCases[] = {
    {"ico", ".ICO", CostFormat::Ico},     {"bmp", ".bmp", CostFormat::Bmp},         {"gif", ".gif", CostFormat::Gif},
    {"png", ".png", CostFormat::Png},     {"library", ".ICO", CostFormat::Library}, {"dll", ".DLL", CostFormat::Dll},
};

// The bytes of one file of the format, made from record `i` on (a library or DLL holds
// kRecordsPerLibrary records).
std::vector<uint8_t> FileBytes(CostFormat format, int i) {
  const std::vector<TResource>& records = Records();
  const TResource& res = records[static_cast<size_t>(i) % records.size()];
  const TColor back = MakeColor(0, 128, 128);
  switch (format) {
    case CostFormat::Ico: return res.Bytes();
    case CostFormat::Bmp: {
      TBitmap bitmap;
      ResToBitmap(res, bitmap, back);
      return bitmap.SaveToBytes();
    }
    case CostFormat::Gif: {
      auto bitmap = std::make_unique<TBitmap>();
      ResToBitmap(res, *bitmap, back);
      TGifFile gif;
      gif.AddBitmap(std::move(bitmap));
      TMemoryStream out;
      gif.SaveToStream(out);
      return out.Bytes();
    }
    case CostFormat::Png: {
      TBitmap bitmap;
      ResToBitmap(res, bitmap, back);
      TPngGraphic png;
      png.AssignFrom(bitmap);
      TMemoryStream out;
      png.SavePng(out);
      return out.Bytes();
    }
    case CostFormat::Library:
    case CostFormat::Dll: {
      TResImage library;
      TDLLImage dll;
      for (int k = 0; k < kRecordsPerLibrary; ++k) {
        const TResource& one = records[static_cast<size_t>(i + k) % records.size()];
        library.Add(one);
        dll.Add(one);
      }
      return format == CostFormat::Library ? library.BuildLibrary() : dll.BuildFile();
    }
  }
  return {};
}

void PlainWrite(const std::string& path, const std::vector<uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::close(fd) != 0) {
    std::abort();
  }
}

void WholeWrite(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteWholeFile(path, ByteView(bytes));
}

// Both ways write the same files in turn, new (the folder emptied first, untimed) or over the
// files of the previous round; the order alternates between rounds.
void WriteCost(benchmark::State& state, CostCase format, bool replaced) {
  std::vector<std::vector<uint8_t>> files;
  std::vector<std::string> names;
  const std::string out = Folder(std::string("cost-") + format.name);
  for (int i = 0; i < kCostFiles; ++i) {
    files.push_back(FileBytes(format.format, i));
    names.push_back(out + "/r" + std::to_string(i) + format.extension);
  }
  using Clock = std::chrono::steady_clock;
  const auto run = [&](void (*write)(const std::string&, const std::vector<uint8_t>&)) {
    if (!replaced) {
      for (const std::string& name : names) ::unlink(name.c_str());
    } else {
      for (int i = 0; i < kCostFiles; ++i) PlainWrite(names[static_cast<size_t>(i)], files[static_cast<size_t>(i)]);
    }
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kCostFiles; ++i) write(names[static_cast<size_t>(i)], files[static_cast<size_t>(i)]);
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  double plain = 0, ours = 0;
  bool plainFirst = true;
  for (auto _ : state) {
    if (plainFirst) plain += run(PlainWrite);
    const double round = run(WholeWrite);
    ours += round;
    if (!plainFirst) plain += run(PlainWrite);
    plainFirst = !plainFirst;
    state.SetIterationTime(round);
  }
  const double perFile = 1e6 / (static_cast<double>(state.iterations()) * kCostFiles);
  state.counters["plain_us"] = plain * perFile;
  state.counters["ours_us"] = ours * perFile;
  state.counters["added_us"] = (ours - plain) * perFile;
  fs::remove_all(out);
}

const bool kWriteCostRegistered = [] {
  for (const CostCase& format : kCostCases) {
    for (const bool replaced : {false, true}) {
      const std::string name = std::string("WriteCost/") + format.name + (replaced ? "/replaced" : "/new");
      benchmark::RegisterBenchmark(name.c_str(), WriteCost, format, replaced)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(6)
          ->UseManualTime();
    }
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
