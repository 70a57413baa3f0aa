/*
 * Compresses and decompresses whole zlib streams with libdeflate, reusing per-thread compressors
 * and a per-thread decompressor. These are made on first use and freed when the thread ends.
 * CompressZlib sizes its output by libdeflate's bound and trims the size to what was written.
 * DecompressZlibExactly accepts only a stream that fills its output exactly.
 */
#include "codecs/png/png_deflate.h"

#include <libdeflate.h>

#include <array>

namespace pictrove {

namespace {

constexpr int kMaxLevel = 12;

// The thread's compressors by level and its decompressor, made when first needed.
struct KeptCoders {
  std::array<libdeflate_compressor*, kMaxLevel + 1> compressors{};
  libdeflate_decompressor* decompressor = nullptr;
  // Runs when the thread ends and frees each coder that was made.
  ~KeptCoders() {
    for (libdeflate_compressor* c : compressors)
      if (c != nullptr) libdeflate_free_compressor(c);
    if (decompressor != nullptr) libdeflate_free_decompressor(decompressor);
  }
};

thread_local KeptCoders tCoders;

libdeflate_compressor* Compressor(int level) {
  // `level` indexes the array, so it must be 0..kMaxLevel. A failed allocation caches nothing, and
  // the next call tries again.
  libdeflate_compressor*& kept = tCoders.compressors[static_cast<size_t>(level)];
  if (kept == nullptr) kept = libdeflate_alloc_compressor(level);
  return kept;
}

libdeflate_decompressor* Decompressor() {
  if (tCoders.decompressor == nullptr) tCoders.decompressor = libdeflate_alloc_decompressor();
  return tCoders.decompressor;
}

// zlib's header: CINFO, the base-2 logarithm of the window size minus 8, in the high nibble.
constexpr unsigned kLargestWindowInfo = 7;

}  // namespace

int DeflateLevel(TPNGCompression compression) {
  switch (compression) {
    case pcNone: return 0;
    case pcFastest: return 1;
    case pcBest: return 9;
    // Every other setting, the default one included, maps to 6.
    default: return 6;
  }
}

bool PrepareCompressor(int level) { return Compressor(level) != nullptr; }

std::optional<TRawBytes> CompressZlib(int level, std::span<const uint8_t> data) {
  libdeflate_compressor* compressor = Compressor(level);
  if (compressor == nullptr) return std::nullopt;
  TRawBytes out(libdeflate_zlib_compress_bound(compressor, data.size()));
  const size_t n = libdeflate_zlib_compress(compressor, data.data(), data.size(), out.Data.get(), out.Size);
  // The bound always holds the stream; 0 would mean it did not.
  if (n == 0) return std::nullopt;
  // Only the size shrinks; the buffer keeps the bound's length.
  out.Size = n;
  return out;
}

bool DecompressZlibExactly(std::span<const uint8_t> stream, std::span<uint8_t> out) {
  if (stream.empty()) return false;
  // For example, a header byte with CINFO 5 declares a 2^13 = 8192-byte window, so an output of
  // 10000 bytes is refused here. CINFO 7 (a 32 KB window) is not checked.
  const unsigned windowInfo = stream[0] >> 4;
  if (windowInfo < kLargestWindowInfo && out.size() > (size_t{1} << (windowInfo + 8))) return false;
  libdeflate_decompressor* decompressor = Decompressor();
  if (decompressor == nullptr) return false;
  size_t in = 0, written = 0;
  // With the in and out counts requested, libdeflate accepts bytes after the stream and output
  // shorter than the buffer. The exact-size check is therefore made on `written`.
  const libdeflate_result result = libdeflate_zlib_decompress_ex(
      decompressor, stream.data(), stream.size(), out.data(), out.size(), &in, &written);
  return result == LIBDEFLATE_SUCCESS && written == out.size();
}

}  // namespace pictrove
