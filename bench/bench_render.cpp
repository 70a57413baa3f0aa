// Display pictures: rendering 10,000 32 x 32 icon records (4-bit and 32-bit) to RGBA, in records
// per second, against a baseline that only copies each record's image data into an RGBA-sized
// buffer (the same reads and the same allocation, no decoding).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "resource/res_to_icon.h"

namespace {

using namespace pictrove;

constexpr int kRecords = 10000;

// A 32 x 32 icon record of random pixels and mask at `bits` per pixel (4 or 32; half of the
// 32-bit records carry alpha, the others rely on their mask).
std::unique_ptr<TResource> MakeRecord(uint16_t bits, std::mt19937& random) {
  std::vector<uint8_t> data;
  PutU32(data, 40);
  PutU32(data, 32);
  PutU32(data, 64);
  PutU16(data, 1);
  PutU16(data, bits);
  for (int i = 0; i < 6; ++i) PutU32(data, 0);
  const size_t table = bits == 4 ? 64 : 0;
  const size_t rows = bits == 4 ? 16 * 32 : 128 * 32;
  const bool alpha = bits == 32 && random() % 2 == 0;
  for (size_t i = 0; i < table + rows + 4 * 32; ++i) data.push_back(static_cast<uint8_t>(random()));
  if (bits == 32)
    for (size_t i = 0; i < 32 * 32; ++i) data[40 + 4 * i + 3] = alpha ? data[40 + 4 * i + 3] : 0;
  auto res = std::make_unique<TResource>();
  AppendDirHeader(*res, 0, kResIcon);
  AppendDirEntry(*res, ByteView(data), static_cast<int32_t>(data.size()));
  res->WriteBuffer(data.data(), data.size());
  return res;
}

const std::vector<std::unique_ptr<TResource>>& Records(uint16_t bits) {
  static std::vector<std::unique_ptr<TResource>> four, thirtyTwo;
  auto& records = bits == 4 ? four : thirtyTwo;
  if (records.empty()) {
    std::mt19937 random(bits);
    for (int i = 0; i < kRecords; ++i) records.push_back(MakeRecord(bits, random));
  }
  return records;
}

void RenderRecords(benchmark::State& state) {
  const auto& records = Records(static_cast<uint16_t>(state.range(0)));
  for (auto _ : state) {
    for (const auto& res : records) {
      RgbaImage image = ResToIcon(*res);
      benchmark::DoNotOptimize(image.rgba.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void CopyRecordsBaseline(benchmark::State& state) {
  const auto& records = Records(static_cast<uint16_t>(state.range(0)));
  for (auto _ : state) {
    for (const auto& res : records) {
      const ByteView data = GetResImageData(*res);
      std::vector<uint8_t> rgba(32 * 32 * 4);
      const size_t n = std::min(rgba.size(), data.Size());
      std::memcpy(rgba.data(), data.Bytes(0, n), n);
      benchmark::DoNotOptimize(rgba.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

}  // namespace

BENCHMARK(CopyRecordsBaseline)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderRecords)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
