// Today's trend: the eight tables, their grid rows and the scan over stored races.

#include "statistics/ClassTrend.h"

#include <gtest/gtest.h>

#include "core/UnitGeneralCodes.h"
#include "tests/race/RaceLoadTestSupport.h"
#include "tests/statistics/ShukeiTestSupport.h"

// Four runs are added for key 5, but place 0 adds nothing, so Runs is 3: two wins and a fourth
// place, which falls under Chakugai.
TEST(Trend, TableCountsPlacesAndLeavesUnfinishedRunsOut) {
  TTrendTable t;
  t.Add("5", 1);
  t.Add("5", 1);  // a dead heat: both winners count
  t.Add("5", 4);
  t.Add("5", 0);  // did not finish
  t.Add("7", 2);
  ASSERT_EQ(t.Rows().size(), 2u);
  const _ShukeiStrKey& five = t.Rows()[0];
  EXPECT_EQ(five.Runs, 3);
  EXPECT_EQ(five.Chaku[0], 2);
  EXPECT_EQ(five.Chakugai, 1);
  // The refused place must leave the counts alone: the grid row below still expects 3 runs.
  EXPECT_THROW(t.Add("5", 19), std::out_of_range);

  const auto rows = TrendGridRows(t, kTrendUmaban);
  ASSERT_EQ(rows.size(), 2u);
  // Two wins in three runs make 66.7 in all three rate columns, as no second or third place adds
  // to them. In the last column two wins give 002000 and one second place 000100, so as text the
  // wins rank higher.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"5", "2", "0", "0", "1", "3", "66.7", "66.7", "66.7", " 0.0", " 0.0", "",
                                               "002000"}));
  EXPECT_EQ(rows[1][12], "000100");
}

// Key 3 is added first but has only a third place; key 1 has a second and a third, so it must move
// ahead.
TEST(Trend, RunningStyleShownByNameAndRowsSortedByPlaces) {
  TTrendTable t;
  t.Add("3", 3);
  t.Add("1", 2);
  t.Add("1", 3);
  const auto rows = TrendGridRows(t, kTrendKyakushitsu);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], KyakushitsuToName(1));
  EXPECT_EQ(rows[1][0], KyakushitsuToName(3));
}

TEST(Trend, PeriodCourseTrackAndDistanceConditions) {
  // The query takes its distance limits from the global Config. It is reset before the checks
  // because params.at throws on a missing name, which would otherwise leave it pointing at a dead
  // local.
  TConfig config(std::filesystem::temp_directory_path(), std::filesystem::temp_directory_path());
  Config = &config;
  TTrendJoken j;
  j.FromDateIndex = 4;
  j.KeibajoCode = "05";
  j.TrackIndex = 2;
  j.KyoriIndex = 3;
  const TTrendQuery q = BuildTrendQuery(j, Ymd(2024, 6, 11));
  Config = nullptr;
  EXPECT_NE(q.Sql.find("トラックコード >= 23 AND トラックコード <= 29"), std::string::npos);
  EXPECT_NE(q.Sql.find("ORDER BY 開催年月日 DESC, 発走時刻 DESC, レース番号 DESC"), std::string::npos);
  std::map<std::string, platform::DbValue> params(q.Params.begin(), q.Params.end());
  // Index 4 means ten days back, as the loop below shows: June 11 becomes June 1.
  EXPECT_EQ(params.at(":開催年月日1"), platform::DbValue(Ymd(2024, 6, 1)));
  EXPECT_EQ(params.at(":競馬場コード"), platform::DbValue("05"));
  EXPECT_EQ(params.at(":距離1"), platform::DbValue(config.KyoriKubun3_1));
  EXPECT_EQ(params.at(":距離2"), platform::DbValue(config.KyoriKubun3_2));
  const int days[] = {0, 1, 2, 3, 10};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(TrendDaysBack(i), days[i]);
}

class TrendScanTest : public race_test::RaceDbFixture {};

TEST_F(TrendScanTest, UnfinishedRunnerIsListedWithItsAbnormalityAndDeadHeatGivesTwoWins) {
  AddRace("05", 11, 4);
  AddRunner("05", 11, 1, {{"確定着順", 1}, {"騎手名略称", "騎手Ａ"}});
  AddRunner("05", 11, 2, {{"確定着順", 1}, {"騎手名略称", "騎手Ａ"}});
  AddRunner("05", 11, 3, {{"確定着順", 3}, {"騎手名略称", "騎手Ｂ"}});
  AddRunner("05", 11, 4, {{"確定着順", 0}, {"異常区分コード", 1}, {"騎手名略称", "騎手Ｂ"}});
  // A race of the day without results yet is passed over.
  AddRace("05", 12, 2, {{"データ区分", "2"}});
  AddRunner("05", 12, 1, {{"データ区分", "2"}, {"確定着順", 0}});
  AddRunner("05", 12, 2, {{"データ区分", "2"}, {"確定着順", 0}});

  RecordingProgress progress;
  TTrendJoken j;
  j.FromDateIndex = 0;
  j.KeibajoCode = "05";
  TTrendScan scan(j, progress);
  ASSERT_EQ(scan.Run(race_test::Ymd(2024, 6, 1)), TTrendScan::kDone);
  EXPECT_EQ(scan.CountedRaces(), 1);
  ASSERT_EQ(scan.Runners().size(), 4u);
  // The column that shows the place for a finisher shows the abnormality name for horse 4.
  EXPECT_EQ(scan.Runners()[3][7], IjoCodeToName(1));
  EXPECT_EQ(scan.Runners()[3][9], "4");
  EXPECT_EQ(scan.Runners()[0][7], "1");

  const auto& umaban = scan.Tables()[kTrendUmaban].Rows();
  ASSERT_EQ(umaban.size(), 3u);  // horse 4 counted nowhere
  const auto& jockeys = scan.Tables()[kTrendKisyu].Rows();
  ASSERT_EQ(jockeys.size(), 2u);
  EXPECT_EQ(jockeys[0].Key, "騎手Ａ");
  EXPECT_EQ(jockeys[0].Chaku[0], 2);
  // This jockey rode horses 3 and 4, but only the finisher counts as a run.
  EXPECT_EQ(jockeys[1].Runs, 1);
  EXPECT_TRUE(progress.closed);
}

// Course 09 starts at 10:05 and 05 at 10:10, so sorting by code would fail here. Course 44 starts
// earliest and would lead the list if its data kind were accepted.
TEST_F(TrendScanTest, TodaysCoursesInOrderOfTheirFirstStart) {
  AddRace("09", 1, 2, {{"発走時刻", "1005"}});
  AddRace("05", 1, 2, {{"発走時刻", "1010"}});
  AddRace("44", 1, 2, {{"発走時刻", "0950"}, {"データ区分", "1"}});  // not yet a card
  EXPECT_EQ(TrendTodayKeibajo(race_test::Ymd(2024, 6, 1)), (std::vector<std::string>{"09", "05"}));
  EXPECT_TRUE(TrendTodayKeibajo(race_test::Ymd(2024, 6, 2)).empty());
}
