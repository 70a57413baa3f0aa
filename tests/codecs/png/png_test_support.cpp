/*
 * Builds PNG files by hand, takes saved files apart and decodes them with libpng, so that tests
 * can check the encoder against an independent decoder. MakeChunk, IhdrData, Deflate and PngFile
 * assemble the signature, chunks and CRCs. ParseChunks walks a file back into chunks, checking
 * every CRC and that the last chunk ends exactly at the end of the file; IdatData and InflateIdat
 * build on it. SaveToBytes and LoadFromBytes run a graphic through a memory stream.
 * DecodeWithLibpng feeds a file to libpng from memory, expands every image to 8-bit RGBA and
 * recovers from libpng errors through its longjmp buffer.
 */
#include "png_test_support.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>

namespace pictrove::png_test {

Bytes MakeChunk(const std::string& type, const Bytes& data) {
  Bytes out;
  const auto n = static_cast<uint32_t>(data.size());
  // The length field is big-endian, most significant byte first.
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(n >> s));
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the 4 type bytes and the data, but not the length; `type` must have 4
  // characters.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(crc >> s));
  return out;
}

Bytes IhdrData(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, uint8_t interlace,
               uint8_t compression, uint8_t filter) {
  Bytes d;
  for (uint32_t v : {width, height})
    for (int s = 24; s >= 0; s -= 8) d.push_back(static_cast<uint8_t>(v >> s));
  // Written in PNG field order, compression, filter, interlace, although the parameters list
  // interlace first.
  d.insert(d.end(), {depth, colorType, compression, filter, interlace});
  return d;
}

Bytes Deflate(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  // compress uses zlib's default level.
  EXPECT_EQ(compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
  out.resize(size);
  return out;
}

Bytes PngFile(const std::vector<Bytes>& chunks) {
  Bytes out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

std::vector<Chunk> ParseChunks(const Bytes& file) {
  std::vector<Chunk> chunks;
  // Starts past the 8-byte signature without checking it.
  size_t p = 8;
  // 12 bytes are the least a chunk takes: length, type and CRC with no data.
  while (p + 12 <= file.size()) {
    const uint32_t n =
        static_cast<uint32_t>(file[p]) << 24 | file[p + 1] << 16 | file[p + 2] << 8 | file[p + 3];
    // A length that runs past the file fails the test and stops the walk.
    if (p + 12 + n > file.size()) {
      ADD_FAILURE() << "chunk runs past the end";
      break;
    }
    Chunk c{std::string(file.begin() + static_cast<long>(p) + 4,
                        file.begin() + static_cast<long>(p) + 8),
            Bytes(file.begin() + static_cast<long>(p) + 8,
                  file.begin() + static_cast<long>(p + 8 + n))};
    const uint8_t* q = file.data() + p + 8 + n;
    const uint32_t crc = static_cast<uint32_t>(q[0]) << 24 | q[1] << 16 | q[2] << 8 | q[3];
    uLong want = crc32(0, file.data() + p + 4, 4);
    if (n > 0) want = crc32(want, c.Data.data(), static_cast<uInt>(n));
    EXPECT_EQ(crc, want) << c.Type;
    chunks.push_back(std::move(c));
    p += 12 + n;
  }
  // Bytes left over after the last whole chunk fail the test.
  EXPECT_EQ(p, file.size());
  return chunks;
}

Bytes IdatData(const Bytes& file) {
  Bytes z;
  for (const Chunk& c : ParseChunks(file))
    if (c.Type == "IDAT") z.insert(z.end(), c.Data.begin(), c.Data.end());
  return z;
}

Bytes InflateIdat(const Bytes& file) {
  Bytes z = IdatData(file);
  Bytes out;
  z_stream s{};
  // inflateInit expects a zlib header, so the joined IDAT data must form one zlib stream.
  inflateInit(&s);
  s.next_in = z.data();
  s.avail_in = static_cast<uInt>(z.size());
  uint8_t buffer[4096];
  int rc;
  do {
    s.next_out = buffer;
    s.avail_out = sizeof buffer;
    rc = inflate(&s, Z_NO_FLUSH);
    out.insert(out.end(), buffer, buffer + (sizeof buffer - s.avail_out));
  } while (rc == Z_OK);
  EXPECT_EQ(rc, Z_STREAM_END);
  inflateEnd(&s);
  return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes SaveToBytes(TPngGraphic& graphic) {
  TMemoryStream stream;
  graphic.SavePng(stream);
  return stream.Bytes();
}

void LoadFromBytes(TPngGraphic& graphic, const Bytes& file) {
  TMemoryStream stream;
  stream.Assign(file);
  graphic.LoadPng(stream);
}

uint32_t LibpngImage::Pixel(uint32_t x, uint32_t y) const {
  // 4 bytes a pixel, in rows of Width pixels with no padding.
  const size_t p = (static_cast<size_t>(y) * Width + x) * 4;
  // Red goes in the low byte and alpha in the high byte: 0xAABBGGRR.
  return static_cast<uint32_t>(Rgba[p]) | Rgba[p + 1] << 8 | Rgba[p + 2] << 16 |
         static_cast<uint32_t>(Rgba[p + 3]) << 24;
}

namespace {

struct ReadCursor {
  const Bytes* file;
  size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
  auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
  // png_error does not return; it jumps back to the setjmp in DecodeInto, so a truncated file
  // gives Ok false.
  if (cursor->pos + n > cursor->file->size()) png_error(png, "read past end");
  std::memcpy(out, cursor->file->data() + cursor->pos, n);
  cursor->pos += n;
}

// Warnings are dropped; errors still reach the setjmp.
void Warn(png_structp, png_const_charp) {}

// Everything that outlives a longjmp lives in `image` and `rows`, allocated by the caller.
void DecodeInto(const Bytes& file, LibpngImage& image, std::vector<png_bytep>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, Warn);
  png_infop info = png_create_info_struct(png);
  ReadCursor cursor{&file, 0};
  // Any libpng error lands here, leaving Ok false.
  if (setjmp(png_jmpbuf(png))) {
    image.Ok = false;
    png_destroy_read_struct(&png, &info, nullptr);
    return;
  }
  png_set_read_fn(png, &cursor, ReadFromMemory);
  png_read_info(png, info);
  image.Width = png_get_image_width(png, info);
  image.Height = png_get_image_height(png, info);
  image.BitDepth = png_get_bit_depth(png, info);
  image.ColorType = png_get_color_type(png, info);
  image.Interlace = png_get_interlace_type(png, info);
  // Palettes, bit depths below 8 and tRNS become 8-bit RGB or RGBA.
  png_set_expand(png);
  png_set_strip_16(png);
  // Grey becomes RGB, and images without alpha get an opaque 0xFF byte after each pixel, so every
  // row is Width × 4 bytes.
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  // libpng de-interlaces, so png_read_image fills whole rows for interlaced files too.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  image.Rgba.assign(static_cast<size_t>(image.Width) * image.Height * 4, 0);
  rows.resize(image.Height);
  for (uint32_t y = 0; y < image.Height; ++y)
    rows[y] = image.Rgba.data() + static_cast<size_t>(y) * image.Width * 4;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  image.Ok = true;
  png_destroy_read_struct(&png, &info, nullptr);
}

}  // namespace

LibpngImage DecodeWithLibpng(const Bytes& file) {
  LibpngImage image;
  std::vector<png_bytep> rows;
  DecodeInto(file, image, rows);
  return image;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace pictrove::png_test
