// NSIS's bzip2 decoder against libbz2's BZ2_bzDecompress on the same blocks (level 9), both
// read in 64 KiB pieces: English-like text and machine code (this program's own file). Compare
// the bytes per second of BM_NsisBzip2_Ours with BM_NsisBzip2_Libbz2 (target: within 1.5×).
// The inverse transform, a walk through 3.6 MB in no order, takes most of the time of both.
#include <benchmark/benchmark.h>
#include <bzlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "containers/nsis_bzip2.h"
#include "support/nsis_bzip2_form.h"

namespace {

using Bytes = std::vector<unsigned char>;
// Caps each input at 8 MiB: Text stops once it passes this, possibly overshooting by one word, and
// Program truncates to it.
constexpr size_t kDataSize = 8 << 20;
// The size of each input piece handed to both decoders and of their output buffer, so the two read
// and write in the same steps.
constexpr size_t kPiece = 64 * 1024;

// Seeded with 7, so every run compresses the same words; each of the 2000 words gets 2 to 10
// random lowercase letters.
Bytes Text() {
  std::mt19937 random(7);
  std::vector<std::string> words(2000);
  for (std::string& word : words) {
    word.resize(2 + random() % 9);
    for (char& c : word) c = static_cast<char>('a' + random() % 26);
  }
  Bytes bytes;
  while (bytes.size() < kDataSize) {
    // Common words more often than rare ones.
    const std::string& word = words[std::min(random() % words.size(), random() % words.size())];
    bytes.insert(bytes.end(), word.begin(), word.end());
    // About one separator in ten is a newline, the rest spaces.
    bytes.push_back(random() % 10 == 0 ? '\n' : ' ');
  }
  return bytes;
}

Bytes Program() {
  // Reads this benchmark's own executable through the Linux /proc path as a sample of machine
  // code.
  std::ifstream file("/proc/self/exe", std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  bytes.resize(std::min(bytes.size(), kDataSize));
  return bytes;
}

struct Data {
  Bytes plain;
  Bytes bzip2;
  Bytes nsis;
};

const Data& Get(int kind) {
  // Built once on first use, and both kinds are built whichever is asked for; the NSIS input comes
  // from the same level-9 bzip2 stream, so both decoders get the same blocks.
  static const Data data[2] = {[] {
                                 Data d{Text(), {}, {}};
                                 d.bzip2 = pictrove::test::Bzip2Compress(d.plain, 9);
                                 d.nsis = pictrove::test::NsisForm(d.bzip2);
                                 return d;
                               }(),
                               [] {
                                 Data d{Program(), {}, {}};
                                 d.bzip2 = pictrove::test::Bzip2Compress(d.plain, 9);
                                 d.nsis = pictrove::test::NsisForm(d.bzip2);
                                 return d;
                               }()};
  // kind must be 0 (text) or 1 (machine code).
  return data[kind];
}

void BM_NsisBzip2_Ours(benchmark::State& state) {
  const Data& data = Get(static_cast<int>(state.range(0)));
  Bytes out(kPiece);
  for (auto _ : state) {
    size_t given = 0;
    // Each request gets at most min(size, kPiece, what is left): 150 KiB of input gives 64, 64 and
    // 22 KiB, then 0 once it is used up.
    pictrove::containers::NsisBzip2Decoder decoder([&](unsigned char* buffer, size_t size) {
      const size_t n = std::min({size, kPiece, data.nsis.size() - given});
      std::copy_n(data.nsis.begin() + given, n, buffer);
      given += n;
      return static_cast<int64_t>(n);
    });
    size_t total = 0;
    for (int64_t got; (got = decoder.Read(out.data(), out.size())) > 0;) total += got;
    // A wrong length marks the run as failed rather than reporting a rate for wrong output.
    if (total != data.plain.size()) state.SkipWithError("wrong length");
  }
  // Counts decompressed bytes, so the two decoders' rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.plain.size()));
}

void BM_NsisBzip2_Libbz2(benchmark::State& state) {
  const Data& data = Get(static_cast<int>(state.range(0)));
  Bytes out(kPiece);
  for (auto _ : state) {
    // Zero-initialised so libbz2 uses its default allocator.
    bz_stream stream{};
    BZ2_bzDecompressInit(&stream, 0, 0);
    size_t given = 0;
    size_t total = 0;
    int status = BZ_OK;
    // Stops at BZ_STREAM_END or at any error status, which the check after the loop reports.
    while (status == BZ_OK) {
      // Refills only after libbz2 has used up the previous piece.
      if (stream.avail_in == 0 && given < data.bzip2.size()) {
        const size_t n = std::min(kPiece, data.bzip2.size() - given);
        stream.next_in = reinterpret_cast<char*>(const_cast<unsigned char*>(data.bzip2.data() + given));
        stream.avail_in = static_cast<unsigned>(n);
        given += n;
      }
      stream.next_out = reinterpret_cast<char*>(out.data());
      stream.avail_out = static_cast<unsigned>(out.size());
      status = BZ2_bzDecompress(&stream);
      // The bytes written by this call are the buffer size minus the space left.
      total += out.size() - stream.avail_out;
    }
    BZ2_bzDecompressEnd(&stream);
    if (status != BZ_STREAM_END || total != data.plain.size()) state.SkipWithError("libbz2 failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.plain.size()));
}

// 0: text, 1: machine code.
BENCHMARK(BM_NsisBzip2_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NsisBzip2_Libbz2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
