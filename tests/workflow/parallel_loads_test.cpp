#include "workflow/parallel_loads.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/icon_bytes.h"
#include "support/recording_hooks.h"
#include "support/temp_dir.h"
#include "workflow/extraction_driver.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Everything a command leaves behind: its rows, its status texts and the error that ended it.
struct Outcome {
  std::vector<std::string> rows;  // name, source and record bytes of each row
  std::vector<std::string> statusTexts;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

Outcome RunDrop(const std::vector<std::string>& names, unsigned jobs, bool structAnalysis = false,
                bool driverReads = true) {
  TLVItemList items;
  test::RecordingProgress progress;
  test::RecordingView view;
  ExtractionDriver driver(items, progress, view);
  driver.FBmpHdrSearch = !structAnalysis;
  driver.FDLL32Analize = structAnalysis;
  std::optional<ParallelLoads> loads;
  if (jobs > 0) {
    loads.emplace(jobs, LoadSettings{driver.FBmpHdrSearch, driver.FDLL32Analize}, driverReads);
    loads->PlanDrop(names);
    driver.Loads = &*loads;
  }
  Outcome outcome;
  try {
    driver.FileDrop(names);
  } catch (const std::exception& error) {
    outcome.error = error.what();
  }
  for (size_t i = 0; i < items.Count(); ++i) {
    const TLVItem& item = items.Items(i);
    const Bytes& bytes = item.FResource->Bytes();
    outcome.rows.push_back(item.FName + "|" + item.FSource.str() + "|" + std::string(bytes.begin(), bytes.end()));
  }
  outcome.statusTexts = view.statusTexts;
  return outcome;
}

// A tree of icon files, blobs with images at aligned offsets, blobs without any, empty
// files, a PE file and, deep inside, an icon file that cannot be opened, which ends the run.
void MakeMixedTree(const test::TempDir& dir, bool withBrokenFile) {
  for (int i = 0; i < 60; ++i) {
    const std::string folder = "tree/d" + std::to_string(i % 4) + "/";
    const auto seed = static_cast<uint8_t>(i);
    switch (i % 5) {
      case 0: dir.Write(folder + "i" + std::to_string(i) + ".ico", test::IconFile(kResIcon, {{test::ImageData(16, 4, seed), 16, 16}, {test::ImageData(32, 8, seed), 32, 32}})); break;
      case 1: {
        Bytes blob(4 * (i + 1), 0xAA);
        for (int k = 0; k < i % 3 + 1; ++k) PutBytes(blob, ByteView(test::ImageData(16, 1, seed)));
        dir.Write(folder + "b" + std::to_string(i) + ".bin", blob);
        break;
      }
      case 2: dir.Write(folder + "n" + std::to_string(i) + ".dat", Bytes(100 + i, seed)); break;
      case 3: dir.Write(folder + "e" + std::to_string(i), Bytes{}); break;
      default: fs::copy_file(test::Fixture("cursors_and_icons.dll"), dir / (folder + "p" + std::to_string(i) + ".dll"));
    }
  }
  if (withBrokenFile) fs::create_symlink(dir / "nowhere", dir / "tree/d2/broken.ico");
}

TEST(ParallelLoads, RowsStatusAndErrorsEqualAOneByOneRun) {
  for (const bool broken : {false, true}) {
    test::TempDir dir;
    MakeMixedTree(dir, broken);
    const std::string loose = dir.Write("loose.ico", test::IconFile(kResIcon, {{test::ImageData(48, 4), 48, 48}}));
    // Each folder is a command of its own, in order: the broken file in d2 ends the drop
    // after the rows of d0 and d1.
    const std::vector<std::string> names = {loose, dir / "tree/d0", dir / "tree/d1", dir / "tree/d2",
                                            dir / "tree/d3", dir / "tree/d1"};
    for (const bool pe : {false, true}) {
      const Outcome one = RunDrop(names, 0, pe);
      EXPECT_FALSE(one.rows.empty());
      EXPECT_EQ(one.error.empty(), !broken);
      for (const auto& [jobs, driverReads] : {std::pair{1u, true}, {4u, true}, {2u, false}}) {
        const Outcome many = RunDrop(names, jobs, pe, driverReads);
        EXPECT_TRUE(many == one) << "jobs " << jobs << " driver reads " << driverReads << " pe " << pe
                                 << " broken " << broken << ": "
                                 << many.rows.size() << " rows, want " << one.rows.size() << "; error '"
                                 << many.error << "', want '" << one.error << "'";
      }
    }
  }
}

TEST(ParallelLoads, AFileOutsideThePlanIsReadWhenTheDriverReachesIt) {
  test::TempDir dir;
  const std::string planned = dir.Write("a.ico", test::IconFile(kResIcon, {{test::ImageData(16, 4), 16, 16}}));
  const std::string other = dir.Write("b.ico", test::IconFile(kResIcon, {{test::ImageData(32, 4), 32, 32}}));
  ParallelLoads loads(2, LoadSettings{});
  loads.PlanDrop({planned});
  const LoadedFile first = loads.Take(other, ReaderKind::IconFile, LoadSettings{}, {});
  ASSERT_EQ(first.records.size(), 1u);
  EXPECT_EQ(GetResWidth(*first.records[0]), 32);
  const LoadedFile second = loads.Take(planned, ReaderKind::IconFile, LoadSettings{}, {});
  ASSERT_EQ(second.records.size(), 1u);
  EXPECT_EQ(GetResWidth(*second.records[0]), 16);
}

// Waiting for a file, the driver's cancel check is asked, so that a window stays live; once it
// says cancel, a file for the image finder comes back cancelled with nothing in it, whether a
// worker or the driver was reading it.
TEST(ParallelLoads, CancelWhileWaitingForAFileGivesItUp) {
  test::TempDir dir;
  // Every aligned word holds 40, the start of an info header: a slow search.
  Bytes big(48 << 20, 0);
  for (size_t i = 0; i < big.size(); i += 4) big[i] = 40;
  PutBytes(big, ByteView(test::ImageData(32, 4)));
  const std::string path = dir.Write("big.bin", big);
  // Without driverReads the file is a worker's for certain.
  for (const bool driverReads : {true, false}) {
    ParallelLoads loads(1, LoadSettings{}, driverReads);
    loads.PlanDrop({path});
    int asked = 0;
    const LoadedFile file = loads.Take(path, ReaderKind::AnyFile, LoadSettings{}, [&] {
      ++asked;
      return true;
    });
    EXPECT_GT(asked, 0);
    EXPECT_TRUE(file.records.empty());
    ASSERT_TRUE(file.error);
    EXPECT_THROW(std::rethrow_exception(file.error), ECancel);
  }
}

}  // namespace
}  // namespace pictrove
