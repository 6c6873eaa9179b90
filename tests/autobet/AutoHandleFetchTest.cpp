// The fetches' retries: the number of attempts, the retry lines and the waits on the clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autobet/UnitAutoHandleFetch.h"
#include "platform/Clock.h"

namespace {

TEST(AutoHandleFetch, AttemptsLinesAndWaitsFollowTheRetryCount) {
  struct Case {
    int retryCount;
    std::vector<int> answers;  // one per attempt made
    int result;
    std::vector<std::string> lines;
    int waitedSeconds;
  } cases[] = {
      {0, {-1}, -1, {}, 0},
      {2, {-1, -2, -3}, -3, {"速報 1回目", "速報 2回目"}, 6},
      {2, {-1, 0}, 0, {"速報 1回目"}, 3},
      {1, {0}, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.retryCount);
    const auto start = platform::MakeDateTime(2024, 6, 1, 10, 0, 0);
    platform::Clock::SetNowForTest(start);
    std::size_t attempts = 0;
    std::vector<std::string> lines;
    // A negative answer is fetched again, at most retryCount times. With {2, 3} and -1, -2, -3
    // that makes 1 + 2 attempts, two lines, 2 x 3 = 6 seconds of waiting and the last answer, -3,
    // as the result; a 0 at the second attempt ends it after 3 seconds.
    const int result = FetchWithRetries(
        {c.retryCount, 3}, "速報 ", [&] { return c.answers.at(attempts++); },
        [&](const std::string& l) { lines.push_back(l); });
    EXPECT_EQ(result, c.result);
    // Catches a fetch that gives up early; one attempt too many already throws in answers.at().
    EXPECT_EQ(attempts, c.answers.size());
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(platform::Clock::Now() - start, std::chrono::seconds(c.waitedSeconds));
    platform::Clock::ReleaseForTest();
  }
}

}  // namespace
