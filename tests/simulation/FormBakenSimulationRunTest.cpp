// The simulation window over generated race days: cancel, the going of 200 m races, the
// aggregation reloads on an area change, the condition file through the screen and the
// statistics export.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>

#include <set>

#include "core/FormProgress.h"
#include "platform/QtGrid.h"
#include "tests/simulation/SimWindowTestSupport.h"

namespace {

using race_test::Ymd;
using sim_test::SimWindow;
namespace fs = std::filesystem;

// Every control of the condition screen as text: what a user sees, not the record behind it.
std::vector<std::string> Snapshot(const TfrmBakenSimulation& w) {
  std::vector<std::string> out;
  for (const auto& d : w.Controls()) {
    std::string v;
    switch (d.Kind) {
      case TfrmBakenSimulation::Kind::Edit: v = static_cast<QLineEdit*>(d.Widget)->text().toStdString(); break;
      case TfrmBakenSimulation::Kind::Check: v = static_cast<QCheckBox*>(d.Widget)->isChecked() ? "on" : "off"; break;
      case TfrmBakenSimulation::Kind::Combo:
      case TfrmBakenSimulation::Kind::ComboText: {
        const auto* c = static_cast<QComboBox*>(d.Widget);
        v = std::to_string(c->currentIndex()) + ":" + c->currentText().toStdString();
        break;
      }
      case TfrmBakenSimulation::Kind::Label: v = static_cast<QLabel*>(d.Widget)->text().toStdString(); break;
      case TfrmBakenSimulation::Kind::Radio: v = std::to_string(d.Group->checkedId()); break;
    }
    out.push_back(d.Name + "=" + v);
  }
  return out;
}

// A .sim file saved from the screen and loaded back after clearing gives the same screen, every
// kind of control included; a course list without a selection comes back as its blank item.
TEST_F(SimWindow, SimFileSameScreen) {
  Edit("edtYYYY2")->setText("2024");
  Combo("cboTohyoArea")->setCurrentIndex(1);
  window_->cboTohyoAreaChange();
  Combo("cboJomei")->setCurrentIndex(-1);
  Combo("cboJoken")->setCurrentIndex(2);
  static_cast<QCheckBox*>(window_->Control("chkBabaJotai2"))->setChecked(false);
  static_cast<QCheckBox*>(window_->Control("chkUma2ZensoShiba"))->setChecked(true);
  static_cast<QCheckBox*>(window_->Control("chkUma1ZensoKyoriRange"))->setChecked(true);
  window_->ZensoKyoriRangeClick(1);
  Edit("edtUma1ZensoKyori2")->setText("400");
  Edit("edtUma1BameiF")->setText("テスト 父");
  for (auto& d : window_->Controls()) {
    if (d.Name == "radHaibun") d.Group->button(1)->setChecked(true);  // 均等払戻
    if (d.Name == "rgrShukeiTanni" || d.Name == "rgrByeByeTorigami") d.Group->button(2)->setChecked(true);
  }
  window_->KingakuRadioSelect();
  Edit("edtHaibunKingaku")->setText("1000");
  static_cast<QLabel*>(window_->Control("lblUma1SelectBRPatternIndex"))->setText("2");
  static_cast<QLabel*>(window_->Control("lblUma1SelectBRRecord"))->setText("00001234");
  std::vector<std::string> before = Snapshot(*window_);
  const std::string file = (tmp_.path() / "same.sim").string();
  ASSERT_EQ(window_->SaveJokenTo(file), 0);
  window_->ClearJoken();
  ASSERT_NE(Snapshot(*window_), before);
  ASSERT_EQ(window_->LoadJokenFrom(file), 0);
  for (auto& line : before)
    if (line == "cboJomei=-1:") line = "cboJomei=0:";
  EXPECT_EQ(Snapshot(*window_), before);
  EXPECT_EQ(window_->lblHaibunKingaku->text(), "合計額：");
  EXPECT_FALSE(Edit("edtUma1ZensoKyori2")->isHidden());
}

// Cancel during a run: the rows written so far stay, no totals, no box, controls enabled again.
TEST_F(SimWindow, CancelKeepsRowsNoTotals) {
  ImportGenerated(false);
  window_->ClearJoken();
  for (auto& d : window_->Controls())
    if (d.Name == "rgrShukeiTanni") d.Group->button(1)->setChecked(true);  // レースごと
  int rowsAtCancel = -1;
  dialogs_.SetOnProcessMessages([&] {
    platform::Clock::AdvanceForTest(std::chrono::milliseconds(100));
    auto* progress = window_->findChild<TfrmProgress*>();
    if (rowsAtCancel < 0 && progress != nullptr && window_->grdSimulation->store().RowCount() >= 3) {
      rowsAtCancel = window_->grdSimulation->store().RowCount();
      progress->btnCancel->click();
    }
  });
  window_->btnSimulateClick();
  dialogs_.SetOnProcessMessages({});
  ASSERT_GE(rowsAtCancel, 3);
  EXPECT_EQ(window_->LastRunResult(), TSimulationRun::kCanceled);
  EXPECT_EQ(window_->grdSimulation->store().RowCount(), rowsAtCancel);
  EXPECT_EQ(window_->edtKaishuritsu->text(), "");
  EXPECT_EQ(window_->edtTaishoRace->text(), "");
  for (QLineEdit* e : window_->edtTotal) EXPECT_EQ(e->text(), "");
  EXPECT_TRUE(dialogs_.boxes().empty());
  EXPECT_TRUE(window_->btnSimulate->isEnabled());
  EXPECT_TRUE(window_->btnClose->isEnabled());
  EXPECT_TRUE(window_->RunIdle());
}

// Only 良 ticked and every race without a going code: a race of 200 m is run all the same,
// one of any other distance is skipped.
TEST_F(SimWindow, Race200mNeverGoingTested) {
  ImportGenerated(false);
  dm_->conRace.Execute("UPDATE レース詳細 SET 芝馬場状態コード = '0', ダート馬場状態コード = '0'");
  auto first = dm_->conRace.Prepare(
      "SELECT r.開催年月日, r.競馬場コード, r.レース番号 FROM レース詳細 r JOIN 払戻 USING (開催年月日, 競馬場コード, "
      "レース番号) ORDER BY 1, 2, 3");
  ASSERT_TRUE(first.Step());
  const std::string date = first.GetText(0), course = first.GetText(1);
  const std::int64_t no = first.GetInt64(2);
  struct Case {
    int kyori;
    const char* taisho;
    std::size_t boxes;
  };
  for (const Case c : {Case{200, "1", 0u}, Case{1600, "0", 1u}}) {
    auto set = dm_->conRace.Prepare(
        "UPDATE レース詳細 SET 距離 = :k WHERE 開催年月日 = :d AND 競馬場コード = :c AND レース番号 = :n");
    set.Bind(":k", platform::DbValue(c.kyori));
    set.Bind(":d", platform::DbValue(date));
    set.Bind(":c", platform::DbValue(course));
    set.Bind(":n", platform::DbValue(no));
    set.Step();
    window_->ClearJoken();
    for (const char* box : {"chkBabaJotai2", "chkBabaJotai3", "chkBabaJotai4"})
      static_cast<QCheckBox*>(window_->Control(box))->setChecked(false);
    dialogs_.ClearBoxes();
    // The warning comes once the progress window is closed and the zero totals are shown.
    bool progressOpen = true;
    std::string taishoAtBox;
    dialogs_.SetOnMessageBox([&] {
      const auto* progress = window_->findChild<TfrmProgress*>();
      progressOpen = progress != nullptr && progress->isVisible();
      taishoAtBox = window_->edtTaishoRace->text().toStdString();
    });
    window_->btnSimulateClick();
    dialogs_.SetOnMessageBox({});
    if (c.boxes > 0) {
      EXPECT_FALSE(progressOpen);
      EXPECT_EQ(taishoAtBox, "0");
    }
    EXPECT_EQ(window_->LastRunResult(), TSimulationRun::kFinished) << c.kyori;
    EXPECT_EQ(window_->edtTaishoRace->text().toStdString(), c.taisho) << c.kyori;
    ASSERT_EQ(dialogs_.boxes().size(), c.boxes) << c.kyori;
    if (c.boxes > 0) {
      EXPECT_EQ(dialogs_.boxes()[0].text, "シミュレーション可能なレースが１件もありません");
    }
  }
}

// With sire results in use the aggregation is loaded again on every change of area between
// consecutive races (central, local, Ban'ei), and once for races of one area.
TEST_F(SimWindow, AreaChangeReloadsAggregation) {
  ImportGenerated(true);
  struct Case {
    std::int32_t areaIndex;
    const char* where;
  };
  for (const Case c : {Case{0, "競馬場コード <= '10'"}, Case{1, "競馬場コード > '10'"}}) {
    TSimulationJoken j;
    j.Joken.SimJokenJRAFlagIndex = c.areaIndex;
    j.Joken.SimJokenHaibunKingaku = "100";
    j.Joken.SimJokenBabaJotai1 = j.Joken.SimJokenBabaJotai2 = j.Joken.SimJokenBabaJotai3 = j.Joken.SimJokenBabaJotai4 =
        true;
    platform::Grid grid;
    TSimulationRun run(j.Joken, grid);
    run.Use.KettoF = true;
    run.Codes = ResolveSimListCodes(j.Joken);
    TSimPeriod period{Ymd(1986, 1, 1), Ymd(2024, 12, 31)};
    ASSERT_EQ(run.Run(period), TSimulationRun::kFinished) << c.areaIndex;

    // Independently: the races with payouts in the query's order, each course by its area.
    auto q = dm_->conRace.Prepare(std::string("SELECT r.競馬場コード FROM レース詳細 r JOIN 払戻 USING (開催年月日, "
                                              "競馬場コード, レース番号) WHERE r.データ区分 IN ('5','6','7','A') AND r.") +
                                  c.where + " ORDER BY r.開催年月日, r.競馬場コード, r.レース番号");
    std::string last;
    int changes = 0, races = 0;
    std::set<std::string> areas;
    while (q.Step()) {
      const int code = std::stoi(q.GetText(0));
      const std::string area = code <= 10 ? "JRA" : code == 83 ? "BAN" : "NAR";
      ++races;
      if (area != last) ++changes;
      last = area;
      areas.insert(area);
    }
    EXPECT_EQ(areas.size(), c.areaIndex == 0 ? 1u : 2u);
    EXPECT_EQ(run.KettoLoads(), changes) << c.areaIndex;
    EXPECT_GT(races, changes);  // races of one area in a row, loaded once
    if (c.areaIndex == 0) {
      EXPECT_EQ(changes, 1);
    }
    if (c.areaIndex == 1) {
      EXPECT_GE(changes, 2);
    }
  }
}

// The statistics export: file name, header and one line per grid row in Shift-JIS with CR LF;
// nothing with no rows (a message) or with one row (silently).
TEST_F(SimWindow, ShukeiExport) {
  ImportGenerated(false);
  window_->ClearJoken();
  window_->btnSimulateClick();
  ASSERT_EQ(window_->LastRunResult(), TSimulationRun::kFinished);
  window_->lstShukeiItem1->setCurrentRow(1);  // 競馬場
  window_->lstShukeiItem2->setCurrentRow(7);  // 馬番
  window_->RefreshShukeiTab();
  const platform::Grid& g = window_->grdShukei->store();
  ASSERT_GE(g.RowCount(), 3);
  window_->btnSaveGridDataClick();
  const fs::path file = tmp_.path() / "DataSimShukei" / "中央_KEY1競馬場KEY2馬番_198601-202412.csv";
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(file, bytes)) << file;
  const std::string text = platform::SjisToUtf8(bytes);
  std::string expected = g.Cells(0, 0) + ",集計１名称," + g.Cells(2, 0) + ",集計２名称";
  for (int c = 4; c <= 15; ++c) expected += "," + g.Cells(c, 0);
  expected += "\r\n";
  for (int y = 1; y < g.RowCount(); ++y) {
    for (int c = 0; c <= 15; ++c) expected += (c > 0 ? "," : "") + g.Cells(c, y);
    expected += "\r\n";
  }
  EXPECT_EQ(text, expected);
  EXPECT_TRUE(dialogs_.boxes().empty());

  // One row left by the name filter: no file.
  fs::remove(file);
  window_->grdShukeiDblClickCell(0, 1);
  ASSERT_EQ(g.RowCount(), 2);
  window_->btnSaveGridDataClick();
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(dialogs_.boxes().empty());
  // No rows.
  window_->ClearShukeiTaisho();
  window_->btnSaveGridDataClick();
  ASSERT_EQ(dialogs_.boxes().size(), 1u);
  EXPECT_EQ(dialogs_.boxes()[0].text, "出力できるデータがありません");
  EXPECT_FALSE(fs::exists(file));
}

// The three operator buttons show only in operator mode, and F4 runs ファイル出力 only then.
TEST_F(SimWindow, OperatorButtonsAndF4) {
  for (const bool operatorMode : {false, true}) {
    delete window_;
    frame_.operatorMode = operatorMode;
    window_ = new TfrmBakenSimulation;
    for (const char* name : {"btnSaveGridData", "btnSaveGridDataAutoKetto", "btnSaveGridDataAutoGaibu"})
      EXPECT_EQ(!window_->findChild<QPushButton*>(name)->isHidden(), operatorMode) << name;
    dialogs_.ClearBoxes();
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QCoreApplication::sendEvent(window_, &f4);
    // No statistics yet: the export answers that there is nothing to write.
    EXPECT_EQ(dialogs_.boxes().size(), operatorMode ? 1u : 0u);
  }
}

// The automatic output runs once for every racecourse and track of both areas (10 central and
// 14 local courses, three tracks), without the run's boxes even when no race matches (only the
// export's own word that an empty table has nothing to write), and ends with the last
// statistics key of its list.
TEST_F(SimWindow, AutoOutputWalksEveryCourseAndTrack) {
  frame_.operatorMode = true;
  window_->ClearJoken();
  window_->btnSaveGridDataAutoGaibuClick();
  EXPECT_EQ(dialogs_.boxes().size(), 72u * 8u);
  for (const auto& box : dialogs_.boxes()) EXPECT_EQ(box.text, "出力できるデータがありません");
  EXPECT_FALSE(window_->AutoOutputMode);
  EXPECT_EQ(window_->lstShukeiItem1->currentItem()->text(), "競馬場");
  EXPECT_EQ(window_->lstShukeiItem2->currentItem()->text(), "ＰＬＸ指数順位");
  EXPECT_EQ(Combo("cboTohyoArea")->currentText(), "地方");
  EXPECT_EQ(Combo("cboJomei")->currentText(), "佐賀");
  EXPECT_EQ(Combo("cboTrack")->currentText(), "障害");
  const std::string log = LogText();
  std::size_t runs = 0;
  for (std::size_t at = log.find("「シミュレーション」ボタン"); at != std::string::npos;
       at = log.find("「シミュレーション」ボタン", at + 1))
    ++runs;
  EXPECT_EQ(runs, 72u);
}

}  // namespace

namespace {

// At its opening size (1000 x 680) every command button lies inside the window: nothing of
// the condition screen or the 集計 tab pushes the button row out of sight.
TEST_F(SimWindow, ButtonsVisibleAtOpeningSize) {
  window_->resize(1000, 680);
  window_->show();
  QCoreApplication::processEvents();
  EXPECT_LE(window_->height(), 680);
  EXPECT_LE(window_->minimumSizeHint().height(), 680);
  for (QPushButton* b : {window_->btnSimulate, window_->btnMessage, window_->btnSaveJoken, window_->btnLoadJoken,
                         window_->btnClearJoken, window_->btnClose}) {
    const QRect r(b->mapTo(window_, QPoint(0, 0)), b->size());
    EXPECT_TRUE(window_->rect().contains(r)) << b->objectName().toStdString() << " at " << r.y() << "+" << r.height();
  }
  // Every upper box of a pair lies inside the condition panel's width: no list or name box pushes
  // it out of sight to the right.
  const QScrollArea* panel = nullptr;
  for (const QScrollArea* area : window_->findChildren<QScrollArea*>())
    if (area->widget() != nullptr && area->widget()->isAncestorOf(window_->Control("edtKyori2"))) panel = area;
  ASSERT_NE(panel, nullptr);
  for (const auto& d : window_->Controls()) {
    if (d.Kind != TfrmBakenSimulation::Kind::Edit || d.Name.back() != '2' ||
        window_->Control(d.Name.substr(0, d.Name.size() - 1) + "1") == nullptr)
      continue;
    const int right = d.Widget->mapTo(panel->widget(), QPoint(d.Widget->width(), 0)).x();
    EXPECT_LE(right, panel->viewport()->width()) << d.Name;
  }
  // The totals show a sum in the hundreds of millions whole, and the window still opens at its width.
  EXPECT_LE(window_->minimumSizeHint().width(), 1000);
  for (QLineEdit* e : window_->findChildren<QLineEdit*>(QRegularExpression("^edt(Total|Min|Max)"))) {
    EXPECT_GE(e->width(), e->fontMetrics().horizontalAdvance(QStringLiteral("-999,999,999"))) << e->objectName().toStdString();
  }
}

}  // namespace
