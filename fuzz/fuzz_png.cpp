// Fuzzes the PNG decoder. The first input byte chooses options so that one target covers
// many paths: the stream kind, MacBinary skip, high colour, an alpha target, a row event, and
// a re-encode of what was decoded. The rest is the file. Run with a file argument to replay.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/png/png_error.h"
#include "codecs/png/png_graphic.h"
#include "codecs/png/png_read_stream.h"
#include "plain_stream.h"

namespace {

using namespace pictrove;
using fuzz::TPlainStream;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t options = data[0];
  ++data;
  --size;

  TBitmap bitmap;
  TBitmap alpha;
  TPngReadStream reader;
  // Keeps the fuzzer's memory and time per input small; the limits are tested elsewhere.
  reader.MaxPixels = 1 << 20;
  reader.SkipMacBinary = (options & 1) != 0;
  reader.AllowHighColor = (options & 2) != 0;
  if (options & 4) reader.AlphaTarget = &alpha;
  if (options & 8) {
    reader.RowKey = "k";
    reader.OnReadRow = [](TPngReadStream&, std::span<uint8_t> row, const std::string&, int32_t,
                          int32_t) {
      for (uint8_t& b : row) b = static_cast<uint8_t>(b ^ 0xA5);
    };
  }
  TPngTime time;
  TPngChromaticity chromaticity;
  TPngGifControl gifControl;
  reader.ImageTime = &time;
  reader.Chromaticity = &chromaticity;
  reader.GifControl = &gifControl;
  try {
    if (options & 16) {
      TPlainStream stream(data, size);
      reader.LoadImage(bitmap, stream, 0);
    } else {
      TMemoryStream stream;
      stream.Assign(std::vector<uint8_t>(data, data + size));
      reader.LoadImage(bitmap, stream, 0);
    }
  } catch (const Error&) {
    // Every failure of a malformed file is one of the codec's or the platform's errors.
  }
  // Whatever the decoder left must be usable by the next step: re-encode it.
  if ((options & 32) && !bitmap.Empty()) {
    TPngGraphic png;
    png.AssignFrom(bitmap);
    png.HasAlpha = true;
    png.ExternalAlpha = &alpha;
    png.Interlaced = (options & 64) != 0;
    png.GrayScale = (options & 128) != 0;
    png.FilterType = ftAdaptive;
    TMemoryStream out;
    png.SavePng(out);
  }
  return 0;
}
