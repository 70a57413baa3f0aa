#include "workflow/extraction_driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>

#include "support/icon_bytes.h"
#include "support/recording_hooks.h"
#include "support/temp_dir.h"
#include "workflow/extraction_options.h"
#include "workflow/parallel_loads.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

class ExtractionDriverTest : public ::testing::Test {
 protected:
  TLVItemList items;
  test::RecordingProgress progress;
  test::RecordingView view;
  ExtractionDriver driver{items, progress, view};
  test::TempDir dir;

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (size_t i = 0; i < items.Count(); ++i) names.push_back(items.Items(i).FName);
    return names;
  }

  // An .ico file of `count` 16 x 16 images.
  std::string IconFile(const std::string& name, int count) const {
    std::vector<test::FileImage> images;
    for (int i = 0; i < count; ++i) images.push_back({test::ImageData(16, 4, static_cast<uint8_t>(i)), 16, 16});
    return dir.Write(name, test::IconFile(kResIcon, images));
  }

  // Any file with one icon image for the header search, at offset 8.
  std::string BlobWithIcon(const std::string& name) const {
    Bytes bytes(8, 0xAA);
    const Bytes image = test::ImageData(32, 4);
    bytes.insert(bytes.end(), image.begin(), image.end());
    return dir.Write(name, bytes);
  }
};

TEST_F(ExtractionDriverTest, RowsAreNamedAfterTheirFileAndNumberedWithinIt) {
  const std::string ab = IconFile("a.b.ico", 2);
  const std::string readme = BlobWithIcon("README");
  const std::string hidden = BlobWithIcon(".hidden");
  driver.ExtractFileList({ab, readme, ab, hidden});
  EXPECT_EQ(Names(), (std::vector<std::string>{"a(0)", "a(1)", "README(0)", "a(0)", "a(1)", "(0)"}));
  EXPECT_EQ(items.Items(2).FSource, readme);
  EXPECT_EQ(items.Items(1).FImageIndex, 1);
  EXPECT_EQ(progress.counters, (std::vector<int>{1, 2, 1, 1, 2, 1}));
  EXPECT_EQ(view.refreshes, (std::vector<size_t>{6}));
  EXPECT_EQ(progress.shows, 1);
  EXPECT_EQ(progress.closes, 1);
  EXPECT_EQ(view.begins, 1);
  EXPECT_EQ(view.ends, 1);
  EXPECT_EQ(view.statusTexts.front(), "Total Item = 0 Now Checking = " + ab);
  EXPECT_EQ(view.statusTexts[1], "Total Item = 2 Now Checking = " + readme);
}

TEST_F(ExtractionDriverTest, CursorsComeFirstAndTheNumberingRunsOn) {
  driver.FBmpHdrSearch = false;
  driver.FDLL32Analize = true;
  const std::string dll = test::Fixture("cursors_and_icons.dll");
  driver.ExtractFileList({dll});
  EXPECT_EQ(Names(), (std::vector<std::string>{"cursors_and_icons(0)", "cursors_and_icons(1)", "cursors_and_icons(2)",
                                               "cursors_and_icons(3)", "cursors_and_icons(4)"}));
  EXPECT_EQ(GetResType(*items.Items(1).FResource), kResCursor);
  EXPECT_EQ(GetResType(*items.Items(2).FResource), kResIcon);
}

TEST_F(ExtractionDriverTest, BothMethodsOffStillReadsIconFiles) {
  driver.FBmpHdrSearch = false;
  driver.FDLL32Analize = false;
  driver.ExtractFileList({test::Fixture("cursors_and_icons.dll"), BlobWithIcon("x.bin"), IconFile("i.ico", 1)});
  EXPECT_EQ(Names(), (std::vector<std::string>{"i(0)"}));
}

TEST_F(ExtractionDriverTest, DispatchByExtensionDiffersBetweenAFileListAndAWalk) {
  // An icon file named .png: the file list reads it with the icon-file reader; in a walk it
  // goes to the general reader, whose header search does not find the unaligned image.
  const std::string png = IconFile("tree/pic.png", 1);
  driver.ExtractFileList({png});
  EXPECT_EQ(items.Count(), 1u);
  items.Clear();
  driver.ExtractDirectoryTree(dir / "tree");
  EXPECT_EQ(items.Count(), 0u);
  EXPECT_EQ(view.statusTexts.back(), "Total Item = 0 Now Checking = " + png);
}

TEST_F(ExtractionDriverTest, WalkTakesHiddenFilesAndSubfoldersButNoFolderLinksOrSpecialFiles) {
  IconFile("tree/.hidden.ico", 1);
  IconFile("tree/sub/.deeper/x.CUR.ico", 2);
  BlobWithIcon("tree/sub/blob.dat");
  fs::create_directory_symlink(dir / "tree", dir / "tree/sub/loop");
  fs::create_directory_symlink(dir / "tree/sub", dir / "tree/folder.ico");  // not an icon file
  fs::create_symlink(dir / "tree/sub/blob.dat", dir / "tree/link.dat");
  ASSERT_EQ(::mkfifo((dir / "tree/fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "tree/empty");
  driver.ExtractDirectoryTree(dir / "tree");
  std::vector<std::string> names = Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"(0)", "blob(0)", "link(0)", "x(0)", "x(1)"}));
  EXPECT_EQ(progress.shows, 1);
  EXPECT_EQ(view.refreshes, (std::vector<size_t>{5}));
}

TEST_F(ExtractionDriverTest, DropExtractsFoldersFirstThenTheFilesTogether) {
  const std::string first = IconFile("first.ico", 1);
  IconFile("folder/inside.ico", 1);
  const std::string last = BlobWithIcon("last.bin");
  driver.FileDrop({first, dir / "folder", last, dir / "missing"});
  EXPECT_EQ(Names(), (std::vector<std::string>{"inside(0)", "first(0)", "last(0)"}));
  EXPECT_EQ(progress.shows, 2);
  EXPECT_EQ(view.refreshes, (std::vector<size_t>{1, 3}));
}

TEST_F(ExtractionDriverTest, CancelKeepsTheRowInHandAndReadsNoFurtherFile) {
  progress.cancelAfterRows = 3;
  const std::string a = IconFile("a.ico", 2);
  const std::string b = BlobWithIcon("b.bin");
  const std::string c = IconFile("c.ico", 1);
  EXPECT_NO_THROW(driver.ExtractFileList({a, b, c}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"a(0)", "a(1)", "b(0)"}));
  EXPECT_EQ(view.refreshes, (std::vector<size_t>{3}));
  EXPECT_EQ(progress.closes, 1);

  // Cancel inside an icon file ends the command quietly too.
  items.Clear();
  progress.rows = 0;
  progress.cancelAfterRows = 1;
  EXPECT_NO_THROW(driver.ExtractFileList({a, c}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"a(0)"}));
}

TEST_F(ExtractionDriverTest, CancelInAWalkStopsTheWalkAndTheDrop) {
  progress.cancelAfterRows = 1;
  IconFile("tree/one.ico", 1);
  IconFile("tree/two.ico", 1);
  const std::string later = IconFile("later.ico", 1);
  driver.FileDrop({dir / "tree", later});
  EXPECT_EQ(items.Count(), 1u);
  EXPECT_EQ(progress.shows, 1);
}

// The status line may hold texts back while files go by; the one set last is shown at the end
// of each folder, of a file list and of the command, and so is the counter.
TEST_F(ExtractionDriverTest, TheLatestStatusIsShownAtTheEndOfEachFolderAndCommand) {
  IconFile("tree/a/1.ico", 1);
  IconFile("tree/a/2.ico", 1);
  IconFile("tree/b/3.ico", 1);
  driver.ExtractDirectoryTree(dir / "tree");
  ASSERT_EQ(view.statusTexts.size(), 3u);
  // The walk takes the folders in the file system's order: the first has one or two files.
  const size_t first = view.statusTexts[0].find("/a/") != std::string::npos ? 2 : 1;
  EXPECT_EQ(view.flushedAt, (std::vector<size_t>{first, 3, 3, 3}));  // a, b, tree, command

  view.statusTexts.clear();
  view.flushedAt.clear();
  progress.counterFlushes = 0;
  driver.ExtractFileList({IconFile("x.ico", 2), IconFile("y.ico", 1)});
  EXPECT_EQ(view.flushedAt, (std::vector<size_t>{2, 2}));  // the list, the command
  EXPECT_EQ(progress.counterFlushes, 2);
}

// A copy of the five-section DLL whose icon image data begins like a PNG file.
Bytes DllWithPngIcon() {
  Bytes dll = ReadWholeFile(test::Fixture("five_sections.dll"));
  const Bytes header = test::InfoHeader(32, 64, 4);
  const auto at = std::search(dll.begin(), dll.end(), header.begin(), header.begin() + 16);
  EXPECT_NE(at, dll.end());
  const uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R'};
  std::copy(std::begin(png), std::end(png), at);
  return dll;
}

TEST_F(ExtractionDriverTest, AnImageThatCannotBeDescribedEndsTheCommand) {
  driver.FBmpHdrSearch = false;
  driver.FDLL32Analize = true;
  const std::string before = IconFile("before.ico", 1);
  const std::string bad = dir.Write("bad.dll", DllWithPngIcon());
  const std::string after = IconFile("after.ico", 1);
  try {
    driver.ExtractFileList({before, bad, after});
    FAIL();
  } catch (const EIntOverflow& error) {
    EXPECT_EQ(error.Cause(), kPngImageCause);  // the image data is PNG
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"before(0)"}));
  EXPECT_EQ(progress.closes, 1);
  EXPECT_EQ(view.ends, 1);
  EXPECT_EQ(view.refreshes, (std::vector<size_t>{1}));
}

TEST_F(ExtractionDriverTest, MalformedAndUnreadableFilesEndQuietly) {
  driver.FBmpHdrSearch = false;
  driver.FDLL32Analize = true;
  Bytes truncated = ReadWholeFile(test::Fixture("cursors_and_icons.dll"));
  // Cut inside the root resource directory, which starts at 0x800 in this file.
  ASSERT_EQ(ByteView(truncated).U32(0x800 + 12), 0x00040000u);  // four ID entries
  truncated.resize(0x800 + 20);
  driver.ExtractFileList({dir.Write("half.dll", truncated), dir / "missing.exe", dir.Path(), IconFile("ok.ico", 1)});
  EXPECT_EQ(Names(), (std::vector<std::string>{"ok(0)"}));
}

TEST_F(ExtractionDriverTest, WhatIsPassedOverQuietlyCanBeHeard) {
  std::vector<std::string> heard;
  driver.OnPassedOver = [&](const std::string& path, const std::string& reason) { heard.push_back(path + ": " + reason); };
  IconFile("tree/a.ico", 1);
  fs::create_directory_symlink(dir / "tree", dir / "tree/loop.cur");
  ASSERT_EQ(::mkfifo((dir / "tree/fifo").c_str(), 0600), 0);
  dir.Write("tree/cut.exe", {'M', 'Z'});
  driver.FBmpHdrSearch = false;
  driver.FDLL32Analize = true;
  driver.ExtractDirectoryTree(dir / "tree");
  std::sort(heard.begin(), heard.end());
  EXPECT_EQ(heard, (std::vector<std::string>{dir / "tree/fifo: not a regular file", dir / "tree/loop.cur: a link to a folder"}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"a(0)"}));
}

TEST_F(ExtractionDriverTest, AnIconFileThatCannotBeOpenedEndsTheCommandWithItsMessage) {
  const std::string missing = dir / "missing.ico";
  const std::string a = IconFile("a.ico", 1);
  const std::string b = IconFile("b.ico", 1);
  try {
    driver.ExtractFileList({a, missing, b});
    FAIL();
  } catch (const EFOpenError& error) {
    EXPECT_EQ(std::string(error.what()), "ファイル " + missing + " は開けません");
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"a(0)"}));
}

TEST_F(ExtractionDriverTest, AFileErrorHandlerLetsTheCommandGoOn) {
  std::vector<std::string> failed;
  driver.OnFileError = [&](const std::string& path, const std::exception&) {
    failed.push_back(path);
    return true;
  };
  const std::string missing = dir / "missing.ico";
  IconFile("tree/a.ico", 1);
  driver.FBmpHdrSearch = false;
  driver.FDLL32Analize = true;
  dir.Write("tree/bad.dll", DllWithPngIcon());
  driver.ExtractFileList({missing, IconFile("b.ico", 1)});
  driver.ExtractDirectoryTree(dir / "tree");
  EXPECT_EQ(failed, (std::vector<std::string>{missing, dir / "tree/bad.dll"}));
  EXPECT_EQ(items.Count(), 2u);
}

}  // namespace
}  // namespace pictrove

namespace pictrove {
namespace {

// Answers the cancel question true from its `from`-th asking on.
class CancelOnAsking : public IProgress {
 public:
  explicit CancelOnAsking(int from) : from_(from) {}
  bool Cancelled() override { return ++asked_ >= from_; }

 private:
  int from_;
  int asked_ = 0;
};

// A big file is cancelled by its search, a small one (which the search never asks about) by
// the check once it is read: either way nothing of it is kept and no further file is read.
TEST(ExtractionDriverCancel, ACancelWhileAFileIsReadKeepsNothingOfIt) {
  test::TempDir dir;
  const Bytes image = test::ImageData(32, 4);
  for (const size_t size : {size_t{12} << 20, size_t{4096}}) {
    Bytes blob(size, 0xAA);
    std::copy(image.begin(), image.end(), blob.begin() + static_cast<std::ptrdiff_t>(size / 4));
    const std::string a = dir.Write("a.ico", test::IconFile(kResIcon, {{image, 32, 32}}));
    const std::string b = dir.Write("blob.bin", blob);
    const std::string c = dir.Write("c.ico", test::IconFile(kResIcon, {{image, 32, 32}}));
    TLVItemList items;
    // Asked before a, after its row, before blob.bin, then by the search at 4 MiB or once the
    // small file is read.
    CancelOnAsking progress(4);
    test::RecordingView view;
    ExtractionDriver driver(items, progress, view);
    EXPECT_NO_THROW(driver.ExtractFileList({a, b, c}));
    ASSERT_EQ(items.Count(), 1u) << size;
    EXPECT_EQ(items.Items(0).FName, "a(0)");
    EXPECT_EQ(view.refreshes, (std::vector<size_t>{1}));
  }
}

// The modern-images switch reaches both readers, and the rows keep their records' PNG kind.
TEST(ExtractionDriverModern, TheSwitchReachesBothReaders) {
  for (const bool modern : {false, true}) {
    TLVItemList items;
    test::RecordingProgress progress;
    test::RecordingView view;
    ExtractionDriver driver{items, progress, view};
    driver.FBmpHdrSearch = false;
    driver.FDLL32Analize = true;
    driver.FModernImages = modern;
    driver.ExtractFileList({test::Fixture("modern.ico"), test::Fixture("modern64.dll")});
    std::vector<std::string> rows;
    for (size_t i = 0; i < items.Count(); ++i) {
      const TResource& res = *items.Items(i).FResource;
      rows.push_back(items.Items(i).FName + (res.FPngImage ? " png" : ""));
    }
    const std::vector<std::string> want =
        modern ? std::vector<std::string>{"modern(0)", "modern(1)", "modern(2) png", "modern(3) png", "modern64(0)",
                                          "modern64(1) png", "modern64(2)", "modern64(3)", "modern64(4) png",
                                          "modern64(5) png"}
               : std::vector<std::string>{"modern(0)", "modern(1)", "modern(2)", "modern(3)"};
    EXPECT_EQ(rows, want) << modern;
  }
}

TEST(ExtractionDriverModern, TheStoredOptionTurnsTheSwitchOn) {
  TOptionValues options;
  options.FBmpHdrSearch = false;
  options.FDLL32Analize = true;
  for (const bool modern : {false, true}) {
    options.FModernImages = modern;
    TLVItemList items;
    IProgress progress;
    IRowView view;
    ExtractionDriver driver(items, progress, view);
    ApplyExtractionOptions(options, driver);
    driver.ExtractFileList({test::Fixture("modern64.dll")});
    EXPECT_EQ(items.Count(), modern ? 6u : 0u);
  }
}

// A tree of 1,100 one-letter folders, walked by the driver and read ahead by the planning walk,
// in a child process allowed 256 open files: each walk would need one per level if it kept the
// folders open while it descends.
TEST(ExtractionDriverDeepTrees, ATreeDeeperThanTheOpenFileLimitIsWalkedToItsEnd) {
  test::TempDir dir;
  std::string deepest = dir.Path();
  for (int level = 0; level < 1100; ++level) fs::create_directory(deepest += "/a");
  WriteWholeFile(deepest + "/deep.ico", ByteView(test::IconFile(kResIcon, {{test::ImageData(16, 4), 16, 16}})));
  const auto walk = [&] {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = 256;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    TLVItemList items;
    IProgress progress;
    IRowView view;
    ExtractionDriver driver(items, progress, view);
    bool passedOver = false;
    driver.OnPassedOver = [&](const std::string&, const std::string& reason) {
      std::fprintf(stderr, "passed over: %s\n", reason.c_str());
      passedOver = true;
    };
    ParallelLoads loads(2, LoadSettings{});
    loads.PlanDrop({dir.Path()});
    driver.Loads = &loads;
    driver.FileDrop({dir.Path()});
    for (size_t i = 0; i < items.Count(); ++i) std::fprintf(stderr, "row %s\n", items.Items(i).FName.c_str());
    return items.Count() == 1 && !passedOver;
  };
  EXPECT_EXIT(std::exit(walk() ? 0 : 1), ::testing::ExitedWithCode(0), "row deep\\(0\\)");
  // Removed from the bottom up: removing the tree whole would hold a folder open per level.
  fs::remove(deepest + "/deep.ico");
  for (; deepest.size() > dir.Path().size(); deepest.resize(deepest.size() - 2)) fs::remove(deepest);
}

// A chain of folders of 200-letter names under `root`, deep enough that its far end lies just
// short of the longest path the system opens. Entries made at the far end are removed with the
// chain, through folder handles, as their paths cannot be opened.
class LongChain {
 public:
  explicit LongChain(const std::string& root) : path_(root) {
    handles_.push_back(::open(root.c_str(), O_RDONLY | O_DIRECTORY));
    while (path_.size() + 201 < PATH_MAX - 40) {
      const std::string name(200, static_cast<char>('a' + names_.size()));
      ::mkdirat(handles_.back(), name.c_str(), 0700);
      handles_.push_back(::openat(handles_.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
      names_.push_back(name);
      path_ += "/" + name;
    }
  }
  ~LongChain() {
    for (const std::string& name : files_) ::unlinkat(handles_.back(), name.c_str(), 0);
    for (const std::string& name : folders_) ::unlinkat(handles_.back(), name.c_str(), AT_REMOVEDIR);
    for (size_t i = names_.size(); i-- > 0;) ::unlinkat(handles_[i], names_[i].c_str(), AT_REMOVEDIR);
    for (const int handle : handles_) ::close(handle);
  }
  LongChain(const LongChain&) = delete;
  LongChain& operator=(const LongChain&) = delete;

  // The path of an entry at the far end named `name`.
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  // A name that makes an entry's path at the far end `length` bytes long.
  std::string NameOfLength(size_t length, char letter, const std::string& ending = "") const {
    return std::string(length - path_.size() - 1 - ending.size(), letter) + ending;
  }
  void WriteFile(const std::string& name, const Bytes& bytes) {
    const int handle = ::openat(handles_.back(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(handle, 0) << name;
    ASSERT_EQ(::write(handle, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(handle);
    files_.push_back(name);
  }
  void MakeFolder(const std::string& name) {
    ASSERT_EQ(::mkdirat(handles_.back(), name.c_str(), 0700), 0);
    folders_.push_back(name);
  }

 private:
  std::string path_;
  std::vector<int> handles_;
  std::vector<std::string> names_;
  std::vector<std::string> files_;
  std::vector<std::string> folders_;
};

// Icon files at the far end are read while their path fits; one a byte longer is passed over
// instead of ending the walk, and so is a folder whose entries' paths could not fit.
TEST_F(ExtractionDriverTest, PathsLongerThanTheSystemOpensArePassedOver) {
  constexpr size_t kLongest = PATH_MAX - 1;
  const Bytes icon = test::IconFile(kResIcon, {{test::ImageData(16, 4), 16, 16}});
  IconFile("tree/top.ico", 1);
  LongChain chain(dir / "tree");
  const std::string fits = chain.NameOfLength(kLongest, 'f', ".ico");
  const std::string tooLong = chain.NameOfLength(kLongest + 1, 'z', ".ico");
  const std::string folder = chain.NameOfLength(kLongest, 'y');  // its entries would be longer
  chain.WriteFile(fits, icon);
  chain.WriteFile(tooLong, icon);
  chain.MakeFolder(folder);
  std::vector<std::string> heard;
  driver.OnPassedOver = [&](const std::string& path, const std::string& reason) { heard.push_back(path + ": " + reason); };
  EXPECT_NO_THROW(driver.ExtractDirectoryTree(dir / "tree"));
  std::vector<std::string> names = Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{fits.substr(0, fits.size() - 4) + "(0)", "top(0)"}));
  std::sort(heard.begin(), heard.end());
  EXPECT_EQ(heard, (std::vector<std::string>{chain.Path(folder) + ": File name too long",
                                             chain.Path(tooLong) + ": File name too long"}));
}

}  // namespace
}  // namespace pictrove
