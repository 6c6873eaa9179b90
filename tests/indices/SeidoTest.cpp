/*
 * Measures how closely the index ranks matched race results, from a single race to the finished
 * table. The place and rank pairs of a race become errors and hits, which are added to keyed rows;
 * averages and percentages are formed when those rows are turned into text. That text then feeds
 * the colours and the CSV lines. The search conditions are tested separately: typed ranges are
 * checked first, then races are selected from a test database. The last test fills a race in
 * memory and takes it from raw index values to its errors.
 */
#include "indices/UnitSeido.h"

#include <gtest/gtest.h>

#include "indices/UnitMakeSisuJoken.h"
#include "indices/UnitSeidoRun.h"
#include "tests/indices/IndicesTestDb.h"

namespace {

TEST(Seido, RaceErrorsAndHits) {
  // Finishers 1, 2, 3 ranked 3, 1, 2 by the index.
  const TRaceSeido a = CalcRaceSeido({{1, 3}, {2, 1}, {3, 2}, {4, 4}, {0, 0}});
  // Each pair is finishing place, then index rank. The first three finishers give |1-3| + |2-1| +
  // |3-2| = 4, and the winner alone gives Err1 = 2. The pairs {4, 4} and {0, 0} add nothing.
  EXPECT_EQ(a.Err3, 4);
  EXPECT_EQ(a.Err1, 2);
  EXPECT_FALSE(a.Hit1);
  EXPECT_TRUE(a.Hit3);
  const TRaceSeido b = CalcRaceSeido({{1, 1}, {2, 2}, {3, 3}});
  EXPECT_EQ(b.Err3, 0);
  EXPECT_EQ(b.Err1, 0);
  EXPECT_TRUE(b.Hit1 && b.Hit3);
  TSeidoTable t;
  AddShukei(t, "ALL", 0, a.Err3, a.Err1, a.Hit1, a.Hit3);
  AddShukei(t, "ALL", 0, b.Err3, b.Err1, b.Hit1, b.Hit3);
  ASSERT_EQ(t.size(), 1u);
  // The row takes each race's Err3 divided by its three finishers, so 4/3 + 0/3. It remains a sum
  // over races: the two races are not divided out here.
  EXPECT_DOUBLE_EQ(t[0].Err3, 4.0 / 3);
  EXPECT_EQ(t[0].Races, 2);
  EXPECT_EQ(t[0].Hit1, 1);
  EXPECT_EQ(t[0].Hit3, 2);
}

TEST(Seido, GoingFilter) {
  const std::array<bool, 4> noSoft{true, true, true, false};
  EXPECT_TRUE(IsTargetBaba(1, noSoft));
  // Going codes start at 1 and the flags at 0, so code 4 reads the last flag. Code 0 has no flag
  // and is refused even with every going ticked.
  EXPECT_FALSE(IsTargetBaba(4, noSoft));
  EXPECT_FALSE(IsTargetBaba(0, {true, true, true, true}));
}

TEST(Seido, GroupsOfBaneiAndOfOneCourse) {
  TSeidoShukei s;
  const TRaceSeido hit{0, 0, true, true};
  TSeidoRace banei{.Course = "83", .TrackCode = 51, .Kyori = 200, .JokenName = "Ｂ級", .Suibun = 1.5, .Tosu = 10};
  TSeidoRace tokyo{.Course = "05", .TrackCode = 17, .Kyori = 1600, .JokenCode = 703, .BabaCode = 1, .Tosu = 16};
  TSeidoRace nakayama{.Course = "06", .TrackCode = 24, .Kyori = 1200, .JokenCode = 5, .BabaCode = 2, .Tosu = 12};
  s.Add(banei, hit, {.CourseChosen = false, .PerCourse = true});
  // A Ban'ei race gets no row in the track, SMILE, distance or course-distance groups, even with
  // PerCourse on; it is counted under its course.
  EXPECT_TRUE(s.Table(kGroupTrack).empty());
  EXPECT_TRUE(s.Table(kGroupSmile).empty());
  EXPECT_TRUE(s.Table(kGroupKyori).empty());
  EXPECT_TRUE(s.Table(kGroupCourseKyori).empty());
  EXPECT_EQ(s.Table(kGroupCourse).size(), 1u);
  // Without this the Ban'ei race would stay in the sums and the overall row below would show 3
  // races.
  s.Clear();
  s.Add(nakayama, hit, {.CourseChosen = true, .PerCourse = false});
  s.Add(tokyo, {3, 1, false, true}, {.CourseChosen = true, .PerCourse = false});
  s.Sort();
  EXPECT_TRUE(s.Table(kGroupCourse).empty());
  EXPECT_TRUE(s.Table(kGroupCourseKyori).empty());
  // Sorted by their sort keys: 703 comes before 5.
  ASSERT_EQ(s.Table(kGroupJoken).size(), 2u);
  EXPECT_EQ(s.Table(kGroupJoken)[0].Key, "703");
  const auto rows = s.Rows(false);
  ASSERT_FALSE(rows.empty());
  // Err3 is (0/3 + 3/3) / 2 = 0.5 and Err1 is (0 + 1) / 2 = 0.5. The two rates stand in the
  // reverse order of the fields: Hit3 with 2 of 2 first, then Hit1 with 1 of 2.
  EXPECT_EQ(rows[0], (std::array<std::string, 7>{"総合", "総合", "2", " 0.5", " 0.5", "100.0%", "50.0%"}));
  EXPECT_EQ(rows[1][0], "トラック区分");
  EXPECT_EQ(rows[1][1], "芝");
}

TEST(Seido, ColoursAgainstTheOverallRow) {
  TSeidoRecord overall{.Key = "ALL", .Races = 10, .Err3 = 20, .Err1 = 30, .Hit1 = 2, .Hit3 = 5};
  // Overall: errors 2.0 and 3.0, hit rates 50 % and 20 %; k = 20 %.
  const double k = SeidoKairi("");
  // The typed value is a percentage, and empty or non-numeric text falls back to 20 %.
  EXPECT_DOUBLE_EQ(k, 0.2);
  EXPECT_DOUBLE_EQ(SeidoKairi("10"), 0.1);
  EXPECT_DOUBLE_EQ(SeidoKairi("x"), 0.2);
  using C = TSeidoColor;
  // The margin is relative to the overall value. Errors of 2.5 (above 2.0 x 1.2 = 2.4) and 2.3
  // (below 3.0 x 0.8 = 2.4) give blue and red. Rates work the other way round, as higher is
  // better: 61 % exceeds 60 % and is red, 15 % is under 16 % and is blue.
  EXPECT_EQ(SeidoColors(overall, {"", "", "1", " 2.5", " 2.3", "61.0%", "15.0%"}, k),
            (std::array<C, 4>{C::Blue, C::Red, C::Red, C::Blue}));
  EXPECT_EQ(SeidoColors(overall, {"", "", "1", " 2.0", " 3.0", "50.0%", "20.0%"}, k),
            (std::array<C, 4>{C::None, C::None, C::None, C::None}));
}

TEST(Seido, CsvLinesAndNames) {
  const TSeidoCsvJoken j{"", "中央", "2023/1/", "*//", "2024/03/05", "test"};
  // The seven cells of the row go between the fourth and fifth condition fields. Empty fields keep
  // their comma and padded numbers keep their leading space.
  EXPECT_EQ(SeidoCsvLine(j, {"総合", "総合", "2", " 0.5", " 0.5", "100.0%", "50.0%"}),
            ",中央,2023/1/,*//,総合,総合,2, 0.5, 0.5,100.0%,50.0%,2024/03/05,test");
  EXPECT_EQ(SeidoCsvName("総合のみ", "", "中央", "20240305", "test"), "総合のみ中央20240305test.csv");
  EXPECT_TRUE(IsPlainFileName("全部出力中央20240305テスト.csv"));
  for (const char* bad : {"全部出力/../x.csv", "a\\b.csv", "..", "a\tb"}) EXPECT_FALSE(IsPlainFileName(bad)) << bad;
}

TEST(SeidoJoken, RangeChecks) {
  struct Case {
    const char *a, *b;
    bool range;
    bool ok;
    int low, high;
  };
  // Without the range flag a lone first value is both ends; with it, an empty upper end means the
  // maximum. Low and high are compared only for accepted input.
  for (const Case c : {Case{"1600", "", true, true, 1600, 9999}, {"1600", "", false, true, 1600, 1600},
                       {"", "", false, true, 0, 9999}, {"1800", "1600", true, false, 0, 0},
                       {"0", "", false, false, 0, 0}, {"abc", "", false, false, 0, 0}}) {
    const TJokenRange r = CheckKyoriRange(c.a, c.b, c.range);
    EXPECT_EQ(r.Ok, c.ok) << c.a << "," << c.b;
    if (r.Ok) {
      EXPECT_EQ(std::make_pair(r.Low, r.High), std::make_pair(c.low, c.high)) << c.a << "," << c.b;
    }
  }
  EXPECT_EQ(CheckKyoriRange("0", "", false).Message, "距離の値が不正です");
  EXPECT_EQ(CheckTosuRange("", "", false).High, 99);
  // An upper race number of 0 counts as not given and opens the range to 12, whereas a distance of
  // 0 is an error.
  EXPECT_EQ(CheckRaceNoRange("", "0").High, 12);
  EXPECT_EQ(CheckRaceNoRange("", "13").Message, "レースの値が不正です");
  EXPECT_EQ(CheckRaceNoRange("", "x").Message, "レースの値が不正です");
  EXPECT_EQ(CheckRaceNoRange("5", "3").Message, "レースの範囲指定が不正です");
  // Equal ends are refused when the range flag is set and accepted without it. The upper field
  // also has its own limit, 101 instead of 100.
  EXPECT_EQ(CheckJusokuRitsuRange("80", "80", true).Message, "充足率の範囲指定が不正です");
  EXPECT_TRUE(CheckJusokuRitsuRange("80", "80", false).Ok);
  EXPECT_EQ(CheckJusokuRitsuRange("101", "", false).Message, "充足率の値が不正です（100以下の整数を入力して下さい）");
  EXPECT_EQ(CheckJusokuRitsuRange("", "102", true).Message, "充足率の値が不正です（101以下の整数を入力して下さい）");
}

TEST(SeidoJoken, SearchComparesCourseCodesAsText) {
  IndicesDb d;
  d.AddRace({.date = Ymd(2024, 1, 6), .course = "01", .raceNo = 1, .kyori = 1600});
  d.AddRace({.date = Ymd(2024, 1, 6), .course = "1", .raceNo = 2, .kyori = 1600});
  d.AddRace({.date = Ymd(2024, 1, 6), .course = "44", .raceNo = 3, .kyori = 1700});
  d.AddRace({.date = Ymd(2024, 1, 6), .course = "30", .raceNo = 4, .kyori = 2000});
  TSeidoSearch s{.From = Ymd(2024, 1, 1), .To = Ymd(2024, 12, 31), .CourseCode = "01"};
  // A numeric comparison would also return race 2, whose course is stored as "1".
  auto found = SearchSeidoRaces(d.db, s);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].RaceNo, 1);
  s.CourseCode.clear();
  s.AreaIndex = 3;  // local outside the southern Kanto courses
  found = SearchSeidoRaces(d.db, s);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Course, "30");
  s.AreaIndex = -1;
  s.KyoriLow = 1600;
  s.KyoriHigh = 1700;
  // Both distance ends are inclusive: the two races at 1600 and the one at 1700 match, 2000 does
  // not.
  EXPECT_EQ(SearchSeidoRaces(d.db, s).size(), 3u);
}

TEST(SeidoRun, RaceWithoutAnIndexValueAboveMinus100IsNotCounted) {
  TRace race(0, 1);
  race.TorokuTosu = 3;
  for (int h = 1; h <= 3; ++h) {
    race.Member[static_cast<std::size_t>(h)].SisuValue[0] = -100;
    // Ranks and places are filled in although every value is -100, so the refusal below can come
    // only from the values.
    race.Member[static_cast<std::size_t>(h)].SisuRank[0] = static_cast<std::uint8_t>(h);
    race.Member[static_cast<std::size_t>(h)].Chakujun = static_cast<std::uint8_t>(4 - h);
  }
  TRaceSeido seido;
  EXPECT_FALSE(RaceSeidoOf(race, 0, seido));
  // One runner above -100 is enough for the whole race to count, including the two still at -100.
  race.Member[2].SisuValue[0] = -99.9;
  ASSERT_TRUE(RaceSeidoOf(race, 0, seido));
  // Finishers 3, 2, 1 ranked 1, 2, 3: the winner was third.
  EXPECT_EQ(seido.Err3, 4);
  EXPECT_EQ(seido.Err1, 2);
  EXPECT_TRUE(seido.Hit3);
}

}  // namespace
