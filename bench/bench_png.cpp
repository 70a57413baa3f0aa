// PNG encode and decode of a 512 × 512 24-bit image, ours against libpng in the same run:
// encode with zlib's default level and filter None; decode of the same file to 24-bit rows.
// Compare BM_Png*_Ours with BM_Png*_Libpng (targets: encode and decode at most 0.6×). The
// *_OursByRows runs take the row-by-row road through zlib that larger images take.
#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <random>
#include <vector>

#include "codecs/png/png_graphic.h"

namespace {

using namespace pictrove;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kSize = 512;

// A picture-like image: smooth gradients with a little noise, so zlib has real work to do.
TBitmap& SourceBitmap() {
  static TBitmap bitmap = [] {
    TBitmap b(kSize, kSize, pf24bit);
    std::mt19937 rng(42);
    for (int32_t y = 0; y < kSize; ++y) {
      uint8_t* row = b.ScanLine(y);
      for (int32_t x = 0; x < kSize; ++x) {
        row[3 * x] = static_cast<uint8_t>(x / 2 + (rng() & 7));
        row[3 * x + 1] = static_cast<uint8_t>(y / 2 + (rng() & 3));
        row[3 * x + 2] = static_cast<uint8_t>((x + y) / 4 + (rng() & 15));
      }
    }
    return b;
  }();
  return bitmap;
}

// The same pixels as R, G, B rows for libpng.
const Bytes& SourceRgb() {
  static const Bytes rgb = [] {
    const TBitmap& b = SourceBitmap();
    Bytes out(static_cast<size_t>(kSize) * kSize * 3);
    for (int32_t y = 0; y < kSize; ++y) {
      const uint8_t* row = b.ScanLine(y);
      for (int32_t x = 0; x < kSize; ++x)
        for (int c = 0; c < 3; ++c)
          out[(static_cast<size_t>(y) * kSize + x) * 3 + c] = row[3 * x + 2 - c];
    }
    return out;
  }();
  return rgb;
}

// Appends what is written to a byte vector, as the libpng runs' write function does.
class TVectorSink : public TStream {
 public:
  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void* buffer, size_t count) override {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    FBytes.insert(FBytes.end(), bytes, bytes + count);
    return count;
  }
  uint64_t Seek(int64_t, SeekOrigin) override { return FBytes.size(); }
  uint64_t Size() override { return FBytes.size(); }
  Bytes Take() { return std::move(FBytes); }

 private:
  Bytes FBytes;
};

Bytes EncodeOurs(size_t oneShotLimit = kOneShotLimit) {
  TPngGraphic png;
  png.OneShotLimit = oneShotLimit;
  // Saved where it is, as libpng is given its rows where they are.
  png.SetExternalBitmap(&SourceBitmap());
  TVectorSink out;
  png.SavePng(out);
  return out.Take();
}

void Sink(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void NoFlush(png_structp) {}

void EncodeLibpng(Bytes& out, std::vector<png_bytep>& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return;
  }
  png_set_write_fn(png, &out, Sink, NoFlush);
  png_set_IHDR(png, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, -1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
}

struct Cursor {
  const Bytes* file;
  size_t pos;
};
void Source(png_structp png, png_bytep out, png_size_t n) {
  auto* c = static_cast<Cursor*>(png_get_io_ptr(png));
  if (c->pos + n > c->file->size()) png_error(png, "short");
  std::memcpy(out, c->file->data() + c->pos, n);
  c->pos += n;
}

void DecodeLibpng(const Bytes& file, Bytes& pixels, std::vector<png_bytep>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Cursor cursor{&file, 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return;
  }
  png_set_read_fn(png, &cursor, Source);
  png_read_info(png, info);
  png_set_bgr(png);  // the same B, G, R rows our decoder fills
  png_read_update_info(png, info);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

void BM_PngEncode_Ours(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(EncodeOurs());
}

void BM_PngEncode_OursByRows(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(EncodeOurs(0));
}

void BM_PngEncode_Libpng(benchmark::State& state) {
  std::vector<png_bytep> rows(kSize);
  for (int32_t y = 0; y < kSize; ++y)
    rows[y] = const_cast<png_bytep>(SourceRgb().data()) + static_cast<size_t>(y) * kSize * 3;
  for (auto _ : state) {
    Bytes out;
    EncodeLibpng(out, rows);
    benchmark::DoNotOptimize(out);
  }
}

void DecodeOurs(benchmark::State& state, size_t oneShotLimit) {
  TMemoryStream file;
  file.Assign(EncodeOurs());
  for (auto _ : state) {
    file.SetPosition(0);
    TPngGraphic png;
    png.OneShotLimit = oneShotLimit;
    png.LoadPng(file);
    benchmark::DoNotOptimize(png.Image().Bits().data());
  }
}

void BM_PngDecode_Ours(benchmark::State& state) { DecodeOurs(state, kOneShotLimit); }
void BM_PngDecode_OursByRows(benchmark::State& state) { DecodeOurs(state, 0); }

void BM_PngDecode_Libpng(benchmark::State& state) {
  const Bytes file = EncodeOurs();
  for (auto _ : state) {
    Bytes pixels(static_cast<size_t>(kSize) * kSize * 3);
    std::vector<png_bytep> rows(kSize);
    for (int32_t y = 0; y < kSize; ++y)
      rows[y] = pixels.data() + static_cast<size_t>(y) * kSize * 3;
    DecodeLibpng(file, pixels, rows);
    benchmark::DoNotOptimize(pixels.data());
  }
}

BENCHMARK(BM_PngEncode_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngEncode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngEncode_OursByRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode_OursByRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
