// The extraction driver over containers: members are files of their name and content, with
// their errors, cancel and warnings; standard input may be a container too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/streams.h"
#include "support/icon_bytes.h"
#include "support/recording_hooks.h"
#include "support/temp_dir.h"
#include "workflow/extraction_driver.h"
#include "workflow/parallel_loads.h"

namespace pictrove {
namespace {

using test::Bytes;

class ContainerMembersTest : public ::testing::Test {
 protected:
  test::TempDir dir;

  // A zip of the files, in the order given, made by zip in the work folder.
  std::string Zip(const std::string& name, const std::vector<std::string>& files, const std::string& flags = "") {
    std::string command = "cd '" + dir.Path() + "' && zip -q " + flags + " " + name;
    for (const std::string& file : files) command += " '" + file + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return dir / name;
  }

  // big.bin: 24 MiB with an icon image 20 MiB in, long to decompress and to search.
  void BigMember() {
    Bytes big(size_t{24} << 20, 0xAA);
    const Bytes image = test::ImageData(32, 4);
    std::copy(image.begin(), image.end(), big.begin() + (size_t{20} << 20));
    dir.Write("big.bin", big);
  }

  std::string Icon(const std::string& name) const {
    return dir.Write(name, test::IconFile(kResIcon, {{test::ImageData(32, 4), 32, 32}}));
  }

  static std::vector<std::string> Sources(const TLVItemList& items) {
    std::vector<std::string> sources;
    for (size_t i = 0; i < items.Count(); ++i) sources.push_back(items.Items(i).FName + " " + items.Items(i).FSource.str());
    return sources;
  }
};

// Cancels as soon as the list holds a row.
class CancelOnFirstRow : public IProgress {
 public:
  explicit CancelOnFirstRow(const TLVItemList& items) : items_(items) {}
  bool Cancelled() override { return items_.Count() > 0; }

 private:
  const TLVItemList& items_;
};

// The members are read on other threads while the driver makes rows: a cancel keeps the rows
// made before it, and nothing of the members after it (the large one is still being
// decompressed or searched, or waits) comes.
TEST_F(ContainerMembersTest, ACancelKeepsTheRowsBeforeItAndNothingAfter) {
  Icon("a.ico");
  BigMember();
  Icon("c.ico");
  const std::string zip = Zip("z.zip", {"a.ico", "big.bin", "c.ico"});
  TLVItemList items;
  CancelOnFirstRow progress(items);
  test::RecordingView view;
  ExtractionDriver driver(items, progress, view);
  driver.FOpenArchives = true;
  EXPECT_NO_THROW(driver.ExtractFileList({zip}));
  EXPECT_EQ(Sources(items), (std::vector<std::string>{"a(0) " + zip + "!/a.ico"}));
}

size_t Entries(const std::string& folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

// Read ahead on several threads and cancelled at the first row, while large members are being
// decompressed and searched: once the command is over, no thread or descriptor of its reading
// is left.
TEST_F(ContainerMembersTest, ACancelLeavesNoThreadOrDescriptorBehind) {
  Icon("a.ico");
  BigMember();
  std::filesystem::create_directories(dir / "in");
  for (int i = 0; i < 3; ++i) Zip("in/z" + std::to_string(i) + ".zip", {"a.ico", "big.bin"});
  ASSERT_EQ(std::system(("cd '" + dir.Path() + "' && tar cJf in/t.tar.xz big.bin a.ico").c_str()), 0);
  // Reads `path` as a drop with archives read, ahead on two threads.
  const auto readAhead = [](TLVItemList& items, IProgress& progress, const std::string& path, bool driverReads) {
    test::RecordingView view;
    ExtractionDriver driver(items, progress, view);
    driver.FOpenArchives = true;
    ParallelLoads loads(2, driver.Settings(), driverReads);
    loads.PlanDrop({path});
    driver.Loads = &loads;
    EXPECT_NO_THROW(driver.FileDrop({path}));
  };
  {
    // What the process starts once and keeps (the container module, a sanitizer's own thread)
    // is there before the counts.
    TLVItemList items;
    test::RecordingProgress progress;
    readAhead(items, progress, dir / "a.ico", true);
  }
  const size_t threads = Entries("/proc/self/task");
  const size_t descriptors = Entries("/proc/self/fd");
  for (const bool driverReads : {true, false}) {
    TLVItemList items;
    CancelOnFirstRow progress(items);
    readAhead(items, progress, dir / "in", driverReads);
    EXPECT_EQ(items.Count(), 1u);
    EXPECT_EQ(Entries("/proc/self/task"), threads) << driverReads;
    EXPECT_EQ(Entries("/proc/self/fd"), descriptors) << driverReads;
  }
}

// A member's error is the error of a file of that path: with a handler the command goes on
// with the next member; warnings reach their own hook.
TEST_F(ContainerMembersTest, MemberErrorsAndWarningsNameTheMember) {
  EXPECT_EQ(std::system(("cp '" + test::Fixture("modern.dll") + "' '" + dir / "modern.dll" + "'").c_str()), 0);
  Icon("b.ico");
  Zip("z.zip", {"modern.dll", "b.ico"});
  Icon("secret.ico");
  const std::string zip = Zip("z.zip", {"secret.ico"}, "-P pw");
  TLVItemList items;
  test::RecordingProgress progress;
  test::RecordingView view;
  ExtractionDriver driver(items, progress, view);
  driver.FOpenArchives = true;
  driver.FBmpHdrSearch = false;
  driver.FDLL32Analize = true;
  std::vector<std::string> events;
  driver.OnFileError = [&](const std::string& path, const std::exception&) {
    events.push_back("error " + path);
    return true;
  };
  driver.OnWarning = [&](const std::string& source, const std::string& reason) { events.push_back(source + ": " + reason); };
  driver.ExtractFileList({zip});
  EXPECT_EQ(events, (std::vector<std::string>{"error " + zip + "!/modern.dll", zip + "!/secret.ico: encrypted; passed over"}));
  EXPECT_EQ(Sources(items), (std::vector<std::string>{"modern(0) " + zip + "!/modern.dll", "b(0) " + zip + "!/b.ico"}));
  // Without the switch the zip is a file as before.
  TLVItemList plain;
  ExtractionDriver before(plain, progress, view);
  before.FBmpHdrSearch = false;
  before.FDLL32Analize = true;
  before.ExtractFileList({zip});
  EXPECT_EQ(plain.Count(), 0u);
}

TEST_F(ContainerMembersTest, StandardInputMayBeAContainer) {
  Icon("a.ico");
  const std::string zip = Zip("z.zip", {"a.ico"});
  TLVItemList items;
  test::RecordingProgress progress;
  test::RecordingView view;
  ExtractionDriver driver(items, progress, view);
  driver.FOpenArchives = true;
  driver.ReadStandardInput = [&] { return ReadWholeFile(zip); };
  driver.ExtractFileList({"-"});
  EXPECT_EQ(Sources(items), (std::vector<std::string>{"a(0) stdin!/a.ico"}));
}

}  // namespace
}  // namespace pictrove
