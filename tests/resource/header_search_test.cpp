#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>

#include <cstdio>

#include "resource/dll_image.h"
#include "resource/header_search.h"
#include "resource/png_search.h"
#include "resource/res_image.h"
#include "support/icon_bytes.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

using test::Bytes;

// Places each piece at its offset in a zero-filled buffer of `size` bytes.
Bytes Layout(size_t size, const std::vector<std::pair<size_t, Bytes>>& pieces) {
  Bytes out(size, 0);
  for (const auto& [offset, bytes] : pieces) {
    if (out.size() < offset + bytes.size()) out.resize(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  return out;
}

std::vector<size_t> Search(Bytes file) {
  TDLLImage finder;
  finder.FHeaderSearch = true;
  finder.LoadFromBytes(std::move(file));
  EXPECT_EQ(finder.CursorCount(), 0);
  return finder.IconPositions();
}

TEST(HeaderSearch, FindsIconShapedHeadersAtFourAlignedOffsets) {
  const Bytes image = test::ImageData(32, 4);
  const Bytes plainBitmap = test::InfoHeader(32, 32, 4);
  const Bytes wide24 = test::InfoHeader(24, 48, 4);
  const Bytes wide256 = test::InfoHeader(256, 512, 4);
  const Bytes noPalette = test::ImageData(48, 32);
  const struct {
    const char* name;
    Bytes file;
    std::vector<size_t> found;
  } cases[] = {
      {"at offset 24", Layout(24, {{24, image}}), {24}},
      {"at offset 22 (unaligned)", Layout(22, {{22, image}}), {}},
      {"height equal to width", Layout(8, {{8, plainBitmap}}), {}},
      {"width 24", Layout(8, {{8, wide24}}), {}},
      {"width 256", Layout(8, {{8, wide256}}), {}},
      {"32 bits, no colour table", Layout(4, {{4, noPalette}}), {4}},
      {"back to back", Layout(0, {{0, image}, {744, image}}), {0, 744}},
      {"non-icon 40 then icon at 4", Layout(0, {{0, plainBitmap}, {4, image}}), {4}},
      {"shorter than 4 bytes", Bytes{40, 0, 0}, {}},
      {"40 in the last 39 bytes", Layout(0, {{0, Bytes{40, 0, 0, 0, 32, 0, 0, 0}}}), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Search(c.file), c.found) << c.name;
}

TEST(HeaderSearch, AnImageRunningPastTheEndStopsTheSearch) {
  const Bytes image = test::ImageData(16, 1);  // 176 bytes
  Bytes truncated = test::ImageData(32, 4);
  truncated.resize(100);
  // A real icon, then a header whose image would run past the end, then another real icon
  // inside that image's claimed extent: only the first is found.
  EXPECT_EQ(Search(Layout(0, {{0, image}, {176, truncated}, {400, image}})), (std::vector<size_t>{0}));

  // A chance match: value 40, width 32, height 64, bit count 1000 claims 128168 bytes.
  const Bytes chance = test::InfoHeader(32, 64, 1000);
  EXPECT_EQ(DibSize(ByteView(chance)), 128168);
  EXPECT_TRUE(Search(Layout(0, {{64, chance}, {1024, image}})).empty());
}

TEST(HeaderSearch, RecordsAreIconsWithZeroHotSpotAndTheImageBytes) {
  // Cursor image data embedded in a file is found as an icon.
  const Bytes image = test::ImageData(32, 1, 9);
  TDLLImage finder;
  finder.FHeaderSearch = true;
  finder.LoadFromBytes(Layout(12, {{12, image}, {12 + image.size(), image}}));
  ASSERT_EQ(finder.IconCount(), 2);  // the same image twice gives two records
  for (int32_t i = 0; i < 2; ++i) {
    TResource res;
    finder.GetIcon(i, res);
    EXPECT_EQ(res.Bytes(), test::Record(kResIcon, image));
    EXPECT_EQ(res.View().U32(10), 0u);
  }
}

TEST(HeaderSearch, ASingleImageIconFileIsNotFoundButItsImageMovedTo24Is) {
  const Bytes image = test::ImageData(32, 4);
  const Bytes file = test::IconFile(kResIcon, {{image, 32, 32}});
  EXPECT_TRUE(Search(file).empty());
  Bytes moved(24, 0);
  moved.insert(moved.end(), image.begin(), image.end());
  EXPECT_EQ(Search(moved), (std::vector<size_t>{24}));
}

TEST(HeaderSearch, MethodSwitchesAndUnreadableFiles) {
  const Bytes file = Layout(0, {{0, test::ImageData(16, 4)}});
  TDLLImage neither;
  neither.LoadFromBytes(file);
  EXPECT_EQ(neither.IconCount(), 0);

  TDLLImage missing;
  missing.FHeaderSearch = true;
  EXPECT_NO_THROW(missing.LoadFromFile("/no/such/file"));
  EXPECT_EQ(missing.IconCount(), 0);

  test::TempDir dir;
  TDLLImage folder;
  folder.FHeaderSearch = true;
  EXPECT_NO_THROW(folder.LoadFromFile(dir.Path()));
  EXPECT_EQ(folder.IconCount(), 0);
}

TEST(HeaderSearch, RealIconFilesShiftedToAnAlignedOffset) {
  // The images of real icon files, laid at 4-aligned offsets, are all found.
  for (const char* name : {"icons/hopper.ico", "icons/python.ico", "icons/black_and_white.ico"}) {
    TResImage icons;
    icons.LoadFromFile(test::TestData(name));
    ASSERT_GT(icons.Count(), 0u) << name;
    Bytes file;
    std::vector<size_t> expected;
    for (size_t i = 0; i < icons.Count(); ++i) {
      const ByteView image = GetResImageData(icons.Items(i));
      expected.push_back(file.size());
      PutBytes(file, image);
    }
    EXPECT_EQ(Search(file), expected) << name;
  }
}

}  // namespace
}  // namespace pictrove

namespace pictrove {
namespace {

// The search over a file read through a window of `window` bytes, as positions and bytes.
std::vector<FoundImage> SearchFile(const std::string& path, size_t window) {
  TFileReader reader(path);
  FileScanSource source(reader, window);
  return SearchIconImages(source);
}

// What the search over the whole file in memory finds, with each image's bytes.
std::vector<FoundImage> SearchMemory(const Bytes& file) {
  std::vector<FoundImage> found;
  for (size_t at : SearchIconHeaders(ByteView(file))) {
    const auto length = static_cast<size_t>(DibSize(ByteView(file).Sub(static_cast<int64_t>(at), 40)));
    found.push_back({at, Bytes(file.begin() + static_cast<std::ptrdiff_t>(at),
                               file.begin() + static_cast<std::ptrdiff_t>(at + length))});
  }
  return found;
}

void ExpectSameImages(const std::vector<FoundImage>& have, const std::vector<FoundImage>& want,
                      const std::string& what) {
  ASSERT_EQ(have.size(), want.size()) << what;
  for (size_t i = 0; i < have.size(); ++i) {
    EXPECT_EQ(have[i].position, want[i].position) << what << " image " << i;
    EXPECT_TRUE(have[i].bytes == want[i].bytes) << what << " image " << i;
  }
}

// The finder reads the file at `path` (through its window) to the records it builds from the
// same bytes in memory.
void ExpectSameRecords(const std::string& path, const Bytes& bytes, bool modern, const std::string& what) {
  TDLLImage fromFile, fromMemory;
  fromFile.FHeaderSearch = fromMemory.FHeaderSearch = true;
  fromFile.FModernImages = fromMemory.FModernImages = modern;
  fromFile.LoadFromFile(path);
  fromMemory.LoadFromBytes(bytes);
  ASSERT_EQ(fromFile.IconCount(), fromMemory.IconCount()) << what;
  EXPECT_EQ(fromFile.IconPositions(), fromMemory.IconPositions()) << what;
  for (int32_t i = 0; i < fromFile.IconCount(); ++i) {
    TResource a, b;
    fromFile.GetIcon(i, a);
    fromMemory.GetIcon(i, b);
    EXPECT_TRUE(a.Bytes() == b.Bytes()) << what << " record " << i;
  }
}

// Layouts that put headers, image data, a value 40 of a header that is not accepted and an
// image running past the end across the window's edges.
std::vector<Bytes> EdgeLayouts(size_t around) {
  const Bytes big = test::ImageData(32, 4);     // 744 bytes
  const Bytes small = test::ImageData(16, 1);   // 176 bytes
  const Bytes plain = test::InfoHeader(32, 32, 4);
  Bytes cut = test::ImageData(16, 8);
  cut.resize(300);
  std::vector<Bytes> layouts;
  for (size_t shift = around > 48 ? around - 48 : 0; shift <= around + 8; shift += 4) {
    layouts.push_back(Layout(0, {{shift, big}, {shift + big.size(), small}, {shift + big.size() + 200, small}}));
    layouts.push_back(Layout(0, {{shift, plain}, {shift + 4, small}, {shift + 400, cut}}));
    layouts.push_back(Layout(shift + 3, {{shift, Bytes{40, 0, 0, 0}}}));
  }
  return layouts;
}

TEST(HeaderSearchOverAFile, FindsTheImagesAndBytesOfTheSearchInMemory) {
  test::TempDir dir;
  std::vector<Bytes> files;
  for (const char* name : {"icons/hopper.ico", "icons/python.ico", "icons/black_and_white.ico"}) {
    TResImage icons;
    icons.LoadFromFile(test::TestData(name));
    Bytes file(12, 0xAA);
    for (size_t i = 0; i < icons.Count(); ++i) PutBytes(file, GetResImageData(icons.Items(i)));
    files.push_back(file);
  }
  for (const Bytes& layout : EdgeLayouts(64)) files.push_back(layout);
  files.push_back(Bytes{40, 0, 0});
  files.push_back(Bytes{});
  // Windows of 64 and 100 bytes move their edges across every offset of these files.
  for (size_t n = 0; n < files.size(); ++n) {
    const std::string path = dir.Write("f" + std::to_string(n), files[n]);
    const std::vector<FoundImage> want = SearchMemory(files[n]);
    for (size_t window : {size_t{64}, size_t{100}, FileScanSource::kWindowSize}) {
      ExpectSameImages(SearchFile(path, window), want, "file " + std::to_string(n) + " window " + std::to_string(window));
    }
  }
}

// PNG images, a damaged one, a signature whose chunks run into the next image and runs of
// zeros, laid so that each crosses the edges of the windows used below.
std::vector<Bytes> PngLayouts(size_t around) {
  const Bytes png = ReadWholeFile(test::Fixture("png48.png"));
  const Bytes big = ReadWholeFile(test::Fixture("big256.png"));
  Bytes damaged = png;
  damaged[damaged.size() - 20] ^= 0x55;  // inside the last IDAT: its CRC no longer holds
  const Bytes cut(png.begin(), png.begin() + 40);
  std::vector<Bytes> layouts;
  for (size_t shift = around > 40 ? around - 40 : 0; shift <= around + 8; shift += 3) {
    const size_t afterBig = shift + png.size() + big.size() + 900;
    layouts.push_back(Layout(0, {{shift, png}, {shift + png.size() + 5, big}, {afterBig, png}}));
    layouts.push_back(Layout(0, {{shift, damaged}, {shift + damaged.size(), png}}));
    layouts.push_back(Layout(0, {{shift, cut}, {shift + cut.size(), png}, {shift + cut.size() + png.size(), cut}}));
  }
  return layouts;
}

TEST(HeaderSearchOverAFile, FindsThePngImagesOfTheSearchInMemory) {
  test::TempDir dir;
  std::vector<Bytes> files = PngLayouts(64);
  for (const Bytes& layout : PngLayouts(FileScanSource::kWindowSize)) files.push_back(layout);
  files.push_back(ReadWholeFile(test::Fixture("modern.dll")));
  // Images only past the first 4 MiB, where a search with a cancel check first asks it.
  const Bytes png = ReadWholeFile(test::Fixture("png48.png"));
  files.push_back(Layout(5 << 20, {{(4 << 20) + 3, png}, {(9 << 19) + 1, png}}));
  for (size_t n = 0; n < files.size(); ++n) {
    const std::string path = dir.Write("f", files[n]);
    const std::vector<FoundPng> want = SearchPngImages(ByteView(files[n]));
    ASSERT_FALSE(want.empty()) << "file " << n;
    for (size_t window : {size_t{64}, size_t{100}, FileScanSource::kWindowSize}) {
      TFileReader reader(path);
      FileScanSource source(reader, window);
      const std::vector<FoundImage> have = SearchPngImages(source);
      const std::string what = "file " + std::to_string(n) + " window " + std::to_string(window);
      ASSERT_EQ(have.size(), want.size()) << what;
      for (size_t i = 0; i < have.size(); ++i) {
        EXPECT_EQ(have[i].position, want[i].position) << what << " image " << i;
        const auto start = files[n].begin() + static_cast<std::ptrdiff_t>(want[i].position);
        EXPECT_TRUE(have[i].bytes == Bytes(start, start + want[i].length)) << what << " image " << i;
      }
    }
    // The finder's records, bitmap and PNG images merged, are those of the search in memory.
    ExpectSameRecords(path, files[n], true, "file " + std::to_string(n));
  }
}

// An image found by one pass: its position, its bytes and whether it is PNG data.
struct Taken {
  uint64_t position;
  Bytes bytes;
  bool png;
  bool operator==(const Taken&) const = default;
};

// The bitmap and PNG images one pass over the file finds through a window of `window` bytes.
std::vector<Taken> OnePass(const std::string& path, size_t window) {
  TFileReader reader(path);
  FileScanSource source(reader, window);
  std::vector<Taken> found;
  ImageSearch search;
  search.takeBitmap = [&](uint64_t position, size_t length) {
    Bytes bytes;
    if (!CopyFromScan(source, position, length, bytes)) return false;
    found.push_back({position, std::move(bytes), false});
    return true;
  };
  search.takePng = [&](uint64_t position, Bytes png) { found.push_back({position, std::move(png), true}); };
  SearchImages(source, search);
  return found;
}

// What the bitmap search and the PNG search each find alone in the bytes, in file order.
std::vector<Taken> EachAlone(const Bytes& file) {
  std::vector<Taken> found;
  for (const FoundImage& image : SearchMemory(file)) found.push_back({image.position, image.bytes, false});
  for (const FoundPng& png : SearchPngImages(ByteView(file))) {
    const auto start = file.begin() + static_cast<std::ptrdiff_t>(png.position);
    found.push_back({png.position, Bytes(start, start + png.length), true});
  }
  std::ranges::sort(found, {}, &Taken::position);
  return found;
}

// `png` with a private ancillary chunk holding `data` right after its IHDR chunk.
Bytes WithPrivateChunk(const Bytes& png, const Bytes& data) {
  Bytes chunk;
  for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<uint8_t>(data.size() >> shift));
  for (const char c : {'p', 'r', 'V', 't'}) chunk.push_back(static_cast<uint8_t>(c));
  chunk.insert(chunk.end(), data.begin(), data.end());
  const uLong crc = crc32(crc32(0, chunk.data() + 4, 4), data.data(), static_cast<uInt>(data.size()));
  for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<uint8_t>(crc >> shift));
  constexpr std::ptrdiff_t kHead = 33;  // signature and IHDR chunk
  Bytes out = png;
  out.insert(out.begin() + kHead, chunk.begin(), chunk.end());
  return out;
}

// Images inside images of the other kind, and PNG images inside PNG images. Each search steps
// over the images it takes and looks inside those of the other.
TEST(HeaderSearchOverAFile, OnePassFindsWhatEachSearchFindsAloneAlsoInsideTheOthersImages) {
  const Bytes png = ReadWholeFile(test::Fixture("png48.png"));
  const Bytes bitmap = test::ImageData(32, 4);  // 744 bytes
  Bytes damaged = png;
  const std::string_view type = "IDAT";
  const auto idat = std::search(damaged.begin(), damaged.end(), type.begin(), type.end());
  ASSERT_NE(idat, damaged.end());
  idat[10] ^= 0x55;  // the IDAT chunk's CRC no longer holds
  // A PNG image in a bitmap's colour rows, at an odd offset.
  Bytes pngInBitmap = test::ImageData(48, 32);
  std::copy(png.begin(), png.end(), pngInBitmap.begin() + 101);
  // A bitmap in a PNG image's private chunk, 33 + 8 + 15 bytes into the image: after the
  // signature and IHDR chunk, the chunk's length and type, and 15 bytes of padding.
  Bytes padded(15, 0xEE);
  padded.insert(padded.end(), bitmap.begin(), bitmap.end());
  const Bytes bitmapInPng = WithPrivateChunk(png, padded);
  const Bytes pngInPng = WithPrivateChunk(png, bitmapInPng);
  Bytes pngInDamaged = WithPrivateChunk(damaged, bitmapInPng);
  const struct {
    const char* name;
    Bytes file;
    std::vector<std::pair<uint64_t, bool>> found;  // positions; true for PNG data
  } cases[] = {
      {"PNG in a bitmap", Layout(0, {{0, pngInBitmap}}), {{0, false}, {101, true}}},
      {"bitmap in a PNG", Layout(0, {{8, bitmapInPng}}), {{8, true}, {64, false}}},
      // The inner image lies 41 bytes into the outer one.
      {"PNG in a PNG", Layout(0, {{7, pngInPng}}), {{7, true}, {48 + 56, false}}},
      {"PNG in a damaged PNG", Layout(0, {{7, pngInDamaged}}), {{48, true}, {48 + 56, false}}},
      // The bitmap claims 9640 bytes: it ends the bitmap search, not the PNG search.
      {"PNG in a bitmap running past the end", Layout(0, {{0, Bytes(pngInBitmap.begin(), pngInBitmap.begin() + 101)}, {101, png}}),
       {{101, true}}},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    std::vector<std::pair<uint64_t, bool>> found;
    for (const Taken& image : EachAlone(c.file)) found.emplace_back(image.position, image.png);
    ASSERT_EQ(found, c.found) << c.name;
    const std::string path = dir.Write("f", c.file);
    for (size_t window : {size_t{64}, size_t{100}, FileScanSource::kWindowSize}) {
      EXPECT_TRUE(OnePass(path, window) == EachAlone(c.file)) << c.name << " window " << window;
    }
    ExpectSameRecords(path, c.file, true, c.name);
  }
}

// Over the fixtures and layouts that put bitmap and PNG images, damaged ones and runs of zeros
// across the edges of the windows, one pass finds what the two searches find alone.
TEST(HeaderSearchOverAFile, OnePassFindsWhatEachSearchFindsAloneAcrossWindowEdges) {
  test::TempDir dir;
  std::vector<Bytes> files = {ReadWholeFile(test::Fixture("modern.dll")), ReadWholeFile(test::Fixture("modern64.dll"))};
  for (size_t around : {size_t{64}, FileScanSource::kWindowSize}) {
    for (Bytes& layout : PngLayouts(around)) files.push_back(std::move(layout));
    for (Bytes& layout : EdgeLayouts(around)) files.push_back(std::move(layout));
  }
  // Bitmaps and PNG images back to back, and a PNG image right behind a bitmap's last byte.
  const Bytes png = ReadWholeFile(test::Fixture("png48.png"));
  const Bytes bitmap = test::ImageData(16, 1);
  files.push_back(Layout(0, {{0, bitmap}, {bitmap.size(), png}, {bitmap.size() + png.size() + 3, bitmap}}));
  // The start of a signature at an odd offset, after which the window starts there: headers
  // cut by the window's end.
  for (size_t lead = 0; lead < 4; ++lead) {
    for (size_t at : {60, 64, 96, 100}) files.push_back(Layout(0, {{lead, Bytes{0x89, 'P', 'N', 'G'}}, {at, bitmap}}));
  }
  for (size_t n = 0; n < files.size(); ++n) {
    const std::string path = dir.Write("f", files[n]);
    const std::vector<Taken> want = EachAlone(files[n]);
    for (size_t window : {size_t{64}, size_t{100}, FileScanSource::kWindowSize}) {
      EXPECT_TRUE(OnePass(path, window) == want) << "file " << n << " window " << window;
    }
  }
}

TEST(HeaderSearchOverAFile, ImagesAcrossTheEdgeOfTheWindowInUse) {
  test::TempDir dir;
  const std::vector<Bytes> layouts = EdgeLayouts(FileScanSource::kWindowSize);
  for (size_t n = 0; n < layouts.size(); ++n) {
    const std::string path = dir.Write("f", layouts[n]);
    ExpectSameImages(SearchFile(path, FileScanSource::kWindowSize), SearchMemory(layouts[n]), "layout " + std::to_string(n));
    // The records the finder builds are those of the search in memory.
    ExpectSameRecords(path, layouts[n], false, "layout " + std::to_string(n));
  }
}

TEST(HeaderSearchOverAFile, ASparseFileIsSearchedWithItsHolesAsZeros) {
  test::TempDir dir;
  const Bytes image = test::ImageData(32, 4);
  const std::string path = dir / "sparse.bin";
  WriteWholeFile(path, ByteView());
  // Images in data blocks far apart; the last one's mask lies in a hole (zeros).
  const size_t mib = size_t{1} << 20;
  const std::vector<std::pair<size_t, size_t>> pieces = {{4096, image.size()}, {300 * mib, image.size()}, {600 * mib, 100}};
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  for (const auto& [at, length] : pieces) {
    ASSERT_EQ(fseeko(f, static_cast<off_t>(at), SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(image.data(), 1, length, f), length);
  }
  ASSERT_EQ(::ftruncate(fileno(f), static_cast<off_t>(700 * mib)), 0);
  std::fclose(f);

  Bytes masked = image;
  std::fill(masked.begin() + 100, masked.end(), 0);
  const std::vector<FoundImage> found = SearchFile(path, FileScanSource::kWindowSize);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].position, 4096u);
  EXPECT_EQ(found[1].position, 300 * mib);
  EXPECT_EQ(found[2].position, 600 * mib);
  EXPECT_TRUE(found[0].bytes == image);
  EXPECT_TRUE(found[2].bytes == masked);
}

// A 12 MiB file of filler with images at 1, 5 and 9 MiB.
Bytes TwelveMiB() {
  const size_t mib = size_t{1} << 20;
  const Bytes image = test::ImageData(32, 4);
  Bytes file = Layout(12 * mib, {{mib, image}, {5 * mib, image}, {9 * mib, image}});
  return file;
}

TEST(HeaderSearchOverAFile, TheCancelCheckIsAskedEveryFewMiBAndACancelKeepsNothing) {
  test::TempDir dir;
  const std::string path = dir.Write("big.bin", TwelveMiB());
  int asked = 0;
  TDLLImage finder;
  finder.FHeaderSearch = true;
  finder.FCancelled = [&] { return ++asked == 2; };
  EXPECT_THROW(finder.LoadFromFile(path), ECancel);
  EXPECT_EQ(finder.IconCount(), 0);

  asked = 0;
  finder.FCancelled = [&] { return ++asked > 100; };
  finder.LoadFromFile(path);
  EXPECT_EQ(finder.IconCount(), 3);
  EXPECT_EQ(asked, 3);  // at 4, 8 and 12 MiB

  // With modern images one pass searches for bitmaps and PNG images: it asks as often.
  finder.FModernImages = true;
  for (const int cancelAt : {1, 3}) {
    asked = 0;
    finder.FCancelled = [&] { return ++asked == cancelAt; };
    EXPECT_THROW(finder.LoadFromFile(path), ECancel) << cancelAt;
    EXPECT_EQ(finder.IconCount(), 0);
  }
  asked = 0;
  finder.FCancelled = [&] { return ++asked > 100; };
  finder.LoadFromFile(path);
  EXPECT_EQ(finder.IconCount(), 3);
  EXPECT_EQ(asked, 3);
  finder.FModernImages = false;

  // The structure analysis reads an "MZ" file whole; the read asks as the pieces come in.
  Bytes mz = TwelveMiB();
  mz[0] = 'M';
  mz[1] = 'Z';
  const std::string executable = dir.Write("big.exe", mz);
  finder.FHeaderSearch = false;
  finder.FStructAnalysis = true;
  asked = 0;
  finder.FCancelled = [&] { return ++asked == 2; };
  EXPECT_THROW(finder.LoadFromFile(executable), ECancel);
  EXPECT_EQ(asked, 2);
  finder.FHeaderSearch = true;
  finder.FStructAnalysis = false;

  // A header at 0 claiming 128 MiB of image in a 20 MiB file: the copy of its image asks too.
  Bytes claim = Layout(20 << 20, {{0, test::InfoHeader(128, 256, 65535)}});
  const std::string claiming = dir.Write("claim.bin", claim);
  asked = 0;
  finder.FCancelled = [&] { return ++asked == 2; };
  EXPECT_THROW(finder.LoadFromFile(claiming), ECancel);
  EXPECT_EQ(asked, 2);
}

TEST(HeaderSearchOverAFile, AFileTruncatedWhileItIsSearchedEndsThere) {
  test::TempDir dir;
  const size_t mib = size_t{1} << 20;
  Bytes file = TwelveMiB();
  // An image cut by the truncation, which then runs past the new end.
  const Bytes image = test::ImageData(32, 4);
  std::copy(image.begin(), image.end(), file.begin() + static_cast<std::ptrdiff_t>(6 * mib - 400));
  const std::string path = dir.Write("shrinking.bin", file);
  TDLLImage finder;
  finder.FHeaderSearch = true;
  // Asked first at 4 MiB; the file is then cut at 6 MiB, inside an image.
  finder.FCancelled = [&] { return ::truncate(path.c_str(), static_cast<off_t>(6 * mib)) != 0; };
  finder.LoadFromFile(path);
  EXPECT_EQ(finder.IconPositions(), (std::vector<size_t>{mib, 5 * mib}));
}

}  // namespace
}  // namespace pictrove
