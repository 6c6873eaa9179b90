// The simulation run without a window: the checks, the query, the bets and stakes of a race,
// the hit test and rows, and a whole run over a generated period.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "platform/ScriptedDialogService.h"
#include "simulation/ClassSimulationRun.h"
#include "tests/race/RaceLoadTestSupport.h"

namespace {

using race_test::Ymd;
namespace fs = std::filesystem;

// ---- Checks ------------------------------------------------------------------------------------

struct CheckCase {
  const char* name;
  // Changes a record that passes every check, so the expected message comes from this change
  // alone.
  std::function<void(_SimJokenRec&)> set;
  const char* message;  // nullptr: passes
  // Name of the control the failure points at; empty when a reversed pair of bounds names no
  // single box.
  const char* control;
  // Whether the named box should be emptied: true for a value that is bad by itself, false for a
  // missing choice or for bounds that contradict each other.
  bool clear;
};

// The smallest set of conditions that passes CheckSimConditions: 単勝, 100 yen and all four goings
// ticked. The tests below start from it and change only what they are about.
_SimJokenRec Valid() {
  TSimulationJoken j;  // cleared: sex boxes ticked
  j.Joken.SimJokenKakeshikiIndex = 0;
  j.Joken.SimJokenHaibunKingaku = "100";
  j.Joken.SimJokenBabaJotai1 = j.Joken.SimJokenBabaJotai2 = j.Joken.SimJokenBabaJotai3 = j.Joken.SimJokenBabaJotai4 = true;
  return j.Joken;
}

TEST(SimCheck, Table) {
  const CheckCase cases[] = {
      {"valid", [](_SimJokenRec&) {}, nullptr, "", false},
      {"kyori text", [](_SimJokenRec& j) { j.SimJokenKyori1 = "1a"; }, "距離の値が不正です", "edtKyori1", true},
      {"kyori pair", [](_SimJokenRec& j) { j.SimJokenKyori1 = "2000", j.SimJokenKyori2 = "1200"; },
       "距離の範囲指定が不正です", "", false},
      {"tosu zero", [](_SimJokenRec& j) { j.SimJokenTosu2 = "0"; }, "頭数の値が不正です", "edtTosu2", true},
      {"no going", [](_SimJokenRec& j) { j.SimJokenBabaJotai1 = j.SimJokenBabaJotai2 = j.SimJokenBabaJotai3 = j.SimJokenBabaJotai4 = false; },
       "対象となる馬場状態が一つも指定されていません", "chkBabaJotai1", false},
      {"race 13", [](_SimJokenRec& j) { j.SimJokenRaceNo2 = "13"; }, "レースの値が不正です", "edtRaceNo2", true},
      {"race 0 is 12", [](_SimJokenRec& j) { j.SimJokenRaceNo1 = "12", j.SimJokenRaceNo2 = "0"; }, nullptr, "", false},
      {"race pair", [](_SimJokenRec& j) { j.SimJokenRaceNo1 = "9", j.SimJokenRaceNo2 = "3"; }, "レースの範囲指定が不正です", "", false},
      {"favourite", [](_SimJokenRec& j) { j.SimJokenOdds1banNinki1 = "5.0", j.SimJokenOdds1banNinki2 = "4.9"; },
       "入力値が不正です", "edtOdds1banNinki1", false},
      // An empty upper box is 999.9, so any lower bound up to it passes.
      {"favourite open upper", [](_SimJokenRec& j) { j.SimJokenOdds1banNinki1 = "999.9"; }, nullptr, "", false},
      {"favourite above upper", [](_SimJokenRec& j) { j.SimJokenOdds1banNinki1 = "1000"; }, "入力値が不正です",
       "edtOdds1banNinki1", false},
      {"no bet type", [](_SimJokenRec& j) { j.SimJokenKakeshikiIndex = -1; }, "馬券種類が選択されていません", "cboKakeshiki", false},
      {"wakuren", [](_SimJokenRec& j) { j.SimJokenKakeshikiIndex = 2; }, "枠連は出馬表でのみご利用いただけます", "cboKakeshiki", false},
      {"odds band", [](_SimJokenRec& j) { j.SimJokenOdds1 = "10", j.SimJokenOdds2 = "2"; }, "オッズの範囲指定が不正です", "edtOdds1", false},
      {"slot2 ninki", [](_SimJokenRec& j) { j.SimJokenUma2TanshoNinki1 = "5", j.SimJokenUma2TanshoNinki2 = "2"; },
       "入力値が不正です", "edtUma2TanshoNinki1", false},
      {"slot3 sex", [](_SimJokenRec& j) { j.SimJokenUma3Sex1 = j.SimJokenUma3Sex2 = j.SimJokenUma3Sex3 = false; },
       "対象となる性別が一つも指定されていません", "chkUma3Sex1", false},
      {"shiba dirt", [](_SimJokenRec& j) { j.SimJokenUma1ZensoShiba = j.SimJokenUma1ZensoDirt = true; },
       "前走芝と前走ダートのチェックはどちらかにしてください", "chkUma1ZensoShiba", false},
      {"gaibu rank", [](_SimJokenRec& j) { j.SimJokenUma1GaibuSisu4Rank1 = "9", j.SimJokenUma1GaibuSisu4Rank2 = "3"; },
       "入力値が不正です", "edtUma1GaibuSisu4Rank1", false},
      {"kyori change", [](_SimJokenRec& j) {
         // Both flags are needed before the two distances are compared as a range; 400 to 200 is
         // then reversed and refused.
         j.SimJokenUma2ZensoKyoriJoken = j.SimJokenUma2ZensoKyoriRange = true;
         j.SimJokenUma2ZensoKyori1 = "400", j.SimJokenUma2ZensoKyori2 = "200";
       }, "入力値が不正です", "edtUma2ZensoKyori1", false},
      {"kyori change off", [](_SimJokenRec& j) {
         // Without the range flag the second distance plays no part, so the same 400 and 200 pass.
         j.SimJokenUma2ZensoKyoriJoken = true;
         j.SimJokenUma2ZensoKyori1 = "400", j.SimJokenUma2ZensoKyori2 = "200";
       }, nullptr, "", false},
      {"amount text", [](_SimJokenRec& j) { j.SimJokenHaibunKingaku = "abc"; }, "配分金額の値が不正です", "edtHaibunKingaku", true},
      {"amount minus", [](_SimJokenRec& j) { j.SimJokenHaibunKingaku = "-100"; }, "配分金額の値が不正です", "edtHaibunKingaku", true},
  };
  for (const CheckCase& c : cases) {
    // A fresh record for each case, so that no change carries over to the next one.
    _SimJokenRec j = Valid();
    c.set(j);
    const auto f = CheckSimConditions(j);
    if (c.message == nullptr) {
      // The message is streamed only when the expectation fails, and f holds a value then, so the
      // dereference is never made on an empty result.
      EXPECT_FALSE(f.has_value()) << c.name << ": " << f->Message;
      continue;
    }
    // Must be an ASSERT: the lines after it read through f.
    ASSERT_TRUE(f.has_value()) << c.name;
    EXPECT_EQ(f->Message, c.message) << c.name;
    EXPECT_EQ(f->Control, c.control) << c.name;
    EXPECT_EQ(f->ClearBox, c.clear) << c.name;
  }
}

// Blank parts widen the period: 2023 alone as the start gives January 1, and 2023 with "*" as the
// end month gives December 31. A smaller part needs the larger one, so a month without a year
// points at the year box and a day without a month at the month box. February 30 passes the single
// checks but is no date, and the year box is named.
TEST(SimCheck, Period) {
  struct Case {
    const char* y1; const char* m1; const char* d1; const char* y2; const char* m2; const char* d2;
    const char* message; const char* control;
  };
  const Case cases[] = {
      {"2023", "", "", "2023", "*", "", nullptr, ""},
      {"x", "", "", "", "", "", "年を正しく指定して下さい", "edtYYYY1"},
      {"", "3", "", "", "", "", "月を指定する場合は年の指定も必要です", "edtYYYY1"},
      {"2023", "", "5", "", "", "", "日を指定する場合は月の指定も必要です", "edtMM1"},
      {"", "", "", "2023", "0", "", "月を正しく指定して下さい", "edtMM2"},
      {"2023", "2", "30", "", "", "", "日付の値が不正です", "edtYYYY1"},
  };
  for (const Case& c : cases) {
    _SimJokenRec j = Valid();
    j.SimJokenYYYY1 = c.y1, j.SimJokenMM1 = c.m1, j.SimJokenDD1 = c.d1;
    j.SimJokenYYYY2 = c.y2, j.SimJokenMM2 = c.m2, j.SimJokenDD2 = c.d2;
    TSimPeriod p;
    const auto f = CheckSimPeriod(j, p);
    if (c.message == nullptr) {
      ASSERT_FALSE(f.has_value()) << f->Message;
      // The resulting period is compared only here, because the one passing case of the table is
      // the 2023 one.
      EXPECT_EQ(p.From, Ymd(2023, 1, 1));
      EXPECT_EQ(p.To, Ymd(2023, 12, 31));
      continue;
    }
    ASSERT_TRUE(f.has_value()) << c.message;
    EXPECT_EQ(f->Message, c.message);
    EXPECT_EQ(f->Control, c.control);
  }
}

TEST(SimCheck, UseFlagsBySlotsOfBetType) {
  _SimJokenRec j = Valid();
  // A sire rate in slot 2, which counts only when the bet type has a second slot. It stays in the
  // record while the bet type changes below.
  j.SimJokenUma2Ritsu1F = "12.5";
  j.SimJokenUma1GaibuSisu3Rank2 = "5";
  j.SimJokenUma1TanKaiRitsuMF = "abc";  // letters do not count
  j.SimJokenUma1RCountMF = "0";        // nor does 0
  j.SimJokenKakeshikiIndex = 0;        // 単勝: slot 1 only
  TSimUseFlags u = ComputeSimUseFlags(j);
  EXPECT_FALSE(u.KettoF);
  EXPECT_FALSE(u.KettoMF);
  // One filled bound is enough to need an index: only the upper rank of index 3 was set. The array
  // is addressed by the index number itself.
  EXPECT_TRUE(u.GaibuSisu[3]);
  EXPECT_FALSE(u.GaibuSisu[1]);
  // The same record, now with a bet type that uses slot 2, so its sire rate turns the flag on.
  j.SimJokenKakeshikiIndex = 7;  // ３連単
  u = ComputeSimUseFlags(j);
  EXPECT_TRUE(u.KettoF);
}

// Which optional loads a run makes: a box with any text reads its value; the statistics read all.
TEST(SimCheck, LoadNeeds) {
  struct Case {
    const char* name;
    std::function<void(_SimJokenRec&, TSimUseFlags&)> set;
    bool statistics;
    // The expected loads, in the order UmaInfo, Mining, SisuFWS and OtherSisu.
    bool uma, mining, fws, other;
  };
  const auto none = [](_SimJokenRec&, TSimUseFlags&) {};
  const Case cases[] = {
      {"plain", none, false, false, false, false, false},
      {"statistics", none, true, true, true, true, true},
      {"sire name", [](_SimJokenRec& j, TSimUseFlags&) { j.SimJokenUma1BameiF = "ホース"; }, false, true, false, false, false},
      {"dam-sire name", [](_SimJokenRec& j, TSimUseFlags&) { j.SimJokenUma1BameiMF = "ホース"; }, false, true, false, false,
       false},
      {"breeders bought", [](_SimJokenRec& j, TSimUseFlags&) { j.SimJokenUma1SelectBRPatternIndex = 1; }, false, true,
       false, false, false},
      {"breeders left", [](_SimJokenRec& j, TSimUseFlags&) { j.SimJokenUma1SelectBRPatternIndex = 2; }, false, true,
       false, false, false},
      {"sire result, slot 2 of 馬連",
       [](_SimJokenRec& j, TSimUseFlags&) { j.SimJokenKakeshikiIndex = 3, j.SimJokenUma2Ritsu1F = "10"; }, false, true,
       false, false, false},
      {"sire result, slot 2 of 単勝", [](_SimJokenRec& j, TSimUseFlags&) { j.SimJokenUma2Ritsu1F = "10"; }, false, false,
       false, false, false},
      {"dam-sire flag of the caller", [](_SimJokenRec&, TSimUseFlags& u) { u.KettoMF = true; }, false, true, false,
       false, false},
      {"time rank, slot 3", [](_SimJokenRec& j, TSimUseFlags&) { j.SimJokenUma3MingTIMRank2 = "5"; }, false, false, true,
       false, false},
      {"match score letters", [](_SimJokenRec& j, TSimUseFlags&) { j.SimJokenUma1MingOPPScore1 = "x"; }, false, false,
       true, false, false},
      {"custom index", [](_SimJokenRec& j, TSimUseFlags&) { j.SimJokenUma1CustomSisuSisu1 = "50"; }, false, false, false,
       true, false},
      {"custom rank", [](_SimJokenRec& j, TSimUseFlags&) { j.SimJokenUma1CustomSisuRank2 = "3"; }, false, false, false,
       true, false},
  };
  // The flags start at their defaults, not from ComputeSimUseFlags, so the sire-result cases show
  // that the need is found from the conditions themselves. Slot 2 counts for 馬連 but not for 単勝.
  // The dam-sire case shows the reverse: a flag set by the caller is enough by itself. Letters in
  // a mining box count here, unlike in the use flags, because the load follows any text.
  for (const Case& c : cases) {
    _SimJokenRec j = Valid();
    TSimUseFlags use;
    c.set(j, use);
    const TSimLoadNeeds n = ComputeSimLoadNeeds(j, use, c.statistics);
    EXPECT_EQ(n.UmaInfo, c.uma) << c.name;
    EXPECT_EQ(n.Mining, c.mining) << c.name;
    EXPECT_EQ(n.SisuFWS, c.fws) << c.name;
    EXPECT_EQ(n.OtherSisu, c.other) << c.name;
  }
}

TEST(SimQuery, ValuesAreBound) {
  _SimJokenRec j = Valid();
  j.SimJokenJRAFlagIndex = 0;
  j.SimJokenTrackIndex = 2;
  j.SimJokenKyori1 = "1200";
  TSimListCodes codes;
  codes.AreaText = "中央";
  // A value with SQL in it makes the difference visible: pasted into the statement it would appear
  // as OR 1=1, bound it stays one plain string among the parameters.
  codes.KeibajoCode = "05\" OR 1=1 --";
  codes.JokenCode = 703;
  codes.TrackIndex = 2;
  const TSimRaceQuery q = BuildSimRaceQuery(j, codes, {Ymd(2023, 1, 1), Ymd(2023, 12, 31)});
  EXPECT_EQ(q.Sql.find("OR 1=1"), std::string::npos);
  EXPECT_NE(q.Sql.find("競馬場コード = :競馬場コード"), std::string::npos);
  EXPECT_NE(q.Sql.find("トラックコード in (23,24,25,26,29)"), std::string::npos);
  EXPECT_NE(q.Sql.find(" AND 競馬場コード <= '10'"), std::string::npos);
  // Both start as false, so a parameter missing from the list fails the test just as a wrong value
  // does.
  bool course = false, kyori = false;
  for (const auto& [name, value] : q.Params) {
    if (name == ":競馬場コード") course = value.AsText() == codes.KeibajoCode;
    // The box text "1200" has to arrive as a number.
    if (name == ":距離1") kyori = value.AsInt64() == 1200;
  }
  EXPECT_TRUE(course);
  EXPECT_TRUE(kyori);
}

// ---- Bets of one race --------------------------------------------------------------------------

class SimRace : public race_test::RaceDbFixture {
 protected:
  void SetUp() override {
    RaceDbFixture::SetUp();
    platform::InstallDialogService(&dialogs_);
    joken_ = Valid();
    // These tests drive the run step by step instead of through Run, so the fixture prepares the
    // result grid itself.
    SetupSimResultGrid(grid_);
  }
  void TearDown() override {
    platform::InstallDialogService(nullptr);
    RaceDbFixture::TearDown();
  }
  // A race of `odds` (x 10) by horse number for the bet type, everyone passing every slot.
  void Load(TSimulationRun& run, std::uint8_t type, const std::vector<std::int32_t>& odds) {
    // Prepare comes first, then the race is filled by hand in place of a database load. Odds are
    // in tenths, so 25 means 2.5.
    run.Prepare();
    TRace& r = run.Race();
    r.TorokuTosu = static_cast<std::uint8_t>(odds.size());
    r.Hatsubai[type] = 1;
    for (std::size_t h = 1; h <= odds.size(); ++h) {
      // Horse numbers start at 1 and the vector at 0. The win odds are filled whatever the bet
      // type is; a test of another type adds that type's odds itself.
      run.Race().OddsTansho(static_cast<int>(h)).Odds = odds[h - 1];
      for (int s = 1; s <= 3; ++s) run.Kaime().Pass[static_cast<std::size_t>(s)][h] = true;
    }
    // Comes after the number of runners and the passes are set, and the bets are emptied so that
    // BuildKaime starts from none.
    run.ResetUsableNumbers();
    run.TohyoKaime().Clear();
  }
  platform::ScriptedDialogService dialogs_;
  platform::Grid grid_;
  _SimJokenRec joken_;
};

// Bets are made in units of 100 yen, and 150 lies exactly between two of them. Setting 1 goes down
// to 100, settings 0 and 2 go up to 200; at this midpoint 0 and 2 cannot be told apart.
TEST_F(SimRace, TanshoStakeRounding) {
  const std::pair<std::uint8_t, std::int32_t> cases[] = {{0, 200}, {1, 100}, {2, 200}};
  for (const auto& [kubun, stake] : cases) {
    joken_.SimJokenHaibunKingaku = "150";
    TSimulationRun run(joken_, grid_);
    run.HaibunTekichuRitsuKubun = kubun;
    Load(run, 1, {25, 40});
    ASSERT_EQ(run.BuildKaime(1), 0);
    ASSERT_EQ(run.TohyoKaime().KaimeCount, 2);
    EXPECT_EQ(run.TohyoKaime().Kaime[0].Kingaku, stake) << int(kubun);
  }
}

// Three bets of 100 yen cost 300. Horse 1 at 1.5 pays 150 and is dropped, which lowers the cost to
// 200. Horse 2 at 2.8 pays 280: short of 300, but enough against 200, so it stays. The cost must
// therefore be taken anew after a drop, or two bets would go.
TEST_F(SimRace, TorigamiLowDropsOne) {
  joken_.SimJokenByebyeTorigamiIndex = 1;
  TSimulationRun run(joken_, grid_);
  Load(run, 1, {15, 28, 120});
  ASSERT_EQ(run.BuildKaime(1), 0);
  ASSERT_EQ(run.TohyoKaime().KaimeCount, 2);
  EXPECT_EQ(run.TohyoKaime().Kaime[0].Uma1, 2);
  EXPECT_EQ(run.TohyoKaime().Kaime[1].Uma1, 3);
}

// Six bets need at least 600 yen at 100 each, more than the 500 to be shared, so the race is given
// up with -900 and no bet is left behind.
TEST_F(SimRace, EqualPayoutBelowMinimumBuysNothing) {
  joken_.SimJokenKingakuHaibunIndex = 1;
  joken_.SimJokenHaibunKingaku = "500";
  TSimulationRun run(joken_, grid_);
  Load(run, 1, {20, 30, 40, 50, 60, 70});
  EXPECT_EQ(run.BuildKaime(1), -900);
  EXPECT_EQ(run.TohyoKaime().KaimeCount, 0);
}

// For an equal payout the stakes run against the odds: 2.0 and 5.0 share 1000 yen at about 5 to 2,
// close to 700 and 300. Only the full use of the total and the larger stake on the shorter odds
// are checked, not the exact split.
TEST_F(SimRace, EqualPayoutSpreadsTheTotal) {
  joken_.SimJokenKingakuHaibunIndex = 1;
  joken_.SimJokenHaibunKingaku = "1000";
  TSimulationRun run(joken_, grid_);
  Load(run, 1, {20, 50});
  ASSERT_EQ(run.BuildKaime(1), 0);
  // A second step after BuildKaime, which has to have chosen the bets before the total can be
  // spread over them.
  ASSERT_EQ(run.ReallocateEqualPayout(), 0);
  ASSERT_EQ(run.TohyoKaime().KaimeCount, 2);
  EXPECT_EQ(run.TohyoKaime().TotalKingaku, 1000);
  EXPECT_GT(run.TohyoKaime().Kaime[0].Kingaku, run.TohyoKaime().Kaime[1].Kingaku);
}

// Two ワイド bets of a race hit: the row's rates with both settings of the race hit rate.
TEST_F(SimRace, TwoWideHits) {
  // Inserted once, before the loop, as both settings read the same payouts. Pairs 01-02 and 01-03
  // can be hit; 05-06 cannot, because the race gets only four runners.
  Insert(dm_->tblHR, {{"開催年月日", Ymd(2024, 6, 1)}, {"競馬場コード", "05"}, {"レース番号", 11},
                      {"ワイド払戻組番1", "0102"}, {"ワイド払戻払戻金1", 250},
                      {"ワイド払戻組番2", "0103"}, {"ワイド払戻払戻金2", 410},
                      {"ワイド払戻組番3", "0506"}, {"ワイド払戻払戻金3", 600}});
  for (const bool perRace : {false, true}) {
    // The list index counts from 0 and the bet type given to Load from 1, so 4 here and 5 there
    // are both ワイド.
    joken_.SimJokenKakeshikiIndex = 4;
    joken_.SimJokenShukeiTanniIndex = 1;
    TSimulationRun run(joken_, grid_);
    run.RaceTekichuRitsu100 = perRace;
    Load(run, 5, {20, 30, 40, 50});
    for (int h = 1; h <= 4; ++h) run.Race().Member[static_cast<std::size_t>(h)].SeibetsuCode = 1;
    // Load filled only the win odds. ワイド needs odds for each pair, kept under the lower number
    // first: four runners give six pairs.
    for (int a = 1; a <= 3; ++a)
      for (int b = a + 1; b <= 4; ++b) run.Race().OddsWide(a, b).Odds = 30;
    // Finds the payout row of the race before it is simulated; 0 means that it was found.
    ASSERT_EQ(run.Haito().SeekHaraimodoshi("05", 11, Ymd(2024, 6, 1)), 0);
    run.SimulateRace(Ymd(2024, 6, 1), "05", 11);
    // Finish closes the run, and the row and totals are read only after it.
    run.Finish();
    ASSERT_EQ(grid_.RowCount(), 2);
    EXPECT_EQ(grid_.Cells(kSimColKaime, 1), "01-02 01-03 01-04 02-03 02-04 03-04");
    EXPECT_EQ(grid_.Cells(kSimColTekichu, 1), "的中");
    // Six bets of 100 yen cost 600 and the two hits pay 250 + 410 = 660, which leaves 60 and a
    // return rate of 110.0%.
    EXPECT_EQ(grid_.Cells(kSimColPurchase, 1), "600");
    EXPECT_EQ(grid_.Cells(kSimColPayout, 1), "660");
    // Two of the six bets hit. The rate by race divides the hits by one race, which gives 200.0%,
    // unless the setting counts a race once at most and gives 100.0%.
    EXPECT_EQ(grid_.Cells(kSimColTenRitsu, 1), "33.3%");
    EXPECT_EQ(grid_.Cells(kSimColRaceRitsu, 1), perRace ? "100.0%" : "200.0%");
    EXPECT_EQ(grid_.Cells(kSimColShushi, 1), "60");
    EXPECT_EQ(run.Totals().Kaishuritsu, "110.0%");
    EXPECT_EQ(run.Totals().TekichuRace, perRace ? "1" : "2");
    EXPECT_EQ(run.Totals().Shoritsu, "100.0%");
  }
}

// Nothing bought: the return rate "0%", the extremes and the win rate empty for 計のみ.
TEST_F(SimRace, NothingBoughtTotals) {
  joken_.SimJokenShukeiTanniIndex = 0;
  TSimulationRun run(joken_, grid_);
  // Finish follows Prepare with no race between them, so the purchases are 0 and the return rate
  // has no divisor; the fixed text "0%" is expected.
  run.Prepare();
  run.Finish();
  EXPECT_EQ(run.Totals().Kaishuritsu, "0%");
  EXPECT_EQ(run.Totals().TaishoRace, "0");
  EXPECT_EQ(run.Totals().Purchase, "0");
  EXPECT_EQ(run.Totals().TenTekichuRitsu, "");
  EXPECT_EQ(run.Totals().MaxShushi, "");
  EXPECT_EQ(run.Totals().Shoritsu, "");
}

// The loads a run leaves out change nothing: each condition gives the same rows and totals as
// the same run with the statistics collected, which loads everything.
class SimRunGenerated : public race_test::RaceDbFixture {
 protected:
  void SetUp() override {
    RaceDbFixture::SetUp();
    platform::InstallDialogService(&dialogs_);
    gen::GeneratorOptions o;
    o.root = data_.path();
    // A fixed seed gives the same races on each run, so a difference in the results comes from the
    // simulation and not from the data.
    o.seed = 5;
    o.days = 3;
    o.centralCourses = 1;
    o.local = false;
    o.variations = false;
    gen::Generator(o).Run();
    const auto failures = race_test::ImportCentralRoot(gen::Generator::CentralRoot(data_.path()));
    ASSERT_TRUE(failures.empty()) << failures.front();
  }
  void TearDown() override {
    platform::InstallDialogService(nullptr);
    RaceDbFixture::TearDown();
  }
  // The grid's cells row by row, then the totals.
  static std::vector<std::string> Result(const platform::Grid& g, const TSimTotals& t) {
    // Flattens grid and totals into one list, so that two runs compare with a single ==. Row 0,
    // the header, is included. A total takes part in the comparison only if it is named in the
    // second loop.
    std::vector<std::string> out;
    for (int y = 0; y < g.RowCount(); ++y)
      for (int x = 0; x < kSimColCount; ++x) out.push_back(g.Cells(x, y));
    for (const std::string* s : {&t.Purchase, &t.Payout, &t.TenTekichuRitsu, &t.RaceTekichuRitsu, &t.Shushi,
                                 &t.Kaishuritsu, &t.TekichuRace, &t.TaishoRace, &t.MinShushi, &t.MaxShushi})
      out.push_back(*s);
    return out;
  }
  TempDir data_{"fenlow-sim-loads"};
  platform::ScriptedDialogService dialogs_;
};

TEST_F(SimRunGenerated, SkippedLoadsKeepResult) {
  struct Case {
    const char* name;
    std::function<void(_SimJokenRec&)> set;
    // What the conditions alone need. A run with statistics is expected to load both in each case.
    bool umaInfo, mining;  // loaded without the statistics
  };
  const Case cases[] = {
      {"馬連 box of favourites",
       [](_SimJokenRec& j) {
         // Favourites 1 to 3 in both slots. Popularity needs neither of the two optional loads, so
         // this case shows a run that skips both.
         j.SimJokenKakeshikiIndex = 3;
         j.SimJokenUma1TanshoNinki1 = j.SimJokenUma2TanshoNinki1 = "1";
         j.SimJokenUma1TanshoNinki2 = j.SimJokenUma2TanshoNinki2 = "3";
       },
       false, false},
      {"単勝 by time rank",
       [](_SimJokenRec& j) { j.SimJokenUma1MingTIMRank1 = "1", j.SimJokenUma1MingTIMRank2 = "4"; }, false, true},
      {"単勝 without chosen breeders", [](_SimJokenRec& j) { j.SimJokenUma1SelectBRPatternIndex = 2; }, true, false},
  };
  for (const Case& c : cases) {
    _SimJokenRec j = Valid();
    j.SimJokenShukeiTanniIndex = 1;  // レースごと
    c.set(j);
    // Wide enough to hold every generated day without the test knowing the dates.
    const TSimPeriod period{Ymd(1986, 1, 1), Ymd(2100, 12, 31)};
    std::vector<std::string> results[2];
    for (const bool statistics : {false, true}) {
      platform::Grid grid;
      TSimulationRun run(j, grid);
      // The codes and use flags are set from outside before Run; both are worked out from the same
      // record as the conditions.
      run.Codes = ResolveSimListCodes(j);
      run.Use = ComputeSimUseFlags(j);
      int collected = 0;
      // Setting the callback is what turns the statistics on and makes the run load everything;
      // there is no separate switch.
      if (statistics) run.OnShukeiTaisho = [&](int, int, bool, std::int32_t, std::int32_t) { ++collected; };
      ASSERT_EQ(run.Run(period), TSimulationRun::kFinished) << c.name;
      EXPECT_EQ(run.LoadNeeds().UmaInfo, statistics || c.umaInfo) << c.name;
      EXPECT_EQ(run.LoadNeeds().Mining, statistics || c.mining) << c.name;
      EXPECT_EQ(run.LoadNeeds().OtherSisu, statistics) << c.name;
      if (statistics) {
        EXPECT_GT(collected, 0) << c.name;
      }
      // Without any race both results would be equal for no reason, and the comparison below would
      // prove nothing.
      EXPECT_GT(run.RunFigures().Races, 0) << c.name;
      results[statistics ? 1 : 0] = Result(grid, run.Totals());
    }
    EXPECT_EQ(results[0], results[1]) << c.name;
  }
}

// A collecting run that leaves the statistics' own values to them loads what its conditions
// read, as a run without statistics, and gives the same rows and totals.
TEST_F(SimRunGenerated, CollectingLaterLoadsWhatConditionsRead) {
  // Here the callback is set in both runs and only ShukeiReadsLater differs. The first run loads
  // everything for the statistics, the second only what its conditions read.
  struct Case {
    const char* name;
    std::function<void(_SimJokenRec&)> set;
    bool umaInfo, mining;
  };
  const Case cases[] = {
      {"馬連 box of favourites",
       [](_SimJokenRec& j) {
         j.SimJokenKakeshikiIndex = 3;
         j.SimJokenUma1TanshoNinki1 = j.SimJokenUma2TanshoNinki1 = "1";
         j.SimJokenUma1TanshoNinki2 = j.SimJokenUma2TanshoNinki2 = "3";
       },
       false, false},
      {"単勝 by time rank", [](_SimJokenRec& j) { j.SimJokenUma1MingTIMRank1 = "1", j.SimJokenUma1MingTIMRank2 = "4"; },
       false, true},
      {"単勝 without chosen breeders", [](_SimJokenRec& j) { j.SimJokenUma1SelectBRPatternIndex = 2; }, true, false},
  };
  for (const Case& c : cases) {
    _SimJokenRec j = Valid();
    j.SimJokenShukeiTanniIndex = 1;  // レースごと
    c.set(j);
    std::vector<std::string> results[2];
    for (const bool later : {false, true}) {
      platform::Grid grid;
      TSimulationRun run(j, grid);
      run.Codes = ResolveSimListCodes(j);
      run.Use = ComputeSimUseFlags(j);
      int collected = 0;
      run.OnShukeiTaisho = [&](int, int, bool, std::int32_t, std::int32_t) { ++collected; };
      run.ShukeiReadsLater = later;
      ASSERT_EQ(run.Run(TSimPeriod{Ymd(1986, 1, 1), Ymd(2100, 12, 31)}), TSimulationRun::kFinished) << c.name;
      EXPECT_EQ(run.LoadNeeds().UmaInfo, !later || c.umaInfo) << c.name;
      EXPECT_EQ(run.LoadNeeds().Mining, !later || c.mining) << c.name;
      // None of the cases has a condition on these indexes, so only the run that loads for the
      // statistics needs them.
      EXPECT_EQ(run.LoadNeeds().SisuFWS, !later) << c.name;
      EXPECT_EQ(run.LoadNeeds().OtherSisu, !later) << c.name;
      // Loading less must not stop the collecting: the callback is still called for runners.
      EXPECT_GT(collected, 0) << c.name;
      results[later ? 1 : 0] = Result(grid, run.Totals());
    }
    EXPECT_EQ(results[0], results[1]) << c.name;
  }
}

// The race-name and going skips of the loop: every simulated race holds the name and runs on the
// ticked going, and races outside them were left out.
TEST_F(SimRunGenerated, NameAndGoingSkips) {
  auto q = dm_->conRace.Prepare("SELECT 競走名略称10文字 FROM レース詳細 WHERE 競走名略称10文字 <> '' LIMIT 1");
  ASSERT_TRUE(q.Step());
  const std::string name = q.GetText(0);
  // The length is in bytes: a Japanese character takes three in UTF-8, so the part is one whole
  // character. The min covers a shorter name.
  const std::string part = name.substr(0, std::min<std::size_t>(name.size(), 3));
  const TSimPeriod period{Ymd(1986, 1, 1), Ymd(2100, 12, 31)};
  // Runs one set of conditions and returns the number of simulatable races. On the way each
  // collected runner's race is tested with holds, and a single race outside the condition makes
  // the count of failures nonzero.
  const auto simulate = [&](const std::function<void(_SimJokenRec&)>& set, const std::function<bool(TRace&)>& holds) {
    _SimJokenRec j = Valid();
    set(j);
    platform::Grid grid;
    TSimulationRun run(j, grid);
    run.Codes = ResolveSimListCodes(j);
    run.Use = ComputeSimUseFlags(j);
    int failing = 0;
    // Race() is still the race of the reported runner while the callback runs, so its name and
    // going can be read here.
    run.OnShukeiTaisho = [&](int, int, bool, std::int32_t, std::int32_t) { failing += holds(run.Race()) ? 0 : 1; };
    run.Run(period);
    EXPECT_EQ(failing, 0);
    return run.SimulatableRaces();
  };
  const int all = simulate([](_SimJokenRec&) {}, [](TRace&) { return true; });
  // The blanks around the text show that the condition is trimmed; with them kept, the name would
  // hardly be found.
  const int named = simulate([&](_SimJokenRec& j) { j.SimJokenRyakusyo10 = " " + part + " "; },
                             [&](TRace& r) { return r.KyosoName10.find(part) != std::string::npos; });
  const int good = simulate([](_SimJokenRec& j) { j.SimJokenBabaJotai2 = j.SimJokenBabaJotai3 = j.SimJokenBabaJotai4 = false; },
                            [](TRace& r) { return r.BabaCode == 1; });
  EXPECT_GT(named, 0);
  // Strictly fewer than without the condition: the skip left out at least one race, and the line
  // above shows that it did not leave out all.
  EXPECT_LT(named, all);
  EXPECT_GT(good, 0);
  EXPECT_LT(good, all);
}

// Window messages between races find no transaction open on the loop's connections (other work
// may begin its own there), and none stays open after a finished or a cancelled run.
TEST_F(SimRunGenerated, NoTransactionBetweenRaces) {
  _SimJokenRec j = Valid();
  // 0 never equals the call count, which is already 1 at the first comparison, so that run goes to
  // its end. With 3 the third call asks to stop.
  for (const int cancelAt : {0, 3}) {
    platform::Grid grid;
    TSimulationRun run(j, grid);
    run.Codes = ResolveSimListCodes(j);
    int calls = 0, open = 0;
    run.OnRace = [&] {
      ++calls;
      // Counts the calls that find either connection inside a transaction. Checking within OnRace
      // catches one left open between races, which the checks after the run would miss.
      open += dm_->conRace.InTransaction() || dm_->conHorse.InTransaction() ? 1 : 0;
      // Returning true cancels the run.
      return calls == cancelAt;
    };
    const int status = run.Run(TSimPeriod{Ymd(1986, 1, 1), Ymd(2100, 12, 31)});
    EXPECT_EQ(status, cancelAt == 0 ? TSimulationRun::kFinished : TSimulationRun::kCanceled);
    EXPECT_GE(calls, 3);
    EXPECT_EQ(open, 0);
    EXPECT_FALSE(dm_->conRace.InTransaction());
    EXPECT_FALSE(dm_->conHorse.InTransaction());
  }
}

// An index day file that exists but cannot be read costs only that index: every race of the day
// is simulated as before, and the failure is logged with its class, without a box.
TEST_F(SimRunGenerated, UnreadableIndexFileCostsOnlyThatIndex) {
  _SimJokenRec j = Valid();
  j.SimJokenShukeiTanniIndex = 1;  // レースごと
  const TSimPeriod period{Ymd(1986, 1, 1), Ymd(2100, 12, 31)};
  const auto simulate = [&] {
    platform::Grid grid;
    TSimulationRun run(j, grid);
    run.Codes = ResolveSimListCodes(j);
    run.Use = ComputeSimUseFlags(j);
    run.OnShukeiTaisho = [](int, int, bool, std::int32_t, std::int32_t) {};  // loads every index
    EXPECT_EQ(run.Run(period), TSimulationRun::kFinished);
    return Result(grid, run.Totals());
  };
  // The reference result, taken before any index file of this folder exists.
  const std::vector<std::string> before = simulate();
  // Reading the start of the process's own memory fails: a regular file that cannot be read.
  auto q = dm_->conRace.Prepare("SELECT DISTINCT 開催年月日 FROM レース詳細");
  int days = 0;
  while (q.Step()) {
    std::string digits;
    // Keeps only the digits of the date, so its separators do not matter: 2023-06-01 becomes
    // 20230601, which gives the folder 2023 and the file 0601.DAT.
    for (const char c : q.GetText(0)) if (c >= '0' && c <= '9') digits += c;
    ASSERT_EQ(digits.size(), 8u);
    const fs::path dir = fs::path(Config->ProgramDir) / "Data" / "BAOTOK" / digits.substr(0, 4);
    fs::create_directories(dir);
    // The link gives each race day a file that exists, so the run tries to read it and does not
    // take the index as absent.
    fs::create_symlink("/proc/self/mem", dir / (digits.substr(4) + ".DAT"));
    ++days;
  }
  // With no day found no link would be made, and the equal results below would say nothing.
  ASSERT_GT(days, 0);
  // Same rows and totals as before: the failed reads neither drop a race nor end the run, which
  // would not return kFinished.
  EXPECT_EQ(simulate(), before);
  EXPECT_TRUE(dialogs_.boxes().empty());
  const std::string log = LogText();
  // The failure is looked for in the log text, with the process name, the exception class and its
  // message together in one entry.
  EXPECT_NE(log.find("処理 : 馬券購入シミュレーション - 統計処理\r\n内容 : std::runtime_error 指数ファイルを読み込めません"),
            std::string::npos);
}

}  // namespace
