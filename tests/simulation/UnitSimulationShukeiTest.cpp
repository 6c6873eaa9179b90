// The statistics of the 集計 tab: grouping, skipping keys, the display conditions, the grid's
// order, the aggregation-period check and its texts, the export lines.

#include <gtest/gtest.h>

#include "simulation/UnitSimulationShukei.h"

namespace {

// Feeds hand-made runner records to the grouping, grid, filter, period and export functions and
// compares the exact texts and counts that come back. Runners built by Target go through
// SummarizeShukei to become rows; SetupShukeiGrid prepares a grid, AppendShukeiGridRow adds the
// rows to it, and sorting and exporting then work on the grid's cells alone. The display filter
// takes a single row, and the period checks take plain texts and dates, so neither needs a grid.
// The tests share no state and can run in any order.
platform::Date Ymd(int y, unsigned m, unsigned d) {
  return platform::Date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
}

// Sets only the fields passed in; the rest keep the defaults of the record, so a test of another
// key has to fill that field itself. The finish is narrowed to 8 bits, so a value above 255 would
// wrap.
_SimTaishoRec Target(const std::string& course, std::int64_t sire, const std::string& sireName, int chakujun,
                     std::int32_t tan = 0, std::int32_t fuku = 0) {
  _SimTaishoRec t;
  t.KeibajoCode = course;
  t.FHanshokuNum = sire;
  t.FBamei = sireName;
  t.Chakujun = static_cast<std::uint8_t>(chakujun);
  t.TanHaraimodoshi = tan;
  t.FukuHaraimodoshi = fuku;
  return t;
}

TEST(SimShukei, KeyListsAndNameTable) {
  const std::vector<std::string> key1 = {"指定なし", "競馬場", "競馬場トラック", "コースこまかく", "コースざっくり",
                                         "競走種別", "競走条件", "重量種別", "頭数", "馬場状態"};
  const std::vector<std::string> key2 = {
      "指定なし", "父", "母父", "単勝人気", "性別", "馬齢", "枠番", "馬番", "前走着順", "前走４角", "タイム型順位",
      "対戦型順位", "対戦型スコア", "カスタム指数", "カスタム指数順位", "馬王Ｚ（得点）", "馬王Ｚ（得点）順位",
      "馬王Ｚ（タイム指数）", "馬王Ｚ（タイム指数）順位", "MORVENA2指数", "MORVENA2指数順位", "ゾラン指数",
      "ゾラン指数順位", "ＰＬＸ指数", "ＰＬＸ指数順位", "ＱＸＩ指数", "ＱＸＩ指数順位", "生産者"};
  const std::vector<std::string> names = {"中央", "地方", "札幌", "函館", "福島", "新潟", "東京", "中山", "中京", "京都",
                                          "阪神", "小倉", "門別", "盛岡", "水沢", "浦和", "船橋", "大井", "川崎", "金沢",
                                          "笠松", "名古屋", "園田", "姫路", "高知", "佐賀", "芝", "ダート", "障害"};
  // The size is asserted before the loop so that a shorter list stops the test instead of being
  // read past its end. The comparison is by position: an item inserted in the middle fails from
  // its index onward.
  ASSERT_EQ(ShukeiKey1Items().size(), key1.size());
  for (std::size_t i = 0; i < key1.size(); ++i) EXPECT_EQ(ShukeiKey1Items()[i], key1[i]) << i;
  ASSERT_EQ(ShukeiKey2Items().size(), key2.size());
  for (std::size_t i = 0; i < key2.size(); ++i) EXPECT_EQ(ShukeiKey2Items()[i], key2[i]) << i;
  ASSERT_EQ(ShukeiKeyNameTable().size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ShukeiKeyNameTable()[i], names[i]) << i;
}

// Course then sire; within a course 2 wins and no second before 1 win and 9 seconds.
TEST(SimShukei, CourseAndSireOrder) {
  std::vector<_SimTaishoRec> targets;
  for (int i = 0; i < 2; ++i) targets.push_back(Target("06", 11, "エーシー", 1, 500, 200));
  targets.push_back(Target("06", 22, "ビーディー", 1, 300, 150));
  for (int i = 0; i < 9; ++i) targets.push_back(Target("06", 22, "ビーディー", 2, 0, 120));
  // The same sire runs at a second course, so three rows come out only if the course is part of
  // the key. Finish 5 is counted in the column for runs outside the first three.
  targets.push_back(Target("05", 22, "ビーディー", 5));
  const auto rows = SummarizeShukei(targets, "競馬場", "父");
  ASSERT_EQ(rows.size(), 3u);
  platform::Grid grid;
  SetupShukeiGrid(grid, "競馬場", "父");
  for (const auto& r : rows) AppendShukeiGridRow(grid, r);
  SortShukeiGrid(grid);
  // Row 0 is the heading, so the three groups take rows 1 to 3.
  ASSERT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(grid.Cells(kShukeiColKey1Code, 1), "05");
  // Ranking by finishes in the first two would turn these rows round, since ビーディー has 1 + 9 = 10
  // against 2; wins therefore have to be compared first.
  EXPECT_EQ(grid.Cells(kShukeiColKey2Name, 2), "エーシー");
  EXPECT_EQ(grid.Cells(kShukeiColKey2Name, 3), "ビーディー");
  EXPECT_EQ(grid.Cells(kShukeiColKey2Code, 2), "11");
  // エーシー: 2 runs, 2 wins, win return (500 + 500) / 2.
  EXPECT_EQ(grid.Cells(kShukeiColRitsu1, 2), "100.0");
  EXPECT_EQ(grid.Cells(kShukeiColTanKaishu, 2), "500.0");
  // The sort key is text with leading zeros, which keeps the order of the texts the same as the
  // order of the numbers.
  EXPECT_EQ(grid.Cells(kShukeiColSort2, 2), "002000");
  // ビーディー at 06: 10 runs, 1 win, 9 seconds.
  EXPECT_EQ(grid.Cells(kShukeiColRaceCount, 3), "10");
  EXPECT_EQ(grid.Cells(kShukeiColRitsu1, 3), "10.0");
  // First and second places together: (1 + 9) / 10 runs. The win rate in the line before counts
  // only the single win, 1 / 10.
  EXPECT_EQ(grid.Cells(kShukeiColRitsu2, 3), "100.0");
  // (1 × 1 + 9 × 2) / 10 = 19 / 10.
  EXPECT_EQ(grid.Cells(kShukeiColAvg, 3), "1.9");
  EXPECT_EQ(grid.Cells(kShukeiColChakugai, 1), "1");
  EXPECT_EQ(grid.Cells(kShukeiColKey1Name, 0), "競馬場");
  // Hiding affects the display only: the code cells stay filled, as the reads above show.
  EXPECT_TRUE(grid.IsHiddenColumn(kShukeiColKey1Code));
  EXPECT_FALSE(grid.IsHiddenColumn(kShukeiColKey1Name));
}

TEST(SimShukei, SkippingKeys) {
  // Carries no previous finish and no index values, so it stands for a runner whose data for those
  // keys is absent.
  _SimTaishoRec zero = Target("05", 1, "A", 1);
  _SimTaishoRec set = zero;
  set.ZensoChakujun = 3;
  set.Sisu[0] = 55;
  set.Sisu[1] = 12;
  struct Case {
    const char* key;
    // 0 when the key leaves a runner with no value out of the statistics, 1 when such a runner
    // still gets a row.
    std::size_t rowsWithZeroOnly;
  };
  // Zero is not treated alike for every key: 馬王Ｚ（タイム指数） keeps the runner while 馬王Ｚ（得点） drops it. A
  // common rule for all index keys would break one of the two.
  const Case cases[] = {{"前走着順", 0}, {"前走４角", 0}, {"馬王Ｚ（タイム指数）", 1}, {"馬王Ｚ（得点）", 0},
                        {"カスタム指数", 0}, {"馬王Ｚ（得点）順位", 0}, {"馬番", 1}, {"生産者", 1}};
  for (const Case& c : cases) EXPECT_EQ(SummarizeShukei({zero}, "指定なし", c.key).size(), c.rowsWithZeroOnly) << c.key;
  // Two runners go in and one row comes out: the runner without a score is dropped, not gathered
  // under a code of its own.
  const auto rows = SummarizeShukei({set, zero}, "指定なし", "馬王Ｚ（得点）");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Key2Code, "55");
  // One digit is padded to two, so 7 becomes 07 and sorts as text before 55.
  set.Sisu[0] = 7;
  EXPECT_EQ(SummarizeShukei({set}, "指定なし", "馬王Ｚ（得点）")[0].Key2Code, "07");
}

TEST(SimShukei, BothNoneOneRow) {
  // The runners differ in course and sire, yet with no key chosen both get the same pair of empty
  // codes and fall into one row.
  const auto rows = SummarizeShukei({Target("05", 1, "A", 1), Target("06", 2, "B", 4)}, "指定なし", "指定なし");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Key1Code, "");
  EXPECT_EQ(rows[0].Key2Code, "");
  EXPECT_EQ(rows[0].RaceCount, 2);
}

// Rows come in the order their pair first appears; a later runner of a pair adds to its row.
TEST(SimShukei, RowsInFirstSeenOrder) {
  const auto rows = SummarizeShukei(
      {Target("06", 22, "B", 1), Target("05", 11, "A", 2), Target("06", 22, "B", 3), Target("06", 11, "A", 4)},
      "競馬場", "父");
  ASSERT_EQ(rows.size(), 3u);
  // Sorted codes would put 0511 first. The summary leaves its rows in order of arrival, and
  // SortShukeiGrid does the ordering later.
  EXPECT_EQ(rows[0].Key1Code + rows[0].Key2Code, "0622");
  EXPECT_EQ(rows[0].RaceCount, 2);
  // The third runner joins the first row: finishes 1 + 3 = 4 over two runs.
  EXPECT_EQ(rows[0].ChakujunSum, 4);
  EXPECT_EQ(rows[1].Key1Code + rows[1].Key2Code, "0511");
  EXPECT_EQ(rows[2].Key1Code + rows[2].Key2Code, "0611");
  EXPECT_EQ(rows[2].RaceCount, 1);
}

TEST(SimShukei, RatesWithoutRunsAreZero) {
  // A record without runs has a zero divisor for each rate; the result has to be 0, not a NaN that
  // would end up in a cell.
  const TShukeiRates r = ShukeiRatesOf(_SimShukeiRec{});
  EXPECT_EQ(r.Ritsu1, 0);
  EXPECT_EQ(r.AvgChakujun, 0);
  EXPECT_EQ(r.FukuKaishu, 0);
}

// Win rate 10 %: a box of "12.5" is not a whole number and filters nothing; "12" filters.
TEST(SimShukei, DisplayConditions) {
  _SimShukeiRec row;
  row.Key2Name = "ビーディー";
  row.RaceCount = 10;
  // Chakusu is indexed by finish, so index 1 holds the wins and index 2 the seconds.
  row.Chakusu[1] = 1;
  row.Chakusu[2] = 2;
  struct Case {
    int box;
    const char* text;
    const char* bamei;
    bool passes;
  };
  // Limits are inclusive minimums: the win rate of 1 / 10 passes 10 and fails 12, and the 10 runs
  // pass 10 and fail 11. Text that is not a whole number sets no limit. The name has to match in
  // full, so ビー fails, while a name of blanks counts as none.
  const Case cases[] = {{6, "", "", true},          {4, "12.5", "", true},       {4, "12", "", false},
                        {4, "10", "", true},        {4, "abc", "", true},        {0, "2", "", false},
                        {3, "10", "", true},        {3, "11", "", false},        {8, "1", "", false},
                        {7, "-5", "", true},        {0, "", "ビーディー", true}, {0, "", "ビー", false},
                        {0, "", "  ", true}};
  for (const Case& c : cases) {
    TShukeiDispJoken j;
    // One box is filled per case and the others stay empty, so a refusal can come only from that
    // box or from the name.
    j.Boxes[static_cast<std::size_t>(c.box)] = c.text;
    j.Bamei = c.bamei;
    EXPECT_EQ(PassesShukeiDisp(row, j), c.passes) << c.box << " " << c.text << " " << c.bamei;
  }
}

TEST(SimShukei, KikanCheck) {
  struct Case {
    TShukeiKikan file;
    int expected;
  };
  // Measured against a simulation of the whole of 2020: 0 when the file's period ends before it,
  // -2 when the two overlap, -1 when the file begins after it. Missing parts leave the period
  // open, so an entirely blank one overlaps.
  const Case cases[] = {
      {{"2018", "1", "1", "2019", "12", "31"}, 0},
      {{"2018", "1", "1", "2020", "6", "30"}, -2},
      {{"2018", "", "", "2020", "06", ""}, -2},
      {{"2021", "1", "1", "2021", "12", "31"}, -1},
      {{"", "", "", "", "", ""}, -2},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckShukeiKikan(c.file, Ymd(2020, 1, 1), Ymd(2020, 12, 31)), c.expected) << c.file.YYYY2 << c.file.MM2;
}

TEST(SimShukei, KikanCaption) {
  EXPECT_EQ(FormatKikanPart("", "1", "1", "から"), "");
  // Parts count from the year down: without a month the day is dropped, and without a year nothing
  // is written.
  EXPECT_EQ(FormatKikanPart("2018", "", "5", "から"), "2018年から");
  EXPECT_EQ(FormatKikanPart("2018", "1", "", "から"), "2018年1月から");
  EXPECT_EQ(FormatKikanPart("2018", "1", "5", "まで"), "2018年1月5日まで");
  EXPECT_EQ(ShukeiKikanText({"2018", "1", "", "2019", "12", "31"}), "集計期間：2018年1月から2019年12月31日まで");
  EXPECT_EQ(ShukeiKikanText({}), "");
}

TEST(SimShukei, KikanWarnings) {
  EXPECT_EQ(MakeShukeiKikanWarning(0, "x"), "");
  const std::string overlap = MakeShukeiKikanWarning(-2, "集計期間：2018年から");
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the text begins with this passage.
  EXPECT_EQ(overlap.rfind("指定された集計ファイル（集計期間：2018年から）が、\r\nシミュレーションの期間と重複している部分があります。\r\n\r\n", 0), 0u);
  const std::string after = MakeShukeiKikanWarning(-1, "c");
  EXPECT_EQ(after.rfind("指定された集計ファイル（c）が、\r\nシミュレーション期間より後に作られたものとなっています。\r\n\r\n自動投票は", 0), 0u);
  for (const std::string& w : {overlap, after}) {
    const std::string end = "はございません。\r\n\r\nこの警告を今後も表示するようにしますか？";
    EXPECT_EQ(w.substr(w.size() - end.size()), end);
  }
  EXPECT_NE(after.find("シミュレーションで、父や母父の成績を条件として指定する場合は、\r\n"), std::string::npos);
}

TEST(SimShukei, ExportNameAndLines) {
  // With Ketto set, the name carries 血統情報 and then こまかい where a single sire's name would stand.
  TShukeiExportName n{"中央", "東京", "芝", "競馬場", "馬王Ｚ（得点）", "こまかい", "", true, Ymd(2019, 1, 1), Ymd(2019, 12, 31)};
  EXPECT_EQ(ShukeiExportFileName(n), "中央東京芝血統情報こまかい_KEY1競馬場KEY2馬王Ｚ（得点）_201901-201912.csv");
  n.Ketto = false;
  n.Sire = "エーシー";
  n.Key2 = "指定なし";
  // Clearing Ketto puts the sire in place of both words, and a key of 指定なし is shortened to なし. The
  // period keeps only year and month.
  EXPECT_EQ(ShukeiExportFileName(n), "中央東京芝エーシー_KEY1競馬場KEY2なし_201901-201912.csv");
  platform::Grid grid;
  SetupShukeiGrid(grid, "競馬場", "父");
  // One runner always gives exactly one row here, so taking element 0 is valid.
  AppendShukeiGridRow(grid, SummarizeShukei({Target("05", 1, "A", 1, 150, 110)}, "競馬場", "父")[0]);
  const auto lines = SimShukeiExportLines(grid);
  ASSERT_EQ(lines.size(), 2u);
  // The key codes are exported although the grid hides their columns.
  EXPECT_EQ(lines[0], "集計１キーコード,集計１名称,集計２キーコード,集計２名称,１着,２着,３着,着外,出走数,勝率,連対率,複勝率,単回率,複回率,平均着順,指数");
  EXPECT_EQ(lines[1], "05,東京,1,A,1,0,0,0,1,100.0,100.0,100.0,150.0,110.0,1.0,100.0");
}

}  // namespace
