// The bet work list: adding up to the full list, the トリガミ removals with their orderings,
// the marking of the bets to buy and the writing of the stakes.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "race/ClassTempKaime.h"

namespace {

struct Bet {
  int uma1, uma2, uma3;
  int oddsX10;
  int kingaku;
  double ritsu = 0;
  int mark = 0;
};

void Fill(TTempKaime& list, const std::vector<Bet>& bets) {
  list.Clear();
  for (const Bet& b : bets) {
    ASSERT_EQ(list.AddKaime(static_cast<std::uint8_t>(b.mark), 4, static_cast<std::uint8_t>(b.uma1),
                            static_cast<std::uint8_t>(b.uma2), static_cast<std::uint8_t>(b.uma3), b.ritsu, b.oddsX10,
                            b.kingaku),
              0);
  }
}

using Numbers = std::vector<std::tuple<int, int, int>>;

Numbers Remaining(const TTempKaime& list) {
  Numbers out;
  for (int i = 0; i < list.KaimeCount(); ++i) out.emplace_back(list.Kaime(i).Uma1, list.Kaime(i).Uma2, list.Kaime(i).Uma3);
  return out;
}

Numbers Removed(const TTempKaime& list) {
  Numbers out;
  for (int i = 0; i < list.ByebyeCount(); ++i) {
    out.emplace_back(list.ByebyeKaime(i).Uma1, list.ByebyeKaime(i).Uma2, list.ByebyeKaime(i).Uma3);
  }
  return out;
}

TEST(TempKaime, AddStoresFields) {
  TTempKaime list;
  list.Clear();
  ASSERT_EQ(list.AddKaime(1, 8, 3, 1, 2, 12.5, 35, 300), 0);
  const _TempKaimeRec& k = list.Kaime(0);
  EXPECT_FALSE(k.Buy);
  EXPECT_EQ(k.Mark, 1);
  EXPECT_EQ(k.BakenShubetsu, 8);
  EXPECT_EQ(std::make_tuple(k.Uma1, k.Uma2, k.Uma3), std::make_tuple(3, 1, 2));
  EXPECT_DOUBLE_EQ(k.Ritsu, 12.5);
  EXPECT_EQ(k.Odds.Raw, 35000);  // 3.5000
  EXPECT_DOUBLE_EQ(k.Odds.Value(), 3.5);
  EXPECT_EQ(k.Kingaku, 300);
  EXPECT_EQ(k.Units(), 3);
  EXPECT_EQ(list.KaimeCount(), 1);
  EXPECT_EQ(list.TotalKingaku(), 300);
}

TEST(TempKaime, FullListAnswers906) {
  TTempKaime list;
  list.Clear();
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(list.AddKaime(0, 8, 1, 2, 3, 0, 100, 100), 0);
  EXPECT_EQ(list.AddKaime(0, 8, 4, 5, 6, 0, 100, 100), -906);
  EXPECT_EQ(list.KaimeCount(), 5000);
  EXPECT_EQ(list.TotalKingaku(), 500000);
  EXPECT_EQ(list.Kaime(5000).Uma1, 0);  // the spare slot is never filled
  EXPECT_THROW(list.Kaime(5001), std::out_of_range);
  list.Clear();
  EXPECT_EQ(list.KaimeCount(), 0);
  EXPECT_EQ(list.TotalKingaku(), 0);
  EXPECT_EQ(list.Kaime(0).Uma1, 0);
  EXPECT_EQ(list.AddKaime(0, 8, 4, 5, 6, 0, 100, 100), 0);
}

struct TorigamiCase {
  const char* name;
  int kind;
  std::vector<Bet> bets;
  Numbers remaining;
  Numbers removed;
  long long total;
};

class TorigamiTable : public ::testing::TestWithParam<TorigamiCase> {};

TEST_P(TorigamiTable, Removes) {
  const TorigamiCase& c = GetParam();
  TTempKaime list;
  Fill(list, c.bets);
  list.ByebyeTorigami(static_cast<std::uint8_t>(c.kind));
  EXPECT_EQ(Remaining(list), c.remaining);
  EXPECT_EQ(Removed(list), c.removed);
  EXPECT_EQ(list.TotalKingaku(), c.total);
  for (int i = list.KaimeCount(); i < list.KaimeCount() + 3; ++i) EXPECT_EQ(list.Kaime(i).Kingaku, 0) << i;
}

const TorigamiCase kTorigamiCases[] = {
    // 1.5 x 100 = 150 <= 200 goes; then 3.0 x 100 = 300 > 100 stays.
    {"ByPayoutWorked", 1, {{1, 2, 0, 15, 100}, {3, 4, 0, 30, 100}}, {{3, 4, 0}}, {{1, 2, 0}}, 100},
    // Equal to the total is removed too; the removal goes on against the reduced total.
    {"ByPayoutEqualRemoved", 1, {{5, 6, 0, 15, 100}, {1, 2, 0, 20, 100}, {3, 4, 0, 100, 100}},
     {{3, 4, 0}}, {{1, 2, 0}, {5, 6, 0}}, 100},
    {"ByPayoutNothing", 1, {{3, 4, 0, 50, 100}, {1, 2, 0, 40, 100}}, {{1, 2, 0}, {3, 4, 0}}, {}, 200},
    // Lowest odds 2.7: two bets stay, by odds ascending, then in number order.
    {"ByLowestOdds", 2,
     {{9, 10, 0, 50, 100}, {1, 2, 0, 27, 100}, {7, 8, 0, 90, 100}, {3, 4, 0, 31, 100}, {5, 6, 0, 60, 100}},
     {{1, 2, 0}, {3, 4, 0}}, {{5, 6, 0}, {7, 8, 0}, {9, 10, 0}}, 200},
    {"ByLowestOddsZero", 2, {{1, 2, 0, 0, 100}, {3, 4, 0, 50, 100}}, {}, {{1, 2, 0}, {3, 4, 0}}, 0},
    {"ByLowestOddsAllStay", 2, {{3, 4, 0, 50, 100}, {1, 2, 0, 40, 100}}, {{1, 2, 0}, {3, 4, 0}}, {}, 200},
    // Kind 0 changes nothing, not even the order.
    {"KindZero", 0, {{3, 4, 0, 15, 100}, {1, 2, 0, 40, 100}}, {{3, 4, 0}, {1, 2, 0}}, {}, 200},
    // The numbers are the key, the bet type is not; three numbers in two digits each.
    {"NumberOrderThree", 2, {{10, 2, 3, 80, 100}, {2, 10, 1, 90, 100}, {2, 9, 11, 70, 100}},
     {{2, 9, 11}, {2, 10, 1}, {10, 2, 3}}, {}, 300},
};

INSTANTIATE_TEST_SUITE_P(TempKaime, TorigamiTable, ::testing::ValuesIn(kTorigamiCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TempKaime, Kind2ReplacesRemoved) {
  TTempKaime list;
  Fill(list, {{1, 2, 0, 15, 100}, {3, 4, 0, 30, 100}});
  list.ByebyeTorigami(1);
  ASSERT_EQ(list.ByebyeCount(), 1);
  Fill(list, {{1, 2, 0, 50, 100}});
  EXPECT_EQ(list.ByebyeCount(), 0);  // Clear empties the removed bets
  Fill(list, {{1, 2, 0, 15, 100}, {3, 4, 0, 20, 100}, {5, 6, 0, 100, 100}});
  list.ByebyeTorigami(1);  // 150 <= 300 removed, 200 <= 200 removed, 1,000 > 100 stays
  EXPECT_EQ(list.ByebyeCount(), 2);
  list.ByebyeTorigami(1);  // kind 1 adds to the removed bets: nothing more goes
  EXPECT_EQ(list.ByebyeCount(), 2);
  list.ByebyeTorigami(2);  // one bet at 10.0: it stays, and the removed bets become empty
  EXPECT_EQ(list.ByebyeCount(), 0);
  EXPECT_EQ(list.KaimeCount(), 1);
}

// Clear empties every slot that was written, also those a later, shorter list leaves behind.
TEST(TempKaime, ClearEmptiesEverySlotWritten) {
  TTempKaime list;
  Fill(list, {{1, 2, 0, 30, 100}, {3, 4, 0, 30, 100}, {5, 6, 0, 30, 100}});
  Fill(list, {{7, 8, 0, 30, 100}});
  list.Clear();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list.Kaime(i).Uma1, 0) << i;
    EXPECT_EQ(list.Kaime(i).Kingaku, 0) << i;
  }
}

TEST(TempKaime, SelectWithoutLimit) {
  TTempKaime list;
  list.Clear();
  EXPECT_EQ(list.SelectKaime(false, 0, 0), -902);
  Fill(list, {{1, 2, 0, 30, 100, 0, 1}, {3, 4, 0, 30, 200, 0, 0}, {5, 6, 0, 30, 300, 0, 1}});
  EXPECT_EQ(list.SelectKaime(false, 0, 0), 0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(list.Kaime(i).Buy);
  EXPECT_EQ(list.SelectCount(), 3);
  EXPECT_EQ(list.SelectMarkCount(), 2);
}

struct SelectCase {
  const char* name;
  int mode;
  int limit;
  int result;
  std::vector<bool> buy;  // by slot after the call
};

class SelectTable : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SelectTable, Marks) {
  const SelectCase& c = GetParam();
  TTempKaime list;
  // total 600; hit rates 10, 30, 20
  Fill(list, {{1, 2, 0, 30, 100, 10.0}, {3, 4, 0, 30, 200, 30.0}, {5, 6, 0, 30, 300, 20.0}});
  ASSERT_EQ(list.SelectKaime(true, static_cast<std::uint8_t>(c.mode), c.limit), c.result);
  std::vector<bool> buy;
  for (int i = 0; i < 3; ++i) buy.push_back(list.Kaime(i).Buy);
  EXPECT_EQ(buy, c.buy);
}

const SelectCase kSelectCases[] = {
    {"Mode0LimitEqualsTotal", 0, 600, 0, {true, true, true}},
    {"Mode0OneYenLess", 0, 599, 0, {false, false, false}},
    // Ordered by hit rate 30, 20, 10: 200 + 300 = 500 within 550, + 100 exceeds.
    {"Mode1StopsAtFirstOver", 1, 550, 0, {true, true, false}},
    {"Mode1AllWithin", 1, 600, 0, {true, true, true}},
    {"Mode1FirstAlreadyOver", 1, 199, 0, {false, false, false}},
    {"OtherModeRefused", 2, 1000, -900, {false, false, false}},
};

INSTANTIATE_TEST_SUITE_P(TempKaime, SelectTable, ::testing::ValuesIn(kSelectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TempKaime, Mode1OrdersByRitsu) {
  TTempKaime list;
  Fill(list, {{1, 2, 0, 30, 100, 10.0}, {3, 4, 0, 30, 200, 30.0}, {5, 6, 0, 30, 300, 30.0}});
  ASSERT_EQ(list.SelectKaime(true, 1, 200), 0);
  EXPECT_EQ(Remaining(list), (Numbers{{3, 4, 0}, {5, 6, 0}, {1, 2, 0}}));
  EXPECT_EQ(list.SelectCount(), 1);
}

struct HaibunCase {
  const char* name;
  int method;
  int amount;
  int result;
  std::vector<int> stakes;
  long long total;
};

class KingakuTable : public ::testing::TestWithParam<HaibunCase> {};

TEST_P(KingakuTable, Stakes) {
  const HaibunCase& c = GetParam();
  TTempKaime list;
  // Stakes given with the bets: 500 and 400 at odds 2.0 and 4.0.
  Fill(list, {{1, 2, 0, 20, 500}, {3, 4, 0, 40, 400}});
  ASSERT_EQ(list.KingakuHaibun(static_cast<std::uint8_t>(c.method), c.amount), c.result);
  EXPECT_EQ(list.Kaime(0).Kingaku, c.stakes[0]);
  EXPECT_EQ(list.Kaime(1).Kingaku, c.stakes[1]);
  EXPECT_EQ(list.TotalKingaku(), c.total);
}

const HaibunCase kKingakuCases[] = {
    {"SameAmount", 0, 300, 0, {300, 300}, 600},
    // The same amount is taken as it is, whole 100s or not.
    {"SameAmountNotWhole100", 0, 150, 0, {150, 150}, 300},
    {"SameAmountNegative", 0, -100, -900, {500, 400}, 900},
    {"AmountZero", 0, 0, -900, {500, 400}, 900},
    {"EqualPayout", 1, 1000, 0, {700, 300}, 1000},
    // Not whole 100s: the remainder step spends up to the next 100, and the total is what the
    // stakes add up to.
    {"EqualPayoutNotWhole100", 1, 1050, 0, {800, 300}, 1100},
    {"EqualPayoutMinimum", 1, 250, 0, {200, 100}, 300},
    {"EqualPayoutTooLittle", 1, 199, -900, {500, 400}, 900},
    {"OtherMethod", 2, 1000, -900, {500, 400}, 900},
};

INSTANTIATE_TEST_SUITE_P(TempKaime, KingakuTable, ::testing::ValuesIn(kKingakuCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TempKaime, KingakuEmptyList) {
  TTempKaime list;
  list.Clear();
  EXPECT_EQ(list.KingakuHaibun(0, 100), -902);
  EXPECT_EQ(list.KingakuHaibun(1, 0), -902);
}

// A bet without odds takes no share of an equal payout.
TEST(TempKaime, EqualPayoutSkipsNoOdds) {
  TTempKaime list;
  Fill(list, {{1, 2, 0, 20, 0}, {3, 4, 0, 0, 0}, {5, 6, 0, 40, 0}});
  ASSERT_EQ(list.KingakuHaibun(1, 1000), 0);
  EXPECT_EQ(list.Kaime(0).Kingaku, 700);
  EXPECT_EQ(list.Kaime(1).Kingaku, 0);
  EXPECT_EQ(list.Kaime(2).Kingaku, 300);
  EXPECT_EQ(list.TotalKingaku(), 1000);
}

}  // namespace
