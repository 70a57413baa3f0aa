#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <string>

#include "resource/bitmap_export.h"
#include "support/icon_bytes.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

// The CRC-32 of a file's bytes; in a PNG file, of every chunk but tIME, which holds the time
// of the save.
uint32_t FileCrc(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  const ByteView file(bytes);
  uLong crc = crc32(0, nullptr, 0);
  const bool png = file.Matches(1, "PNG");
  size_t at = 0;
  size_t end = png ? 8 : bytes.size();
  while (at < bytes.size()) {
    const bool time = png && at > 0 && file.Matches(static_cast<int64_t>(at + 4), "tIME");
    if (!time) crc = crc32(crc, file.Bytes(static_cast<int64_t>(at), end - at), static_cast<uInt>(end - at));
    at = end;
    if (at + 8 <= bytes.size()) {
      const ByteView length = file.Sub(static_cast<int64_t>(at), 4);
      end = at + 12 + (uint32_t{length.U8(0)} << 24 | uint32_t{length.U8(1)} << 16 | uint32_t{length.U8(2)} << 8 | length.U8(3));
    }
    if (end <= at || end > bytes.size()) end = bytes.size();
  }
  return static_cast<uint32_t>(crc);
}

// The CRC-32 of a PNG file's pixels as libpng reads them, 8-bit RGBA; 0 when it cannot.
uint32_t LibpngPixelsCrc(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return 0;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return 0;
  return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), rgba.data(), static_cast<uInt>(rgba.size())));
}

// The PNG and GIF files of a run of records saved one after another in one thread, as the
// save commands do, byte for byte as they were when each file set up its own compressor:
// keeping set-up work between files changes no output byte. Each record is saved twice, in
// between the others, so that state left by one file would show in the next.
TEST(ExportBytes, SavesInARunWriteTheBytesOfSavesMadeAlone) {
  const struct {
    int32_t width;
    uint16_t bits;
    uint32_t png;
    uint32_t gif;
    uint32_t pngPixels;  // what libpng reads from the PNG file
  } cases[] = {
      {16, 1, 0x0B66C1BB, 0, 0x6D4E30F3},
      {32, 4, 0x568BE65C, 0x935AEEB7, 0xCE752BDF},
      {48, 8, 0x73C0BD7A, 0x15FD74CB, 0xB7650CD2},
      {32, 24, 0x3613C2C6, 0x5FCB313F, 0xD9340635},
      {48, 32, 0x3E42B6D3, 0x208AF3C8, 0xC36D8168},
      {128, 32, 0x70A2207C, 0x0140C172, 0x4357E8BE},
  };
  test::TempDir dir;
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      TResource res;
      const test::Bytes image = test::ImageData(c.width, c.bits, static_cast<uint8_t>(c.width + c.bits));
      AppendDirHeader(res, 0, kResIcon);
      AppendDirEntry(res, ByteView(image), static_cast<int32_t>(image.size()));
      res.WriteBytes(ByteView(image));
      const std::string base = dir / ("r" + std::to_string(c.width) + "_" + std::to_string(c.bits));
      SaveResAsPngFile(res, base, MakeColor(0, 128, 128));
      SaveResAsGifFile(res, base, MakeColor(0, 128, 128));
      const std::string what = std::to_string(c.width) + " x " + std::to_string(c.bits) + " bits";
      EXPECT_EQ(FileCrc(base + ".png"), c.png) << what;
      EXPECT_EQ(LibpngPixelsCrc(base + ".png"), c.pngPixels) << what;
      if (c.bits != 1) {
        EXPECT_EQ(FileCrc(base + ".gif"), c.gif) << what;
      }
    }
  }
}

}  // namespace
}  // namespace pictrove
