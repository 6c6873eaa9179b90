// The aggregation windows, headless, over small databases written in the test.

#include "statistics/FormShukeiAll.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/ClassConfigShukei.h"
#include "core/FormAlarmDialog.h"
#include "core/RightEdit.h"
#include "platform/AtomicFile.h"
#include "platform/QtGrid.h"
#include "statistics/FormShukeiBanei.h"
#include "tests/statistics/ShukeiTestSupport.h"
#include "tests/statistics/ShukeiWorldDb.h"
#include "tests/support/QtApp.h"
#include "tests/support/TestMainFrame.h"
#include "tools/GeneratorPedigree.h"

namespace fs = std::filesystem;

namespace {

// Opens the two aggregation windows over a few stored races and checks the grids, the setting
// values and the CSV files they leave. A run counts races into tables, the grids show those tables
// through the display filter, and saving writes the tables to the Data folder, from which a window
// opened later reads them back. The windows reach their settings and the alarm dialog through
// global pointers, so the fixture has to set these before a window is opened and clear them after
// it is deleted.
const platform::Date kDay = Ymd(2008, 5, 4);

// Owns the settings, the alarm dialog and the main frame that the windows rely on, and offers
// helpers for storing a race, filling the date boxes and reading back files byte for byte.
class FormShukeiTest : public ShukeiDbFixture {
 protected:
  void SetUp() override {
    EnsureQApplication();
    ShukeiDbFixture::SetUp();
    // The saved sets live in this folder, and some tests write files there before any window
    // exists.
    fs::create_directories(tmp_.path() / "Data");
    configShukei_ = std::make_unique<TConfigShukei>(tmp_.path());
    configShukei_->LoadSettings(*config_);
    ConfigShukei = configShukei_.get();
    alarm_ = std::make_unique<TfrmAlarmDialog>();
    frmAlarmDialog = alarm_.get();
  }
  void TearDown() override {
    // Windows go first, because the dialog and settings they use are destroyed afterwards. A
    // window already closed has set its pointer to null, so nothing is deleted twice.
    delete frmShukeiAll;
    delete frmShukeiBanei;
    frmAlarmDialog = nullptr;
    alarm_.reset();
    ConfigShukei = nullptr;
    ShukeiDbFixture::TearDown();
  }
  // One central race of two runners with their sires, dam-sires and payouts.
  void CentralRace() {
    // Horse 1 by 父A wins and pays 450 to win; horse 2 by 父B is second. So 父A has a win rate of 100
    // % and 父B of 0 %, which the filter tests build on.
    Race(kDay, "05", 1, 11, 1600, 1, 1, 2);
    Horse("UM", 1, 101, "父A", 201, "母父A");
    Horse("UM", 2, 102, "父B", 202, "母父B");
    Runner(kDay, "05", 1, 1, 1, 1);
    Runner(kDay, "05", 1, 2, 2, 2);
    Payout(kDay, "05", 1, {{1, 450}}, {{1, 150}, {2, 200}});
  }
  // Answers the alarm dialog of the automatic save once it is up.
  void AnswerAlarm(bool ok) {
    // Must be called before the click that opens the dialog, since that click does not return
    // until the dialog is answered. The timer fires inside the dialog's own event loop and is
    // freed with the dialog.
    auto* timer = new QTimer(alarm_.get());
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [this, ok, timer] {
      // The timer may fire before the dialog is up; it then keeps running and tries again.
      if (!alarm_->isVisible()) return;
      // Stopped before the click, so that the dialog is answered only once.
      timer->stop();
      (ok ? alarm_->btnOK : alarm_->btnCancel)->click();
    });
    timer->start();
  }
  static void SetDates(TfrmShukeiAll& w, const ShukeiDateTexts& t) {
    // Same order as the texts: year, month and day of the start, then of the end. An empty text
    // clears its box.
    const std::array<TRightEdit*, 6> boxes{w.edtYYYY1, w.edtMM1, w.edtDD1, w.edtYYYY2, w.edtMM2, w.edtDD2};
    for (std::size_t i = 0; i < 6; ++i) boxes[i]->setText(QString::fromStdString(t[i]));
  }
  fs::path DataFile(const std::string& name) const { return tmp_.path() / "Data" / name; }
  static std::string Read(const fs::path& file) {
    std::string bytes;
    // A file that cannot be read fails the test here, so two unreadable files cannot pass as
    // equal.
    EXPECT_TRUE(platform::ReadWholeFile(file, bytes)) << file;
    return bytes;
  }

  TestMainFrame frame_;
  std::unique_ptr<TConfigShukei> configShukei_;
  std::unique_ptr<TfrmAlarmDialog> alarm_;
};

TEST_F(FormShukeiTest, StoredLocalMethod1) {
  // Local area and method 1; the period and the condition below are stored under the names ending
  // in NAR1 that belong to this pair.
  configShukei_->ShukeiBashoIndex = 1;
  configShukei_->ShukeiHohoIndex = 1;
  configShukei_->ShukeiYYYY1_NAR1 = "2007";
  configShukei_->ShukeiMM2_NAR1 = "*";
  configShukei_->ShukeiBabaBetsuNAR1 = true;
  _ShukeiKetto row;
  row.CourseKey = "42";
  row.TrackKey = 24;
  row.KyoriKey = 7200;
  row.BabaKey = 5;
  row.Name = "地方父";
  row.AddRun(1, 1, 300, 120);
  // The files are written before the window opens, because opening is what loads them.
  SaveShukeiKetto(DataFile("ShukeiKettoNARF1.csv"), {row});
  row.Name = "地方母父";
  SaveShukeiKetto(DataFile("ShukeiKettoNARMF1.csv"), {row});
  _ShukeiKeito line;
  line.CourseKey = "42";
  line.KeitoID = "L1";
  line.KeitoName = "地方系統";
  line.AddRun(2, 2, 0, 0);
  SaveShukeiKeito(DataFile("ShukeiKeitoNARF1.csv"), {line});

  auto* w = ShowFrmShukeiAll();
  EXPECT_EQ(w->BashoIndex(), 1);
  EXPECT_TRUE(w->radShukeiHoho1->isChecked());
  EXPECT_EQ(w->edtYYYY1->text().toStdString(), "2007");
  EXPECT_EQ(w->edtMM2->text().toStdString(), "*");
  EXPECT_TRUE(w->chkShukeiBabaBetsu->isChecked());
  // Row 1 is the first data row and column 3 holds the name, in the line grid as well.
  EXPECT_EQ(w->grdShukeiKettoF->store().Cells(3, 1), "地方父");
  EXPECT_EQ(w->grdShukeiKettoMF->store().Cells(3, 1), "地方母父");
  EXPECT_EQ(w->grdShukeiKeitoF->store().Cells(3, 1), "地方系統");
  EXPECT_TRUE(w->DisplayFilterMark());
  // The export button is for the operator, and operatorMode has not been switched on here.
  EXPECT_FALSE(w->btnSaveGridData->isVisible());
}

TEST_F(FormShukeiTest, RunShowsEverythingThenSaves) {
  CentralRace();
  auto* w = ShowFrmShukeiAll();
  w->SetBashoIndex(0);
  w->radShukeiHoho0->setChecked(true);
  SetDates(*w, {"2008", "", "", "2008", "", ""});
  w->edtDispRitsu1->setText("100");  // not applied right after a run
  w->btnShukei->click();
  const platform::Grid& g = w->grdShukeiKettoF->store();
  // Heading and both sires: 父B wins 0 % and would be missing if the limit of 100 had been applied.
  ASSERT_EQ(g.RowCount(), 3);
  EXPECT_EQ(g.Cells(3, 1), "父A");
  // One run paying 450 gives a win return of 450.0.
  EXPECT_EQ(g.Cells(13, 1), "450.0");
  EXPECT_TRUE(w->DisplayFilterMark());
  // The run itself stores its period in the settings of its area and method.
  EXPECT_EQ(configShukei_->ShukeiYYYY1_JRA0, "2008");
  w->btnFilter->click();
  // The filter button applies the limit now, leaving the heading and 父A.
  EXPECT_EQ(g.RowCount(), 2);
  w->btnSaveShukeiFile->click();
  std::vector<_ShukeiKetto> back;
  LoadShukeiKetto(DataFile("ShukeiKettoJRAF0.csv"), back);
  // Both sires are in the file although the grid shows one: saving writes the counted tables, not
  // the filtered view.
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].Name, "父A");
  EXPECT_EQ(w->memMain->toPlainText().toStdString().find("集計ファイルを保存しました。") != std::string::npos, true);
}

// The files of a set are replaced together: a dam-sire file that cannot be written leaves the
// sire file of the earlier save in place too.
TEST_F(FormShukeiTest, SaveReplacesTheSetTogether) {
  _ShukeiKetto row;
  row.CourseKey = "05";
  row.Name = "前の父";
  row.AddRun(1, 1, 0, 0);
  SaveShukeiKetto(DataFile("ShukeiKettoJRAF0.csv"), {row});
  SaveShukeiKetto(DataFile("ShukeiKettoJRAMF0.csv"), {row});
  // The bytes are kept, since comparing parsed rows could miss a file rewritten with the same
  // content in another form.
  const std::string beforeF = Read(DataFile("ShukeiKettoJRAF0.csv"));
  const std::string beforeMF = Read(DataFile("ShukeiKettoJRAMF0.csv"));
  CentralRace();
  // Only the dam-sire's name is impossible to write, so the sire file alone would have been saved
  // without trouble; that is what puts the joint replacement to the test.
  Horse("UM", 3, 103, "父C", 203, "母父\U0001F40E");  // no Shift-JIS form
  Runner(kDay, "05", 1, 3, 3, 3);

  auto* w = ShowFrmShukeiAll();
  w->radShukeiHoho0->setChecked(true);
  SetDates(*w, {"2008", "", "", "2008", "", ""});
  w->btnShukei->click();
  // Shows that the run itself succeeded, so the failure below belongs to the save.
  ASSERT_EQ(w->KettoF().size(), 3u);
  w->btnSaveShukeiFile->click();
  ASSERT_FALSE(dialogs_->boxes().empty());
  EXPECT_NE(dialogs_->boxes().back().text.find("ShukeiKettoJRAMF0.csv"), std::string::npos)
      << dialogs_->boxes().back().text;
  EXPECT_EQ(Read(DataFile("ShukeiKettoJRAF0.csv")), beforeF);
  EXPECT_EQ(Read(DataFile("ShukeiKettoJRAMF0.csv")), beforeMF);
}

TEST_F(FormShukeiTest, MonthWithoutYear) {
  auto* w = ShowFrmShukeiAll();
  SetDates(*w, {"", "3", "", "", "", ""});
  w->btnShukei->click();
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "月を指定する場合は年の指定も必要です");
  // A refused period has to leave the button and the condition group enabled, or the user could
  // not correct the entry.
  EXPECT_TRUE(w->btnShukei->isEnabled());
  EXPECT_TRUE(w->grbKyotsuJoken->isEnabled());
}

// A rate box holding a decimal sets no limit, and says nothing about it.
TEST_F(FormShukeiTest, RateBoxWithADecimalSetsNoLimit) {
  CentralRace();
  auto* w = ShowFrmShukeiAll();
  SetDates(*w, {"2008", "", "", "2008", "", ""});
  w->btnShukei->click();
  w->edtDispRitsu1->setText("12.5");
  w->btnFilter->click();
  EXPECT_TRUE(dialogs_->boxes().empty());
  // Were the text cut to 12, 父B with 0 % would vanish; three rows show that no limit was set.
  EXPECT_EQ(w->grdShukeiKettoF->store().RowCount(), 3);
  w->edtDispRitsu1->setText("60");
  w->btnFilter->click();
  // 60 is a whole number and filters: 父A with 100 % stays and 父B goes.
  ASSERT_EQ(w->grdShukeiKettoF->store().RowCount(), 2);
  EXPECT_EQ(w->grdShukeiKettoF->store().Cells(3, 1), "父A");
}

// A run that fails keeps what it counted but fills no grid; the filter button shows the rows.
TEST_F(FormShukeiTest, FailedRunFillsNoGrid) {
  CentralRace();
  Horse("UM", 3, 103, "父C", 203, "母父C");
  // The finish of 19 is what makes the run fail. It belongs to the last runner, so the two before
  // it are already counted.
  Runner(kDay, "05", 1, 3, 3, 19);
  Race(kDay, "83", 1, 24, 200, 1, 5, 3);
  Horse("NU", 1, 0, "ばん父", 0, "ばん母父");
  Runner(kDay, "83", 1, 1, 1, 1);
  // Same arrangement for the other window: the first runner is counted and the second, with finish
  // 19, ends the run.
  Runner(kDay, "83", 1, 2, 1, 19);

  auto* w = ShowFrmShukeiAll();
  SetDates(*w, {"2008", "", "", "2008", "", ""});
  w->btnShukei->click();
  // Only the heading row is there, although the table below already holds two sires.
  EXPECT_EQ(w->grdShukeiKettoF->store().RowCount(), 1);
  EXPECT_EQ(w->grdShukeiKettoMF->store().RowCount(), 1);
  EXPECT_EQ(w->KettoF().size(), 2u);
  EXPECT_TRUE(w->btnShukei->isEnabled());
  w->btnFilter->click();
  // The filter button fills the grid from whatever the table holds, so the rows counted before the
  // failure appear.
  EXPECT_EQ(w->grdShukeiKettoF->store().RowCount(), 3);

  auto* b = ShowFrmShukeiBanei();
  b->edtYYYY1->setText("2008");
  b->btnShukei->click();
  EXPECT_EQ(b->grdShukeiKettoF->store().RowCount(), 1);
  EXPECT_EQ(b->KettoF().size(), 1u);
  EXPECT_TRUE(b->btnShukei->isEnabled());
  b->btnFilter->click();
  EXPECT_EQ(b->grdShukeiKettoF->store().RowCount(), 2);
}

TEST_F(FormShukeiTest, AutoSaveThreeMethods) {
  CentralRace();
  auto* w = ShowFrmShukeiAll();
  w->SetBashoIndex(0);
  // Chosen on purpose as a method other than the one selected at the end, because the automatic
  // save goes through all three itself.
  w->radShukeiHoho2->setChecked(true);
  w->chkShukeiKeito->setChecked(true);
  SetDates(*w, {"2008", "1", "1", "2008", "12", "31"});
  // Set up first: the next click blocks until the alarm dialog has been answered.
  AnswerAlarm(true);
  w->btnShukeiAuto->click();
  EXPECT_EQ(alarm_->windowTitle().toStdString(), "自動集計保存（少し時間がかかります）");
  for (int m = 0; m < 3; ++m) {
    // Yields pointers to the stored date texts for one method, so each method's settings can be
    // checked in the same way.
    const ShukeiSetKeys keys = ShukeiSetSettings(*configShukei_, true, m);
    // The texts are joined as typed, without padding: 2008, 1, 1, 2008, 12 and 31.
    EXPECT_EQ(*keys.dates[0] + *keys.dates[1] + *keys.dates[2] + *keys.dates[3] + *keys.dates[4] + *keys.dates[5],
              "20081120081231")
        << m;
    for (const char* kind : {"F", "MF"}) {
      std::vector<_ShukeiKetto> rows;
      LoadShukeiKetto(ShukeiKettoFile(*config_, "JRA", kind, m), rows);
      // Two horses with different sires and dam-sires give two rows in each file.
      EXPECT_EQ(rows.size(), 2u) << kind << m;
    }
  }
  EXPECT_TRUE(w->radShukeiHoho0->isChecked());
  // The grid ends up showing a set again: the heading and two sires.
  EXPECT_EQ(w->grdShukeiKettoF->store().RowCount(), 3);
  EXPECT_TRUE(w->btnShukeiAuto->isEnabled());
  EXPECT_NE(w->memMain->toPlainText().toStdString().find("自動集計保存が終了しました"), std::string::npos);
}

TEST_F(FormShukeiTest, AutoSaveRejectedPeriodKeepsFiles) {
  _ShukeiKetto row;
  row.CourseKey = "05";
  row.Name = "前の父";
  row.AddRun(1, 1, 0, 0);
  // All three files get the same row, so the bytes of one can stand for all in the comparison at
  // the end.
  for (int m = 0; m < 3; ++m) SaveShukeiKetto(ShukeiKettoFile(*config_, "JRA", "F", m), {row});
  const std::string before = Read(ShukeiKettoFile(*config_, "JRA", "F", 1));
  auto* w = ShowFrmShukeiAll();
  w->SetBashoIndex(0);
  // February 30 has the right form but is no date, and it is refused even though the alarm has
  // been answered with OK.
  SetDates(*w, {"2008", "2", "30", "", "", ""});
  AnswerAlarm(true);
  w->btnShukeiAuto->click();
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "日付の値が不正です");
  // Checked for each method, because a period examined only after a file had been replaced would
  // cost the user the earlier set.
  for (int m = 0; m < 3; ++m) EXPECT_EQ(Read(ShukeiKettoFile(*config_, "JRA", "F", m)), before) << m;
}

TEST_F(FormShukeiTest, AutoSaveCancelledDoesNothing) {
  auto* w = ShowFrmShukeiAll();
  SetDates(*w, {"2008", "", "", "", "", ""});
  // Answers with cancel, after which not even the first method's file may appear.
  AnswerAlarm(false);
  w->btnShukeiAuto->click();
  EXPECT_FALSE(fs::exists(ShukeiKettoFile(*config_, "JRA", "F", 0)));
}

TEST_F(FormShukeiTest, GeneratedSetEqualsEngineFiles) {
  const gen::GeneratorOptions o = shukei_world::CentralOptions(11, 4);
  shukei_world::Write(dm_->conRace, dm_->conHorse, gen::BuildWorld(o));
  TShukeiAll engine;
  TShukeiCondition c;
  // The engine is run directly with the same method and line counting that the window is given
  // below, so the two results can be compared byte for byte.
  c.Method = 1;
  c.Keito = true;
  c.From = Ymd(1986, 1, 1);
  c.To = Ymd(2024, 12, 31);
  RecordingProgress progress;
  ASSERT_EQ(engine.Run(c, progress), TShukeiAll::kDone);
  // Guards the comparison: two empty results would be equal and prove nothing.
  ASSERT_FALSE(engine.KettoF().empty());
  // A folder of its own keeps the window from loading or overwriting the reference files.
  const fs::path alone = tmp_.path() / "alone";
  fs::create_directories(alone);
  SaveShukeiKetto(alone / "F.csv", engine.KettoF());
  SaveShukeiKetto(alone / "MF.csv", engine.KettoMF());
  SaveShukeiKeito(alone / "K.csv", engine.KeitoF());

  auto* w = ShowFrmShukeiAll();
  w->SetBashoIndex(0);
  w->radShukeiHoho1->setChecked(true);
  w->chkShukeiBabaBetsu->setChecked(false);
  w->chkShukeiKeito->setChecked(true);
  // The window gets no dates while the engine had 1986 to 2024; equal files therefore require
  // blank boxes to take in the same races.
  SetDates(*w, {"", "", "", "", "", ""});
  w->btnShukei->click();
  w->btnSaveShukeiFile->click();
  EXPECT_EQ(Read(ShukeiKettoFile(*config_, "JRA", "F", 1)), Read(alone / "F.csv"));
  EXPECT_EQ(Read(ShukeiKettoFile(*config_, "JRA", "MF", 1)), Read(alone / "MF.csv"));
  EXPECT_EQ(Read(ShukeiKeitoFile(*config_, true, 1)), Read(alone / "K.csv"));
}

TEST_F(FormShukeiTest, CloseStoresDatesAndMethodNotArea) {
  auto* w = ShowFrmShukeiAll();
  w->SetBashoIndex(1);
  w->radShukeiHoho2->setChecked(true);
  SetDates(*w, {"2005", "", "", "2006", "", ""});
  // Set back after the window was switched to area 1. If closing stored the area as well, the
  // value would be 1 again at the end.
  configShukei_->ShukeiBashoIndex = 0;
  w->btnClose->click();
  // Delivers the deletion that closing posted; until then the global pointer is not cleared.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmShukeiAll, nullptr);
  EXPECT_EQ(configShukei_->ShukeiYYYY1, "2005");
  EXPECT_EQ(configShukei_->ShukeiYYYY2, "2006");
  EXPECT_EQ(configShukei_->ShukeiHohoIndex, 2);
  EXPECT_EQ(configShukei_->ShukeiBashoIndex, 0);
}

TEST_F(FormShukeiTest, OperatorExportAndReport) {
  // Has to be set before the window is opened and the run started; the reports and the export
  // depend on it.
  frame_.operatorMode = true;
  CentralRace();
  auto* w = ShowFrmShukeiAll();
  w->SetBashoIndex(0);
  w->radShukeiHoho0->setChecked(true);
  SetDates(*w, {"2008", "", "", "2008", "", ""});
  w->btnShukei->click();
  EXPECT_TRUE(fs::exists(tmp_.path() / "Log" / "Report.txt"));
  EXPECT_TRUE(fs::exists(tmp_.path() / "Debug.txt"));
  w->edtBamei->setText("父A");
  w->btnFilter->click();
  // The name filter leaves the heading and one row, the case in which no file is to be written.
  ASSERT_EQ(w->grdShukeiKettoF->store().RowCount(), 2);
  w->btnSaveGridData->click();
  // One data row is no export; the message comes all the same.
  EXPECT_FALSE(fs::exists(DataFile("中央こまかい集計（父血統）.csv")));
  EXPECT_NE(w->memMain->toPlainText().toStdString().find("出力しました。"), std::string::npos);
  // Without the name both sires return, and the same button now writes the file.
  w->edtBamei->clear();
  w->btnFilter->click();
  w->btnSaveGridData->click();
  EXPECT_TRUE(fs::exists(DataFile("中央こまかい集計（父血統）.csv")));
}

// ---- Ban'ei --------------------------------------------------------------------------------------

TEST_F(FormShukeiTest, BaneiRunSaveExport) {
  Race(kDay, "83", 1, 0, 200, 1, 5, 2);
  // Two sires share one dam-sire, so the sire grid gets two rows while the dam-sire table gets a
  // single row holding both runs.
  Horse("NU", 1, 0, "ばん父", 0, "ばん母父");
  Horse("NU", 2, 0, "ばん父二", 0, "ばん母父");
  Runner(kDay, "83", 1, 1, 1, 1);
  Runner(kDay, "83", 1, 2, 2, 3);
  Payout(kDay, "83", 1, {{1, 500}}, {{1, 200}, {2, 300}});
  auto* w = ShowFrmShukeiBanei();
  w->edtYYYY1->setText("2008");
  w->btnShukei->click();
  const platform::Grid& g = w->grdShukeiKettoF->store();
  ASSERT_EQ(g.RowCount(), 3);
  EXPECT_EQ(g.Cells(4, 0), "水分");
  w->btnSaveShukeiFile->click();
  ASSERT_FALSE(dialogs_->boxes().empty());
  EXPECT_EQ(dialogs_->boxes().back().text, "集計ファイル保存しました");
  EXPECT_EQ(configShukei_->ShukeiYYYY1_BAN0, "2008");
  // Only a start year was entered, so the caption stops after it and names no end.
  EXPECT_EQ(w->lblShukeiSetsumei->text().toStdString(), "現在選択されている条件の集計期間：2008年から");
  std::vector<_ShukeiKetto> back;
  // This set is read with the integer form of the finish sum, unlike the central and local sets
  // above, which use the default.
  LoadShukeiKetto(DataFile("ShukeiKettoBANMF0.csv"), back, ShukeiSumForm::Integer);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].RaceCount, 2);
  // Finishes 1 + 3 of the two runners under the one dam-sire.
  EXPECT_DOUBLE_EQ(back[0].ChakuSum, 4);
  // One data row in the filtered grid is no export; the message comes all the same.
  w->edtBamei->setText("ばん父二");
  w->btnFilter->click();
  ASSERT_EQ(g.RowCount(), 2);
  w->btnSaveGridData->click();
  EXPECT_FALSE(fs::exists(DataFile("ばんえいこまかい集計（父）.csv")));
  EXPECT_EQ(dialogs_->boxes().back().text, "出力しました");
  w->edtBamei->clear();
  w->btnFilter->click();
  w->btnSaveGridData->click();
  EXPECT_TRUE(fs::exists(DataFile("ばんえいこまかい集計（父）.csv")));
}

// A file of the set with one damaged line shows nothing of it and says which file and line; the
// save then asks before it replaces that file: no keeps every file as it was, yes keeps the old
// bytes in "<name>.bak". The readable files of the set are saved as they were read.
TEST_F(FormShukeiTest, SaveAfterPartialReadAsks) {
  std::string damaged;
  for (int i = 1; i <= 443; ++i) {
    damaged += "05,11,1600," + std::to_string(i) + ",父,5,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,1.00,0,0" +
               (i == 57 ? std::string("\x81") : std::string()) + "\r\n";
  }
  const fs::path sire = DataFile("ShukeiKettoJRAF0.csv");
  const fs::path damSire = DataFile("ShukeiKettoJRAMF0.csv");
  ASSERT_TRUE(platform::WriteFileAtomically(sire, damaged));
  _ShukeiKetto row;
  row.CourseKey = "05";
  row.Name = "母父";
  row.AddRun(1, 1, 0, 0);
  SaveShukeiKetto(damSire, {row});
  const std::string damSireBytes = Read(damSire);

  auto* w = ShowFrmShukeiAll();
  w->SetBashoIndex(0);
  w->radShukeiHoho0->setChecked(true);
  // The 56 good lines before the damage are dropped as well; a partly loaded table would look
  // complete.
  EXPECT_EQ(w->KettoF().size(), 0u);
  EXPECT_EQ(w->grdShukeiKettoF->store().RowCount(), 1);
  const std::string memo = w->memMain->toPlainText().toStdString();
  const std::string message = "集計ファイル「" + sire.string() + "」の57行目を読み込めません。";
  EXPECT_NE(memo.find(message), std::string::npos) << memo;
  // The first and the last occurrence coincide, so the message is there only once.
  EXPECT_EQ(memo.find(message), memo.rfind(message)) << "told once";
  // Opening the window reports in the memo alone; the question waits until a save would replace
  // the file.
  EXPECT_TRUE(dialogs_->boxes().empty());

  // The answer is queued before the click, because the box asks for it while the click is being
  // handled.
  dialogs_->QueueAnswer(platform::MsgResult::No);
  w->btnSaveShukeiFile->click();
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_NE(dialogs_->boxes()[0].text.find(sire.string()), std::string::npos);
  EXPECT_NE(dialogs_->boxes()[0].text.find("ShukeiKettoJRAF0.csv.bak"), std::string::npos);
  EXPECT_EQ(Read(sire), damaged);
  // Refusing stops the whole set, so the readable dam-sire file is not rewritten either.
  EXPECT_EQ(Read(damSire), damSireBytes);
  EXPECT_FALSE(fs::exists(DataFile("ShukeiKettoJRAF0.csv.bak")));

  dialogs_->QueueAnswer(platform::MsgResult::Yes);
  w->btnSaveShukeiFile->click();
  EXPECT_EQ(Read(DataFile("ShukeiKettoJRAF0.csv.bak")), damaged);
  // The table of the unreadable file was empty, so an empty file replaces it; the old content
  // survives only in the .bak file.
  EXPECT_EQ(Read(sire), "");
  // Loaded and written again without change, so even the bytes agree.
  EXPECT_EQ(Read(damSire), damSireBytes);

  // A fresh run's tables are its own: its save asks nothing.
  dialogs_->ClearBoxes();
  // Going to another method and back makes the window load the set afresh, now with the readable,
  // empty sire file.
  w->radShukeiHoho1->setChecked(true);
  w->radShukeiHoho0->setChecked(true);
  SetDates(*w, {"2008", "", "", "2008", "", ""});
  // Damaged again after that load, so bad bytes lie on the disk while the tables to be saved come
  // from the run.
  ASSERT_TRUE(platform::WriteFileAtomically(sire, damaged));
  w->btnShukei->click();
  w->btnSaveShukeiFile->click();
  // No question although the file on the disk is damaged: what counts is where the tables came
  // from.
  EXPECT_TRUE(dialogs_->boxes().empty());
}

}  // namespace
