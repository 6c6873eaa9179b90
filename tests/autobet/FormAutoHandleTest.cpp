// The automatic-betting window on a test installation: the condition list with its file, the
// editor's reading and showing, row moves, condition files and the import of a simulation's
// conditions.

#include "autobet/FormAutoHandle.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "autobet/ClassAutoHandleConfig.h"
#include "autobet/ClassAutoHandleJoken.h"
#include "core/ClassConfig.h"
#include "core/ClassConfigShukei.h"
#include "core/ClassErrorLog.h"
#include "core/UnitGeneralForms.h"
#include "indices/ClassDownload.h"
#include "indices/FormGaibuKanri.h"
#include "import/FormLinkImport.h"
#include "import/UnitNVLinkRakuten.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"
#include "platform/QtGrid.h"
#include "platform/ScriptedDialogService.h"
#include "simulation/ClassSimulationJoken.h"
#include "tests/autobet/JokenLineSupport.h"
#include "tests/indices/PartnerServer.h"
#include "tests/race/RaceLoadTestSupport.h"
#include "tests/support/QtApp.h"
#include "tests/support/RowText.h"
#include "tests/support/TestMainFrame.h"

namespace fs = std::filesystem;

namespace {

// A ticked central condition with its race numbers, so that each row can be told apart.
std::string Numbered(int n) { return TickedCentralJoken(n, n); }

class AutoHandleForm : public race_test::RaceDbFixture {
 protected:
  void SetUp() override {
    EnsureQApplication();
    race_test::RaceDbFixture::SetUp();
    platform::SetProgramFolder(tmp_.path());
    Config->IpatAccounts[1] = _IpatAccount{"メイン", "A1234567", "12345678", "1234", "5678"};
    Config->SelectedIpatSetNo = 1;
  }
  void TearDown() override {
    form_.reset();
    race_test::RaceDbFixture::TearDown();
    platform::SetProgramFolder({});
  }
  void Open() { form_ = std::make_unique<TfrmAutoHandle>(); }
  void WriteList(const std::vector<std::string>& lines) { ASSERT_TRUE(WriteJokenLines(tmp_.path() / "AutoHandleJoken.dat", lines)); }
  std::string Cell(int col, int row) const { return form_->grdList->store().Cells(col, row); }
  std::vector<std::string> RaceNos() const {
    std::vector<std::string> out;
    for (int r = 1; r <= form_->JokenRowCount(); ++r) out.push_back(Cell(4, r));
    return out;
  }
  fs::path ListFile() const { return tmp_.path() / "AutoHandleJoken.dat"; }

  platform::ScopedScriptedDialogs dialogs_;
  std::unique_ptr<TfrmAutoHandle> form_;
};

// Opened by the operator's schedule, nobody is there to close a box: the day without races is
// told in the screen log and the program log, and the window still refuses to start.
TEST_F(AutoHandleForm, UnattendedOpeningLogsTheMissingDayInsteadOfABox) {
  fs::create_directories(tmp_.path() / "Log");
  TErrorLog log(tmp_.path());
  ErrorLog = &log;
  form_ = std::make_unique<TfrmAutoHandle>(nullptr, true);
  ErrorLog = nullptr;
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_FALSE(form_->StartAllowed());
  EXPECT_FALSE(form_->btnStart->isEnabled());
  EXPECT_FALSE(form_->cboKaisaibi->isEnabled());
  EXPECT_FALSE(form_->SkipConfirmation);
  EXPECT_TRUE(form_->memLog->toPlainText().endsWith(QStringLiteral(" 本日以降のレースデータが取得されていません")));
  std::string bytes, text;
  ASSERT_TRUE(platform::ReadWholeFile(log.GetLogFileName(), bytes));
  ASSERT_TRUE(platform::TryConvert(bytes, platform::Encoding::Cp932, platform::Encoding::Utf8, text));
  EXPECT_NE(text.find("[自動投票] 本日以降のレースデータが取得されていません\r\n"), std::string::npos);

  // A person opening it afterwards still gets the box.
  form_.reset();
  Open();
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "自動投票\r\n本日以降のレースデータが取得されていません");
}

TEST_F(AutoHandleForm, EmptyEditorWithAccountAndAmountAddsARowOfStars) {
  Open();
  // No race today or tomorrow: one warning, no day, no start.
  ASSERT_FALSE(dialogs_->boxes().empty());
  EXPECT_EQ(dialogs_->boxes().back().text, "自動投票\r\n本日以降のレースデータが取得されていません");
  EXPECT_FALSE(form_->StartAllowed());
  EXPECT_EQ(form_->JokenRowCount(), 0);
  form_->ClearJokenEditor();
  form_->edtHaibunKingaku->setText("100");
  dialogs_->ClearBoxes();
  form_->btnNewClick();
  EXPECT_TRUE(dialogs_->boxes().empty());
  ASSERT_EQ(form_->JokenRowCount(), 1);
  EXPECT_EQ(form_->TaishoCount(), 1);
  EXPECT_EQ(form_->lblTaishoCount->text(), QStringLiteral("1"));
  EXPECT_TRUE(form_->grdList->store().GetCheckBoxState(1, 1));
  EXPECT_EQ(Cell(2, 1), "中央");
  EXPECT_EQ(Cell(12, 1), "単勝");
  EXPECT_EQ(Cell(16, 1), "均等配分");
  EXPECT_EQ(Cell(17, 1), "100");
  EXPECT_EQ(Cell(18, 1), "こまかい集計");
  EXPECT_EQ(Cell(20, 1), "メイン");
  EXPECT_EQ(Cell(13, 1), "");
  for (int col : kJokenListHideCols) {
    EXPECT_EQ(Cell(col, 1), "*") << col;
    EXPECT_EQ(form_->grdList->store().ColWidths(col), 0) << col;
  }
  // A condition with race numbers shows R again.
  form_->edtRaceNo1->setText("1");
  form_->edtRaceNo2->setText("5");
  form_->btnNewClick();
  EXPECT_EQ(form_->grdList->store().ColWidths(4), 48);
  EXPECT_EQ(form_->grdList->store().ColWidths(3), 0);
}

TEST_F(AutoHandleForm, EditorChecks) {
  Open();
  form_->ClearJokenEditor();
  form_->edtHaibunKingaku->setText("100");
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    const char* message;  // nullptr: passes
  } cases[] = {
      {"edtUma2TanshoNinki", "10", "3", "入力値が不正です"},
      {"edtUma2TanshoNinki", "10", "", nullptr},
      {"edtUma1TanshoOdds", "5.04", "5.01", nullptr},
      {"edtUma3Barei", "x", "y", nullptr},
  };
  for (const Case& c : cases) {
    form_->ClearJokenEditor();
    form_->edtHaibunKingaku->setText("100");
    form_->Control<QLineEdit>(std::string(c.name) + "1")->setText(c.from);
    form_->Control<QLineEdit>(std::string(c.name) + "2")->setText(c.to);
    dialogs_->ClearBoxes();
    EXPECT_EQ(form_->ReadJokenEditor(), c.message ? -900 : 0) << c.name << " " << c.from;
    if (c.message) {
      ASSERT_EQ(dialogs_->boxes().size(), 1u);
      EXPECT_EQ(dialogs_->boxes()[0].text, c.message);
    }
  }
  // The bracket quinella is for the race card only; nothing is added.
  form_->ClearJokenEditor();
  form_->edtHaibunKingaku->setText("100");
  form_->cboKakeshiki->setCurrentIndex(form_->cboKakeshiki->findText(QStringLiteral("枠連")));
  dialogs_->ClearBoxes();
  form_->btnNewClick();
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "枠連は出馬表でのみご利用いただけます");
  EXPECT_EQ(form_->JokenRowCount(), 0);
  // A local area stores account 1 and shows the bank instead of the account list.
  form_->ClearJokenEditor();
  form_->edtHaibunKingaku->setText("100");
  form_->cboTohyoArea->setCurrentIndex(1);
  form_->cboTohyoAreaChange();
  EXPECT_TRUE(form_->lblRakuten->isVisibleTo(form_.get()));
  EXPECT_FALSE(form_->cboPatNo->isVisibleTo(form_.get()));
  ASSERT_EQ(form_->ReadJokenEditor(), 0);
  EXPECT_EQ(CurrentAutoHandleJoken->PatNo, 1);
  // 前走ダート of place 3 unticks its 前走芝 only.
  for (int p = 1; p <= 3; ++p) form_->Control<QCheckBox>("chkUma" + std::to_string(p) + "ZensoShiba")->setChecked(true);
  form_->Control<QCheckBox>("chkUma3ZensoDirt")->click();
  EXPECT_FALSE(form_->Control<QCheckBox>("chkUma3ZensoShiba")->isChecked());
  EXPECT_TRUE(form_->Control<QCheckBox>("chkUma2ZensoShiba")->isChecked());
  // The runner pages are the shared ones: page 設定２ holds its two groups.
  for (int p = 1; p <= 3; ++p) {
    const std::string uma = "edtUma" + std::to_string(p);
    EXPECT_EQ(row_text::GroupOf(form_->Control<QLineEdit>(uma + "MingOPPScore2")), "データマイニング") << p;
    EXPECT_EQ(row_text::GroupOf(form_->Control<QLineEdit>(uma + "CustomSisuRank1")), "カスタム指数") << p;
  }
}

TEST_F(AutoHandleForm, ShowingAConditionAndTheUnknownRaceTypeCode) {
  WriteList({JokenLine({{1, "0"}, {2, "0"}, {7, "250"}, {8, "消えた種別"}, {15, "1"}, {23, "4"}, {45, "2.5"},
                        {133, "300"}, {135, "0"}, {260, "2"}, {261, "00000001"}})});
  Open();
  ASSERT_EQ(form_->JokenRowCount(), 1);
  EXPECT_EQ(Cell(20, 1), "未設定");
  EXPECT_EQ(form_->TaishoCount(), 0);
  // Row 1 is shown by the refresh at opening.
  EXPECT_EQ(form_->cboShubetsu->currentIndex(), 0);
  EXPECT_EQ(form_->cboKakeshiki->currentText(), QStringLiteral("馬連"));
  EXPECT_EQ(form_->Control<QLineEdit>("edtUma1TanshoOdds1")->text(), QStringLiteral("2.5"));
  EXPECT_EQ(form_->edtHaibunKingaku->text(), QStringLiteral("300"));
  EXPECT_EQ(form_->lblUma1SelectBRPatternCaption->text(), QStringLiteral("チェックをした生産者は買わない"));
  form_->ClearJokenEditor();
  EXPECT_EQ(form_->lblUma1SelectBRPatternCaption->text(), QStringLiteral("指定なし（全ての生産者を選択）"));
  EXPECT_EQ(form_->lblUma1SelectBRPatternIndex->text(), QStringLiteral("0"));
  // Ticking the row changes its line's flag and the count.
  ASSERT_TRUE(form_->grdList->ClickCheckBox(1, 1));
  EXPECT_EQ(form_->TaishoCount(), 1);
  TAutoHandleJoken check;
  check.LoadFromLine(Cell(kJokenListLineCol, 1));
  EXPECT_TRUE(check.Taisho);
}

TEST_F(AutoHandleForm, ClosingWithAnEmptyListDeletesTheFile) {
  WriteList({Numbered(1)});
  Open();
  ASSERT_EQ(form_->JokenRowCount(), 1);
  dialogs_->QueueAnswer(platform::MsgResult::Yes);
  form_->btnDeleteClick();
  EXPECT_EQ(form_->JokenRowCount(), 0);
  EXPECT_EQ(form_->edtHaibunKingaku->text(), QString());
  form_->close();
  EXPECT_FALSE(fs::exists(ListFile()));
  form_.reset();
  Open();
  EXPECT_EQ(form_->JokenRowCount(), 0);
}

TEST_F(AutoHandleForm, AnUnreadableListIsReportedAndKept) {
  WriteList({Numbered(1), "x,1,9"});
  Open();
  EXPECT_EQ(form_->JokenRowCount(), 0);
  bool reported = false;
  for (const auto& box : dialogs_->boxes())
    reported |= box.text.find("条件リストファイルを読み込めませんでした。") != std::string::npos &&
                box.text.find("2行目") != std::string::npos;
  EXPECT_TRUE(reported);
  form_->close();
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadJokenLines(ListFile(), lines));
  EXPECT_EQ(lines, (std::vector<std::string>{Numbered(1), "x,1,9"}));

  // Made by the operator's schedule: the same report in the screen log, no box, the file kept.
  form_.reset();
  dialogs_->ClearBoxes();
  form_ = std::make_unique<TfrmAutoHandle>(nullptr, true);
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_EQ(form_->JokenRowCount(), 0);
  const std::string log = form_->memLog->toPlainText().toStdString();
  EXPECT_NE(log.find("条件リストファイルを読み込めませんでした。"), std::string::npos);
  EXPECT_NE(log.find("2行目"), std::string::npos);
  form_->close();
  ASSERT_TRUE(ReadJokenLines(ListFile(), lines));
  EXPECT_EQ(lines, (std::vector<std::string>{Numbered(1), "x,1,9"}));
}

TEST_F(AutoHandleForm, ClosingSavesTheRowsInOrder) {
  WriteList({Numbered(1), Numbered(2)});
  Open();
  form_->grdList->SelectRow(2);
  form_->btnUpClick();  // the current row is still 1 until a selection: nothing
  form_->close();
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadJokenLines(ListFile(), lines));
  EXPECT_EQ(lines, (std::vector<std::string>{Numbered(1), Numbered(2)}));
}

TEST_F(AutoHandleForm, DeletingMiddleAndLastRows) {
  WriteList({Numbered(1), Numbered(2), Numbered(3), Numbered(4)});
  Open();
  form_->grdList->SelectRow(2);
  dialogs_->QueueAnswer(platform::MsgResult::No);
  form_->btnDeleteClick();
  EXPECT_EQ(form_->JokenRowCount(), 4);
  dialogs_->QueueAnswer(platform::MsgResult::Yes);
  form_->btnDeleteClick();
  EXPECT_EQ(RaceNos(), (std::vector<std::string>{"1～1", "3～3", "4～4"}));
  EXPECT_EQ(form_->grdList->Row(), 2);
  EXPECT_EQ(form_->edtRaceNo1->text(), QStringLiteral("3"));
  form_->grdList->SelectRow(3);
  dialogs_->QueueAnswer(platform::MsgResult::Yes);
  form_->btnDeleteClick();
  EXPECT_EQ(form_->grdList->Row(), 2);
  EXPECT_EQ(form_->edtRaceNo1->text(), QStringLiteral("3"));
}

TEST_F(AutoHandleForm, MovingRows) {
  WriteList({Numbered(1), Numbered(2), Numbered(3)});
  Open();
  EXPECT_EQ(form_->CurrentRow(), 1);
  form_->btnUpClick();
  EXPECT_EQ(RaceNos(), (std::vector<std::string>{"1～1", "2～2", "3～3"}));
  form_->btnDownClick();
  EXPECT_EQ(RaceNos(), (std::vector<std::string>{"2～2", "1～1", "3～3"}));
  EXPECT_EQ(form_->CurrentRow(), 2);
  form_->btnDownClick();
  EXPECT_EQ(RaceNos(), (std::vector<std::string>{"2～2", "3～3", "1～1"}));
  form_->btnDownClick();  // last row: nothing
  EXPECT_EQ(RaceNos(), (std::vector<std::string>{"2～2", "3～3", "1～1"}));
  EXPECT_EQ(form_->CurrentRow(), 3);
  form_->btnUpClick();
  EXPECT_EQ(RaceNos(), (std::vector<std::string>{"2～2", "1～1", "3～3"}));
}

TEST_F(AutoHandleForm, ConditionFileReplacesTheList) {
  WriteList({Numbered(1), Numbered(2), Numbered(3), Numbered(4), Numbered(5)});
  Open();
  ASSERT_EQ(form_->JokenRowCount(), 5);
  fs::create_directories(tmp_.path() / "AutoHandle");
  ASSERT_TRUE(WriteJokenLines(tmp_.path() / "AutoHandle" / "three.dat", {Numbered(7), Numbered(8), Numbered(9)}));
  form_->LoadJokenFileByName("three.dat");
  EXPECT_EQ(RaceNos(), (std::vector<std::string>{"7～7", "8～8", "9～9"}));
  EXPECT_EQ(form_->edtRaceNo1->text(), QStringLiteral("7"));
  // An empty file keeps the list; a missing one is an error for the caller.
  { std::ofstream(tmp_.path() / "AutoHandle" / "empty.dat"); }
  form_->LoadJokenFileByName("empty.dat");
  EXPECT_EQ(form_->JokenRowCount(), 3);
  EXPECT_THROW(form_->LoadJokenFileByName("missing.dat"), std::runtime_error);
  // Saving a condition file writes the lines in list order.
  ASSERT_TRUE(form_->SaveJokenFile(tmp_.path() / "AutoHandle" / "saved.dat"));
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadJokenLines(tmp_.path() / "AutoHandle" / "saved.dat", lines));
  EXPECT_EQ(lines, (std::vector<std::string>{Numbered(7), Numbered(8), Numbered(9)}));
}

TEST_F(AutoHandleForm, SimulationImportFillsTheEditor) {
  Open();
  form_->edtJogenKingaku->setText("5000");
  TSimulationJoken sim;
  _SimJokenRec& k = sim.Joken;
  k.SimJokenJRAFlagIndex = 0;
  k.SimJokenJomeiIndex = -1;
  k.SimJokenJokenName = "５００万円以下　";
  k.SimJokenKakeshikiIndex = 3;
  k.SimJokenUma2TanshoNinki1 = "2";
  k.SimJokenUma3Sex2 = false;
  k.SimJokenBabaJotai1 = true;
  k.SimJokenKingakuHaibunIndex = 1;
  k.SimJokenHaibunKingaku = "1000";
  k.SimJokenByebyeTorigamiIndex = 2;
  fs::create_directories(tmp_.path() / "SimJoken");
  ASSERT_EQ(sim.SaveToFile(tmp_.path() / "SimJoken" / "a.sim"), kSimJokenOk);
  ASSERT_EQ(form_->LoadSimulationJokenFile(tmp_.path() / "SimJoken" / "a.sim"), 0);
  EXPECT_EQ(form_->cboJoken->currentText(), QStringLiteral("１勝クラス"));
  EXPECT_EQ(form_->edtJogenKingaku->text(), QString());
  EXPECT_EQ(form_->cboKakeshiki->currentText(), QStringLiteral("馬連"));
  EXPECT_EQ(form_->Control<QLineEdit>("edtUma2TanshoNinki1")->text(), QStringLiteral("2"));
  EXPECT_FALSE(form_->Control<QCheckBox>("chkUma3Sex2")->isChecked());
  EXPECT_TRUE(form_->radHaibunHaraimodoshi->isChecked());
  EXPECT_EQ(form_->lblHaibunKingaku->text(), QStringLiteral("合計額："));
  EXPECT_TRUE(form_->rgrByeByeTorigami[2]->isChecked());
  EXPECT_EQ(form_->cboPatNo->currentText(), QStringLiteral("メイン"));
  EXPECT_EQ(form_->JokenRowCount(), 0);
  // A file the reader refuses changes nothing.
  form_->edtJogenKingaku->setText("5000");
  EXPECT_EQ(form_->LoadSimulationJokenFile(tmp_.path() / "none.sim"), kSimJokenNoFile);
  EXPECT_EQ(form_->edtJogenKingaku->text(), QStringLiteral("5000"));
}

TEST_F(AutoHandleForm, OperatorBoxesAndLowerPanelClamp) {
  Open();
  form_->chkOutputYoso->click();
  EXPECT_TRUE(form_->chkTestMode->isChecked());
  form_->chkOutputBlogData->click();
  EXPECT_FALSE(form_->chkOutputYoso->isChecked());
  EXPECT_FALSE(form_->chkTestMode->isChecked());
  form_->chkOutputBlogData->setChecked(false);
  form_->chkTestMode->setChecked(true);
  form_->chkOutputBlogData->click();
  EXPECT_TRUE(form_->chkTestMode->isChecked());
  form_->resize(1200, 900);
  form_->show();
  form_->pnlShuryoJoken->resize(form_->pnlShuryoJoken->width(), 500);
  form_->close();
  EXPECT_EQ(Config->FormAutoHandlePnlShuryoJokenHeight, 360);
}

// In the frame, the window opens at its stored size with the lower panel at its stored height;
// the editor leaves the list rows enough to work with, and closing keeps exactly what was shown,
// so that opening and closing again and again never shrinks anything.
TEST_F(AutoHandleForm, StoredSizesComeBackAsShownAndTheListKeepsItsRows) {
  TestMainFrame frame;
  frame.FrameWindow()->resize(1600, 1000);
  frame.FrameMdiArea()->resize(1600, 1000);
  frame.FrameWindow()->show();
  Config->ChildFormMaximize = false;
  Config->FormAutoHandleWidth = 1550;
  Config->FormAutoHandleHeight = 920;
  Config->FormAutoHandlePnlShuryoJokenHeight = 140;
  struct Shown {
    QSize size;
    int lower = 0;
    int list = 0;
  };
  const auto openAndClose = [&] {
    TfrmAutoHandle* form = ShowFrmAutoHandle();
    QCoreApplication::processEvents();
    const Shown shown{form->size(), form->pnlShuryoJoken->height(), form->grdList->height()};
    // The whole editor shows, and under it the list has room for six rows and more.
    EXPECT_TRUE(form->scrJoken->isVisible());
    EXPECT_EQ(form->scrJoken->height(), form->pnlJoken->height());
    const int row = form->grdList->ViewHeight(form->grdList->store().DefaultRowHeight());
    EXPECT_GE(form->grdList->viewport()->height(), 6 * row);
    FrameWindowOf(form)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmAutoHandle, nullptr);
    return shown;
  };
  const Shown first = openAndClose();
  EXPECT_EQ(first.size, QSize(1550, 920));
  EXPECT_EQ(first.lower, 140);
  EXPECT_EQ(Config->FormAutoHandleWidth, 1550);
  EXPECT_EQ(Config->FormAutoHandleHeight, 920);
  EXPECT_EQ(Config->FormAutoHandlePnlShuryoJokenHeight, 140);
  const Shown second = openAndClose();
  EXPECT_EQ(second.size, first.size);
  EXPECT_EQ(second.lower, first.lower);
  EXPECT_EQ(second.list, first.list);
  EXPECT_EQ(Config->FormAutoHandlePnlShuryoJokenHeight, 140);

  // The lower panel made higher, as a drag of the handle does: that height is the one kept.
  TfrmAutoHandle* form = ShowFrmAutoHandle();
  QCoreApplication::processEvents();
  const QList<int> sizes = form->splitter->sizes();
  form->splitter->setSizes({sizes[0] - 60, sizes[1] + 60});
  QCoreApplication::processEvents();
  const int dragged = form->pnlShuryoJoken->height();
  EXPECT_EQ(dragged, 200);
  FrameWindowOf(form)->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Config->FormAutoHandlePnlShuryoJokenHeight, dragged);
}

// The last-minute index of a local race: the outside-index window is made for it, fetches the
// local job alone from the partner service, and loses the single-job mark again afterwards.
TEST_F(AutoHandleForm, LastMinuteIndexThroughTheOutsideIndexWindow) {
  const fs::path replies = tmp_.path() / "replies";
  fs::create_directories(replies);
  PartnerServer server(replies);
  ASSERT_NE(server.Port(), 0);
  {
    std::ofstream ini(tmp_.path() / "platform.ini", std::ios::binary);
    ini << PartnerPlatformIni("http", server.Port());
  }
  std::ofstream(replies / "real-morv-200.txt", std::ios::binary) << "RETURN=4";
  Config->MiradelID = "member";
  Config->MiradelPass = "secret";
  Open();
  ASSERT_EQ(frmGaibuKanri, nullptr);
  EXPECT_EQ(form_->GetChokuzenSisu("44"), -9004);
  ASSERT_NE(frmGaibuKanri, nullptr);
  ASSERT_NE(Download, nullptr);
  EXPECT_FALSE(Download->SingleJob);
  std::ifstream requests(replies / "requests.txt");
  std::string request;
  std::getline(requests, request);
  EXPECT_EQ(request, "/members/kolvane/praven/download.cgi?I=member&p=secret&sh=morv&bc=200");
  EXPECT_FALSE(std::getline(requests, request));
  EXPECT_NE(form_->memLog->toPlainText().indexOf(QStringLiteral("対象データが準備できていません")), -1);
  delete frmGaibuKanri;
}

}  // namespace

namespace {

TEST_F(AutoHandleForm, RacingDaysOfTodayAndTomorrow) {
  AddRace("05", 1, 12, {{"開催年月日", race_test::Ymd(2024, 6, 2)}});
  AddRace("44", 1, 12, {{"開催年月日", race_test::Ymd(2024, 6, 9)}});
  Open();
  EXPECT_TRUE(dialogs_->boxes().empty());
  ASSERT_EQ(form_->cboKaisaibi->count(), 1);
  EXPECT_EQ(form_->cboKaisaibi->itemText(0), QStringLiteral("2024年 06 月 02日（日）"));
  EXPECT_TRUE(form_->cboKaisaibi->isEnabled());
  EXPECT_TRUE(form_->StartAllowed());
  EXPECT_EQ(form_->Kaisaibi(), race_test::Ymd(2024, 6, 2));
  EXPECT_TRUE(form_->HasJRAKaisai());
}

TEST_F(AutoHandleForm, ShutdownRunsTheConfiguredCommand) {
  const fs::path mark = tmp_.path() / "off";
  std::ofstream(tmp_.path() / "platform.ini") << "[Shell]\r\nShutdownCommand=touch '" << mark.string() << "'\r\n";
  EXPECT_TRUE(TfrmAutoHandle::ShutdownPC());
  EXPECT_TRUE(fs::exists(mark));
}

}  // namespace

namespace {

TEST_F(AutoHandleForm, PeriodCaptionAndScreenLog) {
  Open();
  TConfigShukei shukei(tmp_.path());
  shukei.ShukeiYYYY1_JRA1 = "2020";
  shukei.ShukeiYYYY2_JRA1 = "2023";
  shukei.ShukeiMM2_JRA1 = "12";
  ConfigShukei = &shukei;
  form_->cboShukeiHoho->setCurrentIndex(1);
  EXPECT_EQ(form_->GetShukeiKikanText(), "現在選択されている条件の集計期間：2020年から2023年12月まで");
  form_->cboShukeiHoho->setCurrentIndex(0);
  EXPECT_EQ(form_->GetShukeiKikanText(), "");
  ConfigShukei = nullptr;

  form_->AddLog("一行目", 1, false, true);
  form_->ScreenLogFile = tmp_.path() / "AutoLog.log";
  form_->SaveScreenLog();
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(form_->ScreenLogFile, bytes));
  EXPECT_EQ(platform::SjisToUtf8(bytes), "\r\n         一行目\r\n");
}

}  // namespace

namespace {

TEST_F(AutoHandleForm, StartAsksThenWakesEveryTenSecondsWithoutOverlap) {
  AddRace("05", 1, 2);
  for (int h = 1; h <= 2; ++h) AddRunner("05", 1, h);
  WriteList({Numbered(1)});
  Open();
  ASSERT_TRUE(form_->StartAllowed());
  // A wake-up lets messages through: what runs then finds the wake-up in progress and the timer
  // off, so wake-ups never overlap.
  int inside = 0;
  bool overlapped = false;
  bool watching = false;
  dialogs_->SetOnProcessMessages([&] {
    if (!watching) return;
    watching = false;
    ++inside;
    overlapped = overlapped || !form_->InWakeUp() || form_->timAuto->isActive();
  });
  const auto watchNextWakeUp = [&] { watching = true; };
  const auto log = [this] { return form_->memLog->toPlainText().toStdString(); };
  // No: nothing starts and nothing is locked.
  dialogs_->QueueAnswer(platform::MsgResult::No);
  form_->btnStart->click();
  ASSERT_EQ(dialogs_->boxes().size(), 1U);
  EXPECT_NE(dialogs_->boxes()[0].text.find("自動投票を開始します。よろしいですか？\r\n\r\n対象開催日：2024/06/01\r\n"
                                           "投票候補レース数： 1\r\n投票候補のべレース数： 1\r\n"),
            std::string::npos);
  EXPECT_TRUE(form_->timAuto == nullptr || !form_->timAuto->isActive());
  EXPECT_TRUE(form_->btnStart->isEnabled());
  EXPECT_TRUE(form_->IsRunFinished());
  EXPECT_EQ(log().find("自動投票開始"), std::string::npos);

  dialogs_->QueueAnswer(platform::MsgResult::Yes);
  form_->btnStart->click();
  ASSERT_NE(form_->timAuto, nullptr);
  EXPECT_TRUE(form_->timAuto->isActive());
  EXPECT_EQ(form_->timAuto->interval(), 10'000);
  EXPECT_FALSE(form_->btnStart->isEnabled());
  EXPECT_FALSE(form_->btnClose->isEnabled());
  EXPECT_FALSE(form_->IsRunFinished());
  // The run's screen-log file: run folder, run day and start time; the run's first lines are in
  // it at once.
  EXPECT_EQ(form_->ScreenLogFile, platform::ProgramFolder() / "Auto/2024/06/01/AutoLog240601_100000.log");
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(form_->ScreenLogFile, bytes));
  EXPECT_NE(platform::SjisToUtf8(bytes).find("自動投票開始"), std::string::npos);
  // The race posts at 15:40: the wake-ups of 10:00 wait for it.
  watchNextWakeUp();
  form_->timAutoTimer();
  watchNextWakeUp();
  form_->timAutoTimer();
  EXPECT_EQ(inside, 2);
  EXPECT_FALSE(overlapped);
  dialogs_->SetOnProcessMessages({});
  EXPECT_TRUE(form_->timAuto->isActive());
  EXPECT_FALSE(form_->IsRunFinished());
  // The operator's batch holds the timer; when the batch fails, the run is let go again.
  form_->timAuto->stop();
  form_->ResumeHeldRun();
  EXPECT_TRUE(form_->timAuto->isActive());
  form_->btnCancel->click();
  form_->timAutoTimer();
  EXPECT_NE(log().find("キャンセルされました"), std::string::npos);
  EXPECT_NE(log().find("自動投票終了"), std::string::npos);
  EXPECT_TRUE(form_->IsRunFinished());
  EXPECT_FALSE(form_->timAuto->isActive());
  EXPECT_TRUE(form_->btnStart->isEnabled());
  EXPECT_TRUE(form_->btnClose->isEnabled());
  // A late timer event after the end does nothing, nor does letting an ended run go.
  const std::string ended = log();
  form_->timAutoTimer();
  form_->ResumeHeldRun();
  EXPECT_FALSE(form_->timAuto->isActive());
  EXPECT_EQ(log(), ended);
}

// A live fetch's failure reported by the import window reaches the open window's screen log.
TEST_F(AutoHandleForm, DataLinkFailuresReachTheScreenLog) {
  Open();
  AddAutoHandleLog("中央競馬　速報データ取得エラー：-1");
  EXPECT_NE(form_->memLog->toPlainText().indexOf(QStringLiteral("中央競馬　速報データ取得エラー：-1")), -1);
}

TEST_F(AutoHandleForm, StartChecksStopTheStartBeforeAnyQuestion) {
  AddRace("05", 1, 2);
  for (int h = 1; h <= 2; ++h) AddRunner("05", 1, h);
  Open();
  form_->btnStart->click();
  ASSERT_EQ(dialogs_->boxes().size(), 1U);
  EXPECT_EQ(dialogs_->boxes()[0].text, "対象となる抽出条件が一つもありません");
  EXPECT_TRUE(form_->btnStart->isEnabled());
}

}  // namespace

namespace {

TEST_F(AutoHandleForm, ALocalConditionTriesTheRakutenAccountBeforeAsking) {
  AddRace("42", 1, 2);
  for (int h = 1; h <= 2; ++h) AddRunner("42", 1, h);
  // Area 1 (local racing), race 1.
  WriteList({JokenLine({{1, "1"}, {2, "1"}, {15, "1"}, {16, "1"}, {17, "1"}, {18, "1"}, {19, "1"}, {20, "1"}, {23, "1"},
                        {133, "100"}, {135, "1"}})});
  Open();
  form_->btnStart->click();  // no betting service: the login cannot succeed
  ASSERT_EQ(dialogs_->boxes().size(), 1U);
  EXPECT_EQ(dialogs_->boxes()[0].text,
            "楽天競馬ログインに失敗しました。エラーコード：" + std::to_string(rakuten::kNoService));
  EXPECT_TRUE(form_->IsRunFinished());
  EXPECT_TRUE(form_->timAuto == nullptr || !form_->timAuto->isActive());
  EXPECT_TRUE(form_->btnStart->isEnabled());
}

// A held run let go while a wake-up is still in progress (the operator's failing batch nested in
// a wake-up that lets messages through) does not start a second wake-up: the one in progress
// starts the timer again when it ends.
TEST_F(AutoHandleForm, ALetGoRunNeverOverlapsTheWakeUpInProgress) {
  AddRace("05", 1, 2);
  for (int h = 1; h <= 2; ++h) AddRunner("05", 1, h);
  WriteList({Numbered(1)});
  Open();
  ASSERT_TRUE(form_->StartAllowed());
  dialogs_->QueueAnswer(platform::MsgResult::Yes);
  form_->btnStart->click();
  ASSERT_NE(form_->timAuto, nullptr);
  bool inWakeUp = false, restartedInside = true, once = true;
  dialogs_->SetOnProcessMessages([&] {
    if (!once) return;
    once = false;
    inWakeUp = form_->InWakeUp();
    form_->timAuto->stop();
    form_->ResumeHeldRun();
    restartedInside = form_->timAuto->isActive();
  });
  form_->timAutoTimer();
  dialogs_->SetOnProcessMessages({});
  EXPECT_TRUE(inWakeUp);
  EXPECT_FALSE(restartedInside);
  EXPECT_FALSE(form_->InWakeUp());
  EXPECT_TRUE(form_->timAuto->isActive());
}

}  // namespace

namespace {

// The lines of the list in row order, as the grid holds them.
std::vector<std::string> GridLines(const TfrmAutoHandle& form) {
  std::vector<std::string> lines;
  for (const JokenListRow& row : form.JokenRows()) lines.push_back(row[kJokenListLineCol]);
  return lines;
}

// A condition file that fails anywhere replaces nothing: one box names the file, the line and
// why, and the list and its file stay as they were. The operator's batch gets the same text in
// the screen log and an error, so that it never goes on with the list it had.
TEST_F(AutoHandleForm, ABadConditionFileKeepsTheListAndSaysWhere) {
  WriteList({Numbered(1), Numbered(2), Numbered(3), Numbered(4), Numbered(5)});
  Open();
  ASSERT_EQ(form_->JokenRowCount(), 5);
  const fs::path folder = tmp_.path() / "AutoHandle";
  fs::create_directories(folder);
  std::ofstream(folder / "bad.dat", std::ios::binary) << Numbered(7) << "\r\nx,1,9\r\n" << Numbered(9) << "\r\n";
  std::ofstream(folder / "bytes.dat", std::ios::binary) << Numbered(7) << "\r\nab\x81\r\n";
  struct Case {
    const char* file;
    const char* reason;  // its start
  } cases[] = {
      {"bad.dat", "項目の数（3）が条件の形式に合いません"},
      {"bytes.dat", "Shift-JIS として読めない文字があります（"},
  };
  const std::vector<std::string> before = GridLines(*form_);
  for (const Case& c : cases) {
    const std::string head = "条件ファイルを読み込めませんでした。\r\n" + (folder / c.file).string() + "（2行目）\r\n" + c.reason;
    dialogs_->ClearBoxes();
    EXPECT_FALSE(form_->LoadJokenFile(folder / c.file));
    ASSERT_EQ(dialogs_->boxes().size(), 1u) << c.file;
    EXPECT_TRUE(dialogs_->boxes()[0].text.starts_with(head)) << dialogs_->boxes()[0].text;
    EXPECT_NE(dialogs_->boxes()[0].text.find("条件リストは変更されていません。"), std::string::npos);
    EXPECT_EQ(GridLines(*form_), before) << c.file;
    EXPECT_EQ(form_->TaishoCount(), 5);

    dialogs_->ClearBoxes();
    EXPECT_THROW(form_->LoadJokenFileByName(c.file), std::runtime_error);
    EXPECT_TRUE(dialogs_->boxes().empty());
    // The screen log shows the same lines.
    const QString logged = QString::fromStdString(head).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_NE(form_->memLog->toPlainText().indexOf(logged), -1) << c.file;
    EXPECT_FALSE(form_->SkipConfirmation);
    EXPECT_EQ(GridLines(*form_), before) << c.file;
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadJokenLines(ListFile(), lines));
  EXPECT_EQ(lines, before);
  form_->close();
  ASSERT_TRUE(ReadJokenLines(ListFile(), lines));
  EXPECT_EQ(lines, before);
}

// Every change of the list is on disk at once, written whole: a kill right after it loses
// nothing the user did.
TEST_F(AutoHandleForm, EveryChangeOfTheListIsOnDiskAtOnce) {
  WriteList({Numbered(1), Numbered(2)});
  Open();
  const auto onDisk = [this] {
    std::vector<std::string> lines;
    EXPECT_TRUE(ReadJokenLines(ListFile(), lines));
    return lines;
  };
  // 新規追加
  form_->ClearJokenEditor();
  form_->edtHaibunKingaku->setText("100");
  form_->edtRaceNo1->setText("3");
  form_->edtRaceNo2->setText("3");
  form_->btnNewClick();
  ASSERT_EQ(form_->JokenRowCount(), 3);
  EXPECT_EQ(onDisk(), GridLines(*form_));
  // The tick of row 1.
  ASSERT_TRUE(form_->grdList->ClickCheckBox(1, 1));
  TAutoHandleJoken check;
  check.LoadFromLine(onDisk()[0]);
  EXPECT_FALSE(check.Taisho);
  // 上に移動 of the added row.
  form_->btnUpClick();
  EXPECT_EQ(RaceNos(), (std::vector<std::string>{"1～1", "3～3", "2～2"}));
  EXPECT_EQ(onDisk(), GridLines(*form_));
  // 上書き更新 of row 1.
  form_->grdList->SelectRow(1);
  form_->edtHaibunKingaku->setText("200");
  form_->btnUpdateClick();
  check.LoadFromLine(onDisk()[0]);
  EXPECT_EQ(check.HaibunKingaku, "200");
  EXPECT_FALSE(check.Taisho);
  // 削除
  form_->grdList->SelectRow(2);
  dialogs_->QueueAnswer(platform::MsgResult::Yes);
  form_->btnDeleteClick();
  EXPECT_EQ(onDisk().size(), 2u);
  EXPECT_EQ(onDisk(), GridLines(*form_));
  // 条件ファイル読込
  fs::create_directories(tmp_.path() / "AutoHandle");
  ASSERT_TRUE(WriteJokenLines(tmp_.path() / "AutoHandle" / "three.dat", {Numbered(7), Numbered(8), Numbered(9)}));
  form_->LoadJokenFileByName("three.dat");
  EXPECT_EQ(onDisk(), (std::vector<std::string>{Numbered(7), Numbered(8), Numbered(9)}));
  // The last row deleted: the file goes.
  for (int n = 0; n < 3; ++n) {
    form_->grdList->SelectRow(1);
    dialogs_->QueueAnswer(platform::MsgResult::Yes);
    form_->btnDeleteClick();
  }
  EXPECT_EQ(form_->JokenRowCount(), 0);
  EXPECT_FALSE(fs::exists(ListFile()));
}

// A stop limit that reads as no amount is refused at 開始, naming its box, before anything is
// asked; what the box shows as a number (full-width digits, a comma between thousands) is that
// number, also for the settings kept at closing.
TEST_F(AutoHandleForm, StopLimitsAreAmountsOrTheStartIsRefused) {
  AddRace("05", 1, 2);
  for (int h = 1; h <= 2; ++h) AddRunner("05", 1, h);
  WriteList({Numbered(1)});
  Open();
  ASSERT_TRUE(form_->StartAllowed());
  QLineEdit* const boxes[3] = {form_->edtKonyuKingakuJogen, form_->edtShushiPlus, form_->edtShushiMinus};
  struct Case {
    int box;
    const char* text;
    const char* caption;  // nullptr: accepted, the confirmation comes
  } cases[] = {
      {0, "5000円", "購入金額"}, {1, "abc", "収支（プラス）"}, {2, "-5000", "収支（マイナス）"},
      {0, "５，０００", nullptr}, {1, "5,000", nullptr},        {2, "", nullptr},
  };
  for (const Case& c : cases) {
    for (QLineEdit* box : boxes) box->clear();
    boxes[c.box]->setText(QString::fromUtf8(c.text));
    dialogs_->ClearBoxes();
    if (c.caption == nullptr) dialogs_->QueueAnswer(platform::MsgResult::No);
    form_->btnStart->click();
    ASSERT_EQ(dialogs_->boxes().size(), 1u) << c.text;
    if (c.caption != nullptr) {
      EXPECT_EQ(dialogs_->boxes()[0].text, std::string("終了条件の「") + c.caption +
                                               "」の金額が正しくありません。\r\n"
                                               "円単位の整数で入力するか、上限を設けないときは空欄にしてください。");
    } else {
      EXPECT_NE(dialogs_->boxes()[0].text.find("自動投票を開始します。よろしいですか？"), std::string::npos) << c.text;
    }
    EXPECT_TRUE(form_->IsRunFinished()) << c.text;
    EXPECT_TRUE(form_->btnStart->isEnabled());
  }
  // The operator's batch: the refusal goes to the screen log.
  form_->edtShushiMinus->setText(QStringLiteral("5000円"));
  form_->SkipConfirmation = true;
  dialogs_->ClearBoxes();
  form_->btnStart->click();
  form_->SkipConfirmation = false;
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_TRUE(form_->IsRunFinished());
  EXPECT_NE(form_->memLog->toPlainText().indexOf(QStringLiteral("終了条件の「収支（マイナス）」の金額が正しくありません。")), -1);
  // Kept at closing as the amounts the boxes show.
  form_->edtKonyuKingakuJogen->setText(QStringLiteral("５，０００"));
  form_->edtShushiPlus->setText(QStringLiteral("1,000"));
  form_->edtShushiMinus->clear();
  form_->close();
  ASSERT_NE(AutoHandleConfig, nullptr);
  EXPECT_EQ(AutoHandleConfig->KonyuKingakuJogen, 5000);
  EXPECT_EQ(AutoHandleConfig->ShushiPlus, 1000);
  EXPECT_EQ(AutoHandleConfig->ShushiMinus, 0);
}

// Closing the window while a run is on (the title bar, the frame, the operator's schedule: 閉じる
// is locked then) ends the run as キャンセル does, error boxes back on and no shutdown, then
// closes. During a wake-up that lets messages through, the wake-up finishes first.
TEST_F(AutoHandleForm, ClosingDuringARunEndsTheRunFirst) {
  AddRace("05", 1, 2);
  for (int h = 1; h <= 2; ++h) AddRunner("05", 1, h);
  WriteList({Numbered(1)});
  const fs::path mark = tmp_.path() / "off";
  std::ofstream(tmp_.path() / "platform.ini") << "[Shell]\r\nShutdownCommand=touch '" << mark.string() << "'\r\n";
  fs::create_directories(tmp_.path() / "Log");
  TErrorLog errorLog(tmp_.path());
  ErrorLog = &errorLog;
  for (const bool duringWakeUp : {false, true}) {
    form_.reset();
    Open();
    form_->setAttribute(Qt::WA_DeleteOnClose, false);
    AutoHandleConfig->Shutdown = true;
    form_->show();
    dialogs_->QueueAnswer(platform::MsgResult::Yes);
    form_->btnStart->click();
    ASSERT_FALSE(form_->IsRunFinished()) << duringWakeUp;
    ASSERT_FALSE(form_->btnClose->isEnabled());
    if (duringWakeUp) {
      bool once = true, closedInside = true;
      dialogs_->SetOnProcessMessages([&] {
        if (!once) return;
        once = false;
        form_->close();
        closedInside = !form_->isVisible() || form_->IsRunFinished();
      });
      form_->timAutoTimer();
      dialogs_->SetOnProcessMessages({});
      EXPECT_FALSE(closedInside);
    } else {
      form_->close();
    }
    EXPECT_FALSE(form_->isVisible()) << duringWakeUp;
    EXPECT_TRUE(form_->IsRunFinished()) << duringWakeUp;
    EXPECT_FALSE(form_->timAuto->isActive());
    const std::string log = form_->memLog->toPlainText().toStdString();
    const std::size_t closing = log.find("画面を閉じるため、自動投票を終了します");
    ASSERT_NE(closing, std::string::npos) << duringWakeUp;
    EXPECT_NE(log.find("自動投票終了", closing), std::string::npos);
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(form_->ScreenLogFile, bytes));
    EXPECT_NE(platform::SjisToUtf8(bytes).find("自動投票終了"), std::string::npos);
    EXPECT_FALSE(fs::exists(mark));
    // Error entries show their box again.
    dialogs_->ClearBoxes();
    errorLog.WriteError(-1, "試験", "内容", "");
    EXPECT_EQ(dialogs_->boxes().size(), 1u) << duringWakeUp;
  }
  form_.reset();
  ErrorLog = nullptr;
}

}  // namespace
