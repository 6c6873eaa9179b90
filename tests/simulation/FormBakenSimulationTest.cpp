// The simulation window headless: a .sim file round trip through the screen, a refused bet type,
// and a run over a generated period whose return rate the test computes from the payout table.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "core/ClassConfigShukei.h"
#include "core/ClassConfigSimulation.h"
#include "platform/QtGrid.h"
#include "simulation/FormBakenSimulation.h"
#include "tests/simulation/SimWindowTestSupport.h"
#include "tests/support/RowText.h"

namespace {

namespace fs = std::filesystem;

using sim_test::SimWindow;

TEST_F(SimWindow, EveryKeyHasOneControl) {
  for (const auto& d : window_->Controls()) {
    ASSERT_NE(d.Widget, nullptr) << d.Name;
    if (d.Kind != TfrmBakenSimulation::Kind::Radio) {
      EXPECT_EQ(window_->Control(d.Name), d.Widget) << d.Name;
    }
  }
  EXPECT_EQ(window_->Controls().size(), TSimulationJoken::SettingKeys().size() - 2);
}

TEST_F(SimWindow, SimFileRoundTrip) {
  Edit("edtYYYY1")->setText("2023");
  Edit("edtUma2TanshoNinki2")->setText("5");
  Edit("edtUma3GaibuSisu6Rank1")->setText("3");
  Combo("cboKakeshiki")->setCurrentIndex(6);
  Combo("cboUma1ZensoKyoriKubun")->setCurrentIndex(1);
  Edit("edtHaibunKingaku")->setText("300");
  _SimJokenRec before;
  window_->ScreenToJoken(before, true);
  const std::string file = (tmp_.path() / "a.sim").string();
  ASSERT_EQ(window_->SaveJokenTo(file), 0);
  window_->ClearJoken();
  EXPECT_EQ(Edit("edtYYYY1")->text(), "");
  ASSERT_EQ(window_->LoadJokenFrom(file), 0);
  _SimJokenRec after;
  window_->ScreenToJoken(after, true);
  for (const auto& key : TSimulationJoken::SettingKeys()) {
    EXPECT_EQ(settings_detail::Render(before, key.field), settings_detail::Render(after, key.field)) << key.key;
  }
  EXPECT_EQ(after.SimJokenUma2TanshoNinki2, "5");
  EXPECT_EQ(after.SimJokenKakeshikiIndex, 6);
}

// The length and the key filter of the text boxes, box by box as the screen's rules give them:
// typing "1a.2" shows what the filter lets through (digits; digits and "."; anything).
TEST_F(SimWindow, BoxLengthsAndKeyFilters) {
  enum Filter { Int, Float, Free };
  const struct {
    const char* name;
    int length;
    Filter filter;
  } rows[] = {
      {"edtYYYY1", 4, Int}, {"edtYYYY2", 4, Int}, {"edtMM1", 2, Int}, {"edtDD2", 2, Int},
      {"edtKyori1", 4, Int}, {"edtKyori2", 4, Int}, {"edtTosu1", 2, Int}, {"edtRaceNo2", 2, Int},
      {"edtOdds1banNinki1", 5, Free}, {"edtRyakusyo10", 10, Free},
      {"edtUma1BameiF", 36, Free}, {"edtUma1BameiMF", 18, Free},
      {"edtUma1Ritsu1F", 4, Float}, {"edtUma2Ritsu3MF", 4, Float}, {"edtUma1TanKaiRitsuF", 4, Float},
      {"edtUma3FukuKaiRitsuMF", 4, Float}, {"edtUma1RCountF", 4, Free}, {"edtUma2RCountKeisuMF", 4, Free},
      {"edtUma1TanshoNinki1", 2, Int}, {"edtUma2TanshoOdds2", 5, Free}, {"edtUma3Barei1", 2, Int},
      {"edtUma1Wakuban1", 1, Int}, {"edtUma2Umaban2", 2, Int}, {"edtUma1ZensoNinki1", 2, Int},
      {"edtUma2ZensoChakujun2", 2, Int}, {"edtUma3Zenso4Corner1", 2, Int}, {"edtUma1MingTIMRank1", 2, Int},
      {"edtUma1MingOPPRank2", 2, Int}, {"edtUma2MingOPPScore1", 5, Float}, {"edtUma1CustomSisuSisu2", 5, Float},
      {"edtUma3CustomSisuRank1", 2, Int}, {"edtUma1GaibuSisu1Sisu1", 5, Float}, {"edtUma3GaibuSisu6Rank2", 2, Int},
      {"edtUma2ZensoKyori1", 4, Int}, {"edtUma3ZensoKyori2", 4, Int}, {"edtHaibunKingaku", 5, Free},
  };
  for (const auto& r : rows) {
    QLineEdit* e = Edit(r.name);
    ASSERT_NE(e, nullptr) << r.name;
    EXPECT_EQ(e->maxLength(), r.length) << r.name;
    e->clear();
    for (const QChar c : QStringLiteral("1a.2")) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(e, &press);
    }
    const QString want = r.filter == Int ? "12" : r.filter == Float ? "1.2" : "1a.2";
    EXPECT_EQ(e->text(), want.left(r.length)) << r.name;
  }
}

// Leaving a distance, starters or race-number box runs its own check: a bad value is cleared with
// the box's message, a good one stays without a box.
TEST_F(SimWindow, RangeBoxExitChecks) {
  const struct {
    const char* name;
    const char* text;
    const char* message;  // nullptr: kept
  } rows[] = {
      {"edtKyori1", "0", "距離の値が不正です"}, {"edtKyori2", "1800", nullptr},
      {"edtTosu1", "00", "頭数の値が不正です"}, {"edtTosu2", "16", nullptr},
      {"edtRaceNo1", "0", "レースの値が不正です"}, {"edtRaceNo2", "13", "レースの値が不正です"},
      {"edtRaceNo2", "0", nullptr}, {"edtRaceNo2", "", nullptr},
  };
  for (const auto& r : rows) {
    dialogs_.ClearBoxes();
    QLineEdit* e = Edit(r.name);
    e->setText(QString::fromUtf8(r.text));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(e, &out);
    if (r.message == nullptr) {
      EXPECT_TRUE(dialogs_.boxes().empty()) << r.name << " " << r.text;
      EXPECT_EQ(e->text().toStdString(), r.text);
    } else {
      ASSERT_EQ(dialogs_.boxes().size(), 1u) << r.name << " " << r.text;
      EXPECT_EQ(dialogs_.boxes()[0].text, r.message);
      EXPECT_EQ(e->text(), "");
    }
  }
}

// The outside-index rows of every slot are captioned with the configured index names, and an
// empty settings slot with "（設定なし）".
TEST_F(SimWindow, GaibuSisuNamesFromSettings) {
  Config->GaibuSisu1SisuKubun = "MVN";
  Config->GaibuSisu2SisuKubun = "";
  Config->GaibuSisu6SisuKubun = "KAT";
  window_->ClearJoken();
  for (int s = 1; s <= 3; ++s) {
    const auto name = [&](int k) {
      auto* l = qobject_cast<QLabel*>(
          window_->Control("lblUma" + std::to_string(s) + "GaibuSisu" + std::to_string(k) + "Name"));
      return l != nullptr ? l->text().toStdString() : std::string("(no label)");
    };
    EXPECT_EQ(name(1), "MORVENA2指数") << s;
    EXPECT_EQ(name(2), "（設定なし）") << s;
    EXPECT_EQ(name(6), "カツラギ") << s;
  }
}

// The race conditions and the money read as the window's texts give them; the runner pages are
// the condition editor's (their rows are tested with the shared page), each slot with its own
// names, and the breeder page on the first slot only.
TEST_F(SimWindow, CaptionsAndUnits) {
  const std::pair<const char*, const char*> rows[] = {
      {"edtYYYY1", "開催年月日：[edtYYYY1]年[edtMM1]月[edtDD1]日～[edtYYYY2]年[edtMM2]月[edtDD2]日"},
      {"edtKyori1", "距離：[edtKyori1]ｍ～[edtKyori2]ｍ"},
      {"chkBabaJotai1", "馬場状態：(良)(稍重)(重)(不良)"},
      {"edtTosu1", "頭数：[edtTosu1]頭～[edtTosu2]頭"},
      {"edtRaceNo1", "レース：[edtRaceNo1]Ｒ～[edtRaceNo2]Ｒ"},
      {"edtOdds1banNinki1", "１番人気：[edtOdds1banNinki1]倍～[edtOdds1banNinki2]倍"},
      {"edtRyakusyo10", "競走名：[edtRyakusyo10]"},
      {"cboKakeshiki", "馬券種類：[cboKakeshiki]"},
      {"edtHaibunKingaku", "配分額：[edtHaibunKingaku]円"},
      {"edtOdds1", "[edtOdds1]倍～[edtOdds2]倍"},
      {"edtUma1Ritsu1F", "勝率：[edtUma1Ritsu1F]%～"},
      {"edtUma3TanshoNinki1", "単勝人気：[edtUma3TanshoNinki1]番～[edtUma3TanshoNinki2]番"},
      {"edtUma2CustomSisuSisu1", "指数：[edtUma2CustomSisuSisu1]～[edtUma2CustomSisuSisu2]"},
  };
  for (const auto& [box, text] : rows) EXPECT_EQ(row_text::RowText(window_->Control(box)), text) << box;
  EXPECT_EQ(row_text::GroupOf(window_->Control("edtUma1RCountMF")), "母父の成績");
  EXPECT_EQ(row_text::GroupOf(window_->Control("edtOdds2")), "オッズ");
  EXPECT_EQ(row_text::GroupOf(window_->Control("edtUma3MingOPPScore1")), "データマイニング");
  const auto* settei1 = window_->findChild<QTabWidget*>(QStringLiteral("pagUma1Settei"));
  EXPECT_EQ(row_text::TabOf(settei1, window_->Control("btnUma1SelectBR")), "設定６");
  EXPECT_EQ(window_->findChild<QTabWidget*>(QStringLiteral("pagUma2Settei"))->count(), 5);
  // 範囲指定 of a slot, ticked by a loaded condition, switches that slot's unit only.
  _SimJokenRec j;
  window_->ScreenToJoken(j, false);
  j.SimJokenUma2ZensoKyoriRange = true;
  window_->JokenToScreen(j);
  EXPECT_EQ(row_text::RowText(window_->Control("edtUma2ZensoKyori1")),
            "前走から距離が[edtUma2ZensoKyori1]ｍ～[edtUma2ZensoKyori2]ｍ[cboUma2ZensoKyoriKubun]になった馬を買う");
  EXPECT_EQ(row_text::RowText(window_->Control("edtUma1ZensoKyori1")),
            "前走から距離が[edtUma1ZensoKyori1]ｍ以上[cboUma1ZensoKyoriKubun]になった馬を買う");
}

TEST_F(SimWindow, WakurenRefusedWithFocus) {
  Combo("cboKakeshiki")->setCurrentIndex(2);
  window_->btnSimulateClick();
  ASSERT_EQ(dialogs_.boxes().size(), 1u);
  EXPECT_EQ(dialogs_.boxes()[0].text, "枠連は出馬表でのみご利用いただけます");
  EXPECT_TRUE(window_->btnSimulate->isEnabled());
}

// 単勝 on every runner at 100 yen over a generated period: the return rate from the payout table.
TEST_F(SimWindow, GeneratedPeriodReturnRate) {
  ImportGenerated(false);
  window_->ClearJoken();
  Combo("cboKakeshiki")->setCurrentIndex(0);
  Edit("edtHaibunKingaku")->setText("100");
  window_->btnSimulateClick();
  ASSERT_EQ(window_->LastRunResult(), TSimulationRun::kFinished);

  // Independently: every race with a payout row and sold win odds buys each runner that was not
  // scratched; the winners pay what the payout table says.
  std::int64_t bought = 0, paid = 0, races = 0;
  auto q = dm_->conRace.Prepare(
      "SELECT h.開催年月日, h.競馬場コード, h.レース番号, COALESCE(h.単勝払戻払戻金1, 0) + COALESCE(h.単勝払戻払戻金2, 0) + "
      "COALESCE(h.単勝払戻払戻金3, 0), (SELECT COUNT(*) FROM 馬毎レース情報 s WHERE s.開催年月日 = h.開催年月日 AND "
      "s.競馬場コード = h.競馬場コード AND s.レース番号 = h.レース番号 AND COALESCE(s.異常区分コード, 0) NOT IN (1, 2, 3)) "
      "FROM 払戻 h JOIN レース詳細 r USING (開催年月日, 競馬場コード, レース番号) WHERE r.データ区分 IN ('5','6','7','A')");
  while (q.Step()) {
    TRace probe(1, 0);
    probe.SetRace(q.GetText(1), static_cast<std::uint8_t>(q.GetInt32(2)), *q.GetDate(0));
    probe.LoadBakenOddsJRA(1);
    if (!probe.IsHatsubai(1)) continue;
    ++races;
    bought += 100 * q.GetInt64(4);
    paid += q.GetInt64(3);
  }
  ASSERT_GT(races, 0);
  char expected[32];
  std::snprintf(expected, sizeof expected, "%.2f", static_cast<double>(paid) * 100.0 / static_cast<double>(bought));
  std::string rate = expected;
  rate.pop_back();
  EXPECT_EQ(window_->edtKaishuritsu->text().toStdString(), rate + "%");
  EXPECT_EQ(window_->edtTaishoRace->text().toStdString(), std::to_string(races));
  EXPECT_EQ(window_->edtTotal[0]->text().toStdString(), FormatThousands(bought));
  // 月ごと rows, the controls enabled again.
  EXPECT_GE(window_->grdSimulation->store().RowCount(), 2);
  EXPECT_TRUE(window_->btnSimulate->isEnabled());
  EXPECT_TRUE(window_->RunIdle());

  // The 集計 tab: every collected runner counted once by course.
  ASSERT_FALSE(window_->ShukeiTaisho().empty());
  EXPECT_TRUE(window_->btnFilter->isEnabled());
  window_->lstShukeiItem1->setCurrentRow(1);
  window_->lstShukeiItem2->setCurrentRow(0);
  window_->RefreshShukeiTab();
  const platform::Grid& g = window_->grdShukei->store();
  ASSERT_GE(g.RowCount(), 2);
  std::int64_t runs = 0;
  for (int y = 1; y < g.RowCount(); ++y) runs += g.Ints(kShukeiColRaceCount, y);
  EXPECT_EQ(runs, static_cast<std::int64_t>(window_->ShukeiTaisho().size()));
  EXPECT_EQ(g.Cells(kShukeiColKey1Name, 0), "競馬場");
  EXPECT_TRUE(g.IsHiddenColumn(kShukeiColKey2Name));
  // A double-click on a row puts its key-2 name into the box and a second one empties it.
  window_->lstShukeiItem2->setCurrentRow(7);  // 馬番
  window_->RefreshShukeiTab();
  const std::string name = g.Cells(kShukeiColKey2Name, 1);
  window_->grdShukeiDblClickCell(0, 1);
  EXPECT_EQ(window_->edtBamei->text().toStdString(), name);
  for (int y = 1; y < g.RowCount(); ++y) EXPECT_EQ(g.Cells(kShukeiColKey2Name, y), name);
  window_->grdShukeiDblClickCell(0, 1);
  EXPECT_EQ(window_->edtBamei->text(), "");
}

// A period of 2020 against a file to 2020/06 asks the overlap warning; No stops asking.
TEST_F(SimWindow, PeriodWarning) {
  TConfigShukei shukei(tmp_.path());
  shukei.ShukeiYYYY1_JRA0 = "2018", shukei.ShukeiMM1_JRA0 = "1", shukei.ShukeiDD1_JRA0 = "1";
  shukei.ShukeiYYYY2_JRA0 = "2020", shukei.ShukeiMM2_JRA0 = "6";
  TConfigSimulation sim(tmp_.path());
  ConfigShukei = &shukei;
  ConfigSimulation = &sim;
  sim.SimJokenSSAlertIndex = -1;
  TSimPeriod period{race_test::Ymd(2020, 1, 1), race_test::Ymd(2020, 12, 31)};
  dialogs_.QueueAnswer(platform::MsgResult::No);
  window_->CheckShukeiKikanBeforeRun(period);
  ASSERT_EQ(dialogs_.boxes().size(), 1u);
  EXPECT_NE(dialogs_.boxes()[0].text.find("（集計期間：2018年1月1日から2020年6月まで）が、\r\nシミュレーションの期間と重複"), std::string::npos);
  EXPECT_EQ(sim.SimJokenSSAlertIndex, 0);
  window_->CheckShukeiKikanBeforeRun(period);
  EXPECT_EQ(dialogs_.boxes().size(), 1u);
  EXPECT_EQ(window_->GetShukeiKikanText(), "集計期間：2018年1月1日から2020年6月まで");
  // The hint of 使用する集計ファイル, asked for as the pointer rests on it.
  QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
  QCoreApplication::sendEvent(window_->Control("cboShukeiHoho"), &tip);
  EXPECT_EQ(window_->Control("grbShukeiFile")->toolTip(), "集計期間：2018年1月1日から2020年6月まで");
  EXPECT_EQ(window_->Control("cboShukeiHoho")->toolTipDuration(), 10000);
  ConfigShukei = nullptr;
  ConfigSimulation = nullptr;
}

}  // namespace
