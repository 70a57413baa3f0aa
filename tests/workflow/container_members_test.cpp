// The extraction driver over containers: members are files of their name and content, with
// their errors, cancel and warnings; standard input may be a container too.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/streams.h"
#include "support/icon_bytes.h"
#include "support/recording_hooks.h"
#include "support/temp_dir.h"
#include "workflow/extraction_driver.h"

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

  std::string Icon(const std::string& name) const {
    return dir.Write(name, test::IconFile(kResIcon, {{test::ImageData(32, 4), 32, 32}}));
  }

  static std::vector<std::string> Sources(const TLVItemList& items) {
    std::vector<std::string> sources;
    for (size_t i = 0; i < items.Count(); ++i) sources.push_back(items.Items(i).FName + " " + items.Items(i).FSource.str());
    return sources;
  }
};

class CancelOnAsking : public IProgress {
 public:
  explicit CancelOnAsking(int from) : from_(from) {}
  bool Cancelled() override { return ++asked_ >= from_; }

 private:
  int from_;
  int asked_ = 0;
};

// Asked before the file, before each member, then every 4 MiB decompressed: the cancel comes
// inside the large member, which adds nothing; the member before it keeps its row.
TEST_F(ContainerMembersTest, ACancelWhileAMemberIsDecompressedKeepsNothingOfIt) {
  Icon("a.ico");
  Bytes big(size_t{24} << 20, 0xAA);
  const Bytes image = test::ImageData(32, 4);
  std::copy(image.begin(), image.end(), big.begin() + (size_t{20} << 20));
  dir.Write("big.bin", big);
  Icon("c.ico");
  const std::string zip = Zip("z.zip", {"a.ico", "big.bin", "c.ico"});
  TLVItemList items;
  CancelOnAsking progress(4);
  test::RecordingView view;
  ExtractionDriver driver(items, progress, view);
  driver.FOpenArchives = true;
  EXPECT_NO_THROW(driver.ExtractFileList({zip}));
  EXPECT_EQ(Sources(items), (std::vector<std::string>{"a(0) " + zip + "!/a.ico"}));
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
