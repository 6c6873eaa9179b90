#include "platform/Clock.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace std::chrono;

TEST(Clock, TestTimeIsFixedAndAdvances) {
  Clock::SetNowForTest(MakeDateTime(2024, 12, 31, 23, 59, 59, 500));
  EXPECT_EQ(Clock::Now(), MakeDateTime(2024, 12, 31, 23, 59, 59, 500));
  Clock::AdvanceForTest(milliseconds(500));
  EXPECT_EQ(Clock::Today(), Date{year{2025} / January / 1});
  EXPECT_EQ(TimeOfDay(Clock::Now()), milliseconds(0));
  Clock::ReleaseForTest();
  EXPECT_FALSE(Clock::IsSetForTest());
}

TEST(Clock, RealTimeIsLocalWallClock) {
  Clock::ReleaseForTest();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const Date today = Clock::Today();
  // The two readings may straddle midnight only in a one-second window; accept either day.
  const Date expected{year{local.tm_year + 1900} / month{unsigned(local.tm_mon + 1)} / day{unsigned(local.tm_mday)}};
  EXPECT_TRUE(today == expected || today == Date{local_days{expected} + days{1}});
}

TEST(Clock, ElapsedFollowsTheTestTime) {
  Clock::SetNowForTest(MakeDateTime(2024, 12, 22, 12));
  const milliseconds start = Clock::Elapsed();
  Clock::AdvanceForTest(milliseconds(250));
  EXPECT_EQ(Clock::Elapsed() - start, milliseconds(250));
  // A step makes every reading a stretch of work: the wall time moves with it.
  Clock::SetStepForTest(milliseconds(10));
  const milliseconds a = Clock::Elapsed();
  const milliseconds b = Clock::Elapsed();
  EXPECT_EQ(b - a, milliseconds(10));
  EXPECT_EQ(Clock::Now(), MakeDateTime(2024, 12, 22, 12, 0, 0, 270));
  // Releasing the test time forgets the step too.
  Clock::ReleaseForTest();
  Clock::SetNowForTest(MakeDateTime(2024, 12, 22, 12));
  EXPECT_EQ(Clock::Elapsed(), Clock::Elapsed());
  Clock::ReleaseForTest();
}

TEST(Clock, RealElapsedNeverGoesBack) {
  Clock::ReleaseForTest();
  milliseconds last = Clock::Elapsed();
  for (int i = 0; i < 1000; ++i) {
    const milliseconds now = Clock::Elapsed();
    EXPECT_GE(now, last);
    last = now;
  }
}

TEST(Clock, AClockStartedElsewhereRunsOnFromThere) {
  platform::Clock::ReleaseForTest();
  const auto wallBefore = platform::Clock::Now();
  const auto steadyBefore = platform::Clock::Elapsed();
  const auto start = platform::MakeDateTime(2026, 12, 17, 9, 30);
  platform::Clock::StartAt(start);
  const auto first = platform::Clock::Now();
  EXPECT_GE(first, start);
  EXPECT_LT(first - start, std::chrono::seconds(5));
  // A test time still wins; released, the started clock is back.
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 1, 1));
  EXPECT_EQ(platform::Clock::Today(), (platform::Date{std::chrono::year{2024}, std::chrono::month{1}, std::chrono::day{1}}));
  platform::Clock::ReleaseForTest();
  EXPECT_LT(platform::Clock::Now() - start, std::chrono::seconds(5));
  // Back to the wall clock for the tests after this one.
  platform::Clock::StartAt(wallBefore + (platform::Clock::Elapsed() - steadyBefore));
}
