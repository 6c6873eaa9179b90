/*
 * Checks how a race's bets are validated, built into a list, given stakes and sorted, and how the
 * brackets, popularity and reset behind them behave. Most tests start from Entries, which prepares
 * horses, brackets, win odds and sale flags; Pick marks horses, MakeKaime turns the marks into
 * KaimeList, and List reads the result back. The stake and sort tests fill KaimeList and
 * KaimeCount by hand instead, after ClearKaimeList. SetWakuInfo has to run again whenever a
 * bracket number or a scratching changes, because bracket bets are judged on the counts it makes.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/race/RaceTestSupport.h"

namespace {

using Triple = std::tuple<int, int, int>;

class RaceKaime : public RaceFixture {
 protected:
  // n entries in brackets as the central allocation gives them for up to 16 horses (two per
  // bracket from 9 on), local-style three per bracket for 24; odds loaded, every type on sale.
  void Entries(int n, bool sold = true) {
    SetKey("05", 11);
    race_->TorokuTosu = static_cast<std::uint8_t>(n);
    race_->DataKubun = "1";
    for (int h = 1; h <= n; ++h) {
      _MemberInfo& m = race_->Member[static_cast<std::size_t>(h)];
      // Integer division groups neighbours: with 16 entries horses 9 and 10 give (9+1)/2 =
      // (10+1)/2 = 5. With 18 entries the last branch applies and horse 18 lands in bracket 6, so
      // brackets 7 and 8 stay empty.
      m.Wakuban = static_cast<std::uint8_t>(n <= 8 ? h : n <= 16 ? (h + 1) / 2 : (h + 2) / 3);
      // Odds are in tenths, so horse 1 gets 1.0 and horse 16 gets 16.0.
      race_->OddsTansho(h).Odds = 10 * h;
    }
    if (sold) race_->Hatsubai.fill(1);
    // Must follow the loop, since it derives the brackets from Wakuban. A failing ASSERT here
    // leaves only Entries; the calling test goes on.
    ASSERT_EQ(race_->SetWakuInfo(), 0);
  }
  // `which` is the position in the bet: 0 for first picks, 1 for second, 2 for third.
  void Pick(int which, std::initializer_list<int> horses) {
    for (int h : horses) race_->Member[static_cast<std::size_t>(h)].UmaSelect[static_cast<std::size_t>(which)] = 1;
  }
  // Stops at KaimeCount, since entries behind it are not part of the list. Positions a bet type
  // does not use read as 0.
  std::vector<Triple> List() const {
    std::vector<Triple> out;
    for (int i = 0; i < race_->KaimeCount; ++i) {
      const _KaimeInfo& k = race_->KaimeList[static_cast<std::size_t>(i)];
      out.emplace_back(k.Uma1, k.Uma2, k.Uma3);
    }
    return out;
  }
};

TEST_F(RaceKaime, SaleRuleWithoutOddsFollowsDateAndEntries) {
  struct Case {
    int year, month, day, entries;
    bool wakuren, umaren;
  };
  // With 8 entries exactly one of 枠連 (3) and 馬連 (4) is on sale, and the turn of the year 2005
  // swaps which; with 9 entries both are sold on either date.
  const Case cases[] = {
      {2004, 12, 31, 8, true, false},
      {2005, 1, 1, 8, false, true},
      {2004, 12, 31, 9, true, true},
      {2005, 1, 1, 9, true, true},
  };
  for (const Case& c : cases) {
    race_->SetRace("05", 1,
                   platform::Date{std::chrono::year{c.year}, std::chrono::month{static_cast<unsigned>(c.month)},
                                  std::chrono::day{static_cast<unsigned>(c.day)}});
    race_->TorokuTosu = static_cast<std::uint8_t>(c.entries);
    SCOPED_TRACE(FormatShortDate(race_->KaisaiDate) + " " + std::to_string(c.entries));
    EXPECT_EQ(race_->IsHatsubai(3), c.wakuren);
    EXPECT_EQ(race_->IsHatsubai(4), c.umaren);
    for (std::uint8_t b : {1, 2, 5, 6, 7, 8}) EXPECT_TRUE(race_->IsHatsubai(b));
    // Bet types run from 1 to 8; the numbers just outside are answered with false.
    EXPECT_FALSE(race_->IsHatsubai(0));
    EXPECT_FALSE(race_->IsHatsubai(9));
  }
}

TEST_F(RaceKaime, ValidityRules) {
  Entries(16);
  race_->Member[9].Torikeshi = 1;   // bracket 5 keeps horse 10 only
  race_->Member[11].Torikeshi = 1;  // bracket 6 keeps horse 12 only
  race_->Member[12].Torikeshi = 2;  // bracket 6 is empty of runners
  // Entries counted the brackets before the scratchings, so they are counted again; otherwise
  // brackets 5 and 6 would still seem to have two runners each.
  ASSERT_EQ(race_->SetWakuInfo(), 0);
  struct Case {
    std::uint8_t b, u1, u2, u3;
    bool valid;
  };
  // For type 3 the numbers are brackets: 3-3 holds because horses 5 and 6 both run, 5-5 fails with
  // only horse 10 left, and 2-6 fails for want of a runner in 6. Types 3, 4, 5 and 7 want
  // ascending numbers, while 6 and 8 take any order of different horses. Unused positions are 0.
  const Case cases[] = {
      {1, 1, 0, 0, true},    {1, 9, 0, 0, false},   {1, 0, 0, 0, false},  {2, 16, 0, 0, true},
      {1, 17, 0, 0, false},  {3, 3, 3, 0, true},    {3, 5, 5, 0, false},  {3, 5, 2, 0, false},
      {3, 2, 5, 0, true},    {3, 2, 6, 0, false},   {3, 0, 2, 0, false},  {4, 1, 2, 0, true},
      {4, 2, 1, 0, false},   {5, 1, 9, 0, false},   {6, 2, 1, 0, true},   {6, 1, 1, 0, false},
      {7, 1, 2, 3, true},    {7, 2, 1, 3, false},   {7, 1, 2, 9, false},  {8, 2, 1, 3, true},
      {8, 2, 2, 3, false},   {8, 1, 2, 17, false},  {8, 1, 9, 3, false},  {9, 1, 2, 3, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(race_->IsValidKaime(c.b, c.u1, c.u2, c.u3), c.valid)
        << int(c.b) << ":" << int(c.u1) << "," << int(c.u2) << "," << int(c.u3);
  // The same 1-2 pair was valid above, so the sale flag alone now refuses it.
  race_->Hatsubai[4] = 0;
  EXPECT_FALSE(race_->IsValidKaime(4, 1, 2, 0));
}

TEST_F(RaceKaime, AddKaimeStoresSortedWithOddsAndRate) {
  Entries(16);
  race_->OddsSanrenpuku(1, 2, 3).Odds = 456;
  // Rates in the odds tables are fixed point with four decimals: 12345 arrives in the bet as
  // 1.2345.
  race_->OddsSanrenpuku(1, 2, 3).Ritsu = 12345;
  race_->ClearKaimeList(10);
  // A descending pair is refused, not swapped into order; the caller has to sort unordered bets
  // first.
  EXPECT_EQ(race_->AddKaime(4, 5, 3, 0), 0);
  EXPECT_EQ(race_->AddKaime(7, 1, 2, 3), 1);
  EXPECT_EQ(race_->AddKaime(8, 3, 1, 2), 1);
  ASSERT_EQ(race_->KaimeCount, 2);
  const _KaimeInfo& k = race_->KaimeList[0];
  EXPECT_EQ(std::make_tuple(k.BakenShubetsu, k.Uma1, k.Uma2, k.Uma3, k.Odds, k.Selected),
            std::make_tuple(7, 1, 2, 3, 456, 1));
  EXPECT_DOUBLE_EQ(k.Ritsu, 1.2345);
  EXPECT_EQ(List()[1], Triple(3, 1, 2));
  race_->Hatsubai[4] = 0;
  EXPECT_EQ(race_->AddKaime(4, 1, 2, 0), 0);
  EXPECT_EQ(race_->MakeKaime(4, 1), 0);
  EXPECT_EQ(race_->KaimeCount, 2);  // the list stays as it was
}

TEST_F(RaceKaime, FullListRefusesTheNextAndLogs) {
  Entries(18);
  race_->ClearKaimeList(4896);
  // Raising the count is enough to make the list full. The win bet on horse 1 is valid in itself,
  // so only the capacity can refuse it.
  race_->KaimeCount = kKaimeListSize;
  EXPECT_EQ(race_->AddKaime(1, 1, 0, 0), 0);
  EXPECT_EQ(race_->KaimeCount, kKaimeListSize);
  const std::string log = LogText();
  EXPECT_NE(log.find("処理 : RaceClass - 買い目追加関数"), std::string::npos);
  EXPECT_NE(log.find("賭式 = 単勝\r\n買い目カウント = 4897\r\n目 = 1,0,0"), std::string::npos);
}

TEST_F(RaceKaime, BuildersFromPicks) {
  struct Case {
    const char* name;
    std::uint8_t b, option;
    std::vector<std::vector<int>> picks;  // first, second, third picks
    std::vector<Triple> expected;
  };
  // Horses 1, 5 and 2 sit in brackets 1, 3 and 1, so 枠連 pairs them as 1-1 and 3-1, the latter
  // stored as 1-3. For 馬連 and ３連複 option 0 yields a single bet where option 1 would combine all
  // picks, but 単勝, 馬単 and ３連単 give every valid combination under option 0 too.
  const Case cases[] = {
      {"馬連 all", 4, 1, {{1, 3}, {3, 5}}, {{1, 3, 0}, {1, 5, 0}, {3, 5, 0}}},
      {"馬連 option 0", 4, 0, {{1, 3}, {3, 5}}, {{1, 3, 0}}},
      {"馬連 both picks", 4, 1, {{1, 3}, {1, 3}}, {{1, 3, 0}}},
      {"ワイド option 3", 5, 3, {{2, 4}, {1, 6}}, {{1, 2, 0}, {2, 6, 0}}},
      {"馬単", 6, 0, {{2, 4}, {1, 2}}, {{2, 1, 0}, {4, 1, 0}, {4, 2, 0}}},
      {"単勝", 1, 0, {{7, 2}}, {{2, 0, 0}, {7, 0, 0}}},
      {"枠連 brackets 1 and 3", 3, 1, {{1, 5}, {2}}, {{1, 1, 0}, {1, 3, 0}}},
      {"枠連 option 2", 3, 2, {{1, 5}, {2}}, {{1, 3, 0}}},
      {"枠連 option 0", 3, 0, {{5}, {1, 2, 7}}, {{1, 3, 0}}},
      {"３連複 once each", 7, 1, {{1, 2}, {1, 2}, {3}}, {{1, 2, 3}}},
      {"３連複 option 0", 7, 0, {{1}, {2}, {3, 4}}, {{1, 2, 3}}},
      {"３連単", 8, 0, {{1}, {2, 3}, {2, 3}}, {{1, 2, 3}, {1, 3, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected lists need the previous case's picks to be gone: a leftover second pick of 5
    // would add 1-5 and 3-5 to the "both picks" case.
    Entries(16);
    for (std::size_t w = 0; w < c.picks.size(); ++w)
      for (int h : c.picks[w]) Pick(static_cast<int>(w), {h});
    EXPECT_EQ(race_->MakeKaime(c.b, c.option), static_cast<int>(c.expected.size()));
    // Compared in order, so the sequence counts as well: picks 7 and 2 come out as 2, 7, by horse
    // number.
    EXPECT_EQ(List(), c.expected);
    for (int i = 0; i < race_->KaimeCount; ++i) EXPECT_EQ(race_->KaimeList[static_cast<std::size_t>(i)].BakenShubetsu, c.b);
  }
}

// The expected counts are plain combinatorics: 18*17*16 = 4896 ordered triples, a sixth of that
// (816) unordered, and for 24 horses 24*23 = 552 ordered pairs or 276 unordered.
TEST_F(RaceKaime, BuildersOfAllHorses) {
  struct Case {
    int entries;
    std::uint8_t b;
    int expected;
  };
  // 18 horses fill the list exactly; 24 picked horses stop at the list's capacity (logged) and
  // the ３連複 table of triples covers every horse number.
  const Case cases[] = {{18, 8, 4896}, {18, 7, 816}, {24, 8, kKaimeListSize}, {24, 7, 2024},
                        {24, 6, 552},  {24, 4, 276}, {24, 1, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.entries) + " " + std::to_string(c.b));
    Entries(c.entries);
    for (int h = 1; h <= c.entries; ++h) Pick(0, {h}), Pick(1, {h}), Pick(2, {h});
    // Writes to the entry of the three highest horse numbers, so the ３連単 table has to reach up to
    // 24.
    race_->OddsSanrentan(24, 23, 22).Odds = 5;
    ASSERT_EQ(race_->MakeKaime(c.b, 1), c.expected);
    const std::vector<Triple> list = List();
    // A set drops duplicates, so equal sizes mean that no bet was built twice.
    EXPECT_EQ(std::set<Triple>(list.begin(), list.end()).size(), list.size());
    for (const Triple& t : list) {
      EXPECT_LE(std::get<0>(t), c.entries);
      EXPECT_LE(std::get<1>(t), c.entries);
      EXPECT_LE(std::get<2>(t), c.entries);
    }
    for (int i = 0; i < race_->KaimeCount; ++i) {
      const _KaimeInfo& k = race_->KaimeList[static_cast<std::size_t>(i)];
      ASSERT_EQ(k.Selected, 1);
      ASSERT_EQ(k.Kingaku, 0);
    }
  }
  // The log spans all cases. 24 horses have 12144 ordered triples, far more than fit, yet one
  // message appears: the builder has to stop at the first refusal instead of trying the rest.
  EXPECT_EQ(Count(LogText(), "買い目リストが一杯です"), 1u);
}

TEST_F(RaceKaime, StakesByMode) {
  Entries(16);
  // Out of order on purpose, so that a split favouring the highest rates differs from one that
  // follows list positions.
  const int rates[] = {10, 50, 30, 20, 40};
  race_->ClearKaimeList(10);
  for (int i = 0; i < 5; ++i) {
    _KaimeInfo& k = race_->KaimeList[static_cast<std::size_t>(i)];
    k.BakenShubetsu = 1;
    k.Uma1 = static_cast<std::uint8_t>(i + 1);
    k.Ritsu = rates[i];
    k.Odds = 20;
    k.Kingaku = 900;  // an earlier distribution
  }
  race_->KaimeCount = 5;
  struct Case {
    int mode;
    std::int32_t amount;
    std::int32_t count;
    std::int64_t total;
    std::vector<int> stakesByRate;  // stakes of rates 50, 40, 30, 20, 10
  };
  // Mode 0 stakes the amount on each bet; mode 1 multiplies it by the rate, 10 * 50 = 500. Mode 2
  // splits the amount in units of 100: 250 cannot cover five bets, so the two highest rates get
  // 100 each. An unknown mode reports 0 and 0 and leaves the old stakes.
  const Case cases[] = {
      {2, 300, 3, 300, {100, 100, 100, 0, 0}},
      {2, 250, 2, 200, {100, 100, 0, 0, 0}},
      {2, 500, 5, 500, {100, 100, 100, 100, 100}},
      // 200 each, and the 50 left buys one more 100 for the first entry of the list.
      {2, 1050, 5, 1100, {300, 200, 200, 200, 200}},
      {0, 300, 5, 1500, {300, 300, 300, 300, 300}},
      {1, 10, 5, 1500, {500, 400, 300, 200, 100}},
      {3, 1000, 0, 0, {900, 900, 900, 900, 900}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.amount));
    for (int i = 0; i < 5; ++i) race_->KaimeList[static_cast<std::size_t>(i)].Kingaku = 900;
    std::int32_t count = -1;
    std::int64_t total = -1;
    race_->HaibunKaime(c.mode, c.amount, count, total);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(total, c.total);
    std::vector<int> byRate;
    // Looked up by rate, as positions may change: rate 50 started at index 1, yet it gets the
    // extra 100 meant for the first entry.
    for (int rate : {50, 40, 30, 20, 10})
      for (int i = 0; i < 5; ++i)
        if (race_->KaimeList[static_cast<std::size_t>(i)].Ritsu == rate)
          byRate.push_back(race_->KaimeList[static_cast<std::size_t>(i)].Kingaku);
    EXPECT_EQ(byRate, c.stakesByRate);
  }
}

TEST_F(RaceKaime, EqualPayoutOverTwoOdds) {
  Entries(16);
  race_->ClearKaimeList(1);
  race_->KaimeList[0].Odds = 20;
  race_->KaimeList[1].Odds = 40;
  race_->KaimeCount = 2;
  std::int32_t count = 0;
  std::int64_t total = 0;
  // An equal payout from 2.0 and 4.0 would need 666.67 and 333.33; in units of 100 that becomes
  // 700 and 300, paying 1400 or 1200.
  race_->HaibunKaime(2, 1000, count, total);
  EXPECT_EQ(race_->KaimeList[0].Kingaku, 700);
  EXPECT_EQ(race_->KaimeList[1].Kingaku, 300);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(total, 1000);
  // 250 over the two: the 4.0 bet's share is below 0, 100 each, and the 50 left goes to the
  // 2.0 bet; the total is what was staked.
  race_->HaibunKaime(2, 250, count, total);
  EXPECT_EQ(race_->KaimeList[0].Kingaku, 200);
  EXPECT_EQ(race_->KaimeList[1].Kingaku, 100);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(total, 300);
  // Restores 700 and 300, so the refusal below can be seen to leave old stakes in place while
  // count and total go to 0.
  race_->HaibunKaime(2, 1000, count, total);
  // No odds at all: the allocation refuses, nothing is staked.
  race_->KaimeList[0].Odds = race_->KaimeList[1].Odds = 0;
  race_->HaibunKaime(2, 1000, count, total);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(race_->KaimeList[0].Kingaku, 700);
  EXPECT_NE(LogText().find("配分すべき買い目がありません"), std::string::npos);
}

TEST_F(RaceKaime, BracketsOfA24RunnerRaceAndBadBrackets) {
  Entries(24);
  race_->Member[5].Torikeshi = 1;
  ASSERT_EQ(race_->SetWakuInfo(), 0);
  EXPECT_EQ(race_->ShussoCount, 23);
  EXPECT_EQ(race_->CountShusso(), 23);
  for (int w = 1; w <= 8; ++w) {
    const _WakuInfo& k = race_->Waku[static_cast<std::size_t>(w)];
    EXPECT_EQ(k.UmaCount, 3) << w;
    // UmaCount includes scratched horses, ShussoCount does not; scratched horse 5 belongs to
    // bracket 2.
    EXPECT_EQ(k.ShussoCount, w == 2 ? 2 : 3) << w;
    EXPECT_EQ(k.Umaban[0], 3 * w - 2) << w;
    EXPECT_EQ(k.Umaban[3], 0) << w;
  }
  race_->Member[24].Wakuban = 9;
  EXPECT_EQ(race_->SetWakuInfo(), -900);
  race_->Member[24].Wakuban = 1;
  // Bracket 1 already holds horses 1 to 3; 23 takes its fourth and last place, and 24 is the one
  // too many.
  race_->Member[23].Wakuban = 1;
  EXPECT_EQ(race_->SetWakuInfo(), -900);  // a fifth horse in bracket 1
  EXPECT_EQ(race_->Waku[1].UmaCount, 4);
  EXPECT_EQ(Count(LogText(), "処理 : RaceClass - 枠情報設定"), 2u);
}

TEST_F(RaceKaime, PopularityFromWinOdds) {
  Entries(6);
  // Horses 1 and 3 without odds (0) come first, horse 2 is scratched and keeps its popularity.
  const int odds[] = {0, 50, 0, 30, 30, 20};
  for (int h = 1; h <= 6; ++h) race_->OddsTansho(h).Odds = odds[h - 1];
  race_->Member[2].Torikeshi = 1;
  race_->Member[2].Ninki = 9;
  race_->SetOddsNinki();
  std::vector<int> ninki;
  for (int h = 1; h <= 6; ++h) ninki.push_back(race_->Member[static_cast<std::size_t>(h)].Ninki);
  // Equal odds of 30 are ranked by horse number, so horse 4 comes before horse 5.
  EXPECT_EQ(ninki, (std::vector<int>{1, 9, 2, 4, 5, 3}));

  for (int h = 1; h <= 6; ++h) race_->Member[static_cast<std::size_t>(h)].Ninki = 0;
  // With this value SetOddsNinki leaves the popularity alone, while the Force variant still ranks.
  // Neither value helps once win bets are off sale, as the last step shows.
  race_->DataKubun = "7";
  race_->SetOddsNinki();
  EXPECT_EQ(race_->Member[6].Ninki, 0);
  race_->SetOddsNinkiForce();
  EXPECT_EQ(race_->Member[6].Ninki, 3);
  race_->Hatsubai[1] = 0;
  race_->Member[6].Ninki = 0;
  race_->SetOddsNinkiForce();
  EXPECT_EQ(race_->Member[6].Ninki, 0);
}

TEST_F(RaceKaime, ResetClearsTheRaceAndKeepsWhatItShould) {
  Entries(16);
  _MemberInfo& m = race_->Member[3];
  m.Bamei = "名";
  m.UmaSelect[0] = 1;
  m.ChichiSeiseki.Found = 1;
  m.ChichiBackColor = 255;
  m.Corner[1] = 4;
  m.SisuValue[2] = 7.5;
  m.Kako[0].Kyori = 1600;
  race_->OddsUmatan(1, 2).Ninki = 3;
  race_->OddsSanrentan(1, 2, 3).Ninki = 4;
  race_->OddsSanrentan(1, 2, 3).Ritsu = 5;
  race_->SisuLoaded[1] = 1;
  race_->ClearKaimeList(0);
  race_->KaimeCount = 1;
  // The reference m is read again afterwards, so the entries have to be reset in place. The ３連単
  // table keeps its old values, unlike the 馬単 one: they belong to the earlier race until something
  // overwrites them.
  race_->SetRaceReset("06", 2, race_->KaisaiDate, 0);
  EXPECT_EQ(m.Bamei, "");
  EXPECT_EQ(m.UmaSelect[0], 0);
  EXPECT_EQ(m.ChichiSeiseki.Found, 0);
  EXPECT_EQ(m.ChichiBackColor, 255);
  EXPECT_EQ(m.Corner[1], 4);
  EXPECT_EQ(m.SisuValue[2], 7.5);
  EXPECT_EQ(m.Kako[0].Kyori, 1600);
  EXPECT_EQ(race_->OddsTansho(3).Odds, 0);
  EXPECT_EQ(race_->OddsUmatan(1, 2).Ninki, 0);
  EXPECT_EQ(race_->OddsSanrentan(1, 2, 3).Ninki, 4);
  EXPECT_EQ(race_->OddsSanrentan(1, 2, 3).Ritsu, 5);
  EXPECT_EQ(race_->Hatsubai[1], 0);
  EXPECT_EQ(race_->SisuLoaded[1], 1);
  EXPECT_EQ(race_->KaimeCount, 1);
  EXPECT_EQ(race_->KeibajoCode, "06");
  EXPECT_EQ(race_->RaceNo, 2);
  EXPECT_EQ(race_->Member[1].SisuRitsu.size(), 3u);
  // Config->KakosoCount is therefore itself a valid index, the last one.
  EXPECT_EQ(race_->Member[1].Kako.size(), static_cast<std::size_t>(Config->KakosoCount + 1));
  race_->SisuSelect[0] = 1;
  race_->SetRaceReset("06", 2, race_->KaisaiDate, 1);
  EXPECT_EQ(race_->SisuSelect[0], 0);
}

TEST_F(RaceKaime, SortByRateIsDescending) {
  race_->ClearKaimeList(4896);
  const int n = 4897;
  // 7919 shares no factor with 1000, so the rates run scrambled through 0 to 999 (0, 919, 838,
  // ...) and each comes up at least four times, which tests ties too.
  for (int i = 0; i < n; ++i) race_->KaimeList[static_cast<std::size_t>(i)].Ritsu = (i * 7919) % 1000;
  race_->KaimeCount = n;
  race_->SortKaimeByRitsu();
  for (int i = 1; i < n; ++i)
    ASSERT_GE(race_->KaimeList[static_cast<std::size_t>(i - 1)].Ritsu, race_->KaimeList[static_cast<std::size_t>(i)].Ritsu);
}

// The race's own values feed the aggregation-key rules.
TEST(RaceMatch, KeysAgainstTheRaceValues) {
  TRace race;
  race.KeibajoCode = "05";
  race.TrackCode = 11;
  race.Kyori = 1600;
  race.BabaCode = 2;
  race.SuibunKubun = 3;
  EXPECT_TRUE(race.MatchKeibajo(0, "05"));
  EXPECT_FALSE(race.MatchKeibajo(1, "06"));
  // In mode 2 key "71" matches course "05" though the codes differ, so the key is not compared as
  // a plain code there. Track key 71 in mode 1, Baba key 6 against 2 and Suibun key 5 against 3
  // behave alike.
  EXPECT_TRUE(race.MatchKeibajo(2, "71"));
  EXPECT_FALSE(race.MatchKeibajo(2, "72"));
  EXPECT_TRUE(race.MatchTrack(0, 11));
  EXPECT_TRUE(race.MatchTrack(1, 71));
  EXPECT_FALSE(race.MatchTrack(1, 72));
  EXPECT_TRUE(race.MatchKyori(0, 1600));
  EXPECT_TRUE(race.MatchBaba(6));
  EXPECT_FALSE(race.MatchBaba(8));
  EXPECT_TRUE(race.MatchSuibun(3));
  EXPECT_TRUE(race.MatchSuibun(5));
  EXPECT_FALSE(race.MatchSuibun(4));
}

}  // namespace
