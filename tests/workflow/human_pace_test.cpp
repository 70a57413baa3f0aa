#include "workflow/human_pace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pictrove {
namespace {

using std::chrono::milliseconds;

class FakeClock {
 public:
  PaceClock Clock() {
    return [this] { return now_; };
  }
  void Advance(milliseconds by) { now_ += by; }

 private:
  std::chrono::steady_clock::time_point now_{std::chrono::seconds(100)};
};

TEST(PaceGate, OpensOncePerInterval) {
  FakeClock clock;
  PaceGate gate(milliseconds(20), clock.Clock());
  EXPECT_TRUE(gate.Open());  // the first call
  EXPECT_FALSE(gate.Open());
  clock.Advance(milliseconds(19));
  EXPECT_FALSE(gate.Open());
  clock.Advance(milliseconds(1));
  EXPECT_TRUE(gate.Open());
  EXPECT_FALSE(gate.Open());
  gate.Reset();
  EXPECT_TRUE(gate.Open());
  PaceGate always(milliseconds(0), clock.Clock());
  EXPECT_TRUE(always.Open() && always.Open());
}

TEST(PacedDisplay, ShowsTheLatestValueAtItsPaceAndAtOnceWhenFlushed) {
  FakeClock clock;
  std::vector<std::string> shown;
  PacedDisplay<std::string> display(
      milliseconds(50), [&](const std::string& text) { shown.push_back(text); }, clock.Clock());
  display.Set("a");  // shown at once
  display.Set("b");
  clock.Advance(milliseconds(30));
  display.Set("c");
  display.Poll();
  EXPECT_EQ(shown, (std::vector<std::string>{"a"}));
  clock.Advance(milliseconds(20));
  display.Poll();  // its time has come: the latest is shown, once
  display.Poll();
  EXPECT_EQ(shown, (std::vector<std::string>{"a", "c"}));
  display.Set("d");
  display.Flush();  // at once, however recent the last showing
  display.Flush();  // nothing waits
  EXPECT_EQ(shown, (std::vector<std::string>{"a", "c", "d"}));
  clock.Advance(milliseconds(49));
  display.Set("e");  // the flush counts as a showing
  EXPECT_EQ(shown.size(), 3u);
  display.Reset();  // e is forgotten; the next value shows at once
  display.Flush();
  display.Set("f");
  EXPECT_EQ(shown, (std::vector<std::string>{"a", "c", "d", "f"}));
}

}  // namespace
}  // namespace pictrove
