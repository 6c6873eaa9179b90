/*
 * Checks the standard and reference times per course line, the pace survey and the times by race
 * condition. The first tests call the small rules directly with plain values. The database tests
 * then add races and runners and compare whole output lines, so the column widths are part of what
 * is checked. Times go in as minute, seconds and tenths but are averaged in tenths of a second,
 * and most expected values depend on that conversion.
 */
#include "indices/UnitKijunTime.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/CodePage.h"
#include "tests/indices/IndicesTestDb.h"

namespace {

const auto kNoStep = [](int) {};
// Turns an exception reported through the callback into a test failure, which would otherwise pass
// unseen.
const auto kNoFail = [](const std::string&, const std::exception& e) { ADD_FAILURE() << e.what(); };

// With three days all of them count: the mean 710 × 1.1 is 781 tenths, or 1:18.1, written as 1181.
TEST(KijunTime, FastestHalfOfTheDaysTimesElevenTenths) {
  EXPECT_EQ(KijunTimeOfAverages({700, 710, 720}), "1181");
  struct Case {
    int n, m;
  };
  // Up to five days all count; from seven on it is half, rounded up, so 9 gives 5 and 11 gives 6.
  for (const Case c : {Case{1, 1}, {5, 5}, {7, 4}, {8, 4}, {9, 5}, {11, 6}}) {
    EXPECT_EQ(KijunDayCount(c.n), c.m) << c.n;
  }
  // Eleven days: the mean of the fastest six (700 .. 705) is 702.5, × 1.1 = 772.75 tenths.
  EXPECT_EQ(KijunTimeOfAverages({700, 701, 702, 703, 704, 705, 900, 900, 900, 900, 900}), "1173");
}

// A line is course (2), track (2), distance (4) and time (4). With two lines for the same key the
// later wins, and without a match the answer is 0000. The course is compared as text, so "5" does
// not find "05".
TEST(KijunTime, PreviousTimeOfTheLastMatchingLine) {
  EXPECT_EQ(GetOldKijunTime({"051716001234", "051716001240"}, "05", 17, 1600), "1240");
  EXPECT_EQ(GetOldKijunTime({"051716001234"}, "5", 17, 1600), "0000");
  EXPECT_EQ(GetOldKijunTime({}, "05", 17, 1600), "0000");
}

TEST(KijunTime, CourseFilter) {
  TKijunTimeJoken j;
  EXPECT_TRUE(IsTargetCourse(j, "44", 24));
  // Area 1 takes course 10 and refuses 44, while area 2 refuses 05. The default area takes 44 as
  // well.
  j.AreaIndex = 1;
  EXPECT_TRUE(IsTargetCourse(j, "10", 17));
  EXPECT_FALSE(IsTargetCourse(j, "44", 24));
  j.AreaIndex = 2;
  EXPECT_FALSE(IsTargetCourse(j, "05", 24));
  // A chosen course overrides the area.
  j.CourseName = "東京";
  EXPECT_TRUE(IsTargetCourse(j, "05", 24));
  EXPECT_FALSE(IsTargetCourse(j, "06", 24));
  // Starts afresh, since the course name and area set above would otherwise still apply.
  j = {};
  // The track checks sit on the borders: 22 is the last of the first kind, 50 the last of the
  // second, and 51 belongs to the third.
  j.TrackIndex = 0;
  EXPECT_TRUE(IsTargetCourse(j, "05", 22));
  EXPECT_FALSE(IsTargetCourse(j, "05", 23));
  j.TrackIndex = 1;
  EXPECT_TRUE(IsTargetCourse(j, "05", 50));
  EXPECT_FALSE(IsTargetCourse(j, "05", 51));
  j.TrackIndex = 2;
  EXPECT_TRUE(IsTargetCourse(j, "05", 51));
}

class KijunTimeDbTest : public ::testing::Test, public IndicesDb {
 protected:
  // Five finishers of one race on the day, all at the same time.
  void Day(IndicesDb::Race r, int soha) {
    AddRace(r);
    // The sixth finisher has a time of 9999. If it entered the mean, each expected value below
    // would change, so this guards the limit of five.
    for (int p = 1; p <= 6; ++p) AddRunner(r, {.umaban = p, .chakujun = p, .soha = p <= 5 ? soha : 9999});
  }
};

// The stored times 1100, 1110 and 1120 are 700, 710 and 720 tenths and give 1181 as above. The
// days that must not count are faster, at 600 tenths, so including one would lower the result.
TEST_F(KijunTimeDbTest, StandardTimesPerCourseLine) {
  // Tokyo turf 1600: three good days of 700, 710, 720 tenths; a soft day and a third-meeting day
  // do not count.
  Day({.date = Ymd(2024, 1, 6), .raceNo = 1}, 1100);
  Day({.date = Ymd(2024, 1, 7), .raceNo = 1}, 1110);
  Day({.date = Ymd(2024, 1, 8), .raceNo = 1}, 1120);
  Day({.date = Ymd(2024, 1, 13), .raceNo = 1, .shiba = "2"}, 1000);
  Day({.date = Ymd(2024, 1, 14), .raceNo = 1, .kai = 3}, 1000);
  // A course stored as "1" is not the course line "01".
  Day({.date = Ymd(2024, 1, 6), .course = "1", .raceNo = 2}, 1000);
  const std::vector<std::string> courses = {"05171600", "83240200", "01171600", "06171600"};
  const std::vector<std::string> old = {"061716001234", "061716001240"};
  const auto lines =
      MakeKijunTimeLines(db, Ymd(2024, 1, 1), Ymd(2024, 12, 31), {}, courses, old, kNoStep, kNoFail);
  // Course 83 gets no line. Course 01 has neither a day nor a previous time and gets 0000, while
  // course 06 has no days and takes over its last previous time, 1240.
  EXPECT_EQ(lines, (std::vector<std::string>{"051716001181", "011716000000", "061716001240"}));
  // Outside the chosen course the previous time stays.
  TKijunTimeJoken onlyNakayama;
  onlyNakayama.CourseName = "中山";
  EXPECT_EQ(MakeKijunTimeLines(db, Ymd(2024, 1, 1), Ymd(2024, 12, 31), onlyNakayama, {"05171600"},
                               {"051716000999"}, kNoStep, kNoFail),
            std::vector<std::string>{"051716000999"});
}

// Unlike the standard times, days of the third meeting count here. The class goes before the time
// in three digits, and 016 belongs to the faster race. Course 06 has no races and keeps its bare
// key, and course 44 gets no line.
TEST_F(KijunTimeDbTest, ReferenceTimesWithTheClassOfTheFastestGroup) {
  Day({.date = Ymd(2024, 1, 6), .raceNo = 1, .kai = 3, .joken = 16}, 1100);
  Day({.date = Ymd(2024, 1, 6), .raceNo = 2, .kai = 3, .joken = 703}, 1120);
  const std::vector<std::string> courses = {"05171600", "44241200", "06171600"};
  const auto lines = MakeHyojunTimeLines(db, Ymd(2024, 1, 1), Ymd(2024, 12, 31), {}, courses, kNoStep, kNoFail);
  // (700 + 720) / 2 × 1.1 = 781 tenths.
  EXPECT_EQ(lines, (std::vector<std::string>{"051716000161181", "06171600"}));
}

TEST(KijunTimeFiles, MissingPreviousFileIsEmptyAndFilesAreShiftJis) {
  TempDir dir;
  // Filled beforehand to show that a missing file empties the list and still counts as success.
  std::vector<std::string> lines = {"x"};
  EXPECT_TRUE(ReadSjisLinesIfAny(dir / "Data/KijunTime.txt", lines));
  EXPECT_TRUE(lines.empty());
  std::string error;
  ASSERT_TRUE(WriteSjisLines(dir / "Data/ペース調査.csv", {"東京,1", "中山"}, &error)) << error;
  std::ifstream in(dir / "Data/ペース調査.csv", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Every line ends in CR LF, the last one too, and reading takes the ends off again.
  EXPECT_EQ(bytes, platform::Utf8ToSjis("東京,1\r\n中山\r\n"));
  ASSERT_TRUE(ReadSjisLinesIfAny(dir / "Data/ペース調査.csv", lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"東京,1", "中山"}));
}

// The first three furlongs are worked out. Over 1200 m, 1:12.5 is 725 tenths, less the last 370
// leaves 355. Over 1800 m, 1100 − 360 = 740 covers 1200 m, so it is scaled to 600 m: 370. The
// runner placed fourth gets no line.
TEST_F(KijunTimeDbTest, PaceSurvey) {
  const auto empty = MakePaceChosaLines(db, Ymd(2024, 1, 1), Ymd(2024, 12, 31));
  EXPECT_EQ(empty, std::vector<std::string>{"開催年月日,競馬場,レース,馬番,トラックコード,距離, 前３Ｆ,後３Ｆ,タイム"});
  const IndicesDb::Race a{.date = Ymd(2024, 2, 3), .raceNo = 5, .track = 24, .kyori = 1200};
  AddRace(a);
  AddRunner(a, {.umaban = 3, .chakujun = 1, .soha = 1125, .agari = 370});
  AddRunner(a, {.umaban = 4, .chakujun = 4, .soha = 1126, .agari = 360});
  const IndicesDb::Race b{.date = Ymd(2024, 2, 3), .raceNo = 6, .track = 24, .kyori = 1800};
  AddRace(b);
  AddRunner(b, {.umaban = 1, .chakujun = 2, .soha = 1500, .agari = 360});
  const auto lines = MakePaceChosaLines(db, Ymd(2024, 1, 1), Ymd(2024, 12, 31));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "2024/02/03,東京,5,3,24,1200,355,370,1125");
  EXPECT_EQ(lines[2], "2024/02/03,東京,6,1,24,1800,370,360,1500");
}

// Only the first three placings count: the fourth, at 2000, would pull the mean down. 2030 and
// 2031 are 1230 and 1231 tenths, so their group has 1230.5 over two. The group with the lower mean
// comes first, although its name sorts later.
TEST_F(KijunTimeDbTest, BaneiTimesByTheFirstTenBytesOfTheConditionName) {
  const auto empty = MakeBaneiJokenTimeLines(db, Ymd(2024, 1, 1), Ymd(2024, 12, 31));
  EXPECT_EQ(empty, std::vector<std::string>{"競走条件１０,平均タイム（秒）, レース数"});
  // "Ａ1ＢＣＤ" is nine bytes; the tenth would split "Ｅ", so both names fall into one group.
  IndicesDb::Race r{.date = Ymd(2024, 2, 3), .course = "83", .raceNo = 1, .track = 51, .kyori = 200,
                    .jokenName = "Ａ1ＢＣＤＥ"};
  AddRace(r);
  AddRunner(r, {.umaban = 1, .chakujun = 1, .soha = 2030});
  AddRunner(r, {.umaban = 2, .chakujun = 4, .soha = 2000});
  r.raceNo = 2;
  r.jokenName = "Ａ1ＢＣＤＦ";
  AddRace(r);
  AddRunner(r, {.umaban = 1, .chakujun = 2, .soha = 2031});
  r.raceNo = 3;
  r.jokenName = "Ｂ";
  AddRace(r);
  AddRunner(r, {.umaban = 1, .chakujun = 3, .soha = 2000});
  const auto lines = MakeBaneiJokenTimeLines(db, Ymd(2024, 1, 1), Ymd(2024, 12, 31));
  EXPECT_EQ(lines, (std::vector<std::string>{"競走条件１０,平均タイム（秒）, レース数", "Ｂ,1200,1", "Ａ1ＢＣＤ,1230.5,2"}));
}

}  // namespace
