// The 集計 tab after a run over generated race days with their index and mining files: the
// values only the tab reads (pedigree, mining, the summary and the other indices) are read when a
// key first shows them, and every table of every key pair is what a run that loaded all of them
// shows; the runners hold what MakeShukeiTaisho takes from a race that loaded everything.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "platform/QtGrid.h"
#include "tests/simulation/SimWindowTestSupport.h"

namespace {

using sim_test::SimWindow;

// Every field of a target, as text; the horse number is the collector's own.
std::string FieldsOf(const _SimTaishoRec& t) {
  std::string s = t.KeibajoCode + "|" + t.NARClass + "|" + t.Bamei + "|" + t.FBamei + "|" + t.MFBamei + "|" +
                  t.BreederCode + "|" + t.BreederName;
  for (const std::int64_t v :
       {std::int64_t{t.TrackCode}, std::int64_t{t.Kyori}, std::int64_t{t.SyubetuCode}, std::int64_t{t.JuryoCode},
        std::int64_t{t.JokenCode}, std::int64_t{t.ShussoTosu}, std::int64_t{t.BabaCode}, std::int64_t{t.Wakuban},
        std::int64_t{t.Umaban}, std::int64_t{t.SexCode}, std::int64_t{t.Barei}, std::int64_t{t.TanshoNinki},
        t.FHanshokuNum, t.MFHanshokuNum, std::int64_t{t.MingTimeRank}, std::int64_t{t.MingTaisenScore},
        std::int64_t{t.MingTaisenRank}, std::int64_t{t.CustomSisu}, std::int64_t{t.CustomSisuRank},
        std::int64_t{t.ZensoChakujun}, std::int64_t{t.Zenso4Corner}, std::int64_t{t.Chakujun},
        std::int64_t{t.TanHaraimodoshi}, std::int64_t{t.FukuHaraimodoshi}})
    s += "|" + std::to_string(v);
  for (std::size_t i = 0; i < 6; ++i) s += "|" + std::to_string(t.Sisu[i]) + "/" + std::to_string(t.SisuRank[i]);
  return s;
}

std::vector<std::string> FieldsOf(const std::vector<_SimTaishoRec>& targets) {
  std::vector<std::string> out;
  for (const _SimTaishoRec& t : targets) out.push_back(FieldsOf(t));
  return out;
}

class SimShukeiTab : public SimWindow {
 protected:
  // The table of every key pair, the second key in the outer loop (so that each group of values
  // is first needed halfway through): its two keys, then every cell of every row.
  std::vector<std::string> AllTables() {
    std::vector<std::string> out;
    for (int k2 = 0; k2 < window_->lstShukeiItem2->count(); ++k2) {
      for (int k1 = 0; k1 < window_->lstShukeiItem1->count(); ++k1) {
        window_->lstShukeiItem1->setCurrentRow(k1);
        window_->lstShukeiItem2->setCurrentRow(k2);
        window_->RefreshShukeiTab();
        const platform::Grid& g = window_->grdShukei->store();
        std::string table = window_->lstShukeiItem1->currentItem()->text().toStdString() + " x " +
                            window_->lstShukeiItem2->currentItem()->text().toStdString();
        for (int y = 0; y < g.RowCount(); ++y) {
          table += "\n";
          for (int x = 0; x < g.ColCount(); ++x) table += g.Cells(x, y) + "\t";
        }
        out.push_back(table);
      }
    }
    return out;
  }
  // A click on シミュレーション with the run loading every value before the tab collects.
  void RunLoadingEverything() {
    const auto prepare = window_->OnPrepareRun;
    window_->OnPrepareRun = [prepare](TSimulationRun& run) {
      prepare(run);
      run.ShukeiReadsLater = false;
    };
    window_->btnSimulateClick();
    window_->OnPrepareRun = prepare;
  }
};

// 単勝 on every runner, of the central races and of the local and Ban'ei ones: the runners and
// every table of the run that leaves the tab's values to the tab are those of a run that loaded
// them all, whose runners are what MakeShukeiTaisho takes from the engine's race.
TEST_F(SimShukeiTab, LaterReadsGiveTheSameTables) {
  ImportGenerated(true, true);
  for (const int area : {0, 1}) {  // 中央, 地方
    SCOPED_TRACE(area);
    window_->ClearJoken();
    Combo("cboTohyoArea")->setCurrentIndex(area);
    window_->cboTohyoAreaChange();
    Edit("edtYYYY1")->setText("1986");
    Edit("edtYYYY2")->setText("2100");

    _SimJokenRec joken;
    window_->ScreenToJoken(joken, false);
    platform::Grid grid;
    TSimulationRun engine(joken, grid);
    engine.Use = ComputeSimUseFlags(joken);
    engine.Codes = ResolveSimListCodes(joken);
    std::vector<_SimTaishoRec> made;
    engine.OnShukeiTaisho = [&](int h, int chakujun, bool zenso, std::int32_t tan, std::int32_t fuku) {
      made.push_back(MakeShukeiTaisho(engine.Race(), h, chakujun, zenso, tan, fuku));
    };
    ASSERT_EQ(engine.Run(TSimPeriod{race_test::Ymd(1986, 1, 1), race_test::Ymd(2100, 12, 31)}), TSimulationRun::kFinished);
    ASSERT_GT(made.size(), 50u);
    // The set gives every group of values to some runner (mining only to central ones).
    const auto some = [&](auto has) { return std::any_of(made.begin(), made.end(), has); };
    EXPECT_TRUE(some([](const _SimTaishoRec& t) { return !t.FBamei.empty() && !t.MFBamei.empty(); }));
    EXPECT_TRUE(some([](const _SimTaishoRec& t) { return !t.BreederName.empty(); }));
    EXPECT_EQ(some([](const _SimTaishoRec& t) { return t.MingTimeRank != 0 && t.MingTaisenRank != 0; }), area == 0);
    EXPECT_TRUE(some([](const _SimTaishoRec& t) { return t.CustomSisu != 0; }));
    for (std::size_t i = 0; i < 6; ++i) EXPECT_TRUE(some([i](const _SimTaishoRec& t) { return t.SisuRank[i] != 0; })) << i;

    RunLoadingEverything();
    ASSERT_EQ(window_->LastRunResult(), TSimulationRun::kFinished);
    EXPECT_EQ(FieldsOf(window_->ShukeiTaisho()), FieldsOf(made));
    const std::vector<std::string> everything = AllTables();

    // The run as the window makes it, the sire key chosen: the sires are read for the table
    // shown at the end of the run, the rest when a key first needs them.
    window_->lstShukeiItem1->setCurrentRow(1);  // 競馬場
    window_->lstShukeiItem2->setCurrentRow(1);  // 父
    window_->btnSimulateClick();
    ASSERT_EQ(window_->LastRunResult(), TSimulationRun::kFinished);
    const std::vector<_SimTaishoRec>& later = window_->ShukeiTaisho();
    ASSERT_EQ(later.size(), made.size());
    for (std::size_t i = 0; i < later.size(); ++i) EXPECT_EQ(later[i].FBamei, made[i].FBamei) << i;
    EXPECT_TRUE(std::all_of(later.begin(), later.end(), [](const _SimTaishoRec& t) { return t.CustomSisu == 0; }));
    EXPECT_EQ(AllTables(), everything);
    EXPECT_EQ(FieldsOf(window_->ShukeiTaisho()), FieldsOf(made));
    EXPECT_TRUE(dialogs_.boxes().empty());
    EXPECT_TRUE(window_->btnSimulate->isEnabled());
  }
}

// In operator mode the tab collects the second slot of a 馬連 box: the same tables whether the
// run loaded the values or the tab read them.
TEST_F(SimShukeiTab, OperatorCollectionLaterReadsGiveTheSameTables) {
  ImportGenerated(true, true);
  frame_.operatorMode = true;
  window_->ClearJoken();
  Edit("edtYYYY1")->setText("1986");
  Edit("edtYYYY2")->setText("2100");
  Combo("cboKakeshiki")->setCurrentIndex(3);  // 馬連
  Edit("edtUma1TanshoNinki1")->setText("1");
  Edit("edtUma1TanshoNinki2")->setText("3");
  Edit("edtUma2TanshoNinki1")->setText("1");
  Edit("edtUma2TanshoNinki2")->setText("5");
  RunLoadingEverything();
  ASSERT_EQ(window_->LastRunResult(), TSimulationRun::kFinished);
  ASSERT_FALSE(window_->ShukeiTaisho().empty());
  const std::vector<std::string> fields = FieldsOf(window_->ShukeiTaisho());
  const std::vector<std::string> everything = AllTables();
  window_->btnSimulateClick();
  ASSERT_EQ(window_->LastRunResult(), TSimulationRun::kFinished);
  EXPECT_EQ(AllTables(), everything);
  EXPECT_EQ(FieldsOf(window_->ShukeiTaisho()), fields);
}

}  // namespace
