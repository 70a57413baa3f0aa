// Export speed. 10,000 records of 32 x 32 pixels (4, 8, 24 and 32 bits in turn, with a
// transparent border) written as PNG files through SaveResAsPngFile (and as GIF files), against ImageMagick's
// mogrify converting the same records, saved as .ico files, to PNG in one process. Both
// report files per second. The icons of real PE files rendered and saved as PNG into memory
// (the per-row cost to compare between versions), and to PNG files against icoutils.
#include <benchmark/benchmark.h>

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
#include "platform/streams.h"
#include "resource/bitmap_export.h"
#include "resource/dll_image.h"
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
                 void (*save)(const TResource&, const std::string&, TColor)) {
  const std::vector<TResource>& records = Records();
  const std::string out = Folder(folder);
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i)
      save(records[static_cast<size_t>(i)], out + "/r" + std::to_string(i), MakeColor(0, 128, 128));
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

}  // namespace

BENCHMARK_MAIN();
