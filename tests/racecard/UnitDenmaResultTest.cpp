// The race card's result order and texts, the payout view's rows, the index cell texts, the
// highlight rule, the account line, the phase report and the vote lines of a vote by hand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "voting/UnitIpatUtility.h"
#include "race/ClassRace.h"
#include "racecard/UnitDenmaResult.h"

namespace {

using platform::Grid;

// Builds a table in which entry 1 is horse 1; entry 0 stays unused, as horse numbers start at 1.
// Each pair is the abnormal code and the place.
SeisekiTable Results(const std::vector<std::pair<int, int>>& ijoAndPlace) {
  SeisekiTable t{};
  for (std::size_t i = 0; i < ijoAndPlace.size(); ++i) {
    SetSeisekiResult(t[i + 1], static_cast<std::uint8_t>(ijoAndPlace[i].first),
                     static_cast<std::uint8_t>(ijoAndPlace[i].second));
    t[i + 1].Umaban = static_cast<std::uint8_t>(i + 1);
  }
  return t;
}

}  // namespace

TEST(DenmaResult, SortKeyAndText) {
  struct Row {
    int ijo, place, key;
    const char* text;
  };
  // Code 0 sorts by place. Without a place the key is 90, and the codes 1 to 5 have fixed keys
  // from 91 to 95, so they follow every placed horse. Code 5 drops its place, 7 here, while codes
  // 6 and 7 keep theirs and fall back to 90 without one.
  const Row rows[] = {{0, 3, 3, "3"}, {0, 0, 90, "未確"}, {1, 0, 95, "取消"}, {2, 0, 93, "発除"}, {3, 0, 94, "競除"},
                      {4, 0, 92, "中止"}, {5, 7, 91, "失格"}, {6, 2, 2, "2"}, {7, 5, 5, "5"}, {7, 0, 90, "未確"}};
  for (const Row& r : rows) {
    _SeisekiInfo info;
    SetSeisekiResult(info, static_cast<std::uint8_t>(r.ijo), static_cast<std::uint8_t>(r.place));
    EXPECT_EQ(info.SortKey, r.key) << r.ijo << "/" << r.place;
    EXPECT_EQ(info.ResultText, r.text) << r.ijo << "/" << r.place;
  }
}

TEST(DenmaResult, FinishingOrder) {
  struct Row {
    std::vector<std::pair<int, int>> results;  // per horse: abnormal code, place
    std::vector<int> order;
  };
  // The second case gives the keys 95, 92, 2, 91 and 1 for horses 1 to 5, hence the order 5, 3, 4,
  // 2, 1. In the first case horses 2 and 4 share key 1, and the lower number goes first.
  const Row rows[] = {
      // A dead heat stays in horse-number order.
      {{{0, 3}, {0, 1}, {0, 2}, {0, 1}}, {2, 4, 3, 1}},
      // 取消 after every finisher, 失格 before 中止.
      {{{1, 0}, {4, 0}, {0, 2}, {5, 0}, {0, 1}}, {5, 3, 4, 2, 1}},
      // No places yet: all 未確 in horse-number order.
      {{{0, 0}, {0, 0}, {0, 0}}, {1, 2, 3}},
  };
  for (const Row& r : rows) {
    const SeisekiTable t = Results(r.results);
    EXPECT_EQ(SeisekiOrder(t, static_cast<int>(r.results.size())), r.order);
  }
}

// Checks the fourteen cells of a results row, which draw on two records: the result itself, and
// the horse's sex and age, weight and weight change.
TEST(DenmaResult, RowCells) {
  _SeisekiInfo s;
  SetSeisekiResult(s, 0, 1);
  s.Wakuban = 2;
  s.Umaban = 3;
  s.Bamei = "アオ";
  s.NinkiText = "--";
  s.Futan = 55.5;
  // The digits are minutes, two for seconds and one for tenths: 1345 becomes "1:34:5".
  s.SohaTime = 1345;
  s.Ato3F = "345";
  _MemberInfo m;
  m.SeireiText = "牡3";
  m.Bataiju = 999;
  m.ZogenText = "+4";
  auto cells = SeisekiRowCells(s, m, false);
  const std::array<std::string, 14> central = {"1", "2", "3", "アオ", "--", "", "55.5", "1:34:5", "345", "", "", "牡3",
                                               "999", "+4"};
  EXPECT_EQ(cells, central);
  // Ban'ei weights without decimals; no time: neither time nor last three furlongs.
  s.Futan = 700;
  // Ato3F still holds "345" from above. Its cell goes empty because there is no running time, not
  // because its own value is missing.
  s.SohaTime = 0;
  cells = SeisekiRowCells(s, m, true);
  EXPECT_EQ(cells[6], "700");
  EXPECT_EQ(cells[7], "");
  EXPECT_EQ(cells[8], "");
}

TEST(DenmaResult, CombinationTexts) {
  struct Row {
    int type;
    const char* stored;
    const char* shown;
    const char* kaime;
  };
  // `stored` is the payout record's form, `shown` the payout view's and `kaime` the navigator's.
  // They part for type 3, where 35 is shown as 3-5 but must read 03-05 to match a bet. Types 6 and
  // 8 depend on the order and use ">". Zeros are still formatted, while an empty text stays empty.
  const Row rows[] = {{1, "07", "07", "07"},          {2, "12", "12", "12"},
                      {3, "35", "3-5", "03-05"},      {4, "0305", "03-05", "03-05"},
                      {5, "0712", "07-12", "07-12"},  {6, "1203", "12>03", "12>03"},
                      {7, "010203", "01-02-03", "01-02-03"}, {8, "030102", "03>01>02", "03>01>02"},
                      {4, "0000", "00-00", "00-00"},  {4, "", "", ""}};
  for (const Row& r : rows) {
    EXPECT_EQ(HaitoDisplayText(r.type, r.stored), r.shown) << r.type << " " << r.stored;
    EXPECT_EQ(HaitoKaimeText(r.type, r.stored), r.kaime) << r.type << " " << r.stored;
  }
}

TEST(DenmaResult, PayoutRows) {
  HaitoRow row;
  // Every block gets its full number of slots before any is filled, since the assignments below
  // write to slots by index.
  for (std::size_t b = 0; b < kHaitoBlocks.size(); ++b) row[b].resize(static_cast<std::size_t>(kHaitoBlocks[b].Slots));
  row[0][0] = {"03", 350};
  row[1][0] = {"00", 0};  // 複勝 not sold: the first slot says so, the others are empty but shown
  row[1][1] = {"00", 0};
  row[2][0] = {"12", 1230};
  row[4][0] = {"0103", 1234567};
  row[5][0] = {"0000", 0};  // ワイド likewise
  row[5][1] = {"0000", 0};
  row[6][0] = {"0000", 0};  // 馬単 in every marked slot
  row[6][1] = {"0000", 0};
  row[8][0] = {"030102", 98760};
  Grid g(4, kHaitoRows, 0, 0);
  std::array<std::vector<std::string>, 9> kaime;
  FillHaito(g, row, kaime);
  // One expected row of the payout grid. The flag in column 3 goes with the height: "1" with 21
  // pixels, "0" with 0.
  struct Expect {
    int row;
    const char* combo;
    const char* amount;
    const char* flag;
    int height;
  };
  // An empty slot is no marker: it gets its (empty) combination and amount, in a hidden row.
  const Expect expects[] = {
      {0, "03", "350円", "1", 21},      {1, "", "0円", "0", 0},           {3, "", "発売なし", "1", 21},
      {4, "", "", "1", 21},            {5, "", "0円", "0", 0},           {8, "1-2", "1,230円", "1", 21},
      {11, "", "", "0", 0},            {14, "01-03", "1,234,567円", "1", 21}, {17, "", "発売なし", "1", 21},
      {18, "", "", "1", 21},           {24, "", "発売なし", "1", 21}, {25, "", "発売なし", "1", 21},
      {26, "", "0円", "0", 0},            {30, "", "0円", "0", 0},          {33, "03>01>02", "98,760円", "1", 21},
  };
  // The grid has one row per slot, block after block. 複勝 starts at row 3, ワイド at 17 and 馬単 at 24,
  // so row 18 is the second slot of ワイド.
  for (const Expect& e : expects) {
    EXPECT_EQ(g.Cells(1, e.row), e.combo) << e.row;
    EXPECT_EQ(g.Cells(2, e.row), e.amount) << e.row;
    EXPECT_EQ(g.Cells(3, e.row), e.flag) << e.row;
    EXPECT_EQ(g.RowHeights(e.row), e.height) << e.row;
  }
  // Block colours: 単勝 blue with white text, ワイド aqua with black text.
  EXPECT_EQ(g.Colors(1, 0), platform::GridRgb(0, 0, 255));
  // Background and text colour belong to the block, so any column of its rows can be checked.
  EXPECT_EQ(g.FontColors(2, 0), platform::GridRgb(255, 255, 255));
  EXPECT_EQ(g.Colors(0, 17), platform::GridRgb(0, 255, 255));
  EXPECT_EQ(g.FontColors(0, 17), platform::GridColor{0});
  // The winning combinations: every slot read, as the navigator writes them.
  ASSERT_EQ(kaime[1].size(), 3u);
  // The lists are indexed by bet type, which is not the block number throughout: blocks 0 and 2
  // fill lists 1 and 3, while blocks 4, 5 and 8 fill the lists of their own number.
  EXPECT_EQ(kaime[1][0], "03");
  EXPECT_EQ(kaime[3][0], "01-02");
  EXPECT_EQ(kaime[4][0], "01-03");
  // All seven slots of ワイド are in the list, although none was sold.
  EXPECT_EQ(kaime[5].size(), 7u);
  EXPECT_EQ(kaime[8][0], "03>01>02");
  // A race without a payout row: every row hidden, nothing of the previous race shown.
  HideHaito(g);
  // Every row is checked, so a row left visible by the earlier FillHaito would be found.
  for (int r = 0; r < kHaitoRows; ++r) {
    EXPECT_EQ(g.RowHeights(r), 0) << r;
    EXPECT_EQ(g.Cells(3, r), "0") << r;
  }
}

TEST(DenmaResult, IndexTexts) {
  // One decimal, padded to four characters. 5.25 is exact in binary, and the tie goes to the even
  // digit, 5.2. 123.45 is stored slightly above its written value and gives 123.5, which is longer
  // than four characters and is not cut.
  EXPECT_EQ(SisuText(5.25), " 5.2");
  EXPECT_EQ(SisuText(123.45), "123.5");
  struct Row {
    const char* time;
    const char* shown;
  };
  // One character for minutes, two for seconds, two for hundredths. A minute of 0, or one that is
  // no digit, becomes blanks of the same width, and missing digits are left out, so an empty text
  // shows only the 秒.
  const Row rows[] = {{"13456", "1分34秒56"}, {"05812", " 　58秒12"}, {"", " 　秒"}, {"X1234", " 　12秒34"}};
  for (const Row& r : rows) EXPECT_EQ(MingTimeText(r.time), r.shown) << r.time;
  struct Mining {
    const char* dm;
    bool dmLoaded;
    const char* tm;
    bool tmLoaded;
    bool fetch;
  };
  // A loaded text other than "3" calls for a fetch, a loaded "3" does not. A text that is not
  // loaded does not count: "3" beside an unloaded "1" fetches nothing. With both texts empty and
  // neither loaded, a fetch is needed.
  const Mining minings[] = {{"", false, "", false, true},   {"3", true, "3", true, false}, {"2", true, "3", true, true},
                            {"3", true, "1", true, true},   {"3", true, "1", false, false}, {"2", false, "", false, false}};
  for (const Mining& m : minings) EXPECT_EQ(NeedsSokuhoMining(m.dm, m.dmLoaded, m.tm, m.tmLoaded), m.fetch) << m.dm << m.tm;
  // Live mining and odds come for the days being raced only.
  using namespace std::chrono;
  // The first date is the one asked about, the second the day to compare with. The same day and
  // the day after are served, the day before is not.
  const platform::Date saturday{2024y / June / 1};
  EXPECT_TRUE(SokuhoServed(saturday, saturday));
  EXPECT_TRUE(SokuhoServed(platform::Date{2024y / June / 2}, saturday));
  EXPECT_FALSE(SokuhoServed(platform::Date{2024y / May / 31}, saturday));
}

TEST(DenmaResult, HighlightRule) {
  // Results row 3 holds horse 7 (mode 1): horse-ordered row 7, results row 3.
  EXPECT_TRUE(SyncHorseRow(1, 3, 7, 7));
  // On a horse-ordered grid only the horse number counts, so row 3, the row clicked in the
  // results, is not highlighted.
  EXPECT_FALSE(SyncHorseRow(1, 3, 7, 3));
  EXPECT_TRUE(SyncSeisekiRow(1, 3, 7, 3, 2));
  EXPECT_FALSE(SyncSeisekiRow(1, 3, 7, 7, 7));
  // A click on row 5 of a horse-ordered grid (mode 0): row 5, and the results row holding horse 5.
  EXPECT_TRUE(SyncHorseRow(0, 5, 5, 5));
  // With mode 0 the results row is found by the horse it holds: row 2 matches because it holds
  // horse 5, and row 5 does not because it holds horse 1.
  EXPECT_TRUE(SyncSeisekiRow(0, 5, 5, 2, 5));
  EXPECT_FALSE(SyncSeisekiRow(0, 5, 5, 5, 1));
}

TEST(DenmaResult, AccountLineAndReport) {
  EXPECT_EQ(AccountInfoText(1234567, 0, 100000), "当日購入額：1,234,567円　当日払戻額：0円　購入限度額：100,000円");
  using std::chrono::milliseconds;
  // One hour, two minutes and 3.5 seconds: whole hours are dropped, leaving 02:03.500.
  EXPECT_EQ(PhaseTimeText(milliseconds{(3600 + 120 + 3) * 1000 + 500}), "02:03.500");
  EXPECT_EQ(PhaseTimeText(milliseconds{7}), "00:00.007");
  std::array<milliseconds, 100> times{};
  // The position in the array decides the line. Entry 5 is the sixth phase and entry 11 the last
  // one printed; the entries after it do not appear.
  times[5] = milliseconds{1500};
  times[11] = milliseconds{61001};
  // The total is handed in and not added up: the two phases come to 62.501 seconds, while the
  // first line shows 65.432.
  const std::vector<std::string> lines = PhaseReportLines(milliseconds{65432}, times);
  const std::vector<std::string> expected = {
      "トータル処理時間 = 01:05.432", "",
      "開催日リスト作成・・・00:00.000", "開催日リスト表示・・・00:00.000", "開催日リスト選択・・・00:00.000",
      "レースリスト作成・・・00:00.000", "レースリスト表示・・・00:00.000", "Ｒ切替・レース読込・・00:01.500",
      "Ｒ切替・速報データ・・00:00.000", "Ｒ切替・速報オッズ・・00:00.000", "Ｒ切替・ＵＭ読込・・・00:00.000",
      "Ｒ切替・集計読込父・・00:00.000", "馬の抽出・・・・・・・00:00.000", "金額配分・・・・・・・01:01.001"};
  EXPECT_EQ(lines, expected);
}

namespace {
const platform::Date kDay{std::chrono::year{2024}, std::chrono::June, std::chrono::day{1}};

// Gives n ticked bets, each a win bet on horse 1. The fields are the tick, the stake, three
// numbers and, last, the bet type.
std::vector<NaviBet> Bets(int n, std::int64_t stake = 100) {
  std::vector<NaviBet> bets(static_cast<std::size_t>(n));
  for (NaviBet& b : bets) b = {true, stake, 1, 0, 0, 1};
  return bets;
}
}  // namespace

TEST(DenmaVote, RequestChecks) {
  const platform::Date yesterday{std::chrono::year{2024}, std::chrono::May, std::chrono::day{31}};
  std::vector<NaviBet> noStake = Bets(3);
  // The second of three bets loses its stake. The refusal must name row 2, as rows are counted
  // from 1.
  noStake[1].Kingaku = 0;
  struct Row {
    platform::Date today, race;
    std::string course;
    int raceNo;
    std::int64_t total, count;
    std::vector<NaviBet> bets;
    const char* message;  // nullptr: accepted
    int stakeRow;
  };
  // A race day equal to today or later is accepted, an earlier one is refused. The total and the
  // count are handed in, so each can be 0 although the bet itself is in order. The message for a
  // missing course repeats all three parts of the race key, with the course left empty.
  const Row rows[] = {
      {kDay, yesterday, "05", 1, 100, 1, Bets(1), "過去日付（2024/05/31）のレースは投票できません", 0},
      {kDay, kDay, "05", 1, 100, 1, Bets(1), nullptr, 0},
      {yesterday, kDay, "05", 1, 100, 1, Bets(1), nullptr, 0},
      {kDay, kDay, "05", 1, 0, 1, Bets(1), "購入金額の合計が0円です", 0},
      {kDay, kDay, "05", 1, 100, 0, Bets(1), "有効な買い目がありません", 0},
      {kDay, kDay, "", 1, 100, 1, Bets(1),
       "レース情報が不正です。この画面を閉じてやり直してください。\r\n開催年月日：2024/06/01\r\n競馬場コード：\r\nレース番号：1", 0},
      {kDay, kDay, "05", 1, 200, 3, noStake,
       "投票対象の買い目に購入金額が入力されていません\r\n\r\n金額を入力するか、選択チェックを外して下さい", 2},
  };
  for (const Row& r : rows) {
    const auto refusal = CheckTohyoRequest(r.today, r.race, r.course, r.raceNo, r.total, r.count, r.bets);
    if (r.message == nullptr) {
      EXPECT_FALSE(refusal.has_value());
      continue;
    }
    ASSERT_TRUE(refusal.has_value()) << r.message;
    EXPECT_EQ(refusal->Message, r.message);
    // Row 0 means that the refusal does not concern a single bet.
    EXPECT_EQ(refusal->StakeRow, r.stakeRow);
  }
}

TEST(DenmaVote, LineLimits) {
  struct Row {
    bool central;
    int bets;
    const char* warning;
  };
  // The limits themselves are still allowed; one bet more brings the warning. Central races stop
  // at 2700 bets, local ones at 3000.
  const Row rows[] = {{true, 2700, nullptr},  {true, 2701, "2700点を超える投票はできません"},
                      {false, 3000, nullptr}, {false, 3001, "3000点を超える投票はできません"}};
  for (const Row& r : rows) {
    std::vector<NaviBet> bets = Bets(r.bets);
    bets.push_back({false, 100, 1, 0, 0, 1});  // an unticked bet does not count
    const auto warning = CheckTohyoLimit(r.central, bets);
    if (r.warning == nullptr) EXPECT_FALSE(warning.has_value()) << r.bets;
    else EXPECT_EQ(warning.value_or(""), r.warning);
  }
}

TEST(DenmaVote, LinesOfTheSelectedBets) {
  std::vector<NaviBet> bets = {{true, 150, 1, 0, 0, 1},   // one unit
                               {true, 50, 2, 0, 0, 1},    // below one unit: left out
                               {false, 500, 3, 0, 0, 1},  // not ticked
                               {true, 300, 3, 5, 0, 3}};  // 枠連 3-5
  // The list always has the full 2700 entries, filled from the front. The two bets left out leave
  // no gap, so the fourth bet lands in entry 1 and entry 2 is empty.
  const std::vector<std::string> central = MakeTohyoLines(true, kDay, "05", 11, bets);
  ASSERT_EQ(central.size(), 2700u);
  // Only whole units of 100 are voted: the stake of 150 gives the same line as one unit, and the
  // remaining 50 is dropped.
  EXPECT_EQ(central[0], MakeIpatKaimeLine(kDay, "05", 11, 1, 1, 0, 0, 1));
  EXPECT_EQ(IpatLineKuchisu(central[0]), 1);
  const std::string& waku = central[1];
  // 72 characters: a head of 11, three blocks of 18 and a stake of 7 digits.
  ASSERT_EQ(waku.size(), 72u);
  // After the leading 0 come month and day 0601, course 05, race 11, the method 0 and the bet type
  // 3.
  EXPECT_EQ(waku.substr(0, 11), "0060105110" "3");
  // Each block has one position per number, and a 1 marks the chosen one: the third here for
  // bracket 3, the fifth in the next block for bracket 5. The third block stays all zeros, as a
  // pair has no third number.
  EXPECT_EQ(waku.substr(11, 18), "001000000000000000");
  EXPECT_EQ(waku.substr(29, 18), "000010000000000000");
  EXPECT_EQ(waku.substr(47, 18), std::string(18, '0'));
  // The stake is written in yen, not in units: 300 fills seven digits as 0000300.
  EXPECT_EQ(waku.substr(65, 7), "0000300");
  EXPECT_TRUE(central[2].empty());
  const std::vector<std::string> local = MakeTohyoLines(false, kDay, "42", 3, bets);
  ASSERT_EQ(local.size(), 3000u);
  const std::string& nar = local[1];
  // The blocks are 24 wide in a local line, so the length is 11 + 3 × 24 + 7 = 90 and the stake
  // starts at position 83.
  ASSERT_EQ(nar.size(), 90u);
  // The local bet-type code and the method change places against the central line.
  EXPECT_EQ(nar.substr(0, 11), "0060142033" "0");
  EXPECT_EQ(nar.substr(11, 24), "001000000000000000000000");
  EXPECT_EQ(nar.substr(35, 24), "000010000000000000000000");
  EXPECT_EQ(nar.substr(83, 7), "0000300");
  EXPECT_TRUE(local[2].empty());
}
