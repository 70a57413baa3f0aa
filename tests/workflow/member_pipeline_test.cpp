// A container's members reach the driver in the container's order whoever decompresses and
// searches them; the driver's cancel abandons the rest; the pipeline the driver waits for goes
// on whatever the process's budget holds.
#include "workflow/member_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "resource/member_source.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

class MemberPipelineTest : public ::testing::Test {
 protected:
  test::TempDir dir;

  // A pipeline over a zip of `count` members m0 … of `size` bytes each.
  std::shared_ptr<MemberPipeline> Pipeline(int count, size_t size = 1000) {
    std::string command = "cd '" + dir.Path() + "' && zip -q0 z.zip";
    for (int i = 0; i < count; ++i) {
      dir.Write("m" + std::to_string(i), std::vector<uint8_t>(size, static_cast<uint8_t>(i)));
      command += " m" + std::to_string(i);
    }
    EXPECT_EQ(std::system(command.c_str()), 0);
    auto source = std::make_unique<MemberSource>();
    EXPECT_TRUE(source->OpenFile(dir / "z.zip", "z.zip"));
    return std::make_shared<MemberPipeline>(std::move(source), "z.zip", LoadSettings{});
  }

  static std::vector<std::string> Expected(int count) {
    std::vector<std::string> sources;
    for (int i = 0; i < count; ++i) sources.push_back("z.zip!/m" + std::to_string(i));
    return sources;
  }
};

TEST_F(MemberPipelineTest, MembersComeInOrderWhoeverWorksOnThem) {
  const std::shared_ptr<MemberPipeline> pipeline = Pipeline(60);
  std::atomic<bool> stop{false};
  std::vector<std::thread> helpers;
  for (int i = 0; i < 3; ++i) {
    helpers.emplace_back([&] {
      while (!stop) {
        if (!pipeline->RunOne()) std::this_thread::yield();
      }
    });
  }
  std::vector<std::string> sources;
  while (std::optional<LoadedMember> member = pipeline->Next({}, /*help=*/false)) sources.push_back(member->source);
  stop = true;
  for (std::thread& helper : helpers) helper.join();
  EXPECT_EQ(sources, Expected(60));
  EXPECT_TRUE(pipeline->Finished());
}

TEST_F(MemberPipelineTest, ACancelWhileWaitingAbandonsTheRest) {
  const std::shared_ptr<MemberPipeline> pipeline = Pipeline(3);
  // Nobody works on it: the driver only waits, and its third answer is a cancel.
  int asked = 0;
  EXPECT_FALSE(pipeline->Next([&] { return ++asked >= 3; }, /*help=*/false).has_value());
  EXPECT_TRUE(pipeline->Abandoned());
  EXPECT_FALSE(pipeline->RunOne());
}

// Other pipelines hold the whole budget: the one the driver waits for still gets its members,
// on the driver's own thread.
TEST_F(MemberPipelineTest, TheDriversPipelineGoesOnWhenTheBudgetIsFull) {
  const std::shared_ptr<MemberPipeline> pipeline = Pipeline(20, size_t{1} << 20);
  const ByteBudget::Hold others(ByteBudget::Process(), size_t{1} << 30);
  std::vector<std::string> sources;
  while (std::optional<LoadedMember> member = pipeline->Next({})) sources.push_back(member->source);
  EXPECT_EQ(sources, Expected(20));
}

}  // namespace
}  // namespace pictrove
