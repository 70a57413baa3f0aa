// Decodes each input by both roads of the PNG decoder, the image data decompressed in one
// call and row by row, and requires the same outcome: the same error text or none, and the
// same bitmap, alpha bitmap and values; a check of the input on either road must give the
// load's verdict. A decoded image is then saved by both roads of the encoder, and the two
// files must decode to the same pixels.
//
// The one known difference is allowed and confirmed: libdeflate reads some streams that
// deflate's format rules out and zlib refuses (the fixed code's symbols 286 and 287, say), so
// a file that one call reads where row by row ends with the read error passes only when zlib
// refuses its image data too.
//
// Input: an option byte, then the rest. Bit 0 clear: the rest is a PNG file. Bit 0 set: the
// rest is width, height, a format byte (low four bits choose colour type and depth, bit 7
// interlace), an IDAT chunk size (0 for one chunk) and then the zlib stream, which is put into
// a file with a palette and good CRCs, so that the fuzzer works on the stream itself. Bit 1:
// read through a stream that is not in memory. Bit 2: a row event. Bit 3: an alpha target.
#include <zlib.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "codecs/png/png_crc.h"
#include "codecs/png/png_error.h"
#include "codecs/png/png_graphic.h"
#include "codecs/png/png_read_stream.h"
#include "plain_stream.h"

namespace {

using namespace pictrove;
using Bytes = std::vector<uint8_t>;

// Each input is decoded four times and may be saved twice: small images keep the fuzzer fast.
constexpr int64_t kMaxPixels = int64_t{1} << 16;

void PutBE32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(Bytes& out, const char* type, const Bytes& data) {
  PutBE32(out, static_cast<uint32_t>(data.size()));
  const std::span<const uint8_t> typeBytes(reinterpret_cast<const uint8_t*>(type), 4);
  out.insert(out.end(), typeBytes.begin(), typeBytes.end());
  out.insert(out.end(), data.begin(), data.end());
  PutBE32(out, ChunkCrc(ChunkCrc(0, typeBytes), data));
}

// A PNG file around the zlib stream that follows the option byte (see the comment at the top).
std::optional<Bytes> BuildFile(const uint8_t* data, size_t size) {
  if (size < 4) return std::nullopt;
  static constexpr std::array<std::pair<uint8_t, uint8_t>, 15> kFormats{{{0, 1}, {0, 2}, {0, 4}, {0, 8},
                                                                          {0, 16}, {2, 8}, {2, 16}, {3, 1},
                                                                          {3, 2}, {3, 4}, {3, 8}, {4, 8},
                                                                          {4, 16}, {6, 8}, {6, 16}}};
  const uint32_t width = data[0] % 40 + 1, height = data[1] % 24 + 1;
  const auto [colorType, depth] = kFormats[(data[2] & 15) % kFormats.size()];
  const size_t split = data[3];
  Bytes file{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  PutBE32(ihdr, width);
  PutBE32(ihdr, height);
  ihdr.insert(ihdr.end(), {depth, colorType, 0, 0, static_cast<uint8_t>(data[2] >> 7)});
  PutChunk(file, "IHDR", ihdr);
  if (colorType == 3) {
    Bytes palette;
    for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7), 9});
    PutChunk(file, "PLTE", palette);
  }
  const Bytes stream(data + 4, data + size);
  for (size_t at = 0; at < stream.size() || at == 0; at += split == 0 ? stream.size() + 1 : split) {
    const size_t n = split == 0 ? stream.size() : std::min(split, stream.size() - at);
    PutChunk(file, "IDAT", Bytes(stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + n)));
    if (split == 0) break;
  }
  PutChunk(file, "IEND", {});
  return file;
}

struct Outcome {
  std::string error;  // empty: read
  bool oneCall = false;
  TBitmap bitmap;
  TBitmap alpha;
  std::string comment;
  TColor transparent = clNone;
  TColor background = clNone;
  bool hasAlpha = false;
};

Outcome Decode(const Bytes& file, uint8_t options, size_t limit) {
  Outcome out;
  TPngReadStream reader;
  reader.MaxPixels = kMaxPixels;
  reader.OneShotLimit = limit;
  if (options & 4) {
    reader.RowKey = "k";
    reader.OnReadRow = [](TPngReadStream&, std::span<uint8_t> row, const std::string&, int32_t, int32_t) {
      for (uint8_t& b : row) b = static_cast<uint8_t>(b ^ 0x3C);
    };
  }
  if (options & 8) reader.AlphaTarget = &out.alpha;
  try {
    if (options & 2) {
      fuzz::TPlainStream stream(file.data(), file.size());
      reader.LoadImage(out.bitmap, stream, 0);
    } else {
      TMemoryStream stream;
      stream.Assign(file);
      reader.LoadImage(out.bitmap, stream, 0);
    }
  } catch (const Error& e) {
    out.error = e.what();
  }
  out.oneCall = reader.ReadInOneCall();
  out.comment = reader.Comment();
  out.transparent = reader.TransColor();
  out.background = reader.BackgroundColor();
  out.hasAlpha = reader.HasAlpha();
  return out;
}

std::string CheckError(const Bytes& file, size_t limit) {
  try {
    TMemoryStream stream;
    stream.Assign(file);
    TPngReadStream reader;
    reader.MaxPixels = kMaxPixels;
    reader.OneShotLimit = limit;
    reader.CheckOnly = true;
    TBitmap untouched;
    reader.LoadImage(untouched, stream, 0);
  } catch (const Error& e) {
    return e.what();
  }
  return {};
}

bool SameBitmap(const TBitmap& a, const TBitmap& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() && a.PixelFormat() == b.PixelFormat() &&
         a.Bits() == b.Bits() && a.Palette() == b.Palette() && a.Transparent() == b.Transparent() &&
         (!a.Transparent() || a.TransparentColor() == b.TransparentColor());
}

// True when zlib refuses the file's IDAT data, all chunks joined.
bool ZlibRefusesImageData(const Bytes& file) {
  Bytes stream;
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t n = uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 | uint32_t{file[at + 2]} << 8 | file[at + 3];
    if (n > file.size() - at - 12) break;
    if (std::equal(file.begin() + static_cast<long>(at) + 4, file.begin() + static_cast<long>(at) + 8, "IDAT"))
      stream.insert(stream.end(), file.begin() + static_cast<long>(at) + 8, file.begin() + static_cast<long>(at + 8 + n));
    at += 12 + n;
  }
  z_stream z{};
  if (inflateInit(&z) != Z_OK) std::abort();
  z.next_in = stream.data();
  z.avail_in = static_cast<uInt>(stream.size());
  Bytes out(1 << 16);
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  return rc == Z_DATA_ERROR || rc == Z_NEED_DICT;
}

// Saves `bitmap` on both roads of the encoder; the files must decode to the same pixels.
void EncodeOnBothRoads(const TBitmap& bitmap, uint8_t seed) {
  Bytes files[2];
  for (int road = 0; road < 2; ++road) {
    TPngGraphic png;
    png.AssignFrom(bitmap);
    png.FilterType = static_cast<TPNGFilter>(seed % 6);
    png.Interlaced = (seed & 8) != 0;
    png.GrayScale = (seed & 16) != 0;
    png.OneShotLimit = road == 0 ? kOneShotLimit : 0;
    TMemoryStream out;
    png.SavePng(out);
    files[road] = out.Bytes();
  }
  const Outcome a = Decode(files[0], 0, 0), b = Decode(files[1], 0, 0);
  if (!a.error.empty() || !b.error.empty() || !SameBitmap(a.bitmap, b.bitmap)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t options = data[0];
  std::optional<Bytes> built = (options & 1) ? BuildFile(data + 1, size - 1) : Bytes(data + 1, data + size);
  if (!built) return 0;
  const Bytes& file = *built;

  const Outcome oneCall = Decode(file, options, kOneShotLimit);
  const Outcome byRows = Decode(file, options, 0);
  if (byRows.oneCall) std::abort();
  // The options change no verdict, so the check (in memory, without them) gives the load's.
  if (CheckError(file, kOneShotLimit) != oneCall.error || CheckError(file, 0) != byRows.error) std::abort();

  if (oneCall.error != byRows.error) {
    // The known difference, and only it: see the comment at the top.
    if (oneCall.error.empty() && oneCall.oneCall && byRows.error == png_messages::kReadError &&
        ZlibRefusesImageData(file))
      return 0;
    std::abort();
  }
  if (!SameBitmap(oneCall.bitmap, byRows.bitmap) || !SameBitmap(oneCall.alpha, byRows.alpha) ||
      oneCall.comment != byRows.comment || oneCall.transparent != byRows.transparent ||
      oneCall.background != byRows.background || oneCall.hasAlpha != byRows.hasAlpha)
    std::abort();

  if (oneCall.error.empty() && !oneCall.bitmap.Empty()) EncodeOnBothRoads(oneCall.bitmap, options);
  return 0;
}
