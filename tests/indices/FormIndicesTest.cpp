// The standard-time, data-update and index-accuracy windows, headless, over a small database.

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/ClassConfigMakeSisu.h"
#include "core/RightEdit.h"
#include "core/UnitGeneralForms.h"
#include "indices/FormDataUpdate.h"
#include "indices/FormMakeKijunTime.h"
#include "indices/FormMakeSisu.h"
#include "indices/FrameKijunTimeJoken.h"
#include "indices/UnitKijunTime.h"
#include "platform/ProgramFolder.h"
#include "platform/QtGrid.h"
#include "race/ClassSisu.h"
#include "platform/ScriptedDialogService.h"
#include "tests/indices/IndicesTestDb.h"
#include "tests/support/QtApp.h"
#include "tests/support/TestInstallation.h"
#include "tests/support/TestMainFrame.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own program folder with settings, error log and database, and a clock fixed
// at 2024-06-01 10:00. That date turns up in the names of the files the windows write.
class FormIndicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before the first widget is built.
    EnsureQApplication();
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 10, 0, 0));
    // Kept so that TearDown can give the process back its former program folder.
    before_ = platform::ProgramFolder();
    platform::SetProgramFolder(tmp_.path());
    MakeTestInstallation(tmp_.path(), config_, log_, dm_);
    configMakeSisu_ = std::make_unique<TConfigMakeSisu>(tmp_.path());
    ConfigMakeSisu = configMakeSisu_.get();
  }
  // The globals refer to objects owned by the members, so they are set to null before those
  // members are destroyed.
  void TearDown() override {
    ConfigMakeSisu = nullptr;
    dm_.reset();
    dmdKV = nullptr;
    ErrorLog = nullptr;
    Config = nullptr;
    platform::SetProgramFolder(before_);
    platform::Clock::ReleaseForTest();
  }
  // A good Tokyo turf day whose first five ran 1:10.0.
  void TokyoDay(platform::Date d) {
    auto ra = dm_->conRace.Prepare(
        "INSERT INTO レース詳細 (データ区分, 開催年月日, 競馬場コード, レース番号, トラックコード, 距離, 開催回, "
        "競走条件コード最若年条件, 芝馬場状態コード, 出走頭数) VALUES ('7',?,'05',1,17,1600,1,5,'1',5)");
    ra.Bind(1, platform::DbValue(d)).Run();
    // Horse p finishes in place p with jockey code 100 + p, and the time 1100 reads as 1:10.0. The
    // jockey test below relies on these codes.
    for (int p = 1; p <= 5; ++p) {
      dm_->conRace
          .Prepare("INSERT INTO 馬毎レース情報 (データ区分, 開催年月日, 競馬場コード, レース番号, 馬番, 確定着順, "
                   "走破タイム, 騎手コード, 騎手名略称) VALUES ('7',?,'05',1,?,?,1100,?,'騎手')")
          .Bind(1, platform::DbValue(d)).Bind(2, p).Bind(3, p).Bind(4, 100 + p).Run();
    }
  }
  static void SetYear(TFrameKijunTimeJoken& j, const char* y1, const char* y2) {
    j.edtYYYY1->setText(QString::fromUtf8(y1));
    j.edtYYYY2->setText(QString::fromUtf8(y2));
  }
  std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> lines;
    EXPECT_TRUE(ReadSjisLinesIfAny(file, lines));
    return lines;
  }

  // Declared first and therefore destroyed last, after the objects that work with files in this
  // folder.
  TempDir tmp_;
  fs::path before_;
  std::unique_ptr<TConfig> config_;
  std::unique_ptr<TErrorLog> log_;
  std::unique_ptr<TdmdKV> dm_;
  std::unique_ptr<TConfigMakeSisu> configMakeSisu_;
  platform::ScopedScriptedDialogs dialogs_;
};

TEST_F(FormIndicesTest, StandardTimesOnAFirstRunAndABadPeriod) {
  TokyoDay(Ymd(2024, 1, 6));
  std::string error;
  // Two courses are listed, but TokyoDay gives a race only for the first, 05171600. The second
  // must not produce a line in the results.
  ASSERT_TRUE(WriteSjisLines(tmp_.path() / "db/Course.txt", {"05171600", "83510200"}, &error));
  auto* w = new TfrmMakeKijunTime;
  // The test closes the window and deletes it afterwards, so closing must not delete it already.
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  // A year of 0 is refused with a box, and no file is written.
  SetYear(*w->grbKyotsuJoken, "0", "");
  w->btnMakeKijunTime->click();
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "年を正しく指定して下さい");
  EXPECT_FALSE(fs::exists(tmp_.path() / "Data/KijunTime.txt"));
  // No previous file: the first run makes it.
  SetYear(*w->grbKyotsuJoken, "2024", "2024");
  w->btnMakeKijunTime->click();
  EXPECT_EQ(Lines(tmp_.path() / "Data/KijunTime.txt"), std::vector<std::string>{"051716001170"});
  // Besides the file in use, a copy carrying the day of the run is written; the fixed clock makes
  // that 20240601.
  EXPECT_EQ(Lines(tmp_.path() / "Data/KijunTime20240601.txt"), std::vector<std::string>{"051716001170"});
  w->btnMakeHyojunTime->click();
  EXPECT_EQ(Lines(tmp_.path() / "Data/HyojunTime.txt"), std::vector<std::string>{"051716000051170"});
  w->btnMakePaceChosa->click();
  EXPECT_EQ(Lines(tmp_.path() / "Data/ペース調査.csv").size(), 1u);
  // Still only the box of the bad year: the three runs since then raised none.
  EXPECT_EQ(dialogs_->boxes().size(), 1u);
  // The conditions are kept on closing.
  w->close();
  EXPECT_EQ(Config->MakeKijunTimeYYYY1, "2024");
  delete w;
}

TEST_F(FormIndicesTest, DataUpdateWritesTheJockeyFilesOfEachRaceDay) {
  TokyoDay(Ymd(2024, 3, 5));
  auto* w = new TfrmDataUpdate;
  SetYear(*w->grbKyotsuJoken, "2024", "2024");
  w->btnMakeKisyuSeisekiKonkai->click();
  EXPECT_FALSE(fs::exists(tmp_.path() / "Tokei/KisyuSeiseki/2024/03/05Konkai.csv"));
  w->btnMakeKisyuSeisekiKako->click();
  const auto lines = Lines(tmp_.path() / "Tokei/KisyuSeiseki/2024/03/05/Kako.csv");
  // One line for each of the five jockeys of the day, in the order of their codes.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "101,騎手,1,1");
  EXPECT_TRUE(dialogs_->boxes().empty());
  delete w;
}

TEST_F(FormIndicesTest, AccuracyWindowChecksAndFiles) {
  auto* w = new TfrmMakeSisu;
  EXPECT_EQ(w->grdSeido->columnWidth(0), w->grdSeido->ViewWidth(112));
  // Widths are compared through ViewWidth, so the test does not depend on how the grid turns
  // design widths into screen widths.
  EXPECT_EQ(w->grdSeido->columnWidth(1), w->grdSeido->ViewWidth(144));
  // With no track condition chosen nothing could match, so the run is refused before it starts.
  for (QCheckBox* c : w->chkBabaJotai) c->setChecked(false);
  w->btnSimulate->click();
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "対象となる馬場状態が一つも指定されていません");
  // Stopped before anything was saved.
  EXPECT_FALSE(fs::exists(tmp_.path() / "configMS.ini"));
  // The output makes the Accuracy folder; with no result only the file of all rows is written.
  w->edtComment->setText(QStringLiteral("test"));
  w->btnOutput->click();
  // The comment typed in the window ends the file name, behind the day of the run.
  const fs::path all = tmp_.path() / "Accuracy" / "全部出力中央20240601test.csv";
  ASSERT_EQ(Lines(all).size(), 1u);
  EXPECT_EQ(Lines(all)[0], kSeidoCsvHeader);
  EXPECT_FALSE(fs::exists(tmp_.path() / "Accuracy" / "総合のみ中央20240601test.csv"));
  // A comment may not lead the file outside the folder.
  w->edtComment->setText(QStringLiteral("../x"));
  w->btnOutput->click();
  // The first box of this test is still in the list, so the newest one is looked at.
  EXPECT_EQ(dialogs_->boxes().back().text, "コメントまたは指数名にファイル名として使えない文字が含まれています");
  EXPECT_FALSE(fs::exists(tmp_.path() / "全部出力中央20240601..csv"));
  delete w;
}

// In the frame the window opens at the size kept in the settings (the simulation window's, which
// it shares), widened where its grid would cut off a column; what was shown is what closing keeps,
// so that the next opening is the same.
TEST_F(FormIndicesTest, AccuracyWindowOpensWithEveryColumnWholeAndKeepsItsSize) {
  TestMainFrame frame;
  // The frame is made much larger than the window, so that it does not limit the widening under
  // test.
  frame.FrameWindow()->resize(1600, 1000);
  frame.FrameMdiArea()->resize(1600, 1000);
  frame.FrameWindow()->show();
  Config->ChildFormMaximize = false;
  // Deliberately too narrow for the grid, while the height is enough. The checks below expect the
  // height unchanged and the width enlarged.
  Config->FormBakenSimulationWidth = 700;
  Config->FormBakenSimulationHeight = 600;
  const auto open = [] {
    auto* w = new TfrmMakeSisu;
    ShowInFrame(w, false);
    // The widening waits for the first showing's layout.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return w;
  };
  TfrmMakeSisu* w = open();
  EXPECT_EQ(w->height(), 600);
  EXPECT_GE(w->grdSeido->width(), w->GridWidth());
  EXPECT_GT(w->width(), 700);
  // Taken before closing, because the window no longer exists afterwards.
  const QSize shown = w->size();
  FrameWindowOf(w)->close();
  // Closing only schedules the deletion. Sending the DeferredDelete events carries it out here, so
  // the old window is gone before the next one opens.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Config->FormBakenSimulationWidth, shown.width());
  EXPECT_EQ(Config->FormBakenSimulationHeight, shown.height());
  w = open();
  // The widened size was kept, so the second opening needs no further widening and must match
  // exactly.
  EXPECT_EQ(w->size(), shown);
  FrameWindowOf(w)->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // Nothing kept: the design size, or more where the window needs it.
  Config->FormBakenSimulationWidth = Config->FormBakenSimulationHeight = 0;
  // A kept width and height of 0 count as no kept size.
  w = open();
  EXPECT_GE(w->width(), 1000);
  EXPECT_GE(w->height(), 680);
  EXPECT_GE(w->grdSeido->width(), w->GridWidth());
  FrameWindowOf(w)->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

namespace {

// One Tokyo race whose index ranks its first three 3, 1, 2, read from an index day file.
TEST_F(FormIndicesTest, AccuracyRunOverAnIndexDayFile) {
  std::string error;
  ASSERT_TRUE(WriteSjisLines(tmp_.path() / "Data/item.dat", {"自作指数,OWNJRA,x,a,b"}, &error));
  // After the mark, the date, the course and the race come four characters for each horse: 20, 40
  // and 30 for horses 1 to 3. Horse 2 ranks first, horse 3 second and horse 1 third.
  std::string line = "X20240601" "05" "11" "  20  40  30";
  // The line is filled with blanks to a length of 360, which leaves the remaining places without a
  // value.
  line += std::string(360 - line.size(), ' ');
  ASSERT_TRUE(WriteSjisLines(tmp_.path() / "Data/OWNJRA/2024/0601.DAT", {line}, &error));
  TSisu sisu(tmp_.path());
  sisu.LoadSisuItem();
  // The windows reach the catalogue through this global, so it has to be set before the window is
  // built and its list of indices filled.
  Sisu = &sisu;
  dm_->conRace
      .Prepare("INSERT INTO レース詳細 (データ区分, 開催年月日, 競馬場コード, レース番号, トラックコード, 距離, "
               "競走条件コード最若年条件, 芝馬場状態コード, 登録頭数, 出走頭数) VALUES ('7',?,'05',11,17,1600,5,'1',3,3)")
      .Bind(1, platform::DbValue(Ymd(2024, 6, 1)))
      .Run();
  // Horse h finishes in place h, so the order of arrival differs from the order of the index
  // values.
  for (int h = 1; h <= 3; ++h) {
    dm_->conRace
        .Prepare("INSERT INTO 馬毎レース情報 (データ区分, 開催年月日, 競馬場コード, レース番号, 馬番, 確定着順, "
                 "血統登録番号) VALUES ('7',?,'05',11,?,?,?)")
        .Bind(1, platform::DbValue(Ymd(2024, 6, 1))).Bind(2, h).Bind(3, h).Bind(4, 1000 + h).Run();
  }
  auto* w = new TfrmMakeSisu;
  w->edtYYYY1->setText(QStringLiteral("2024"));
  w->edtYYYY2->setText(QStringLiteral("2024"));
  // Selects the index chosen in the list, read from the day file, instead of the own calculation
  // used in the second half of the test.
  w->chkUseOriginalSisu->setChecked(false);
  ASSERT_EQ(w->cboSisuCode->currentText(), QStringLiteral("自作指数"));
  w->btnSimulate->click();
  // A box would mean that the run was refused; its text is put into the failure message to tell
  // why.
  for (const auto& b : dialogs_->boxes()) ADD_FAILURE() << b.text;
  const platform::Grid& g = w->grdSeido->store();
  ASSERT_GE(g.RowCount(), 2);
  EXPECT_EQ(g.Cells(0, 1), "総合");
  EXPECT_EQ(g.Cells(2, 1), "1");
  EXPECT_EQ(g.Cells(3, 1), " 1.3");
  EXPECT_EQ(g.Cells(4, 1), " 2.0");
  EXPECT_EQ(g.Cells(5, 1), "100.0%");
  EXPECT_EQ(g.Cells(6, 1), " 0.0%");
  EXPECT_EQ(w->grdSeido->columnWidth(1), w->grdSeido->ViewWidth(144));
  // One course searched, no course and distance rows: "競馬場" rows appear, "コース" rows do not.
  bool course = false, courseKyori = false;
  // Row 0 holds the headings, so the search starts at 1.
  for (int r = 1; r < g.RowCount(); ++r) {
    course = course || g.Cells(0, r) == "競馬場";
    courseKyori = courseKyori || g.Cells(0, r) == "コース";
  }
  EXPECT_TRUE(course);
  EXPECT_FALSE(courseKyori);
  // The setting keeps the code without its ending: OWNJRA from the catalogue is stored as OWN.
  EXPECT_EQ(ConfigMakeSisu->SeidoJokenSisuKubun, "OWN");
  delete w;
  // With an empty catalogue the own index still counts the race.
  TSisu empty(tmp_.path() / "none");
  Sisu = &empty;
  w = new TfrmMakeSisu;
  w->edtYYYY1->setText(QStringLiteral("2024"));
  w->edtYYYY2->setText(QStringLiteral("2024"));
  w->chkUseOriginalSisu->setChecked(true);
  w->btnSimulate->click();
  // The boxes have been collected since the start of the test, so neither run may have raised one.
  EXPECT_TRUE(dialogs_->boxes().empty());
  ASSERT_GE(w->grdSeido->store().RowCount(), 2);
  EXPECT_EQ(w->grdSeido->store().Cells(2, 1), "1");
  delete w;
  // Both catalogues are local to this test, and the global must not point to them once they are
  // gone.
  Sisu = nullptr;
}

}  // namespace
