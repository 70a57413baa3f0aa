// The encoder's row conversion: the pixels of one bitmap row (or of one interlace pass of it)
// as a raw PNG row, in colour or grey, with the alpha bytes when the file carries them.
#include <algorithm>
#include <cstring>

#include "codecs/png/graphic_helpers.h"
#include "codecs/png/png_write_stream.h"

namespace pictrove {

namespace {

// 5- and 6-bit fields widened to 8 bits.
inline uint8_t Widen5(uint32_t c) { return static_cast<uint8_t>(c * 8 + c / 4); }
inline uint8_t Widen6(uint32_t c) { return static_cast<uint8_t>(c * 4 + c / 16); }

}  // namespace

void TPngWriteStream::BuildGreyMap() {
  FGreyMap.fill(0);
  FGreyInvert = false;
  const std::vector<TColor>& palette = Bitmap().Palette();
  if (palette.empty()) {
    for (int i = 0; i < (1 << FSourceBits); ++i)
      FGreyMap[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return;
  }
  // Entries the palette lacks show black, as the bitmap shows them.
  auto level = [&](size_t i) { return i < palette.size() ? GreyLevel(palette[i]) : uint8_t{0}; };
  switch (FSourceBits) {
    case 1: FGreyInvert = level(0) > level(1); break;
    case 4:
      for (size_t i = 0; i < 16; ++i) FGreyMap[i] = static_cast<uint8_t>(level(i) / 16);
      break;
    default:
      for (size_t i = 0; i < 256; ++i) FGreyMap[i] = level(i);
      break;
  }
}

void TPngWriteStream::ConvertRow(const TPngPass& pass, int32_t y, std::span<uint8_t> out) const {
  const TBitmap& bitmap = Bitmap();
  const std::span<const uint8_t> src(bitmap.ScanLine(y),
                                     static_cast<size_t>(bitmap.ScanLineSize()));
  std::span<const uint8_t> alpha;
  if (FAlpha != nullptr) alpha = {FAlpha->ScanLine(y), static_cast<size_t>(FAlpha->ScanLineSize())};
  const size_t start = pass.ColumnStart, step = pass.ColumnStep, count = pass.Width;
  const bool whole = step == 1;
  size_t o = 0;

  switch (FSourceBits) {
    case 1:
    case 4:
    case 8: {
      if (FHasAlpha) {  // 8-bit grey with alpha
        for (size_t k = 0, x = start; k < count; ++k, x += step) {
          out[o++] = FGreyMap[src[x]];
          out[o++] = static_cast<uint8_t>(~alpha[x]);
        }
      } else if (whole) {
        // Whole rows are taken byte for byte, padding bits of a last partial byte included.
        const size_t n = out.size();
        if (!FGrey) {
          std::memcpy(out.data(), src.subspan(0, n).data(), n);
        } else if (FSourceBits == 1) {
          for (size_t i = 0; i < n; ++i)
            out[i] = FGreyInvert ? static_cast<uint8_t>(~src[i]) : src[i];
        } else if (FSourceBits == 4) {
          for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<uint8_t>(FGreyMap[src[i] >> 4] << 4 | FGreyMap[src[i] & 15]);
        } else {
          for (size_t i = 0; i < n; ++i) out[i] = FGreyMap[src[i]];
        }
      } else if (FSourceBits == 8) {
        for (size_t k = 0, x = start; k < count; ++k, x += step)
          out[k] = FGrey ? FGreyMap[src[x]] : src[x];
      } else {
        // Sub-byte pixels of a pass, packed most significant bits first, zero padding.
        const size_t bits = static_cast<size_t>(FSourceBits);
        const size_t perByte = 8 / bits;
        const uint32_t mask = (1u << bits) - 1;
        std::fill(out.begin(), out.end(), uint8_t{0});
        for (size_t k = 0, x = start; k < count; ++k, x += step) {
          const size_t bitPos = x * bits;
          uint32_t v = (src[bitPos / 8] >> (8 - bits - bitPos % 8)) & mask;
          if (FGrey) v = bits == 1 ? (FGreyInvert ? v ^ 1 : v) : FGreyMap[v];
          out[k / perByte] |= static_cast<uint8_t>(v << (8 - bits - (k % perByte) * bits));
        }
      }
      break;
    }
    case 15:
    case 16: {
      for (size_t k = 0, x = start; k < count; ++k, x += step) {
        const uint32_t w = static_cast<uint32_t>(src[2 * x] | src[2 * x + 1] << 8);
        uint8_t r, g, b;
        if (FSourceBits == 15) {
          r = Widen5((w >> 10) & 31);
          g = Widen5((w >> 5) & 31);
        } else {
          r = Widen5(w >> 11);
          g = Widen6((w >> 5) & 63);
        }
        b = Widen5(w & 31);
        if (FGrey) {
          out[o++] = GreyLevel(r, g, b);
        } else {
          out[o++] = r;
          out[o++] = g;
          out[o++] = b;
        }
        if (FHasAlpha) out[o++] = static_cast<uint8_t>(~alpha[x]);
      }
      break;
    }
    default: {  // 24 and 32 bits: blue, green, red (and a fourth byte that is skipped)
      const size_t bytes = FSourceBits == 32 ? 4 : 3;
      if (!FGrey && !FHasAlpha) {
        uint8_t* q = out.subspan(0, count * 3).data();
        const uint8_t* p =
            src.subspan(0, count == 0 ? 0 : ((count - 1) * step + start) * bytes + 3).data() +
            start * bytes;
        const size_t stride = step * bytes;
        for (size_t k = 0; k < count; ++k, p += stride, q += 3) {
          q[0] = p[2];
          q[1] = p[1];
          q[2] = p[0];
        }
        break;
      }
      for (size_t k = 0, x = start; k < count; ++k, x += step) {
        const size_t p = x * bytes;
        if (FGrey) {
          out[o++] = GreyLevel(src[p + 2], src[p + 1], src[p]);
        } else {
          out[o++] = src[p + 2];
          out[o++] = src[p + 1];
          out[o++] = src[p];
        }
        if (FHasAlpha) out[o++] = static_cast<uint8_t>(~alpha[x]);
      }
      break;
    }
  }
}

}  // namespace pictrove
