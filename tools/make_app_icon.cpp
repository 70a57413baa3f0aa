// Draws the application icon, a cut gem on a blue tile, and writes it as an icon file of
// 32-bit images and as PNG files in the hicolor theme layout:
//   FOLDER/pictrove.ico
//   FOLDER/hicolor/<N>x<N>/apps/pictrove.png
// Usage: pictrove-make-icon FOLDER
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "codecs/png/png_write_stream.h"
#include "platform/bitmap.h"
#include "platform/save_file.h"
#include "platform/streams.h"
#include "resource/res_image.h"
#include "resource/resource.h"

namespace {

using namespace pictrove;

constexpr int kPngSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int kIcoSizes[] = {16, 24, 32, 48, 64};
constexpr int kSamples = 8;  // per pixel and axis: edges are smooth down to 16 x 16

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;  // premultiplied
};

Rgba Colour(int rgb, double alpha = 1) {
  return {alpha * ((rgb >> 16) & 255) / 255.0, alpha * ((rgb >> 8) & 255) / 255.0,
          alpha * (rgb & 255) / 255.0, alpha};
}

// `top` painted over `bottom`.
Rgba Over(const Rgba& top, const Rgba& bottom) {
  const double k = 1 - top.a;
  return {top.r + k * bottom.r, top.g + k * bottom.g, top.b + k * bottom.b, top.a + k * bottom.a};
}

struct Point {
  double x, y;
};

// Inside a convex polygon whose corners go clockwise on screen (y down).
bool Inside(const std::vector<Point>& polygon, double x, double y) {
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point& a = polygon[i];
    const Point& b = polygon[(i + 1) % polygon.size()];
    if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0) return false;
  }
  return true;
}

bool InsideRoundedSquare(double x, double y, double inset, double radius) {
  const double lo = inset + radius, hi = 1 - inset - radius;
  const double dx = std::max({lo - x, 0.0, x - hi});
  const double dy = std::max({lo - y, 0.0, y - hi});
  if (x < inset || x > 1 - inset || y < inset || y > 1 - inset) return false;
  return dx * dx + dy * dy <= radius * radius;
}

struct Facet {
  std::vector<Point> corners;
  int rgb;
};

// The gem: a crown of three facets over the girdle line, a pavilion of three below it.
const std::vector<Facet>& Facets() {
  static const std::vector<Facet> facets = {
      {{{0.16, 0.43}, {0.33, 0.24}, {0.42, 0.43}}, 0x7FE3F5},
      {{{0.33, 0.24}, {0.67, 0.24}, {0.58, 0.43}, {0.42, 0.43}}, 0xE8FBFF},
      {{{0.67, 0.24}, {0.84, 0.43}, {0.58, 0.43}}, 0x3DB8DA},
      {{{0.16, 0.43}, {0.42, 0.43}, {0.50, 0.84}}, 0x2A9CC4},
      {{{0.42, 0.43}, {0.58, 0.43}, {0.50, 0.84}}, 0x9BEAF8},
      {{{0.58, 0.43}, {0.84, 0.43}, {0.50, 0.84}}, 0x157DA8},
  };
  return facets;
}

// The colour at a point of the unit square.
Rgba Sample(double x, double y) {
  Rgba colour;
  if (InsideRoundedSquare(x, y, 0.03, 0.2)) {
    const int edge = 0x5C8FC2;
    if (InsideRoundedSquare(x, y, 0.07, 0.16)) {
      // A vertical blend from a lighter top to a deep bottom.
      const Rgba top = Colour(0x2F6AA3), bottom = Colour(0x14355A);
      colour = {top.r + (bottom.r - top.r) * y, top.g + (bottom.g - top.g) * y,
                top.b + (bottom.b - top.b) * y, 1};
    } else {
      colour = Colour(edge);
    }
  }
  for (const Facet& facet : Facets())
    if (Inside(facet.corners, x, y)) colour = Over(Colour(facet.rgb), colour);
  // A four-pointed sparkle above the right of the gem.
  const double sx = std::abs(x - 0.77), sy = std::abs(y - 0.2);
  if (std::sqrt(sx) + std::sqrt(sy) < std::sqrt(0.09)) colour = Over(Colour(0xFFFFFF, 0.95), colour);
  return colour;
}

// Straight (not premultiplied) 8-bit RGBA, rows top-down.
std::vector<std::array<uint8_t, 4>> Draw(int size) {
  std::vector<std::array<uint8_t, 4>> pixels(static_cast<size_t>(size) * size);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      Rgba sum;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Rgba s = Sample((px + (sx + 0.5) / kSamples) / size, (py + (sy + 0.5) / kSamples) / size);
          sum = {sum.r + s.r, sum.g + s.g, sum.b + s.b, sum.a + s.a};
        }
      }
      const double n = kSamples * kSamples;
      const double a = sum.a / n;
      auto channel = [&](double premultiplied) {
        return static_cast<uint8_t>(a > 0 ? std::lround(std::min(1.0, premultiplied / n / a) * 255) : 0);
      };
      pixels[static_cast<size_t>(py) * size + px] = {channel(sum.r), channel(sum.g), channel(sum.b),
                                                      static_cast<uint8_t>(std::lround(a * 255))};
    }
  }
  return pixels;
}

void WritePng(int size, const std::string& path) {
  const auto pixels = Draw(size);
  TBitmap image(size, size, pf24bit);
  TBitmap alpha(size, size, pf8bit);
  for (int y = 0; y < size; ++y) {
    uint8_t* row = image.ScanLine(y);
    uint8_t* alphaRow = alpha.ScanLine(y);
    for (int x = 0; x < size; ++x) {
      const auto& p = pixels[static_cast<size_t>(y) * size + x];
      row[3 * x] = p[2];
      row[3 * x + 1] = p[1];
      row[3 * x + 2] = p[0];
      alphaRow[x] = static_cast<uint8_t>(255 - p[3]);  // the encoder's alpha counts transparency
    }
  }
  TPngWriteStream writer;
  writer.CompressionLevel = pcBest;
  writer.FilterType = ftAdaptive;
  writer.UseCurrentTime = false;  // no time stamp: the same drawing gives the same bytes
  writer.AlphaBitmap = &alpha;
  TSaveFile file(path);
  writer.SaveImage(image, file);
  file.Commit();
}

// An icon record of one 32-bit image: BGRA rows bottom-up, then the mask of fully
// transparent pixels.
std::unique_ptr<TResource> IconRecord(int size) {
  const auto pixels = Draw(size);
  std::vector<uint8_t> image;
  PutU32(image, 40);
  PutU32(image, static_cast<uint32_t>(size));
  PutU32(image, static_cast<uint32_t>(2 * size));
  PutU16(image, 1);
  PutU16(image, 32);
  for (int i = 0; i < 6; ++i) PutU32(image, 0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const auto& p = pixels[static_cast<size_t>(y) * size + x];
      for (uint8_t byte : {p[2], p[1], p[0], p[3]}) PutU8(image, byte);
    }
  }
  const int32_t maskRow = RowBytes(size, 1);
  for (int y = size - 1; y >= 0; --y) {
    std::vector<uint8_t> row(static_cast<size_t>(maskRow), 0);
    for (int x = 0; x < size; ++x)
      if (pixels[static_cast<size_t>(y) * size + x][3] == 0) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    image.insert(image.end(), row.begin(), row.end());
  }
  auto res = std::make_unique<TResource>();
  AppendDirHeader(*res, 0, kResIcon);
  AppendDirEntry(*res, ByteView(image), static_cast<int32_t>(image.size()));
  res->WriteBytes(ByteView(image));
  return res;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pictrove-make-icon FOLDER\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path folder = argv[1];
  try {
    for (int size : kPngSizes) {
      const std::string name = std::to_string(size) + "x" + std::to_string(size);
      const fs::path dir = folder / "hicolor" / name / "apps";
      fs::create_directories(dir);
      WritePng(size, (dir / "pictrove.png").string());
    }
    std::vector<std::unique_ptr<TResource>> records;
    TResImage icon;
    for (int size : kIcoSizes) {
      records.push_back(IconRecord(size));
      icon.Add(*records.back());
    }
    const std::vector<uint8_t> bytes = icon.BuildLibrary();
    WriteWholeFile((folder / "pictrove.ico").string(), ByteView(bytes));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pictrove-make-icon: %s\n", error.what());
    return 1;
  }
  return 0;
}
