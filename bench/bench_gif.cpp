// GIF encode and decode of a 512 × 512 image of 256 colours, ours against giflib in the same
// run. Encode: indexes to a whole file in memory (ours: LZW and the file layout; giflib:
// EGifOpen, EGifPutLine per row, EGifCloseFile). Decode: the same file back to indexes (ours:
// TGifFile::LoadFromStream; giflib: DGifOpen and DGifSlurp). Targets: encode at most 1.0×,
// decode at most 1.2× giflib's time; the ratios are printed after the table.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "codecs/gif/gif_file.h"

namespace {

using namespace pictrove;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kSize = 512;

// Index (x, y) of a picture-like image: smooth bands over all 256 colours with some noise,
// so the string table fills and is cleared many times.
uint8_t PictureIndex(int32_t x, int32_t y, std::mt19937& rng) {
  return static_cast<uint8_t>((x / 3 + y / 5 + (x * y) / 4096 + (rng() & 3)) & 0xFF);
}

// The image as a 24-bit bitmap of 256 distinct colours.
std::unique_ptr<TBitmap> SourceBitmap() {
  auto bitmap = std::make_unique<TBitmap>(kSize, kSize, pf24bit);
  std::mt19937 rng(42);
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x) {
      const uint8_t i = PictureIndex(x, y, rng);
      bitmap->SetPixel(x, y, MakeColor(i, static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)));
    }
  return bitmap;
}

// A GIF model holding the converted image: indexes and table ready, no data yet.
TGifFile& ConvertedFile() {
  static TGifFile file;
  static bool converted = false;
  if (!converted) {
    file.AddBitmap(SourceBitmap());
    file.ConvertBitmaps();
    converted = true;
  }
  return file;
}

int WriteMemory(GifFileType* gif, const GifByteType* data, int count) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + count);
  return count;
}

struct Reader {
  const Bytes* bytes;
  size_t position;
};

int ReadMemory(GifFileType* gif, GifByteType* out, int count) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(count), reader->bytes->size() - reader->position);
  std::memcpy(out, reader->bytes->data() + reader->position, n);
  reader->position += n;
  return static_cast<int>(n);
}

Bytes GiflibEncode(const TGifFile& file) {
  const TGifSubImage& image = file.SubImage(1);
  const TColorTable& table = file.GlobalColorTable();
  std::vector<GifColorType> colors(256);
  for (int i = 0; i < 256; ++i) {
    colors[i] = {table.Triples()[3 * i], table.Triples()[3 * i + 1], table.Triples()[3 * i + 2]};
  }
  Bytes out;
  out.reserve(1 << 19);
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteMemory, &error);
  ColorMapObject* map = GifMakeMapObject(256, colors.data());
  EGifPutScreenDesc(gif, kSize, kSize, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, kSize, kSize, false, nullptr);
  uint8_t* pixels = const_cast<TBigByteArray&>(image.Pixels().Array()).Data();
  for (int32_t y = 0; y < kSize; ++y) EGifPutLine(gif, pixels + size_t(y) * kSize, kSize);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

const Bytes& OurFile() {
  static const Bytes bytes = [] {
    TMemoryStream stream;
    TGifFile& file = ConvertedFile();
    file.SubImage(1).Encode();
    file.SaveToStream(stream);
    return stream.Bytes();
  }();
  return bytes;
}

void BM_GifEncode_Ours(benchmark::State& state) {
  TGifFile& file = ConvertedFile();
  size_t size = 0;
  for (auto _ : state) {
    TMemoryStream stream;
    file.SubImage(1).Encode();
    file.SaveToStream(stream);
    size = stream.Bytes().size();
    benchmark::DoNotOptimize(stream.Bytes().data());
  }
  state.counters["file_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_GifEncode_Ours)->Unit(benchmark::kMillisecond);

void BM_GifEncode_Giflib(benchmark::State& state) {
  const TGifFile& file = ConvertedFile();
  size_t size = 0;
  for (auto _ : state) {
    const Bytes out = GiflibEncode(file);
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["file_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_GifEncode_Giflib)->Unit(benchmark::kMillisecond);

// For reference: the whole export step, from a 24-bit bitmap (colours numbered) to the file.
void BM_GifSaveFromBitmap_Ours(benchmark::State& state) {
  const std::unique_ptr<TBitmap> source = SourceBitmap();
  for (auto _ : state) {
    TGifFile file;
    file.AddBitmap(std::make_unique<TBitmap>(*source));
    TMemoryStream stream;
    file.SaveToStream(stream);
    benchmark::DoNotOptimize(stream.Bytes().data());
  }
}
BENCHMARK(BM_GifSaveFromBitmap_Ours)->Unit(benchmark::kMillisecond);

// For reference: a true-colour 256 × 256 icon (noise over gradients, tens of thousands of
// colours) reduced to 256 colours and written.
void BM_GifSaveTrueColour_Ours(benchmark::State& state) {
  TBitmap source(256, 256, pf32bit);
  std::mt19937 rng(5);
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x)
      source.SetPixel(x, y, MakeColor(static_cast<uint8_t>(x + (rng() & 15)), static_cast<uint8_t>(y + (rng() & 15)),
                                      static_cast<uint8_t>(rng())));
  for (auto _ : state) {
    TGifFile file;
    file.AddBitmap(std::make_unique<TBitmap>(source));
    TMemoryStream stream;
    file.SaveToStream(stream);
    benchmark::DoNotOptimize(stream.Bytes().data());
  }
}
BENCHMARK(BM_GifSaveTrueColour_Ours)->Unit(benchmark::kMillisecond);

void BM_GifDecode_Ours(benchmark::State& state) {
  const Bytes& bytes = OurFile();
  for (auto _ : state) {
    TMemoryStream stream;
    stream.Assign(bytes);
    TGifFile file;
    file.LoadFromStream(stream);
    benchmark::DoNotOptimize(file.SubImage(1).Pixels().Array().Data());
  }
}
BENCHMARK(BM_GifDecode_Ours)->Unit(benchmark::kMillisecond);

void BM_GifDecode_Giflib(benchmark::State& state) {
  const Bytes& bytes = OurFile();
  for (auto _ : state) {
    // The same copy of the file that ours makes into its stream.
    const Bytes copy = bytes;
    Reader reader{&copy, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadMemory, &error);
    DGifSlurp(gif);
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
    DGifCloseFile(gif, &error);
  }
}
BENCHMARK(BM_GifDecode_Giflib)->Unit(benchmark::kMillisecond);

// Prints the table as usual and remembers each benchmark's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // With repetitions, the median stands for the benchmark.
      if (!run.aggregate_name.empty() && run.aggregate_name != "median") continue;
      times_[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // CPU time is the steadier figure on a shared machine; wall time is printed beside it.
  void PrintRatio(const std::string& ours, const std::string& theirs, double target) const {
    const auto a = times_.find(ours), b = times_.find(theirs);
    if (a == times_.end() || b == times_.end() || b->second.cpu == 0 || b->second.wall == 0) return;
    std::printf("%-20s / %-20s = %.2f CPU, %.2f wall (target at most %.1f)\n", ours.c_str(), theirs.c_str(),
                a->second.cpu / b->second.cpu, a->second.wall / b->second.wall, target);
  }

 private:
  struct Times {
    double wall;
    double cpu;
  };
  std::map<std::string, Times> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("BM_GifEncode_Ours", "BM_GifEncode_Giflib", 1.0);
  reporter.PrintRatio("BM_GifDecode_Ours", "BM_GifDecode_Giflib", 1.2);
  benchmark::Shutdown();
  return 0;
}
