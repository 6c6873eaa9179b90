/*
 * Tests how an automatic bet condition narrows a race's runners to the horses allowed on the bet's
 * legs, and the helpers around that: course areas, the favourite's odds, sire statistics and
 * breeder names. The fixture builds a small race whose runners pass while no bound is set. A test
 * then changes a few condition or runner fields, calls Select() and reads the flags UmaSelect1 and
 * UmaSelect2 by horse number. Condition, race and log live through the whole test, so a later step
 * still sees earlier settings unless it resets them.
 */
#include "autobet/ClassAutoHandleSelect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "platform/ScriptedDialogService.h"
#include "simulation/ClassSimulationKetto.h"
#include "tests/support/SettingKeyValues.h"
#include "tests/race/RaceLoadTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

class AutoSelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    race_ = std::make_unique<TRace>(0, 0);
    race_->TorokuTosu = 4;
    race_->Kyori = 1800;
    for (int h = 1; h <= 4; ++h) {
      _MemberInfo& m = race_->Member[h];
      m.Wakuban = static_cast<std::uint8_t>(h);
      m.SeibetsuCode = 1;
      m.Barei = 4;
      // Tests write Kako[0] directly, so the vector needs this one element first.
      m.Kako.assign(1, _SeisekiCell{});
      race_->OddsTansho(h).Ninki = h;
      // Odds are held in tenths: horse 1 gets 20, which is 2.0 and appears as 2倍 in the log text.
      race_->OddsTansho(h).Odds = 20 * h;
    }
    joken_.Kakeshiki = 4;  // 馬連: legs 1 and 2
    joken_.Uma1Sex1 = joken_.Uma1Sex2 = joken_.Uma1Sex3 = true;
    joken_.Uma2Sex1 = joken_.Uma2Sex2 = joken_.Uma2Sex3 = true;
    joken_.Uma3Sex1 = joken_.Uma3Sex2 = joken_.Uma3Sex3 = true;
  }
  // Runs the selection on the fixture's present state. A second call in the same test replaces the
  // flags of the first.
  void Select(bool ignoreNoSisu = false) { select_.SelectKaimeUma(joken_, *race_, ignoreNoSisu); }
  std::vector<std::string> LogTexts() const {
    std::vector<std::string> texts;
    for (const auto& line : log_.Lines) texts.push_back(line.Text);
    return texts;
  }

  TAutoHandleJoken joken_;
  std::unique_ptr<TRace> race_;
  // Must stay declared above select_, which is constructed with it; members are built in
  // declaration order.
  TAutoHandleLog log_;
  TAutoHandleSelect select_{log_};
};

TEST_F(AutoSelectTest, SireRateBoundsRoundToOneDecimal) {
  struct Case {
    const char* bound;
    bool pass;
  };
  // The bound is rounded before the comparison: 5.04 becomes 5.0, which a rate of 5.0 meets, while
  // 5.06 becomes 5.1 and shuts the horse out.
  for (const Case& c : {Case{"5.04", true}, Case{"5.06", false}, Case{"5", true}, Case{"", true}}) {
    joken_.Uma1Ritsu1F = c.bound;
    // A runner without a sire row fails a leg that has a sire bound, so the row must count as
    // found for the rate to decide.
    race_->Member[1].ChichiSeiseki.Found = 1;
    race_->Member[1].ChichiSeiseki.Runs = 40;
    race_->Member[1].ChichiSeiseki.ShoRitsu = 5.0;
    Select();
    EXPECT_EQ(select_.UmaSelect1[1], c.pass) << c.bound;
    EXPECT_TRUE(select_.UmaSelect2[1]) << c.bound;  // leg 2 has no bound
  }
}

TEST_F(AutoSelectTest, MissingSireRowFailsOnlyTheLegsInForce) {
  joken_.Uma2RCountF = "1";  // leg 2 only; runner 2 has a row, the others none
  race_->Member[2].ChichiSeiseki.Found = 1;
  race_->Member[2].ChichiSeiseki.Runs = 3;
  Select();
  for (int h = 1; h <= 4; ++h) {
    EXPECT_TRUE(select_.UmaSelect1[h]) << h;
    EXPECT_EQ(select_.UmaSelect2[h], h == 2) << h;
  }
  // UseSeiseki tells whether sire bounds are in force for a leg. Leg 1 has none; the bound on leg
  // 2 counts only while the third argument is false.
  EXPECT_FALSE(TAutoHandleSelect::UseSeiseki(joken_, 1, false));
  EXPECT_TRUE(TAutoHandleSelect::UseSeiseki(joken_, 2, false));
  EXPECT_FALSE(TAutoHandleSelect::UseSeiseki(joken_, 2, true));
  // A 単勝 condition has no leg 2: its bounds there are not in force.
  joken_.Kakeshiki = 1;
  EXPECT_FALSE(TAutoHandleSelect::UseSeiseki(joken_, 2, false));
}

TEST_F(AutoSelectTest, TurfAndDirtTogetherPickNobody) {
  race_->Member[1].Kako[0].TrackType = 1;
  race_->Member[2].Kako[0].TrackType = 2;
  joken_.Uma2ZensoShiba = true;
  Select();
  EXPECT_TRUE(select_.UmaSelect2[1]);
  EXPECT_FALSE(select_.UmaSelect2[2]);
  // The two surface flags combine as "and". A last run has one TrackType, so runner 1 now fails
  // the dirt flag and runner 2 still fails the turf flag. Leg 1 has neither flag and keeps
  // everyone.
  joken_.Uma2ZensoDirt = true;
  Select();
  for (int h = 1; h <= 4; ++h) {
    EXPECT_FALSE(select_.UmaSelect2[h]) << h;
    EXPECT_TRUE(select_.UmaSelect1[h]) << h;
  }
}

TEST_F(AutoSelectTest, NoIndexValueFollowsTheIgnoreBox) {
  joken_.Uma1CustomSisuRank1 = "1";
  joken_.Uma1CustomSisuRank2 = "5";
  // Rank 0 stands for no value: it fails the range 1 to 5 unless the ignore argument is true. Rank
  // 9 is a real value out of range and fails even then.
  race_->Member[1].MatomeSisuRank = 0;
  race_->Member[2].MatomeSisuRank = 3;
  race_->Member[3].MatomeSisuRank = 9;
  Select(false);
  EXPECT_FALSE(select_.UmaSelect1[1]);
  EXPECT_TRUE(select_.UmaSelect1[2]);
  Select(true);
  EXPECT_TRUE(select_.UmaSelect1[1]);
  EXPECT_TRUE(select_.UmaSelect1[2]);
  EXPECT_FALSE(select_.UmaSelect1[3]);
}

// The automatic run's integer range tests with a lower bound of 1 and an empty upper box, row by
// row: the counts of a field end at 18, the ranks at 99.
TEST_F(AutoSelectTest, EmptyUpperBoundByTest) {
  // One range test: the lower box to fill, the runner field it is compared with, and the highest
  // value that still passes. The name only labels failures.
  struct Row {
    const char* test;
    std::string TAutoHandleJoken::*low;
    void (*set)(TRace&, int h, int value);
    int upper;
  };
  const Row rows[] = {
      {"CheckNinki", &TAutoHandleJoken::Uma1TanshoNinki1, [](TRace& r, int h, int v) { r.OddsTansho(h).Ninki = v; }, 18},
      {"CheckWakuban", &TAutoHandleJoken::Uma1Wakuban1,
       [](TRace& r, int h, int v) { r.Member[h].Wakuban = static_cast<std::uint8_t>(v); }, 18},
      {"CheckBarei", &TAutoHandleJoken::Uma1Barei1,
       [](TRace& r, int h, int v) { r.Member[h].Barei = static_cast<std::uint8_t>(v); }, 18},
      {"CheckZensoNinki", &TAutoHandleJoken::Uma1ZensoNinki1, [](TRace& r, int h, int v) { r.Member[h].Kako[0].Ninki = v; }, 18},
      {"CheckZensoChakujun", &TAutoHandleJoken::Uma1ZensoChakujun1,
       [](TRace& r, int h, int v) { r.Member[h].Kako[0].Chakujun = v; }, 18},
      {"CheckZenso4Corner", &TAutoHandleJoken::Uma1Zenso4Corner1,
       [](TRace& r, int h, int v) { r.Member[h].Kako[0].Corner4 = v; }, 18},
      {"CheckMingTIMRank", &TAutoHandleJoken::Uma1MingTIMRank1, [](TRace& r, int h, int v) { r.Member[h].DmRank = v; }, 99},
      {"CheckMingOPPRank", &TAutoHandleJoken::Uma1MingOPPRank1, [](TRace& r, int h, int v) { r.Member[h].TmRank = v; }, 99},
      {"CheckCustomSisuRank", &TAutoHandleJoken::Uma1CustomSisuRank1,
       [](TRace& r, int h, int v) { r.Member[h].MatomeSisuRank = v; }, 99},
      {"CheckGaibuSisuRank", &TAutoHandleJoken::Uma1GaibuSisu3Rank1,
       [](TRace& r, int h, int v) { r.Member[h].GaibuSisuRank[3] = v; }, 99},
  };
  for (const Row& r : rows) {
    // Gives the row a new race, so values set by earlier rows are gone. It does not renew joken_,
    // which is why the lower box is emptied again at the end of the loop.
    SetUp();
    // Reads as joken_.*(r.low), because the plain dot binds tighter than the member-pointer
    // operator.
    joken_.*r.low = "1";
    r.set(*race_, 1, r.upper);
    // One above the limit: with an upper of 18, runner 1 passes at 18 and runner 2 fails at 19.
    r.set(*race_, 2, r.upper + 1);
    Select();
    EXPECT_TRUE(select_.UmaSelect1[1]) << r.test;
    EXPECT_FALSE(select_.UmaSelect1[2]) << r.test;
    joken_.*r.low = "";
  }
  // CheckUmaban: the horse number itself.
  SetUp();
  // One runner more than the limit of 18, so that horse 19 is judged at all.
  race_->TorokuTosu = 19;
  // SetUp prepares horses 1 to 4 only; the others need their past run and code here.
  for (int h = 1; h <= 19; ++h) {
    race_->Member[h].Kako.assign(1, _SeisekiCell{});
    race_->Member[h].SeibetsuCode = 1;
  }
  joken_.Uma1Umaban1 = "1";
  Select();
  EXPECT_TRUE(select_.UmaSelect1[18]);
  EXPECT_FALSE(select_.UmaSelect1[19]);
}

TEST_F(AutoSelectTest, BreederLinesAndPattern) {
  joken_.Uma1SelectBRPatternIndex = 1;
  // Codes are cut every 8 characters: 00000002, 00000005, then a rest of 4.
  joken_.Uma1SelectBRRecord = "00000002000000050000";  // two codes, the short tail ignored
  select_.GetBRName = [](std::string_view code) { return code == "00000002" ? std::string("甲牧場") : std::string(); };
  race_->Member[2].SeisanshaCode = "00000002";
  Select();
  // The last line is just the indent: 00000005 has no name, but a listed code still gets its line.
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{"", "【生産者の条件】", "　以下の生産者だけを買う（１着馬のみ適用）",
                                                  "　↓↓↓↓↓", "　甲牧場", "　"}));
  for (int h = 1; h <= 4; ++h) {
    EXPECT_EQ(select_.UmaSelect1[h], h == 2) << h;
    EXPECT_TRUE(select_.UmaSelect2[h]) << h;  // the breeder list filters leg 1 only
  }
  // 枠連: empty legs and no breeder lines.
  log_.Clear();
  // Runner 2 passed in the previous call, so its false flag below shows that the legs are really
  // emptied and not left as they were.
  joken_.Kakeshiki = 3;
  Select();
  EXPECT_TRUE(log_.Lines.empty());
  EXPECT_FALSE(select_.UmaSelect1[2]);
}

TEST(AutoSelectArea, CourseCodesByArea) {
  struct Case {
    const char* code;
    bool area[4];
  };
  // The rows sit at the edges of the areas. Of these codes, area 0 takes 01 and 10, area 1 takes
  // 11 to 84, and area 2 takes 42 and 45. Area 3 takes those of area 1 except 42, 45 and 84.
  const Case cases[] = {
      {"01", {true, false, false, false}}, {"10", {true, false, false, false}}, {"11", {false, true, false, true}},
      {"41", {false, true, false, true}},  {"42", {false, true, true, false}},  {"45", {false, true, true, false}},
      {"46", {false, true, false, true}},  {"83", {false, true, false, true}},  {"84", {false, true, false, false}},
      {"85", {false, false, false, false}}, {"ab", {false, false, false, false}},
  };
  for (const Case& c : cases) {
    for (int area = 0; area <= 3; ++area)
      EXPECT_EQ(TAutoHandleSelect::IsTohyoAreaRace(area, c.code), c.area[area]) << c.code << " area " << area;
    // An area number past 3 matches no course.
    EXPECT_FALSE(TAutoHandleSelect::IsTohyoAreaRace(4, c.code));
  }
}

TEST_F(AutoSelectTest, FavouriteOdds) {
  EXPECT_TRUE(select_.CheckOdds1banNinki(joken_, *race_));  // no bounds
  joken_.Odds1banNinki1 = "2.5";
  EXPECT_FALSE(select_.CheckOdds1banNinki(joken_, *race_));  // favourite at 2.0
  EXPECT_EQ(LogTexts(), std::vector<std::string>{"１番人気のオッズ（2倍）が条件範囲外のため、この条件をキャンセル"});
  EXPECT_TRUE(log_.Lines[0].Time);
  // The favourite's 2.0 now lies between 1.5 and 2.04.
  joken_.Odds1banNinki1 = "1.5";
  joken_.Odds1banNinki2 = "2.04";
  EXPECT_TRUE(select_.CheckOdds1banNinki(joken_, *race_));
  log_.Clear();
  race_->OddsTansho(1).Ninki = 0;  // no favourite: cancelled without a line
  EXPECT_FALSE(select_.CheckOdds1banNinki(joken_, *race_));
  EXPECT_TRUE(log_.Lines.empty());
}

TEST(AutoSelectKetto, AttachingClearsThePreviousCondition) {
  TempDir dir{"fenlow-autoketto"};
  platform::ScopedScriptedDialogs dialogs;
  std::filesystem::create_directories(dir.path() / "Data");
  TConfig config(dir.path(), dir.path() / "user");
  Config = &config;
  auto race = std::make_unique<TRace>(0, 0);
  race->KeibajoCode = "05";
  race->TrackCode = 11;
  race->Kyori = 1600;
  race->BabaCode = 1;
  race->TorokuTosu = 2;
  // The two sire numbers match the fourth column of the rows below, as course, track and distance
  // match the first three.
  race->Member[1].ChichiHanshoku = 1001;
  race->Member[2].ChichiHanshoku = 2002;
  // Runs 20 with 3 wins; the other row has no runs: its rates are 0.
  std::string lines = "05,11,1600,1001,A,5,3,2,4";
  for (int i = 4; i <= 18; ++i) lines += ",0";
  lines += ",20,0.00,1230,2010\r\n05,11,1600,2002,B,5,0,0,0";
  for (int i = 4; i <= 18; ++i) lines += ",0";
  lines += ",0,0.00,0,0\r\n";
  WriteBytes(dir.path() / "Data" / "ShukeiKettoJRAF0.csv", lines);
  // Both leftovers must be non-zero before the load, or the zeros checked at the end would prove
  // nothing.
  race->Member[1].HahaChichiSeiseki.Found = 1;  // left by an earlier condition
  race->BoKettoAvgRuns = 7;
  TSimulationKetto ketto(config);
  TAutoHandleSelect::LoadKettoSeiseki(ketto, *race, 0);
  const _KettoSeiseki& s1 = race->Member[1].ChichiSeiseki;
  EXPECT_EQ(s1.Found, 1);
  // 3 wins in 20 runs are 15 percent; the win return below is 1230 / 20 = 61.5.
  EXPECT_DOUBLE_EQ(s1.ShoRitsu, 15.0);
  EXPECT_DOUBLE_EQ(s1.TanKaishu, 61.5);
  const _KettoSeiseki& s2 = race->Member[2].ChichiSeiseki;
  // A row with 0 runs still counts as found, and its rates are 0 rather than the result of a
  // division by zero.
  EXPECT_EQ(s2.Found, 1);
  EXPECT_EQ(s2.ShoRitsu, 0.0);
  EXPECT_EQ(s2.FukuKaishu, 0.0);
  // The mean over both runners, (20 + 0) / 2: the row without runs counts in the divisor.
  EXPECT_DOUBLE_EQ(race->KettoAvgRuns, 10.0);
  EXPECT_EQ(race->Member[1].HahaChichiSeiseki.Found, 0);  // no dam-sire file: cleared
  EXPECT_EQ(race->BoKettoAvgRuns, 0.0);
  // The global points at a local object, so it must be cleared before that object is destroyed.
  Config = nullptr;
}

}  // namespace

namespace {

// Uses the database fixture because the names here come from a table row, not from a GetBRName
// function set by the test.
class AutoSelectMaster : public race_test::RaceDbFixture {};

TEST_F(AutoSelectMaster, BreederNamesFromTheMasterTable) {
  // The two name columns differ, so the result shows which one is read: the one without the
  // company form.
  Insert(dm_->tblBR, {{"生産者コード", platform::DbValue(std::string("00000002"))},
                      {"生産者名法人格有", platform::DbValue(std::string("（有）甲牧場"))},
                      {"生産者名法人格無", platform::DbValue(std::string("甲牧場"))}});
  TAutoHandleJoken joken;
  joken.Uma1SelectBRRecord = "0000000200000005";
  TAutoHandleLog log;
  TAutoHandleSelect select(log);
  select.LoadSelectBRList(joken);
  EXPECT_EQ(select.SelectBRList()[0], (std::pair<std::string, std::string>{"00000002", "甲牧場"}));
  EXPECT_EQ(select.SelectBRList()[1], (std::pair<std::string, std::string>{"00000005", ""}));
  EXPECT_EQ(select.SelectBRList()[2].first, "");
  // 00000005 has no table row but stays selected: the match goes by code, not by name.
  EXPECT_TRUE(select.IsSelectedBR("00000005"));
  EXPECT_FALSE(select.IsSelectedBR(""));
}

}  // namespace
