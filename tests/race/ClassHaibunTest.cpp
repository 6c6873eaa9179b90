// The equal-payout allocation: the worked examples, a budget that is not whole 100 yen, the
// refusals and their log entries.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ClassErrorLog.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "race/ClassHaibun.h"
#include "tests/support/TempDir.h"

namespace {

struct HaibunCase {
  const char* name;
  std::vector<double> odds;  // 0 or below: entered as not selected
  int budget;
  int expectedResult;
  std::vector<int> expectedStakes;  // checked when the result is 0
};

class HaibunTable : public ::testing::TestWithParam<HaibunCase> {};

TEST_P(HaibunTable, Stakes) {
  const HaibunCase& c = GetParam();
  THaibun haibun;
  haibun.SetKaimeCount(static_cast<int>(c.odds.size()));
  for (int i = 0; i < static_cast<int>(c.odds.size()); ++i) haibun.SetKaime(i, true, c.odds[i]);
  ASSERT_EQ(haibun.AllocateEqualPayout(c.budget), c.expectedResult);
  if (c.expectedResult != 0) return;
  for (int i = 0; i < static_cast<int>(c.odds.size()); ++i) EXPECT_EQ(haibun.GetKingaku(i), c.expectedStakes[i]) << i;
}

const HaibunCase kHaibunCases[] = {
    // Shares beyond the minimum 0.567 and 0.233, stakes 600 and 300, the last 100 to the bet
    // that pays 1,400 rather than 1,600.
    {"WorkedExample", {2.0, 4.0}, 1000, 0, {700, 300}},
    {"OddsTimesTen", {20, 40}, 1000, 0, {700, 300}},
    {"ThreeBets", {2.0, 3.0, 6.0}, 1000, 0, {500, 300, 200}},
    // The long shot's share is not above 0: it keeps the minimum and takes no remainder.
    {"LongShotKeepsMinimum", {1.5, 100.0}, 300, 0, {200, 100}},
    {"ExactlyMinimum", {3.0, 3.0}, 200, 0, {100, 100}},
    // Shares 0.5 - 100 / 250 = 0.1 each: 100 each after the spread, then the remainder 50
    // still buys 100, and of two equal payouts the first bet takes it.
    {"BudgetNotWhole100", {3.0, 3.0}, 250, 0, {200, 100}},
    // 600 and 300 after the spread; of the 199 left, 100 goes to the 2.0 bet (1,400 against
    // 1,600), the last 99 again to it on the tie of 1,600 and 1,600.
    {"BudgetNotWhole100Large", {2.0, 4.0}, 1099, 0, {800, 300}},
    // Three equal odds and 400: 100 each, the remainder to the first.
    {"RemainderTieFirstWins", {3.0, 3.0, 3.0}, 400, 0, {200, 100, 100}},
    {"NoOddsUnselected", {2.0, 0, 4.0}, 1000, 0, {700, 0, 300}},
    {"NegativeOddsUnselected", {2.0, -1.0}, 300, 0, {300, 0}},
    {"BelowMinimum", {3.0, 3.0}, 199, -900, {}},
    {"NothingSelected", {0, 0}, 1000, -900, {}},
    {"NoEntries", {}, 1000, -900, {}},
    {"NegativeBudget", {2.0}, -100, -900, {}},
    // The payout of a stake at odds beyond 32-bit tenths cannot be computed.
    {"OddsOutOfRange", {1e12, 1e12}, 1100, -999, {}},
};

INSTANTIATE_TEST_SUITE_P(Haibun, HaibunTable, ::testing::ValuesIn(kHaibunCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Haibun, StakesAddUpToBudgetRaisedToWhole100) {
  const std::vector<double> odds = {1.7, 2.3, 5.9, 12.4, 33.0, 87.5, 150.2};
  for (int budget = 700; budget <= 20000; budget += 37) {
    THaibun haibun;
    haibun.SetKaimeCount(static_cast<int>(odds.size()));
    for (int i = 0; i < static_cast<int>(odds.size()); ++i) haibun.SetKaime(i, true, odds[i]);
    ASSERT_EQ(haibun.AllocateEqualPayout(budget), 0) << budget;
    int sum = 0;
    for (int i = 0; i < static_cast<int>(odds.size()); ++i) {
      EXPECT_GE(haibun.GetKingaku(i), 100);
      EXPECT_EQ(haibun.GetKingaku(i) % 100, 0);
      sum += haibun.GetKingaku(i);
    }
    EXPECT_EQ(sum, (budget + 99) / 100 * 100) << budget;
  }
}

// A stake of an earlier allocation never stays on an entry that is no longer selected.
TEST(Haibun, DeselectedEntryZeroed) {
  THaibun haibun;
  haibun.SetKaimeCount(3);
  for (int i = 0; i < 3; ++i) haibun.SetKaime(i, true, 2.0 + i);
  ASSERT_EQ(haibun.AllocateEqualPayout(3000), 0);
  EXPECT_GT(haibun.GetKingaku(2), 100);
  haibun.SetKaime(2, false, 4.0);
  ASSERT_EQ(haibun.AllocateEqualPayout(200), 0);
  EXPECT_EQ(haibun.GetKingaku(0), 100);
  EXPECT_EQ(haibun.GetKingaku(1), 100);
  EXPECT_EQ(haibun.GetKingaku(2), 0);
}

TEST(Haibun, ZeroOddsKeepsOldOdds) {
  THaibun haibun;
  haibun.SetKaimeCount(2);
  haibun.SetKaime(0, true, 2.0);
  haibun.SetKaime(0, true, 0);  // not selected, odds 2.0 kept
  haibun.SetKaime(1, true, 4.0);
  ASSERT_EQ(haibun.AllocateEqualPayout(300), 0);
  EXPECT_EQ(haibun.GetKingaku(0), 0);
  EXPECT_EQ(haibun.GetKingaku(1), 300);
  haibun.SetKaime(0, true, -5.0);
  haibun.SetKaime(0, true, 2.0);
  ASSERT_EQ(haibun.AllocateEqualPayout(1000), 0);
  EXPECT_EQ(haibun.GetKingaku(0), 700);
}

TEST(Haibun, IndexOutOfRangeThrows) {
  THaibun haibun;
  haibun.SetKaimeCount(2);
  EXPECT_THROW(haibun.SetKaime(2, true, 2.0), std::out_of_range);
  EXPECT_THROW(haibun.SetKaime(-1, true, 2.0), std::out_of_range);
  EXPECT_THROW(haibun.GetKingaku(2), std::out_of_range);
  haibun.SetKaimeCount(-3);
  EXPECT_EQ(haibun.KaimeCount(), 0);
}

TEST(Haibun, RefusalsLogged) {
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 15, 12));
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "Log");
  auto log = std::make_unique<TErrorLog>(dir.path());
  log->SetShowDialog(0);
  ErrorLog = log.get();
  THaibun haibun;
  haibun.SetKaimeCount(2);
  EXPECT_EQ(haibun.AllocateEqualPayout(1000), -900);
  haibun.SetKaime(0, true, 2.0);
  haibun.SetKaime(1, true, 2.0);
  EXPECT_EQ(haibun.AllocateEqualPayout(150), -900);
  const std::filesystem::path file = log->GetLogFileName();
  ErrorLog = nullptr;
  log.reset();
  platform::Clock::ReleaseForTest();
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(file, bytes));
  const std::string text = platform::SjisToUtf8(bytes);
  EXPECT_NE(text.find("エラー : -900"), std::string::npos);
  EXPECT_NE(text.find("処理 : 資金配分クラス - 均等払戻配分"), std::string::npos);
  EXPECT_NE(text.find("内容 : 配分すべき買い目がありません"), std::string::npos);
  EXPECT_NE(text.find("内容 : 配分資金不足です"), std::string::npos);
}

}  // namespace
