// The automatic-betting window on a test installation: the condition list with its file, the
// editor's reading and showing, row moves, condition files and the import of a simulation's
// conditions.

#include "autobet/FormAutoHandle.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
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
#include "autobet/FormAutoHandleLinks.h"
#include "core/ClassConfig.h"
#include "core/ClassConfigShukei.h"
#include "core/ClassErrorLog.h"
#include "import/UnitNVLinkRakuten.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"
#include "platform/QtGrid.h"
#include "platform/ScriptedDialogService.h"
#include "tests/autobet/JokenLineSupport.h"
#include "tests/race/RaceLoadTestSupport.h"
#include "tests/support/QtApp.h"
#include "tests/support/RowText.h"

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
    AutoHandleHooks() = AutoHandleLinks{};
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
  std::map<std::string, std::string> keys = {
      {"SimJokenJRAFlagIndex", "0"},  {"SimJokenJomeiIndex", "-1"},       {"SimJokenJokenName", "５００万円以下　"},
      {"SimJokenKakeshikiIndex", "3"}, {"SimJokenUma2TanshoNinki1", "2"},  {"SimJokenUma3Sex2", "0"},
      {"SimJokenBabaJotai1", "1"},    {"SimJokenKingakuHaibunIndex", "1"}, {"SimJokenHaibunKingaku", "1000"},
      {"SimJokenByebyeTorigamiIndex", "2"}};
  fs::path asked;
  AutoHandleHooks().LoadSimulationJoken = [&](const fs::path& file, std::map<std::string, std::string>& out) {
    asked = file;
    out = keys;
    return 0;
  };
  ASSERT_EQ(form_->LoadSimulationJokenFile(tmp_.path() / "SimJoken" / "a.sim"), 0);
  EXPECT_EQ(asked, tmp_.path() / "SimJoken" / "a.sim");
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
  AutoHandleHooks().LoadSimulationJoken = [](const fs::path&, std::map<std::string, std::string>&) { return -902; };
  EXPECT_EQ(form_->LoadSimulationJokenFile(tmp_.path() / "none.sim"), -902);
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

TEST_F(AutoHandleForm, LastMinuteIndexWithoutTheOutsideIndexWindow) {
  Open();
  EXPECT_EQ(form_->GetChokuzenSisu("05"), -999);
  EXPECT_NE(form_->memLog->toPlainText().indexOf(QStringLiteral("直前指数の取得ができません")), -1);
  std::string job;
  AutoHandleHooks().SetSingleJob = [&](const std::string& j, bool) { job = j; };
  AutoHandleHooks().DownloadMVN = [] {};
  AutoHandleHooks().GetDownloadResult = [] { return -9004; };
  bool cleared = false;
  AutoHandleHooks().ClearSingleJob = [&] { cleared = true; };
  EXPECT_EQ(form_->GetChokuzenSisu("44"), -9004);
  EXPECT_EQ(job, "MVNNAR");
  EXPECT_TRUE(cleared);
  EXPECT_NE(form_->memLog->toPlainText().indexOf(QStringLiteral("対象データが準備できていません")), -1);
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
  AutoHandleRunStart started;
  int cycles = 0;
  bool overlapped = false;
  AutoHandleHooks().StartRun = [&](AutoHandleRunStart s) {
    started = std::move(s);
    return true;
  };
  // The run ends at the wake-up that finds the cancel flag.
  AutoHandleHooks().RunCycle = [&](bool cancel) {
    ++cycles;
    overlapped = overlapped || form_->timAuto->isActive();
    return cancel;
  };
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

  dialogs_->QueueAnswer(platform::MsgResult::Yes);
  form_->btnStart->click();
  ASSERT_NE(form_->timAuto, nullptr);
  EXPECT_TRUE(form_->timAuto->isActive());
  EXPECT_EQ(form_->timAuto->interval(), 10'000);
  EXPECT_FALSE(form_->btnStart->isEnabled());
  EXPECT_FALSE(form_->btnClose->isEnabled());
  EXPECT_EQ(started.Races.JokenRaceCount, 1);
  ASSERT_EQ(started.Ticked.size(), 1U);
  EXPECT_EQ(started.StartTime, 100000);
  // The run's screen-log file: run folder, run day and start time.
  EXPECT_EQ(form_->ScreenLogFile, platform::ProgramFolder() / "Auto/2024/06/01/AutoLog240601_100000.log");
  ASSERT_TRUE(started.SaveScreenLog);
  started.SaveScreenLog();
  EXPECT_TRUE(std::filesystem::exists(form_->ScreenLogFile));
  form_->timAutoTimer();
  form_->timAutoTimer();
  EXPECT_EQ(cycles, 2);
  EXPECT_TRUE(form_->timAuto->isActive());
  // The operator's batch holds the timer; when the batch fails, the run is let go again.
  form_->timAuto->stop();
  form_->ResumeHeldRun();
  EXPECT_TRUE(form_->timAuto->isActive());
  form_->btnCancel->click();
  form_->timAutoTimer();
  EXPECT_EQ(cycles, 3);
  EXPECT_FALSE(overlapped);
  EXPECT_TRUE(form_->IsRunFinished());
  EXPECT_FALSE(form_->timAuto->isActive());
  EXPECT_TRUE(form_->btnStart->isEnabled());
  // A late timer event after the end does nothing, nor does letting an ended run go.
  form_->timAutoTimer();
  form_->ResumeHeldRun();
  EXPECT_FALSE(form_->timAuto->isActive());
  EXPECT_EQ(cycles, 3);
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
  bool started = false;
  AutoHandleHooks().StartRun = [&](AutoHandleRunStart) { return started = true; };
  AutoHandleHooks().RunCycle = [](bool) { return true; };
  form_->btnStart->click();  // no betting service: the login cannot succeed
  ASSERT_EQ(dialogs_->boxes().size(), 1U);
  EXPECT_EQ(dialogs_->boxes()[0].text,
            "楽天競馬ログインに失敗しました。エラーコード：" + std::to_string(rakuten::kNoService));
  EXPECT_FALSE(started);
  EXPECT_TRUE(form_->btnStart->isEnabled());
}

// A held run let go while a wake-up is still in progress (the operator's failing batch nested in
// a wake-up that waits with messages for a vote retry) does not start a second wake-up: the one
// in progress starts the timer again when it ends.
TEST_F(AutoHandleForm, ALetGoRunNeverOverlapsTheWakeUpInProgress) {
  AddRace("05", 1, 2);
  for (int h = 1; h <= 2; ++h) AddRunner("05", 1, h);
  WriteList({Numbered(1)});
  Open();
  ASSERT_TRUE(form_->StartAllowed());
  AutoHandleHooks().StartRun = [&](AutoHandleRunStart) { return true; };
  int depth = 0, maxDepth = 0, cycles = 0;
  AutoHandleHooks().RunCycle = [&](bool) {
    ++cycles;
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    if (cycles == 1) {
      EXPECT_TRUE(form_->InWakeUp());
      form_->timAuto->stop();
      form_->ResumeHeldRun();
      form_->timAuto->setInterval(1);
      QElapsedTimer t;
      t.start();
      while (t.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    --depth;
    return cycles >= 3;
  };
  dialogs_->QueueAnswer(platform::MsgResult::Yes);
  form_->btnStart->click();
  ASSERT_NE(form_->timAuto, nullptr);
  form_->timAutoTimer();
  EXPECT_EQ(maxDepth, 1);
  EXPECT_FALSE(form_->InWakeUp());
  EXPECT_TRUE(form_->timAuto->isActive());
}

}  // namespace
