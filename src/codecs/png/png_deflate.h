// The one-call side of the PNG codec, with libdeflate: a whole image's filtered rows
// compressed into one zlib stream, and a zlib stream decompressed into exactly an image's
// filtered rows. Images whose filtered rows take more than kOneShotLimit bytes go row by row
// through zlib instead (png_zlib.h), so that the memory a save or a load takes stays bounded;
// so does every stream that this side does not decompress whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "codecs/png/png_types.h"

namespace pictrove {

// The largest filtered image, filter-type bytes included, handled in one call.
inline constexpr size_t kOneShotLimit = size_t{16} << 20;

// libdeflate's level for a compression setting: none 0, fastest 1, default 6 (zlib's
// default level), best 9.
int DeflateLevel(TPNGCompression compression);

// Makes the thread's compressor for libdeflate `level` when it has none; false when it cannot
// (out of memory). Each thread keeps its compressors, since making one costs more than
// compressing an icon.
bool PrepareCompressor(int level);

// Bytes of a known size whose memory is not cleared first, for buffers that are written whole
// before they are read.
struct TRawBytes {
  std::unique_ptr<uint8_t[]> Data;
  size_t Size = 0;
  explicit TRawBytes(size_t size) : Data(std::make_unique_for_overwrite<uint8_t[]>(size)), Size(size) {}
  std::span<uint8_t> Span() const { return {Data.get(), Size}; }
};

// The zlib stream of `data` at libdeflate `level`; nullopt when no compressor can be made.
std::optional<TRawBytes> CompressZlib(int level, std::span<const uint8_t> data);

// Decompresses the zlib stream at the start of `stream` into `out`. True only when the stream
// is whole, its Adler-32 included, and gives exactly out.size() bytes; anything else (a
// stream longer or shorter than `out`, a missing or wrong Adler-32, damage) is false, and the
// caller reads the stream row by row instead, where such streams have their own outcome.
// A stream whose header declares a window smaller than `out` is false too: zlib, row by row,
// refuses distances beyond that window, which a whole-buffer decompression does not check.
bool DecompressZlibExactly(std::span<const uint8_t> stream, std::span<uint8_t> out);

}  // namespace pictrove
