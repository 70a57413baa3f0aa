#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "resource/dll_image.h"
#include "resource/res_image.h"
#include "support/icon_bytes.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

using test::Bytes;

struct Found {
  std::vector<Bytes> icons;
  std::vector<Bytes> cursors;
};

Found Analyze(Bytes file, bool modern = false) {
  TDLLImage finder;
  finder.FStructAnalysis = true;
  finder.FModernImages = modern;
  finder.LoadFromBytes(std::move(file));
  Found found;
  for (int32_t i = 0; i < finder.CursorCount(); ++i) {
    TResource res;
    finder.GetCursor(i, res);
    found.cursors.push_back(res.Bytes());
  }
  for (int32_t i = 0; i < finder.IconCount(); ++i) {
    TResource res;
    finder.GetIcon(i, res);
    found.icons.push_back(res.Bytes());
  }
  return found;
}

Bytes FixtureBytes(const std::string& name) { return ReadWholeFile(test::Fixture(name)); }

// The image data of every image of an icon or cursor file, in file order.
std::vector<Bytes> ImagesOf(const std::string& file) {
  TResImage images;
  images.LoadFromFile(test::Fixture(file));
  std::vector<Bytes> out;
  for (size_t i = 0; i < images.Count(); ++i) {
    const ByteView data = GetResImageData(images.Items(i));
    out.emplace_back(data.Bytes(0, data.Size()), data.Bytes(0, data.Size()) + data.Size());
  }
  return out;
}

Bytes ImageDataOf(const Bytes& record) { return Bytes(record.begin() + 22, record.end()); }

Bytes Wrestool(const std::string& path, int type, int name) {
  return test::Capture("wrestool -x --raw --type=" + std::to_string(type) + " --name=" + std::to_string(name) +
                       " '" + path + "'");
}

size_t SectionHeaderOffset(const Bytes& file, const char* name) {
  const char* begin = reinterpret_cast<const char*>(file.data());
  const auto* at = std::search(begin, begin + std::min<size_t>(file.size(), 1024), name, name + 8);
  EXPECT_NE(at, begin + std::min<size_t>(file.size(), 1024)) << name;
  return static_cast<size_t>(at - begin);
}

TEST(PeAnalysis, EveryLanguageVersionOfEveryGroupImageIsARecord) {
  const Found found = Analyze(FixtureBytes("icons_two_languages.dll"));
  const std::vector<Bytes> three = ImagesOf("three.ico");
  ASSERT_EQ(found.icons.size(), 6u);
  EXPECT_TRUE(found.cursors.empty());
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(ImageDataOf(found.icons[i]), three[i % 3]) << i;
    EXPECT_EQ(found.icons[i], test::Record(kResIcon, three[i % 3])) << i;
  }
}

// Each cursor record keeps the hot spot its resource stores, the first 4 bytes of the
// RT_CURSOR data as wrestool extracts it; it is the one of the .CUR file the DLL was built from.
TEST(PeAnalysis, CursorsKeepTheirHotSpot) {
  const std::string dll = test::Fixture("cursors_and_icons.dll");
  const Found found = Analyze(ReadWholeFile(dll));
  ASSERT_EQ(found.cursors.size(), 2u);
  ASSERT_EQ(found.icons.size(), 3u);
  const char* const files[] = {"arrow.cur", "small.cur"};
  for (size_t i = 0; i < 2; ++i) {
    const Bytes raw = test::Capture("wrestool -x --raw --type=1 --name=" + std::to_string(i + 1) + " '" + dll + "'");
    ASSERT_GT(raw.size(), 4u) << i;
    const Bytes image = ImagesOf(files[i])[0];
    EXPECT_EQ(ImageDataOf(found.cursors[i]), image) << i;
    Bytes expected = test::Record(kResCursor, image);
    std::copy_n(raw.begin(), 4, expected.begin() + 10);
    EXPECT_EQ(found.cursors[i], expected) << i;
    TResImage cur;
    cur.LoadFromFile(test::Fixture(files[i]));
    EXPECT_EQ(ByteView(found.cursors[i]).U32(10), cur.Items(0).View().U32(10)) << i;
    EXPECT_NE(ByteView(found.cursors[i]).U32(10), 0u) << i;
  }
}

TEST(PeAnalysis, FilesThatYieldNothing) {
  const Bytes dll = FixtureBytes("cursors_and_icons.dll");
  const size_t rsrc = SectionHeaderOffset(dll, ".rsrc\0\0\0");
  Bytes renamed = dll;
  std::memcpy(&renamed[rsrc], ".rsrc2\0\0", 8);
  Bytes noMz = dll;
  noMz[0] = 'Z';
  Bytes farLfanew = dll;
  StoreU32(&farLfanew[60], static_cast<uint32_t>(dll.size()));
  Bytes negativeLfanew = dll;
  StoreU32(&negativeLfanew[60], 0xFFFFFFF0u);
  Bytes badSignature = dll;
  badSignature[ByteView(dll).U32(60) + 2] = 1;
  Bytes noSections = dll;
  StoreU16(&noSections[ByteView(dll).U32(60) + 6], 0);

  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"bitmaps only", FixtureBytes("bitmaps_only.dll")},
      {"resource section named .rsrc2", renamed},
      {"no MZ", noMz},
      {"e_lfanew past the end", farLfanew},
      {"negative e_lfanew", negativeLfanew},
      {"wrong NT signature", badSignature},
      {"no sections", noSections},
      {"an icon file", ReadWholeFile(test::Fixture("three.ico"))},
      {"empty", Bytes{}},
      {"MZ alone", Bytes{'M', 'Z'}},
  };
  for (const auto& c : cases) {
    const Found found = Analyze(c.file);
    EXPECT_TRUE(found.icons.empty() && found.cursors.empty()) << c.name;
  }
}

TEST(PeAnalysis, SectionNamesMatchWithoutRegardToCase) {
  Bytes dll = FixtureBytes("cursors_and_icons.dll");
  std::memcpy(&dll[SectionHeaderOffset(dll, ".rsrc\0\0\0")], ".RsRc\0\0\0", 8);
  EXPECT_EQ(Analyze(dll).icons.size(), 3u);
}

TEST(PeAnalysis, ResourceSectionAfterOtherSections) {
  const Found found = Analyze(FixtureBytes("five_sections.dll"));
  ASSERT_EQ(found.icons.size(), 1u);
  EXPECT_EQ(ImageDataOf(found.icons[0]), ImagesOf("red32_4bit.ico")[0]);
}

TEST(PeAnalysis, OnlyNumericTypesOneAndThreeAreRead) {
  // Named type and the IDs 257 and 259 hold icon files; only the RT_ICON is read.
  const Found found = Analyze(FixtureBytes("odd_types.dll"));
  ASSERT_EQ(found.icons.size(), 1u);
  EXPECT_EQ(ImageDataOf(found.icons[0]), ImagesOf("red32_4bit.ico")[0]);
  EXPECT_TRUE(found.cursors.empty());
}

// Finds the data entry whose RVA-based position is the given image.
TEST(PeAnalysis, TheDataEntrySizeIsIgnored) {
  Bytes dll = FixtureBytes("five_sections.dll");
  const Bytes image = ImagesOf("red32_4bit.ico")[0];
  // The data entry is the 16-byte record { RVA, 744, 0, 0 } just before the data.
  const Bytes size744 = {0xE8, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const auto at = std::search(dll.begin(), dll.end(), size744.begin(), size744.end());
  ASSERT_NE(at, dll.end());
  StoreU32(&*at, 100);
  const Found found = Analyze(dll);
  ASSERT_EQ(found.icons.size(), 1u);
  EXPECT_EQ(ImageDataOf(found.icons[0]), image);
}

TEST(PeAnalysis, TruncatedAndCorruptedFilesEndQuietly) {
  const Bytes dll = FixtureBytes("cursors_and_icons.dll");
  for (size_t size = 0; size < dll.size(); size += 97) {
    Bytes cut(dll.begin(), dll.begin() + static_cast<std::ptrdiff_t>(size));
    TDLLImage finder;
    finder.FStructAnalysis = true;
    try {
      finder.LoadFromBytes(cut);
    } catch (const EAbort&) {
      continue;
    }
    for (int32_t i = 0; i < finder.IconCount(); ++i) {
      TResource res;
      EXPECT_NO_THROW(finder.GetIcon(i, res));
    }
  }
  // Every byte of the resource directory flipped in turn: no crash, only quiet ends or the
  // range and overflow errors of an image that cannot be described.
  const size_t rsrc = ByteView(dll).U32(SectionHeaderOffset(dll, ".rsrc\0\0\0") + 20);
  for (size_t at = rsrc; at < rsrc + 512 && at < dll.size(); ++at) {
    Bytes bad = dll;
    bad[at] ^= 0xFF;
    try {
      Analyze(bad);
    } catch (const EAbort&) {
    } catch (const EIntOverflow&) {
    } catch (const ERangeError&) {
    }
  }
}

TEST(PeAnalysis, DirectoriesPointingIntoEachOtherEndTheFile) {
  // A root directory with 65535 + 65535 entries of type 3, each pointing back at the root:
  // the walk would visit 2^51 entries; it ends the file instead.
  Bytes file(4096, 0);
  file[0] = 'M';
  file[1] = 'Z';
  StoreU32(&file[60], 64);
  std::memcpy(&file[64], "PE\0\0", 4);
  StoreU16(&file[64 + 6], 1);
  const size_t section = 64 + 248;
  std::memcpy(&file[section], ".rsrc", 5);
  StoreU32(&file[section + 12], 0x1000);
  StoreU32(&file[section + 20], 1024);
  StoreU16(&file[1024 + 12], 0xFFFF);
  StoreU16(&file[1024 + 14], 0xFFFF);
  file.resize(1024 + 16 + 8 * 131070, 0);
  for (size_t i = 0; i < 131070; ++i) StoreU32(&file[1024 + 16 + 8 * i], 3);
  TDLLImage finder;
  finder.FStructAnalysis = true;
  EXPECT_THROW(finder.LoadFromBytes(file), EAbort);
}

// A tall image (194 x 313, info header height 626) stored as raw RT_ICON data, as an 8-bit and
// a 4-bit bitmap and as PNG: each is a record of its whole data as wrestool extracts it, its
// entry holding the width and 0 for the height no byte holds. The header search passes over them.
TEST(PeAnalysis, TallImagesAreRecordsOfTheirWholeData) {
  const std::string bitmaps = test::Fixture("tall_icons.dll");
  const Found found = Analyze(ReadWholeFile(bitmaps));
  ASSERT_EQ(found.icons.size(), 3u);
  EXPECT_EQ(ImageDataOf(found.icons[0]), ImagesOf("red32_4bit.ico")[0]);
  const struct {
    int name;
    size_t size;
    uint8_t colors;
  } tall[] = {{50, 40 + 1024 + 196 * 313 + 28 * 313, 0}, {51, 40 + 64 + 100 * 313 + 28 * 313, 16}};
  for (size_t i = 0; i < 2; ++i) {
    const Bytes raw = Wrestool(bitmaps, 3, tall[i].name);
    ASSERT_EQ(raw.size(), tall[i].size) << tall[i].name;
    const Bytes& record = found.icons[i + 1];
    EXPECT_EQ(ImageDataOf(record), raw) << tall[i].name;
    const Bytes entry = {194, 0, tall[i].colors, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(record.begin() + 6, record.begin() + 14), entry) << tall[i].name;
    EXPECT_EQ(ByteView(record).U32(14), raw.size()) << tall[i].name;
  }

  for (const char* name : {"tall_icons_png.dll", "tall_icons_png64.dll"}) {
    const std::string path = test::Fixture(name);
    const Found modern = Analyze(ReadWholeFile(path), true);
    ASSERT_EQ(modern.icons.size(), 3u) << name;
    EXPECT_EQ(modern.icons[0], found.icons[1]) << name;
    EXPECT_EQ(modern.icons[1], found.icons[2]) << name;
    const Bytes png = Wrestool(path, 3, 52);
    EXPECT_EQ(png, ReadWholeFile(test::Fixture("tall.png"))) << name;
    EXPECT_EQ(modern.icons[2], test::IconFile(kResIcon, {{png, 194, 0, 1, 32}})) << name;
  }

  for (const char* name : {"tall_icons.dll", "tall_icons_png.dll"}) {
    TDLLImage search;
    search.FHeaderSearch = true;
    search.FModernImages = true;
    EXPECT_NO_THROW(search.LoadFromFile(test::Fixture(name))) << name;
    EXPECT_EQ(search.IconCount(), std::string(name) == "tall_icons.dll" ? 1 : 0) << name;
  }
}

// Real Windows programs: the structure analysis finds the images wrestool lists, each the
// resource's data. Debian's python3-distlib ships launchers for 32-bit, 64-bit and ARM64.
TEST(PeAnalysis, RealLaunchersYieldEveryImageWrestoolLists) {
  const std::string folder = "/usr/lib/python3/dist-packages/distlib";
  size_t files = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    const std::string path = file.path().string();
    if (file.path().extension() != ".exe") continue;
    ++files;
    const std::string listing = test::CaptureText("wrestool -l '" + path + "'");
    const Found found = Analyze(ReadWholeFile(path), true);
    const auto count = [&listing](const std::string& type) {
      size_t n = 0;
      for (size_t at = listing.find(type); at != std::string::npos; at = listing.find(type, at + 1)) ++n;
      return n;
    };
    ASSERT_GT(count("--type=3 "), 0u) << path;
    EXPECT_EQ(found.icons.size(), count("--type=3 ")) << path;
    EXPECT_EQ(found.cursors.size(), count("--type=1 ")) << path;
    for (size_t i = 0; i < found.icons.size(); ++i) {
      EXPECT_EQ(ImageDataOf(found.icons[i]), Wrestool(path, 3, static_cast<int>(i + 1))) << path << " " << i;
    }
  }
  EXPECT_GE(files, 4u) << "python3-distlib's launchers";
}

TEST(PeAnalysis, HeaderSearchTakesPrecedence) {
  TDLLImage finder;
  finder.FHeaderSearch = true;
  finder.FStructAnalysis = true;
  finder.LoadFromBytes(FixtureBytes("cursors_and_icons.dll"));
  EXPECT_EQ(finder.CursorCount(), 0);  // the header search only ever finds icons
  EXPECT_GT(finder.IconCount(), 0);
}

}  // namespace
}  // namespace pictrove
