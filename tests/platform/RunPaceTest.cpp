#include "platform/RunPace.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Clock.h"
#include "platform/ScriptedDialogService.h"

using namespace platform;
using namespace std::chrono;

namespace {

class RunPaceTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::SetNowForTest(MakeDateTime(2024, 12, 22, 12)); }
  void TearDown() override { Clock::ReleaseForTest(); }
  ScopedScriptedDialogs dialogs_;
};

struct RateCase {
  int stepMs;  // how long one record takes
  int passes;  // messages let through over 100 records
};

// 100 records at the top of a loop: the first is always let through, then one whenever the
// 80 ms have passed, never more than one a record.
TEST_F(RunPaceTest, PassesAtTheClocksRate) {
  static_assert(RunPace::kInterval >= milliseconds(50) && RunPace::kInterval <= milliseconds(100));
  const std::vector<RateCase> cases = {
      {0, 1},     // a clock that stands: only the first
      {10, 13},   // readings 10, 20 ... 1000 ms: at 10, 90, ..., 970
      {40, 50},   // every other record
      {80, 100},  // every record
      {200, 100},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.stepMs);
    Clock::SetStepForTest(milliseconds(c.stepMs));
    const int before = dialogs_->processCount();
    int passed = 0;
    RunPace pace;
    for (int i = 0; i < 100; ++i) passed += pace.Tick() ? 1 : 0;
    EXPECT_EQ(passed, c.passes);
    EXPECT_EQ(pace.Passes(), c.passes);
    EXPECT_EQ(dialogs_->processCount() - before, c.passes);
  }
}

// A message handler (the stop button, a test's hook) always sees the counts of the record
// before it: the pace shows them just before letting messages through.
TEST_F(RunPaceTest, ShowsBeforeEveryPassAndWhenLeft) {
  Clock::SetStepForTest(milliseconds(10));
  int count = 0;
  int shown = -1;
  std::vector<int> seen;
  dialogs_->SetOnProcessMessages([&] { seen.push_back(shown); });
  {
    RunPace pace([&] { shown = count; });
    for (count = 1; count <= 20; ++count) pace.Tick();
    count = 20;
    EXPECT_EQ(seen, (std::vector<int>{1, 9, 17}));
    pace.Show();
    EXPECT_EQ(shown, 20);
    EXPECT_EQ(seen.size(), 3u) << "showing alone lets no message through";
    // The end of a step: shown and let through whatever the clock says.
    count = 21;
    pace.Flush();
    EXPECT_EQ(seen.back(), 21);
    count = 22;
  }
  EXPECT_EQ(shown, 22) << "leaving the run shows its last counts";
  dialogs_->SetOnProcessMessages(nullptr);
}

TEST_F(RunPaceTest, AClockSetBackDoesNotStallIt) {
  RunPace pace;
  EXPECT_TRUE(pace.Tick());
  EXPECT_FALSE(pace.Tick());
  Clock::SetNowForTest(MakeDateTime(2024, 12, 22, 11));
  EXPECT_TRUE(pace.Tick());
  EXPECT_FALSE(pace.Tick());
  Clock::AdvanceForTest(RunPace::kInterval);
  EXPECT_TRUE(pace.Tick());
}

}  // namespace
