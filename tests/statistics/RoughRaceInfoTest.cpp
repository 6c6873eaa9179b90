// Upset-race statistics: the race record of a loaded race, the groups, their standard scores
// and the rows shown.

#include "statistics/ClassRoughRaceInfo.h"

#include <gtest/gtest.h>

#include <map>

#include "race/ClassRace.h"
#include "statistics/UnitRaceRows.h"

namespace {

// A race of `places.size()` entries; entry t finished places[t-1] with popularity t.
void FillRace(TRace& race, const std::vector<int>& places) {
  race.KeibajoCode = "05";
  race.TrackCode = 11;
  race.Kyori = 1600;
  race.TorokuTosu = static_cast<std::uint8_t>(places.size());
  for (std::size_t i = 0; i < places.size(); ++i) {
    // Member counts entries from 1, so places[0] goes to Member[1], and popularity is the entry
    // number itself. An expected mean can then be read off as a mean of entry numbers.
    race.Member[i + 1].Chakujun = static_cast<std::uint8_t>(places[i]);
    race.Member[i + 1].Ninki = static_cast<std::uint8_t>(i + 1);
  }
}

// The entry number is ignored, so totals depend only on how many entries are counted: with four of
// them, kind 1 gives 4 x 300 = 1200 and the other kind 4 x 120 = 480.
std::int32_t PayEveryone(int kind, int) { return kind == 1 ? 300 : 120; }

// The money is the same in each record, so payback rates don't depend on the grouping: 300 / 300
// is 100 % and 600 / 300 is 200 %. The going band is derived from the code, which keeps the two
// fields consistent.
_SimTaishoRec Rec(const std::string& course, double avg, std::uint8_t baba = 1) {
  _SimTaishoRec r;
  r.KeibajoCode = course;
  r.TrackCode = 11;
  r.Kyori = 1600;
  r.AvgNinki = avg;
  r.BabaCode = baba;
  r.BabaKubun = RoughBabaKubun(baba);
  r.TanTotal = 300;
  r.FukuTotal = 600;
  r.Kingaku = 300;
  return r;
}

}  // namespace

TEST(RoughRaceInfo, RaceRecordAveragesTheFirstNPlacesAndSkipsARaceWithoutFinisher) {
  TRace race(1, 0);
  // Places of entries 1..6: entry 5 did not finish (place 0), entries 2 and 3 dead-heated 2nd.
  FillRace(race, {4, 2, 2, 1, 0, 3});
  // The 3 is the lowest place still counted, not a number of entries: the dead heat makes it four
  // entries. Place 4 is beyond the limit, and place 0 must not pass as "3 or better".
  const auto rec = MakeRoughTaishoRace(race, 3, PayEveryone, false);
  ASSERT_TRUE(rec.has_value());
  // Counted: entries 2, 3, 4, 6 -> popularities 2 + 3 + 4 + 6.
  EXPECT_DOUBLE_EQ(rec->AvgNinki, 15.0 / 4);
  // A stake of 100 for each counted entry, so the dead heat raises it from 300 to 400.
  EXPECT_EQ(rec->Kingaku, 400);
  EXPECT_EQ(rec->TanTotal, 1200);
  EXPECT_EQ(rec->FukuTotal, 480);

  TRace none(1, 0);
  FillRace(none, {0, 0, 0});  // a race that was called off after the entries were stored
  // With no entry counted there is no mean to form, so the result is empty rather than a record of
  // zeros.
  EXPECT_FALSE(MakeRoughTaishoRace(none, 3, PayEveryone, false).has_value());
}

TEST(RoughRaceInfo, GradedKeyNeedsAGradeAndAShortName) {
  struct Case {
    const char* grade;
    const char* name;
    bool added;
  };
  // A name of blanks only counts as no name.
  for (const Case& c : {Case{"A", "天皇賞", true}, Case{"", "天皇賞", false}, Case{"A", "", false},
                        Case{"A", "          ", false}}) {
    TRace race(1, 0);
    FillRace(race, {1, 2, 3});
    race.GradeCode = c.grade;
    race.KyosoName10 = c.name;
    EXPECT_EQ(MakeRoughTaishoRace(race, 3, PayEveryone, true).has_value(), c.added) << c.grade << "/" << c.name;
    // The same race is recorded once the graded key is not asked for, so the refusal above comes
    // from grade and name alone.
    EXPECT_TRUE(MakeRoughTaishoRace(race, 3, PayEveryone, false).has_value());
  }
}

TEST(RoughRaceInfo, TwoGroupsScoreZeroThreeGroupsAreScoredAgainstEachOther) {
  TDeviation d;
  auto two = MakeRoughShukei({Rec("05", 3), Rec("05", 5), Rec("06", 8)}, RoughKey1::JoCode, RoughKey2::None);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].RaceCount, 2);
  EXPECT_DOUBLE_EQ(two[0].NinkiSum, 8);
  CalcRoughHensachi(two, d);
  // The means differ (8 / 2 = 4 against 8), yet both scores are 0: two groups are too few to be
  // scored.
  EXPECT_EQ(two[0].Hensachi, 0);
  EXPECT_EQ(two[1].Hensachi, 0);

  // Means 1, 2, 3: standard deviation 1, scores 40, 50, 60.
  auto three = MakeRoughShukei({Rec("05", 1), Rec("06", 2), Rec("08", 3)}, RoughKey1::JoCode, RoughKey2::None);
  CalcRoughHensachi(three, d);
  // The score is 50 + 10 x (mean - average) / deviation. The deviation divides by n - 1: (1 + 0 +
  // 1) / 2 = 1. Dividing by n would give about 37.8 and 62.2 at the ends.
  EXPECT_DOUBLE_EQ(three[0].Hensachi, 40);
  EXPECT_DOUBLE_EQ(three[1].Hensachi, 50);
  EXPECT_DOUBLE_EQ(three[2].Hensachi, 60);
}

TEST(RoughRaceInfo, DisplayFilterHidesGroupsButLeavesTheScores) {
  const std::vector<_SimTaishoRec> records = {Rec("05", 1), Rec("06", 2), Rec("06", 2), Rec("08", 3), Rec("08", 3)};
  TDeviation d;
  auto groups = MakeRoughShukei(records, RoughKey1::JoCode, RoughKey2::None);
  // Scores are set over all three groups before any row is made; the filter below only chooses
  // rows.
  CalcRoughHensachi(groups, d);
  const auto all = RoughDisplayRows(groups, std::nullopt);
  // The limit is a least number of races: course 05 has one and goes, 06 and 08 have exactly two
  // and stay.
  const auto filtered = RoughDisplayRows(groups, 2);
  ASSERT_EQ(all.size(), 3u);
  ASSERT_EQ(filtered.size(), 2u);
  std::map<std::string, std::string> score;
  for (const auto& row : all) score[row[0]] = row[5];
  // Rows are matched by their key in column 0, since hiding a group can shift row positions.
  for (const auto& row : filtered) EXPECT_EQ(row[5], score[row[0]]) << row[0];
  // Highest mean popularity first.
  EXPECT_EQ(all[0][0], "08");
  EXPECT_EQ(all[0][4], " 3.0");
  EXPECT_EQ(all[0][6], "2");
  // Both races of the group are summed before dividing: 600 paid on 600 staked, and in the next
  // column 1200 on 600.
  EXPECT_EQ(all[0][7], "100.0");
  EXPECT_EQ(all[0][8], "200.0");
}

TEST(RoughRaceInfo, RegroupingBySecondKeyAndGradedRaces) {
  std::vector<_SimTaishoRec> records = {Rec("05", 2, 1), Rec("05", 4, 2), Rec("05", 6, 3), Rec("05", 6, 0)};
  auto band = MakeRoughShukei(records, RoughKey1::JoCode, RoughKey2::BabaKubun);
  // Codes 1 and 2 share the band "12", while 3 and 0 each fall in one of their own, so four
  // records give three groups.
  ASSERT_EQ(band.size(), 3u);
  EXPECT_EQ(band[0].Key2Code, "12");
  EXPECT_EQ(band[0].Key2Name, "良馬場");
  EXPECT_EQ(band[0].RaceCount, 2);
  EXPECT_EQ(band[1].Key2Name, "重馬場");
  EXPECT_EQ(band[2].Key2Name, "不明");

  records[0].GradeCode = "A";
  records[0].KyosoName10 = "安田記念";
  auto graded = MakeRoughShukei({records[0]}, RoughKey1::Jusyo, RoughKey2::None);
  ASSERT_EQ(graded.size(), 1u);
  // The race name fills the second key although RoughKey2::None was asked for.
  EXPECT_EQ(graded[0].Key2Code, "安田記念");
  EXPECT_NE(graded[0].Key1Code.find(" 安田記念"), std::string::npos);
}

TEST(RoughRaceInfo, TwoHundredMetreRacesAreNeverFilteredByGoing) {
  const std::array<bool, 4> goodOnly{true, false, false, false};
  const std::array<bool, 4> all{true, true, true, true};
  struct Case {
    int kyori, track;
    const char *turf, *dirt;
    std::array<bool, 4> baba;
    bool passes;
  };
  // Track 23 is judged by Dirt and track 11 by Turf, with code n looking at box n - 1: "3" finds
  // its box off, "1" finds it on. Code 0 has no box and passes only when all four are on.
  for (const Case& c : {Case{200, 23, "0", "9", goodOnly, true},      // Ban'ei moisture in the going field
                        Case{1600, 23, "0", "3", goodOnly, false},
                        Case{1600, 23, "0", "1", goodOnly, true},
                        Case{1600, 11, "2", "0", goodOnly, false},
                        Case{1600, 11, "0", "0", goodOnly, false},   // no going with three boxes off
                        Case{1600, 11, "0", "0", all, true}}) {
    TStatRaceRow row;
    row.Kyori = c.kyori;
    row.Track = c.track;
    row.Turf = c.turf;
    row.Dirt = c.dirt;
    EXPECT_EQ(PassesGoingFilter(row, c.baba), c.passes) << c.kyori << " " << c.dirt;
  }
}

TEST(RoughRaceInfo, ConditionChecksInTheWindowsOrder) {
  struct Case {
    const char *kyori1, *kyori2, *raceNo1, *raceNo2;
    bool anyGoing;
    const char* message;
  };
  // Empty fields set no limit. In the range cases both values are valid alone, such as 9 and 3,
  // and only their order is refused.
  for (const Case& c : {Case{"", "", "", "", true, ""}, Case{"0", "", "", "", true, "距離の値が不正です"},
                        Case{"2000", "1200", "", "", true, "距離の範囲指定が不正です"},
                        Case{"", "", "", "", false, "対象となる馬場状態が一つも指定されていません"},
                        Case{"", "", "", "13", true, "レースの値が不正です"},
                        Case{"", "", "", "x", true, "レースの値が不正です"},
                        Case{"", "", "9", "3", true, "レースの範囲指定が不正です"}}) {
    TRoughJoken j;
    j.Kyori1 = c.kyori1;
    j.Kyori2 = c.kyori2;
    j.RaceNo1 = c.raceNo1;
    j.RaceNo2 = c.raceNo2;
    if (!c.anyGoing) j.Baba = {false, false, false, false};
    const auto f = CheckRoughJoken(j);
    EXPECT_EQ(f ? f->Message : std::string(), c.message) << c.kyori1 << c.kyori2 << c.raceNo1 << c.raceNo2;
  }
  // Empty or non-numeric text falls back to 3 places.
  EXPECT_EQ(RoughChakujun(""), 3);
  EXPECT_EQ(RoughChakujun("abc"), 3);
  EXPECT_EQ(RoughChakujun("5"), 5);
}

// ---- The scan over stored races ---------------------------------------------------------------

#include "tests/race/RaceLoadTestSupport.h"
#include "tests/statistics/ShukeiTestSupport.h"

class RoughRaceScanTest : public race_test::RaceDbFixture {
 protected:
  // Only entry 1 is paid. Day, course and number must equal those of the stored race for the scan
  // to pair them.
  void AddPayout(const std::string& course, int number) {
    Insert(dm_->tblHR, {{"開催年月日", race_test::Ymd(2024, 6, 1)}, {"競馬場コード", course}, {"レース番号", number},
                        {"単勝払戻馬番1", "01"}, {"単勝払戻払戻金1", 250}, {"複勝払戻馬番1", "01"},
                        {"複勝払戻払戻金1", 110}});
  }
  // A race whose first three home are popularities `a`, `b`, `c`.
  void AddFinishedRace(const std::string& course, int number, const race_test::Row& extra, int a, int b, int c) {
    AddRace(course, number, 3, extra);
    // Entry number equals finishing place, so the winner is the entry AddPayout pays.
    AddRunner(course, number, 1, {{"確定着順", 1}, {"単勝人気順", a}});
    AddRunner(course, number, 2, {{"確定着順", 2}, {"単勝人気順", b}});
    AddRunner(course, number, 3, {{"確定着順", 3}, {"単勝人気順", c}});
  }
};

TEST_F(RoughRaceScanTest, RacesWithPayoutsAndTheGoingChosenAreRecorded) {
  AddFinishedRace("05", 1, {}, 1, 2, 3);
  AddPayout("05", 1);
  AddFinishedRace("05", 2, {{"芝馬場状態コード", "3"}}, 4, 5, 6);  // heavy going
  AddPayout("05", 2);
  AddFinishedRace("05", 3, {}, 7, 8, 9);  // no payouts stored
  TRoughJoken j;
  j.From = race_test::Ymd(2024, 1, 1);
  j.To = race_test::Ymd(2024, 12, 31);
  j.AreaText = "中央";
  j.Baba = {true, true, false, false};
  RecordingProgress progress;
  TRoughRaceScan scan(j, progress);
  ASSERT_EQ(scan.Run(), TRoughRaceScan::kDone);
  ASSERT_EQ(scan.Records().size(), 1u);
  EXPECT_DOUBLE_EQ(scan.Records()[0].AvgNinki, 2);
  // Entries 2 and 3 are counted but paid nothing, so the totals are entry 1's alone, while the
  // stake below covers all three.
  EXPECT_EQ(scan.Records()[0].TanTotal, 250);
  EXPECT_EQ(scan.Records()[0].FukuTotal, 110);
  EXPECT_EQ(scan.Records()[0].Kingaku, 300);

  j.Baba = {true, true, true, true};
  TRoughRaceScan all(j, progress);
  all.Run();
  // The heavy race joins now; race 3 still lacks payouts, so it is two and not three.
  EXPECT_EQ(all.Records().size(), 2u);

  j.KeibajoCode = "06";
  TRoughRaceScan none(j, progress);
  EXPECT_EQ(none.Run(), TRoughRaceScan::kNoRace);
  ASSERT_FALSE(dialogs_->boxes().empty());
  EXPECT_EQ(dialogs_->boxes().back().text, "該当するレースがありません");
}
