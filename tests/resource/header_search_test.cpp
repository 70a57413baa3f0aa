#include <gtest/gtest.h>
#include <unistd.h>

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
      const auto readAt = [&reader](uint64_t offset, uint8_t* buffer, size_t count) {
        return reader.ReadAt(offset, buffer, count);
      };
      const std::vector<FoundPngImage> have = SearchPngImages(source, reader.SizeHint(), readAt);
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

  // With modern images the file is searched twice, for bitmaps and for PNG images: each asks.
  finder.FModernImages = true;
  for (const int cancelAt : {1, 4}) {  // the bitmap search asks first, then the PNG search
    asked = 0;
    finder.FCancelled = [&] { return ++asked == cancelAt; };
    EXPECT_THROW(finder.LoadFromFile(path), ECancel) << cancelAt;
    EXPECT_EQ(finder.IconCount(), 0);
  }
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
