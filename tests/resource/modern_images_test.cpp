// PNG-compressed icons and cursors, 64-bit PE files and embedded PNG images, read with the
// modern-images switch; with it off every reader gives what it gave before.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>

#include "platform/bitmap.h"
#include "resource/bitmap_export.h"
#include "resource/dll_image.h"
#include "resource/png_icon.h"
#include "resource/res_image.h"
#include "resource/res_to_icon.h"
#include "resource/transparent_export.h"
#include "support/icon_bytes.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

using test::Bytes;

struct Found {
  std::vector<std::unique_ptr<TResource>> cursors;
  std::vector<std::unique_ptr<TResource>> icons;
};

Found Find(Bytes file, bool headerSearch, bool modern) {
  TDLLImage finder;
  finder.FHeaderSearch = headerSearch;
  finder.FStructAnalysis = !headerSearch;
  finder.FModernImages = modern;
  finder.LoadFromBytes(std::move(file));
  Found found;
  for (int32_t i = 0; i < finder.CursorCount(); ++i) {
    found.cursors.push_back(std::make_unique<TResource>());
    finder.GetCursor(i, *found.cursors.back());
  }
  for (int32_t i = 0; i < finder.IconCount(); ++i) {
    found.icons.push_back(std::make_unique<TResource>());
    finder.GetIcon(i, *found.icons.back());
  }
  return found;
}

Bytes Fixture(const std::string& name) { return ReadWholeFile(test::Fixture(name)); }

Bytes DataOf(const TResource& res) {
  const ByteView data = GetResImageData(res);
  return Bytes(data.Bytes(0, data.Size()), data.Bytes(0, data.Size()) + data.Size());
}

// The raw resource as wrestool extracts it.
Bytes Wrestool(const std::string& path, int type, int name) {
  return test::Capture("wrestool -x --raw --type=" + std::to_string(type) + " --name=" + std::to_string(name) +
                       " '" + path + "'");
}

// A single-image icon or cursor file around PNG data of the given measures.
Bytes PngRecord(uint16_t type, uint8_t side, uint16_t planes, uint16_t bits, const Bytes& png) {
  return test::IconFile(type, {{png, side, side, planes, bits}});
}

// libpng's decode of PNG data as 8-bit RGBA rows.
Bytes DecodeWithLibpng(const Bytes& png, uint32_t& width, uint32_t& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  image.format = PNG_FORMAT_RGBA;
  Bytes rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {};
  width = image.width;
  height = image.height;
  return rgba;
}

size_t IndexOf(const Bytes& haystack, const Bytes& needle, size_t from = 0) {
  const auto it = std::search(haystack.begin() + static_cast<std::ptrdiff_t>(from), haystack.end(), needle.begin(), needle.end());
  return it == haystack.end() ? std::string::npos : static_cast<size_t>(it - haystack.begin());
}

// Flips one byte inside the IDAT data of the PNG that starts at `at`.
void CorruptImageData(Bytes& file, size_t at) {
  const size_t idat = IndexOf(file, Bytes{'I', 'D', 'A', 'T'}, at);
  ASSERT_NE(idat, std::string::npos);
  file[idat + 10] ^= 0x55;
}

// The start of PNG data: signature and IHDR (its CRC is not read when measuring).
Bytes PngHeader(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType) {
  Bytes out(kPngSignatureText.begin(), kPngSignatureText.end());
  for (const uint32_t v : {13u, 0x49484452u, width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
  }
  for (const uint8_t b : {depth, colorType, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}}) {
    out.push_back(b);
  }
  return out;
}

class ModernPe : public ::testing::TestWithParam<const char*> {};

// Built by windres 32-bit and 64-bit: cursors arrow.cur (bitmap) and png48.cur (PNG); icons
// green16 and red32 (bitmaps), png48 and big256 (PNG). Every image is the resource wrestool
// extracts; a PNG record is that data in a single-image file header.
TEST_P(ModernPe, EveryImageIsWhatWrestoolExtracts) {
  const std::string path = test::Fixture(GetParam());
  const Found found = Find(Fixture(GetParam()), false, true);
  ASSERT_EQ(found.cursors.size(), 2u);
  ASSERT_EQ(found.icons.size(), 4u);

  for (int name = 1; name <= 2; ++name) {
    const Bytes raw = Wrestool(path, 1, name);
    ASSERT_GT(raw.size(), 4u);
    const TResource& res = *found.cursors[static_cast<size_t>(name - 1)];
    EXPECT_EQ(DataOf(res), Bytes(raw.begin() + 4, raw.end())) << name;
    EXPECT_EQ(res.FPngImage, name == 2);
  }
  // The PNG cursor keeps the hot spot its resource stores (9, 11, as the fixture made it).
  const Bytes png48 = Wrestool(path, 1, 2);
  const ByteView hotSpot(png48);
  EXPECT_EQ(hotSpot.U32(0), 9u | 11u << 16);
  EXPECT_EQ(found.cursors[1]->Bytes(),
            PngRecord(kResCursor, 48, hotSpot.U16(0), hotSpot.U16(2), Bytes(png48.begin() + 4, png48.end())));

  for (int name = 1; name <= 4; ++name) {
    const TResource& res = *found.icons[static_cast<size_t>(name - 1)];
    EXPECT_EQ(DataOf(res), Wrestool(path, 3, name)) << name;
    EXPECT_EQ(res.FPngImage, name >= 3) << name;
  }
  EXPECT_EQ(found.icons[2]->Bytes(), PngRecord(kResIcon, 48, 1, 32, Wrestool(path, 3, 3)));
  EXPECT_EQ(found.icons[3]->Bytes(), PngRecord(kResIcon, 0, 1, 32, Wrestool(path, 3, 4)));
  EXPECT_EQ(GetResWidth(*found.icons[3]), 0);
  EXPECT_EQ(GetResColors(*found.icons[3]), 0);

  // Saved as .ICO, a PNG record is the extracted image in an icon header, byte for byte.
  test::TempDir dir;
  SaveResAsIconFile(*found.icons[3], dir / "big");
  EXPECT_EQ(ReadWholeFile(dir / "big.ICO"), PngRecord(kResIcon, 0, 1, 32, Wrestool(path, 3, 4)));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ModernPe, ::testing::Values("modern.dll", "modern64.dll"));

TEST(ModernOff, TheSwitchOffGivesTodaysResultsAndErrors) {
  // 32-bit: the PNG cursor cannot be described as a bitmap and ends the file with the
  // overflow error; 64-bit: the section table is not found, quietly.
  EXPECT_THROW(Find(Fixture("modern.dll"), false, false), EIntOverflow);
  const Found found64 = Find(Fixture("modern64.dll"), false, false);
  EXPECT_TRUE(found64.cursors.empty() && found64.icons.empty());

  // Files without PNG data give the same records with the switch on and off.
  for (const char* name : {"cursors_and_icons.dll", "icons_two_languages.dll", "five_sections.dll", "odd_types.dll"}) {
    for (const bool headerSearch : {false, true}) {
      const Found off = Find(Fixture(name), headerSearch, false);
      const Found on = Find(Fixture(name), headerSearch, true);
      ASSERT_EQ(on.icons.size(), off.icons.size()) << name;
      ASSERT_EQ(on.cursors.size(), off.cursors.size()) << name;
      for (size_t i = 0; i < on.icons.size(); ++i) EXPECT_EQ(on.icons[i]->Bytes(), off.icons[i]->Bytes()) << name;
      for (size_t i = 0; i < on.cursors.size(); ++i) EXPECT_EQ(on.cursors[i]->Bytes(), off.cursors[i]->Bytes()) << name;
    }
  }

  // The icon file splits as before: PNG entries are plain records, and a file whose first
  // entry is a 256-pixel image is not an icon file.
  TResImage icons;
  icons.LoadFromFile(test::Fixture("modern.ico"));
  ASSERT_EQ(icons.Count(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(icons.Items(i).FPngImage);
  EXPECT_THROW(GetResImageData(icons.Items(3)), EIntOverflow);
}

TEST(ModernPe, MalformedPngDataIsNoImage) {
  // The 256-pixel icon with damaged image data, and its data entry's size cut to 20 bytes:
  // each time that image alone is passed over.
  Bytes damaged = Fixture("modern64.dll");
  const Bytes big = Fixture("big256.png");
  const size_t at = IndexOf(damaged, Bytes(big.begin(), big.begin() + 33));
  ASSERT_NE(at, std::string::npos);
  CorruptImageData(damaged, at);
  EXPECT_EQ(Find(damaged, false, true).icons.size(), 3u);

  Bytes cut = Fixture("modern.dll");
  const size_t cutAt = IndexOf(cut, Bytes(big.begin(), big.begin() + 33));
  const Bytes sizeBytes = {static_cast<uint8_t>(big.size()), static_cast<uint8_t>(big.size() >> 8), 0, 0};
  const size_t sizeAt = IndexOf(cut, sizeBytes);  // the data entry's size field
  ASSERT_NE(sizeAt, std::string::npos);
  ASSERT_LT(sizeAt, cutAt);
  cut[sizeAt] = 20;
  cut[sizeAt + 1] = 0;
  const Found found = Find(cut, false, true);
  EXPECT_EQ(found.icons.size(), 3u);
  EXPECT_EQ(found.cursors.size(), 2u);
}

TEST(ModernPe, PngDataRunningPastTheFileIsClampedToIt) {
  // The file ends right after the 256-pixel icon's data: a data entry size larger than what
  // is left takes what the file holds, which is the whole image.
  Bytes file = Fixture("modern.dll");
  const Bytes big = Fixture("big256.png");
  const size_t at = IndexOf(file, Bytes(big.begin(), big.begin() + 33));
  file.resize(at + big.size());
  const size_t sizeAt = IndexOf(file, Bytes{static_cast<uint8_t>(big.size()), static_cast<uint8_t>(big.size() >> 8), 0, 0});
  file[sizeAt + 2] = 1;  // 64 KiB more than the image
  const Found found = Find(file, false, true);
  ASSERT_EQ(found.icons.size(), 4u);
  EXPECT_EQ(DataOf(*found.icons[3]), big);
}

TEST(ModernIconFile, PngEntriesBecomePngRecords) {
  TResImage icons;
  icons.FModernImages = true;
  icons.LoadFromFile(test::Fixture("modern.ico"));
  ASSERT_EQ(icons.Count(), 4u);
  EXPECT_FALSE(icons.Items(1).FPngImage);
  EXPECT_TRUE(icons.Items(2).FPngImage);
  EXPECT_TRUE(icons.Items(3).FPngImage);
  EXPECT_EQ(DataOf(icons.Items(3)), Fixture("big256.png"));
  EXPECT_EQ(GetResWidth(icons.Items(3)), 0);

  // A file whose first entry is the 256-pixel PNG is an icon file now; a damaged PNG entry is
  // skipped; a cursor keeps its hot spot.
  Bytes damaged = Fixture("big256.png");
  CorruptImageData(damaged, 0);
  const Bytes file = test::IconFile(kResIcon, {{Fixture("big256.png"), 0, 0, 1, 32},
                                               {damaged, 0, 0, 1, 32},
                                               {test::ImageData(24, 4), 24, 24}});
  icons.LoadFromBytes(file, ".ico");
  ASSERT_EQ(icons.Count(), 2u);
  EXPECT_TRUE(icons.Items(0).FPngImage);
  EXPECT_FALSE(icons.Items(1).FPngImage);

  icons.LoadFromFile(test::Fixture("png48.cur"));
  ASSERT_EQ(icons.Count(), 1u);
  EXPECT_EQ(icons.Items(0).View().U16(10), 9);
  EXPECT_EQ(icons.Items(0).View().U16(12), 11);
}

TEST(ModernIconFile, ABitmapShapedLikeAnIconDirectoryStaysAPicture) {
  // 142 x 153 at 24 bits is 65,538 bytes: its size field reads as type 2, one entry, 0 x 0.
  const Bytes bmp = test::Capture("convert -size 142x153 xc:white -type truecolor BMP3:-");
  ASSERT_EQ(bmp.size(), 65538u);
  for (bool modern : {false, true}) {
    TResImage pictures;
    pictures.FModernImages = modern;
    pictures.LoadFromBytes(bmp, ".bmp");
    ASSERT_EQ(pictures.Count(), 1u) << modern;
    EXPECT_EQ(GetResType(pictures.Items(0)), kResIcon) << modern;
    EXPECT_EQ(GetResWidth(pictures.Items(0)), 32) << modern;
  }
}

TEST(ModernHeaderSearch, FindsIconShapedPngImagesByOffset) {
  const Bytes big = Fixture("big256.png");
  const Bytes png48 = Fixture("png48.png");
  Bytes file(7, 0xEE);                     // odd offsets are searched for PNG data
  file.insert(file.end(), big.begin(), big.end());
  while (file.size() % 4 != 0) file.push_back(0);
  const Bytes dib = test::ImageData(32, 4);
  const size_t dibAt = file.size();
  file.insert(file.end(), dib.begin(), dib.end());
  file.push_back(0x89);                    // a lone first signature byte
  file.insert(file.end(), png48.begin(), png48.end());

  const Found off = Find(file, true, false);
  ASSERT_EQ(off.icons.size(), 1u);
  EXPECT_EQ(DataOf(*off.icons[0]), dib);

  const Found on = Find(file, true, true);
  ASSERT_EQ(on.icons.size(), 3u);
  EXPECT_EQ(on.icons[0]->Bytes(), PngRecord(kResIcon, 0, 1, 32, big));
  EXPECT_EQ(on.icons[1]->Bytes(), off.icons[0]->Bytes());
  EXPECT_EQ(on.icons[2]->Bytes(), PngRecord(kResIcon, 48, 1, 32, png48));
  EXPECT_EQ(dibAt % 4, 0u);
}

TEST(ModernHeaderSearch, SkipsPngImagesOfOtherShapesAndMalformedOnes) {
  struct Case {
    const char* recipe;
    const char* why;
  };
  const Case cases[] = {
      {"-size 32x16 xc:red", "not square"},
      {"-size 8x8 xc:red", "below 16 pixels"},
      {"-size 300x300 xc:red", "above 256 pixels"},
  };
  for (const Case& c : cases) {
    const Bytes png = test::Capture(std::string("convert ") + c.recipe + " png32:-");
    ASSERT_FALSE(png.empty()) << c.recipe;
    EXPECT_TRUE(Find(png, true, true).icons.empty()) << c.why;
  }
  Bytes damaged = Fixture("png48.png");
  CorruptImageData(damaged, 0);
  EXPECT_TRUE(Find(damaged, true, true).icons.empty()) << "damaged image data";
  const Bytes png48 = Fixture("png48.png");
  EXPECT_TRUE(Find(Bytes(png48.begin(), png48.end() - 12), true, true).icons.empty()) << "no IEND";

  // Signatures nested in each other's chunks: each one's IHDR ends where the chunk around it
  // ends, so every chain of chunks merges into the next and none reaches an IEND.
  const Bytes header = PngHeader(32, 32, 8, 6);
  const Bytes head(header.begin(), header.end() - 4);  // signature and IHDR without its CRC
  const Bytes wrapper = {0, 0, 0, static_cast<uint8_t>(head.size()), 't', 'E', 'X', 't'};
  Bytes nested = head;
  nested.insert(nested.end(), 4, 0);
  for (int i = 0; i < 4096; ++i) {
    nested.insert(nested.end(), wrapper.begin(), wrapper.end());
    nested.insert(nested.end(), head.begin(), head.end());
    nested.insert(nested.end(), 4, 0);  // the wrapper's CRC, also the nested IHDR's
  }
  EXPECT_TRUE(Find(nested, true, true).icons.empty()) << "nested signatures";

  // Signatures nested in one another whose chunks all end at one IEND, none with image data:
  // each is a valid chain of chunks that fails to decode.
  const size_t count = 4096;
  const size_t stride = header.size() + 8;
  const size_t iend = count * stride + 4;
  Bytes farEnd;
  for (size_t i = 0; i < count; ++i) {
    farEnd.insert(farEnd.end(), header.begin(), header.end());
    const auto length = static_cast<uint32_t>(iend - 4 - (i + 1) * stride);
    for (int shift = 24; shift >= 0; shift -= 8) farEnd.push_back(static_cast<uint8_t>(length >> shift));
    for (const char c : {'t', 'E', 'X', 't'}) farEnd.push_back(static_cast<uint8_t>(c));
  }
  farEnd.insert(farEnd.end(), 4, 0);
  const Bytes iendChunk = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  farEnd.insert(farEnd.end(), iendChunk.begin(), iendChunk.end());
  ASSERT_EQ(farEnd.size(), iend + 12);
  EXPECT_TRUE(Find(farEnd, true, true).icons.empty()) << "signatures sharing one IEND";
}

TEST(ModernRecords, RenderingEqualsLibpngsDecode) {
  for (const char* recipe : {"png32:-", "-colors 16 png8:-", "-type GrayscaleAlpha png:-"}) {
    const Bytes png = test::Capture("convert '" + test::Fixture("big256.png") + "' " + recipe);
    ASSERT_FALSE(png.empty()) << recipe;
    TResource res;
    BuildPngRecord(res, kResIcon, ByteView(png));
    uint32_t width = 0, height = 0;
    const Bytes want = DecodeWithLibpng(png, width, height);
    const RgbaImage have = ResToIcon(res);
    ASSERT_EQ(have.width, static_cast<int32_t>(width)) << recipe;
    ASSERT_EQ(have.height, static_cast<int32_t>(height)) << recipe;
    size_t differ = 0;
    for (; differ < want.size() && have.rgba[differ] == want[differ]; ++differ) {}
    EXPECT_EQ(differ, want.size()) << recipe << ": pixel " << differ / 4 << " byte " << differ % 4 << " have "
                                   << int{have.rgba[differ]} << " want " << int{want[differ]};
  }
}

TEST(ModernRecords, EntryMeasuresFollowTheColourTypeAndDepth) {
  struct Case {
    uint8_t colorType, depth;
    uint16_t bits;
    uint8_t colors;
  };
  const Case cases[] = {
      {6, 8, 32, 0}, {6, 16, 64, 0}, {2, 8, 24, 0}, {4, 8, 16, 0}, {3, 8, 8, 0},
      {3, 4, 4, 16}, {3, 2, 2, 4}, {3, 1, 1, 2}, {0, 1, 1, 2}, {0, 16, 16, 0},
  };
  for (const Case& c : cases) {
    TResource res;
    BuildPngRecord(res, kResIcon, ByteView(PngHeader(40, 24, c.depth, c.colorType)));
    const std::string what = "type " + std::to_string(c.colorType) + " depth " + std::to_string(c.depth);
    EXPECT_EQ(res.View().U8(6), 40) << what;
    EXPECT_EQ(res.View().U8(7), 24) << what;
    EXPECT_EQ(res.View().U16(10), 1) << what;
    EXPECT_EQ(res.View().U16(12), c.bits) << what;
    EXPECT_EQ(GetResColors(res), c.colors) << what;
  }
  // A side a byte cannot hold is stored as 0.
  TResource tall;
  BuildPngRecord(tall, kResIcon, ByteView(PngHeader(194, 313, 8, 6)));
  EXPECT_EQ(tall.View().U8(6), 194);
  EXPECT_EQ(tall.View().U8(7), 0);
  EXPECT_EQ(GetResImageHeight(tall), 313);
  // Colour types and depths PNG does not define, a zero size, and sides over 1024 are refused.
  for (const Bytes& bad : {PngHeader(16, 16, 16, 3), PngHeader(16, 16, 4, 2), PngHeader(16, 16, 8, 5),
                           PngHeader(0, 16, 8, 6), PngHeader(1025, 16, 8, 6)}) {
    TResource res;
    EXPECT_THROW(BuildPngRecord(res, kResIcon, ByteView(bad)), ERangeError);
  }
}

TEST(ModernRecords, ExportBlendsThePngOverTheBackground) {
  const Bytes png = Fixture("big256.png");
  TResource res;
  BuildPngRecord(res, kResIcon, ByteView(png));
  TBitmap bitmap;
  const TColor back = MakeColor(0, 128, 255);
  ResToBitmap(res, bitmap, back);
  ASSERT_EQ(bitmap.Width(), 256);
  ASSERT_EQ(bitmap.Height(), 256);
  EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
  uint32_t width = 0, height = 0;
  const Bytes rgba = DecodeWithLibpng(png, width, height);
  for (const auto& [x, y] : {std::pair{0, 0}, {128, 128}, {60, 60}, {250, 128}}) {
    const size_t at = 4 * static_cast<size_t>(y * 256 + x);
    const uint32_t a = rgba[at + 3];
    auto blend = [&](uint8_t c, uint8_t b) { return static_cast<uint8_t>((c * a + b * (255 - a) + 127) / 255); };
    EXPECT_EQ(bitmap.Pixel(x, y), MakeColor(blend(rgba[at], 0), blend(rgba[at + 1], 128), blend(rgba[at + 2], 255)))
        << x << "," << y;
  }
}

TEST(ModernRecords, TransparentPngExportKeepsThePixelsAndAlpha) {
  const Bytes png = Fixture("big256.png");
  TResource res;
  BuildPngRecord(res, kResIcon, ByteView(png));
  test::TempDir dir;
  SaveResAsTransparentPngFile(res, dir / "big");
  uint32_t width = 0, height = 0, savedWidth = 0, savedHeight = 0;
  const Bytes want = DecodeWithLibpng(png, width, height);
  const Bytes have = DecodeWithLibpng(ReadWholeFile(dir / "big.png"), savedWidth, savedHeight);
  EXPECT_EQ(savedWidth, 256u);
  EXPECT_EQ(savedHeight, 256u);
  EXPECT_TRUE(have == want);
}

TEST(ModernRecords, LibraryAndDllKeepThePngData) {
  const Found found = Find(Fixture("modern.dll"), false, true);
  test::TempDir dir;

  // Library: the PNG images whole, each entry the record's own with the running offset.
  TResImage library;
  for (const auto& res : found.icons) library.Add(*res);
  const Bytes lib = library.BuildLibrary();
  ASSERT_EQ(ByteView(lib).U16(4), 4);
  uint32_t offset = 6 + 4 * 16;
  for (size_t i = 0; i < 4; ++i) {
    const ByteView entry = ByteView(lib).Sub(static_cast<int64_t>(6 + 16 * i), 16);
    const Bytes data = DataOf(*found.icons[i]);
    EXPECT_EQ(entry.U32(8), data.size()) << i;
    EXPECT_EQ(entry.U32(12), offset) << i;
    EXPECT_EQ(Bytes(lib.begin() + offset, lib.begin() + offset + data.size()), data) << i;
    offset += static_cast<uint32_t>(data.size());
  }
  EXPECT_EQ(ByteView(lib).Sub(6 + 3 * 16, 8).U32(0) & 0xFFFF, 0u) << "256 stored as 0";

  // DLL: the PNG data is the RT_ICON resource as wrestool extracts it, the group entry is the
  // record's, and reading the DLL back gives the same records.
  TDLLImage writer;
  for (const auto& res : found.cursors) writer.Add(*res);
  for (const auto& res : found.icons) writer.Add(*res);
  const std::string path = dir.Write("out.dll", writer.BuildFile());
  EXPECT_EQ(Wrestool(path, 3, 4), DataOf(*found.icons[3]));
  const Bytes cursor = Wrestool(path, 1, 2);
  EXPECT_EQ(ByteView(cursor).U32(0), found.cursors[1]->View().U32(10)) << "the record's hot spot";
  EXPECT_EQ(Bytes(cursor.begin() + 4, cursor.end()), DataOf(*found.cursors[1]));
  const Bytes group = Wrestool(path, 14, 4);
  ASSERT_EQ(group.size(), 20u);
  EXPECT_EQ(Bytes(group.begin() + 6, group.begin() + 14), Bytes(found.icons[3]->Bytes().begin() + 6,
                                                                found.icons[3]->Bytes().begin() + 14));
  EXPECT_EQ(ByteView(group).U32(14), DataOf(*found.icons[3]).size());
  const Bytes groupCursor = Wrestool(path, 12, 2);
  ASSERT_EQ(groupCursor.size(), 20u);
  EXPECT_EQ(ByteView(groupCursor).U16(6), 48);   // width
  EXPECT_EQ(ByteView(groupCursor).U16(8), 48);   // height
  EXPECT_EQ(ByteView(groupCursor).U16(12), 32);  // bit count
  EXPECT_EQ(ByteView(groupCursor).U32(14), DataOf(*found.cursors[1]).size() + 4);

  // PNG data of any length is padded, so every resource starts 4-byte aligned.
  for (const std::string& line : {std::string("type=cursor"), std::string("type=icon"), std::string("type=group_icon")}) {
    const std::string listing = test::CaptureText("wrestool -l '" + path + "' | grep '" + line + " '");
    for (size_t at = listing.find("offset=0x"); at != std::string::npos; at = listing.find("offset=0x", at + 1)) {
      EXPECT_EQ(std::stoul(listing.substr(at + 9), nullptr, 16) % 4, 0u) << listing;
    }
  }

  const Found back = Find(ReadWholeFile(path), false, true);
  ASSERT_EQ(back.icons.size(), 4u);
  ASSERT_EQ(back.cursors.size(), 2u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(back.icons[i]->Bytes(), found.icons[i]->Bytes()) << i;
  EXPECT_EQ(back.cursors[1]->Bytes(), found.cursors[1]->Bytes());
}

}  // namespace
}  // namespace pictrove
