// The card's picks and the bet navigator on the grid store: ticks to picks and bets, totals,
// re-ticking, toggles, the bracket rule, typed stakes and the two stake distributions.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "race/ClassRace.h"
#include "racecard/UnitDenmaNavi.h"

namespace {

using platform::Grid;

// A race of `n` runners in brackets by `waku`, every bet type sold, win odds 2.0, 3.0, ...
std::unique_ptr<TRace> MakeRace(int n, std::vector<int> waku = {}) {
  // Member is indexed by horse number, so the loop runs from 1 and entry 0 stays unused.
  auto race = std::make_unique<TRace>();
  race->TorokuTosu = static_cast<std::uint8_t>(n);
  // Without a bracket list horse h goes to bracket h, and horses from 9 on share bracket 8. A
  // given list is read from index 0, so horse 1 takes waku[0].
  for (int h = 1; h <= n; ++h) {
    race->Member[static_cast<std::size_t>(h)].Wakuban =
        static_cast<std::uint8_t>(waku.empty() ? std::min(h, 8) : waku[static_cast<std::size_t>(h - 1)]);
    // Odds are kept in tenths: horse 1 gets 20, shown as 2.0, and horse 5 gets 60, shown as 6.0.
    race->OddsTansho(h).Odds = 10 * (h + 1);
  }
  for (int b = 1; b <= 8; ++b) race->Hatsubai[static_cast<std::size_t>(b)] = 1;
  // Called after the loop, once every runner has its bracket.
  race->SetWakuInfo();
  return race;
}

// An unticked card with a heading in row 0 and horse r in row r. Columns 3 to 5 take the picks and
// column 6 the brackets.
std::unique_ptr<Grid> Card(int n) {
  auto g = std::make_unique<Grid>(22, n + 1);
  for (int r = 1; r <= n; ++r)
    for (int c : {0, 3, 4, 5, 6, 7}) g->AddCheckBox(c, r, false);
  return g;
}

// A navigator of bets with the given ticks, odds texts and stakes.
struct NaviRow {
  bool ticked;
  const char* odds;
  const char* stake;
};
// Column 0 holds the tick, 2 the combination, 3 the odds, 4 the stake and 9 the bet type, here
// always 1. The combination is filled because an empty one ends the totals.
std::unique_ptr<Grid> Navi(const std::vector<NaviRow>& rows) {
  auto g = std::make_unique<Grid>(15, static_cast<int>(rows.size()) + 1);
  for (int r = 1; r <= static_cast<int>(rows.size()); ++r) {
    const NaviRow& row = rows[static_cast<std::size_t>(r - 1)];
    g->AddCheckBox(0, r, row.ticked);
    g->SetCells(2, r, "0" + std::to_string(r));
    g->SetCells(3, r, row.odds);
    g->SetCells(4, r, row.stake);
    g->SetInts(9, r, 1);
  }
  return g;
}

TEST(DenmaNavi, TicksGiveSortedBetsWithOdds) {
  auto race = MakeRace(5);
  // Stored in tenths, so 123 has to appear as "12.3".
  race->OddsUmaren(2, 4).Odds = 123;
  auto card = Card(5);
  // Horses 2 and 4 are ticked in both pick columns. Pairing gives 2-4 and 4-2, which are the same
  // bet here, and a horse is not paired with itself, so one bet remains.
  for (int r : {4, 2}) card->SetCheckBoxState(3, r, true);
  card->SetCheckBoxState(4, 4, true);
  card->SetCheckBoxState(4, 2, true);
  ReflectUmaSelect(*card, *race, 4, false);
  // MakeKaime returns the number of bets it made. It works on the selection that ReflectUmaSelect
  // has put into the race, not on the card.
  EXPECT_EQ(race->MakeKaime(4, static_cast<std::uint8_t>(NaviKaimeOption(4))), 1);
  // Starts with the heading alone. ShowNaviKaime sizes the grid itself: two rows for one bet, four
  // for the three bets further down.
  Grid navi(15, 1);
  ShowNaviKaime(navi, *race);
  ASSERT_EQ(navi.RowCount(), 2);
  EXPECT_TRUE(navi.GetCheckBoxState(0, 1));
  EXPECT_EQ(navi.Cells(2, 1), "02-04");
  EXPECT_EQ(navi.Cells(3, 1), "12.3");
  EXPECT_EQ(navi.Cells(11, 1), "1");
  EXPECT_EQ(navi.Cells(9, 1), "4");

  // 単勝 of three ticked horses: rows by horse number, odds "%.1f".
  card = Card(5);
  // Ticked out of order on purpose; the bets still come out as 1, 3, 5.
  for (int r : {5, 1, 3}) card->SetCheckBoxState(3, r, true);
  ReflectUmaSelect(*card, *race, 1, false);
  race->MakeKaime(1, 0);
  ShowNaviKaime(navi, *race);
  ASSERT_EQ(navi.RowCount(), 4);
  const char* texts[] = {"01", "03", "05"};
  const char* odds[] = {"2.0", "4.0", "6.0"};
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(navi.Cells(2, r), texts[r - 1]);
    EXPECT_EQ(navi.Cells(3, r), odds[r - 1]);
    // A new bet starts with an empty stake, not with 0.
    EXPECT_EQ(navi.Cells(4, r), "");
  }
}

TEST(DenmaNavi, WakurenZoromeWithOneBracket) {
  // Brackets 1 1 2 2 3: bracket 1 holds two runners.
  auto race = MakeRace(5, {1, 1, 2, 2, 3});
  auto card = Card(5);
  // A tick in column 6 stands on a horse's row but selects that horse's bracket: row 1 means
  // bracket 1.
  card->SetCheckBoxState(6, 1, true);
  ReflectUmaSelect(*card, *race, 3, true);
  ASSERT_EQ(race->MakeKaime(3, 0), 1);
  EXPECT_EQ(race->KaimeList[0].Uma1, 1);
  EXPECT_EQ(race->KaimeList[0].Uma2, 1);
  // Without ゾロ目 one bracket gives nothing; a second ticked bracket gives the pair.
  ReflectUmaSelect(*card, *race, 3, false);
  EXPECT_EQ(race->MakeKaime(3, 0), 0);
  // Row 3 is horse 3, who runs in bracket 2, so the pair becomes 1-2 and not 1-3.
  card->SetCheckBoxState(6, 3, true);
  // The card has changed, so the selection must be carried to the race again before MakeKaime can
  // see it.
  ReflectUmaSelect(*card, *race, 3, false);
  ASSERT_EQ(race->MakeKaime(3, 0), 1);
  EXPECT_EQ(race->KaimeList[0].Uma2, 2);
}

TEST(DenmaNavi, BracketRule) {
  // Ten runners: brackets 7 and 8 hold two horses each, the others one.
  auto race = MakeRace(10, {1, 2, 3, 4, 5, 6, 7, 7, 8, 8});
  const std::string third = "3枠以上は選択できません";
  const std::string zorome = "ゾロ目はありません！\r\nもう一度、枠番を選択してください。";
  struct Case {
    std::vector<int> rows;
    bool zorome;
    int result;
    std::string message;
  };
  // The rows are horses, not brackets: {7, 9} ticks brackets 7 and 8. Two brackets pass without
  // ゾロ目 but are refused with it. One bracket with ゾロ目 needs two runners, so horse 7 passes and
  // horse 1 does not. No tick at all is accepted, and -900 marks a refusal.
  const Case cases[] = {
      {{1}, false, 0, ""},          {{1, 3}, false, 0, ""},       {{1, 3, 5}, false, -900, third},
      {{7, 9}, true, -900, third},  {{7}, true, 0, ""},           {{1}, true, -900, zorome},
      {{}, true, 0, ""},
  };
  for (const Case& c : cases) {
    // A new card for each case, so no tick carries over from the one before.
    auto card = Card(10);
    for (int r : c.rows) card->SetCheckBoxState(6, r, true);
    const WakuRule rule = CheckWakuSelect(*card, *race, 6, true, c.zorome);
    EXPECT_EQ(rule.Result, c.result) << c.rows.size() << c.zorome;
    EXPECT_EQ(rule.Message, c.message);
  }
  // Under 枠連 the rule counts the bracket column, whatever pick column is in bracket mode.
  const std::array<int, 3> modes{2, 0, 0};
  // Bet type 3 gives column 6 whichever column was touched. For other types the three modes belong
  // to columns 3, 4 and 5: column 4 is returned because its mode is 2, and -1 means that no rule
  // applies.
  EXPECT_EQ(WakuRuleColumn(3, 6, modes), 6);
  EXPECT_EQ(WakuRuleColumn(3, 3, modes), 6);
  EXPECT_EQ(WakuRuleColumn(4, 3, {0, 0, 0}), -1);
  EXPECT_EQ(WakuRuleColumn(4, 6, {0, 0, 0}), -1);
  EXPECT_EQ(WakuRuleColumn(4, 4, {0, 2, 0}), 4);
}

TEST(DenmaNavi, TotalsStopAtTheFirstEmptyCombination) {
  // Row 2 is unticked and row 4 loses its combination below, so only rows 1 and 3 count: 100 + 300
  // = 400. The 900 behind the gap is never reached.
  auto navi = Navi({{true, "2.0", "100"}, {false, "3.0", "500"}, {true, "4.0", "300"}, {true, "5.0", "900"}});
  navi->SetCells(2, 4, "");
  NaviTotal t = CalcNaviTotal(*navi);
  EXPECT_EQ(t.Count, 2);
  EXPECT_EQ(t.Amount, 400);
  EXPECT_TRUE(t.Ok);
  // A stake that is not a number makes the total invalid.
  navi->SetCells(4, 3, "abc");
  t = CalcNaviTotal(*navi);
  EXPECT_FALSE(t.Ok);
}

TEST(DenmaNavi, KeshiCheckUnticksEmptyBrackets) {
  // Bracket 1 two runners, bracket 2 one, bracket 3 none.
  auto race = MakeRace(3, {1, 1, 2});
  Grid navi(15, 6);
  // Each entry is a bracket pair and the value for column 11. 1-1 is ticked since bracket 1 has
  // two runners, 2-2 is not since bracket 2 has one, and 1-3 is not since bracket 3 is empty. The
  // last 1-2 stays unticked because its column 11 is 0.
  const int bets[][3] = {{1, 1, 1}, {2, 2, 1}, {1, 2, 1}, {1, 3, 1}, {1, 2, 0}};
  for (int r = 1; r <= 5; ++r) {
    // The boxes start unticked, so the expected ticks show that the call also sets them.
    navi.AddCheckBox(0, r, false);
    navi.SetInts(9, r, 3);
    navi.SetInts(6, r, bets[r - 1][0]);
    navi.SetInts(7, r, bets[r - 1][1]);
    navi.SetInts(11, r, bets[r - 1][2]);
  }
  ReflectKeshiCheck(navi, *race);
  const bool expected[] = {true, false, true, false, false};
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(navi.GetCheckBoxState(0, r), expected[r - 1]) << r;
}

TEST(DenmaNavi, PayoutIsCapped) {
  EXPECT_EQ(NaviPayoutText(2.5, 300), "750");
  // 9999.9 times 100,000 would be 999,990,000, so the cap of 99999999 applies.
  EXPECT_EQ(NaviPayoutText(9999.9, 100'000), "99999999");
  EXPECT_EQ(NaviPayoutText(0, 500), "0");
  auto race = MakeRace(2);
  // 99999 tenths are odds of 9999.9. With the stake of 2,000,000 set below, the payout passes the
  // cap, this time in the grid.
  race->OddsTansho(2).Odds = 99999;
  Grid navi(15, 2);
  navi.SetInts(9, 1, 1);
  navi.SetInts(6, 1, 2);
  navi.SetInts(4, 1, 2'000'000);
  ReflectNaviOdds(navi, *race);
  EXPECT_EQ(navi.Cells(3, 1), "9999.9");
  EXPECT_EQ(navi.Cells(5, 1), "99999999");
}

TEST(DenmaNavi, RowAndColumnToggles) {
  auto race = MakeRace(4);
  race->Member[3].Torikeshi = 1;
  auto card = Card(4);
  // Remembers which way each row goes next: the first call ticks columns 3 to 5, the second clears
  // them.
  RowToggleState rows{};
  EXPECT_TRUE(ToggleRowSelect(*card, *race, 2, rows));
  for (int c = 3; c <= 5; ++c) EXPECT_TRUE(card->GetCheckBoxState(c, 2));
  EXPECT_TRUE(ToggleRowSelect(*card, *race, 2, rows));
  EXPECT_FALSE(card->GetCheckBoxState(3, 2));
  // Row 3 is refused because the horse is scratched, row 5 because there are only four runners.
  EXPECT_FALSE(ToggleRowSelect(*card, *race, 3, rows));
  EXPECT_FALSE(ToggleRowSelect(*card, *race, 5, rows));

  std::array<bool, 3> cols{};
  // Ticks the column for every runner but the scratched horse 3.
  EXPECT_EQ(TogglePickColumn(*card, *race, 4, {0, 0, 0}, cols), 0);
  const bool ticked[] = {true, true, false, true};
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(card->GetCheckBoxState(4, r), ticked[r - 1]) << r;
  // Refused because column 3 is in bracket mode, the value 2. Column 6 below is refused because it
  // is not a pick column.
  EXPECT_EQ(TogglePickColumn(*card, *race, 3, {2, 0, 0}, cols), -900);
  EXPECT_EQ(TogglePickColumn(*card, *race, 6, {0, 0, 0}, cols), -900);
  // A row ticked in a bracket-mode column keeps its box.
  card->SetCheckBoxState(3, 1, true);
  // The second call on column 4 clears it. Row 2 loses its tick, but row 1 is also ticked in
  // column 3, which is in bracket mode now.
  EXPECT_EQ(TogglePickColumn(*card, *race, 4, {2, 0, 0}, cols), 0);
  EXPECT_TRUE(card->GetCheckBoxState(4, 1));
  EXPECT_FALSE(card->GetCheckBoxState(4, 2));
}

TEST(DenmaNavi, TypedStake) {
  // An accepted stake gives no value, so value_or turns it into an empty text that cannot match
  // the message.
  EXPECT_EQ(CheckNaviStake("250").value_or(""), "購入金額は100円単位でなければなりません");
  EXPECT_FALSE(CheckNaviStake("300"));
}

TEST(DenmaNavi, EqualStakeRoundsToHundreds) {
  struct Case {
    const char* box;
    const char* stake;
  };
  // Half a unit rounds up: 150 becomes 200, while 149 becomes 100.
  for (const Case& c : {Case{"150", "200"}, Case{"149", "100"}, Case{"100", "100"}}) {
    // The unticked bet starts with 700 to show that its stake is set to 0. The third bet has no
    // odds: it still gets the stake, but its payout is 0.
    auto navi = Navi({{true, "2.5", ""}, {false, "3.0", "700"}, {true, "", ""}});
    const HaibunResult r = DistributeNaviStake(*navi, false, c.box, "1000", true, 2);
    ASSERT_EQ(r.kind, HaibunResult::Kind::Done) << c.box;
    EXPECT_EQ(navi->Cells(4, 1), c.stake);
    EXPECT_EQ(navi->Cells(4, 2), "0");
    EXPECT_EQ(navi->Cells(5, 2), "0");
    EXPECT_EQ(navi->Cells(4, 3), c.stake);
    EXPECT_EQ(navi->Cells(5, 3), "0");
  }
  // The payout follows the rounded stake: 2.5 times 200 is 500, not 375.
  auto navi = Navi({{true, "2.5", ""}});
  DistributeNaviStake(*navi, false, "150", "", true, 1);
  EXPECT_EQ(navi->Cells(5, 1), "500");
}

TEST(DenmaNavi, DistributionRefusals) {
  struct Case {
    bool equalPayout;
    const char* tanka;
    const char* total;
    int selected;
    const char* message;
    HaibunFocus focus;
  };
  // The number of selected bets is handed in, not counted from the one-row grid. With 11 bets a
  // total of 1000 is too little, since 100 for each would take 1100.
  const Case cases[] = {
      {false, "99", "", 11, "投票単価は100円以上を入力して下さい", HaibunFocus::Tanka},
      {false, "abc", "", 11, "投票単価は100円以上を入力して下さい", HaibunFocus::Tanka},
      {true, "", "99", 11, "トータル金額は100円以上を入力して下さい", HaibunFocus::Total},
      {true, "", "1050", 11, "トータル金額は100円単位で入力して下さい", HaibunFocus::Total},
      {true, "", "1000", 11, "配分金額不足です", HaibunFocus::Total},
  };
  for (const Case& c : cases) {
    auto navi = Navi({{true, "2.5", "500"}});
    const HaibunResult r = DistributeNaviStake(*navi, c.equalPayout, c.tanka, c.total, true, c.selected);
    EXPECT_EQ(r.kind, HaibunResult::Kind::Refused) << c.message;
    EXPECT_EQ(r.Message, c.message);
    EXPECT_EQ(r.Focus, c.focus);
    // A refusal leaves the stake that was there.
    EXPECT_EQ(navi->Cells(4, 1), "500");
  }
  // Nothing to do: no ticked bet, or equal payouts without win odds.
  auto navi = Navi({{true, "2.5", "500"}});
  EXPECT_EQ(DistributeNaviStake(*navi, false, "100", "", true, 0).kind, HaibunResult::Kind::Nothing);
  EXPECT_EQ(DistributeNaviStake(*navi, true, "", "1000", false, 1).kind, HaibunResult::Kind::Nothing);
  EXPECT_EQ(navi->Cells(4, 1), "500");
}

TEST(DenmaNavi, EqualPayoutSplitsTheTotal) {
  // Equal payouts need stakes that run against the odds: of 1200, about 800 at 2.0 and 400 at 4.0,
  // each paying 1600. The checks ask only for the full total and the larger stake on the shorter
  // odds.
  auto navi = Navi({{true, "2.0", ""}, {true, "4.0", ""}, {false, "8.0", "300"}});
  const HaibunResult r = DistributeNaviStake(*navi, true, "", "1200", true, 2);
  ASSERT_EQ(r.kind, HaibunResult::Kind::Done);
  EXPECT_EQ(r.HaibunType, 2);
  EXPECT_EQ(navi->Ints(4, 1) + navi->Ints(4, 2), 1200);
  EXPECT_GT(navi->Ints(4, 1), navi->Ints(4, 2));
  EXPECT_EQ(navi->Cells(4, 3), "0");
  // A failed allocation (every ticked bet without odds) leaves the grid as it was.
  auto bare = Navi({{true, "", "300"}, {true, "", "400"}});
  const HaibunResult failed = DistributeNaviStake(*bare, true, "", "1000", true, 2);
  EXPECT_EQ(failed.kind, HaibunResult::Kind::AllocationFailed);
  EXPECT_EQ(failed.Focus, HaibunFocus::Total);
  EXPECT_EQ(bare->Cells(4, 1), "300");
  EXPECT_EQ(bare->Cells(4, 2), "400");
}

TEST(DenmaNavi, HitColourOnTheCombination) {
  auto navi = Navi({{true, "2.0", ""}, {true, "3.0", ""}});
  // The bet type in column 9 chooses the list of winners to compare with, here list 5.
  navi->SetInts(9, 1, 5);
  navi->SetCells(2, 1, "03-07");
  std::array<std::vector<std::string>, 9> winners;
  winners[5] = {"01-02", "01-03", "02-03", "01-05", "02-05", "03-07", "05-07"};
  // Only the combination cell is coloured, and only when the flag is on. Row 2 is of type 1, whose
  // list of winners is empty, so it stays white.
  EXPECT_EQ(NaviCellColor(*navi, 2, 1, true, winners), kNaviHitColor);
  EXPECT_EQ(NaviCellColor(*navi, 3, 1, true, winners), platform::kGridWhite);
  EXPECT_EQ(NaviCellColor(*navi, 2, 1, false, winners), platform::kGridWhite);
  EXPECT_EQ(NaviCellColor(*navi, 2, 2, true, winners), platform::kGridWhite);
}

}  // namespace
