// Rendering icon image data to RGBA: every bit depth, the AND mask, the 32-bit alpha rule, and
// malformed image data.
#include "platform/icon_render.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/errors.h"

namespace pictrove {
namespace {

// Icon image data: BITMAPINFOHEADER (doubled height), colour table, colour rows and mask
// rows, both bottom-up. `pixels` and `mask` are given top-down, one value per pixel.
std::vector<uint8_t> IconImage(int32_t width, int32_t height, uint16_t bits, const std::vector<uint32_t>& table,
                               const std::vector<uint32_t>& pixels, const std::vector<int>& mask,
                               uint32_t clrUsed = 0) {
  std::vector<uint8_t> data;
  PutU32(data, 40);
  PutU32(data, static_cast<uint32_t>(width));
  PutU32(data, static_cast<uint32_t>(2 * height));
  PutU16(data, 1);
  PutU16(data, bits);
  for (int i = 0; i < 4; ++i) PutU32(data, 0);  // compression, image size, densities
  PutU32(data, clrUsed);
  PutU32(data, 0);
  for (uint32_t bgr : table) PutU32(data, bgr);
  auto rows = [&](uint16_t rowBits, auto value) {
    const size_t rowSize = (static_cast<size_t>(width) * rowBits + 31) / 32 * 4;
    for (int32_t y = height - 1; y >= 0; --y) {
      std::vector<uint8_t> row(rowSize, 0);
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t v = value(static_cast<size_t>(y * width + x));
        if (rowBits >= 8) {
          for (int b = 0; b < rowBits / 8; ++b) row[static_cast<size_t>(x * rowBits / 8 + b)] = static_cast<uint8_t>(v >> (8 * b));
        } else {
          const int shift = 8 - rowBits - (x * rowBits) % 8;
          row[static_cast<size_t>(x * rowBits / 8)] |= static_cast<uint8_t>(v << shift);
        }
      }
      data.insert(data.end(), row.begin(), row.end());
    }
  };
  rows(bits, [&](size_t i) { return pixels[i]; });
  rows(1, [&](size_t i) { return static_cast<uint32_t>(mask[i]); });
  return data;
}

std::vector<uint8_t> Rgba(std::initializer_list<std::array<uint8_t, 4>> pixels) {
  std::vector<uint8_t> out;
  for (const auto& p : pixels) out.insert(out.end(), p.begin(), p.end());
  return out;
}

constexpr std::array<uint8_t, 4> kClear = {0, 0, 0, 0};

TEST(IconRenderTest, EveryBitDepthWithItsMask) {
  // Colour table entries are B, G, R, 0 words.
  const std::vector<uint32_t> table = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
  const std::vector<int> mask = {0, 1, 0, 0, 0, 1};  // 3 x 2, top-down
  struct Case {
    uint16_t bits;
    std::vector<uint32_t> pixels;
  };
  const Case cases[] = {
      {1, {1, 1, 0, 0, 1, 1}},
      {4, {1, 2, 3, 0, 1, 2}},
      {8, {1, 2, 3, 0, 1, 2}},
      {24, {0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0x0000FF, 0x00FF00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    std::vector<uint32_t> fullTable;
    if (c.bits <= 8) {
      fullTable = table;
      fullTable.resize(size_t{1} << c.bits, 0xFFFFFF);
    }
    const std::vector<uint8_t> data = IconImage(3, 2, c.bits, fullTable, c.pixels, mask);
    const RgbaImage image = RenderIconImage(ByteView(data));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    // Table entry 1 is 0000FF (B,G,R bytes FF 00 00 ... read as a word): blue.
    const std::array<uint8_t, 4> colour[4] = {{0, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}};
    if (c.bits == 1) {
      EXPECT_EQ(image.rgba, Rgba({colour[1], kClear, colour[0], colour[0], colour[1], kClear}));
    } else {
      EXPECT_EQ(image.rgba, Rgba({colour[1], kClear, colour[3], colour[0], colour[1], kClear}));
    }
  }
}

TEST(IconRenderTest, ThirtyTwoBitAlphaIsUsedWhenAnyAlphaByteIsSet) {
  const std::vector<int> mask = {1, 0};
  // All alpha bytes zero: the mask decides, the colour is opaque.
  RgbaImage image = RenderIconImage(ByteView(IconImage(2, 1, 32, {}, {0x00112233, 0x00445566}, mask)));
  EXPECT_EQ(image.rgba, Rgba({kClear, {0x44, 0x55, 0x66, 255}}));
  // One alpha byte set: alpha is taken as it stands and the mask is not applied.
  image = RenderIconImage(ByteView(IconImage(2, 1, 32, {}, {0x80112233, 0x00445566}, mask)));
  EXPECT_EQ(image.rgba, Rgba({{0x11, 0x22, 0x33, 0x80}, {0x44, 0x55, 0x66, 0}}));
}

TEST(IconRenderTest, ColourTableLength) {
  // biClrUsed 2 at 8 bits: two entries, then the rows; an index past the table is black.
  const std::vector<uint8_t> data = IconImage(3, 1, 8, {0x0000FF, 0x00FF00}, {1, 0, 7}, {0, 0, 0}, 2);
  EXPECT_EQ(RenderIconImage(ByteView(data)).rgba, Rgba({{0, 255, 0, 255}, {0, 0, 255, 255}, {0, 0, 0, 255}}));
  // biClrUsed of 2^bits or more means the full table.
  std::vector<uint32_t> full(16, 0xFFFFFF);
  full[3] = 0x123456;
  const std::vector<uint8_t> four = IconImage(1, 1, 4, full, {3}, {0}, 300);
  EXPECT_EQ(RenderIconImage(ByteView(four)).rgba, Rgba({{0x12, 0x34, 0x56, 255}}));
}

TEST(IconRenderTest, MalformedImageDataIsRefused) {
  const std::vector<uint8_t> good = IconImage(4, 4, 4, std::vector<uint32_t>(16), std::vector<uint32_t>(16), std::vector<int>(16));
  ASSERT_NO_THROW(RenderIconImage(ByteView(good)));
  auto with = [&](int64_t offset, uint32_t value, std::vector<uint8_t> data = {}) {
    if (data.empty()) data = good;
    StoreU32(data.data() + offset, value);
    return data;
  };
  auto withBits = [&](uint16_t bits) {
    std::vector<uint8_t> data = good;
    StoreU16(data.data() + 14, bits);
    return data;
  };
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"empty", {}},
      {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 39)},
      {"mask cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"biSize 12", with(0, 12)},
      {"biSize past the data", with(0, 0x7FFFFFFF)},
      {"width 0", with(4, 0)},
      {"negative width", with(4, static_cast<uint32_t>(-4))},
      {"height 1 (no colour row)", with(8, 1)},
      {"negative height", with(8, static_cast<uint32_t>(-8))},
      {"taller than the data", with(8, 10)},
      {"wider than the data", with(4, 9)},
      {"absurd size", with(4, 1u << 20, with(8, 1u << 21))},
      {"huge width", with(4, 0x7FFFFFFF)},
      {"RLE", with(16, 2)},
      {"16 bits", withBits(16)},
      {"2 bits", withBits(2)},
      {"0 bits", withBits(0)},
  };
  for (const auto& [what, data] : cases) {
    SCOPED_TRACE(what);
    try {
      RenderIconImage(ByteView(data));
      FAIL() << "rendered";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "ビットマップイメージが不正です");
    }
  }
}

}  // namespace
}  // namespace pictrove
