// The two selection dialogs headless, driven from the simulation window: each answer lands in
// the boxes of the window registered for the caller mode, and no dialog runs modally.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "platform/QtGrid.h"
#include "simulation/FormBakenSimulation.h"
#include "simulation/FormSelectBRJRA.h"
#include "simulation/FormSelectCaller.h"
#include "simulation/FormSelectHorse.h"
#include "tests/race/RaceLoadTestSupport.h"
#include "tests/support/TestMainFrame.h"

namespace {

// Keeps both dialogs from blocking a test: message boxes go to a scripted service, and the runner
// that would show a dialog only counts the call. A test opens a dialog through the window's
// button, then works the dialog object by hand and reads the answer from the window's labels and
// boxes.
class SelectDialogs : public race_test::RaceDbFixture {
 protected:
  void SetUp() override {
    RaceDbFixture::SetUp();
    platform::InstallDialogService(&dialogs_);
    // The comma expression counts the call and returns 0. The lambda holds this, so TearDown has
    // to replace it before the fixture goes away.
    SetSelectDialogRunner([this](QDialog&) { return ++shown_, 0; });
  }
  void TearDown() override {
    // The window goes first, while the dialog service and the databases it was built over still
    // stand. Deleting null does nothing, so a test that stopped before creating the window also
    // ends here properly.
    delete window_;
    SetSelectDialogRunner({});
    platform::InstallDialogService(nullptr);
    RaceDbFixture::TearDown();
  }
  // Adds one breeder with rui as the cumulative prize; the year's prize is fixed at 100,000. The
  // one text of 36 digits fills both finish-count columns.
  void AddBreeder(const std::string& code, std::int64_t rui, const std::string& hon = "000001000000000000000000000000000001") {
    auto q = dm_->conMaster.Prepare(
        "INSERT INTO BR (生産者コード, 生産者名法人格無, 本年本賞金, 本年着回数, 累計本賞金, 累計着回数) VALUES (?, ?, ?, ?, ?, ?)");
    q.Bind(1, code).Bind(2, "牧場" + code).Bind(3, std::int64_t{100'000}).Bind(4, hon).Bind(5, rui).Bind(6, hon);
    q.Run();
  }
  QLabel* Label(const char* name) { return window_->findChild<QLabel*>(name); }
  platform::ScriptedDialogService dialogs_;
  TestMainFrame frame_;
  TfrmBakenSimulation* window_ = nullptr;
  int shown_ = 0;
};

// The list takes cumulative prizes from 10,000,000 up. Of the 25 breeders added, 00000001 with
// 9,999,999 stays out and 24 remain, which makes 25 grid rows with the header.
TEST_F(SelectDialogs, BreederListAndAnswer) {
  AddBreeder("00000001", 9'999'999);
  AddBreeder("00000002", 10'000'000);
  for (int i = 3; i < 26; ++i) AddBreeder("000000" + std::to_string(10 + i), 20'000'000);
  window_ = new TfrmBakenSimulation;
  TfrmSelectBRJRA& d = *window_->SelectBRDialog();
  EXPECT_EQ(frmSelectBRJRA, &d);
  ASSERT_EQ(d.Breeders().size(), 24u);
  EXPECT_EQ(d.Breeders()[0].BreederCode, "00000002");
  window_->btnUma1SelectBRClick();
  EXPECT_EQ(shown_, 1);
  platform::Grid& g = d.grdMain->store();
  ASSERT_EQ(g.RowCount(), 25);
  for (int y = 1; y <= 20; ++y) ASSERT_TRUE(d.grdMain->ClickCheckBox(0, y));
  EXPECT_TRUE(dialogs_.boxes().empty());
  // The click itself reports true even past the limit. The refusal shows in the box left unticked,
  // the count still at 20 and the one message.
  ASSERT_TRUE(d.grdMain->ClickCheckBox(0, 21));
  EXPECT_FALSE(g.GetCheckBoxState(0, 21));
  EXPECT_EQ(d.TickCount(), 20);
  ASSERT_EQ(dialogs_.boxes().size(), 1u);
  EXPECT_EQ(dialogs_.boxes()[0].text, "チェックできるのは２０件までです。");
  d.rdoSelectPattern->button(1)->setChecked(true);
  d.btnSetBRClick();
  EXPECT_EQ(Label("lblUma1SelectBRPatternIndex")->text(), "1");
  EXPECT_EQ(Label("lblUma1SelectBRPatternCaption")->text(), "チェックをした生産者だけを買う");
  const std::string codes = Label("lblUma1SelectBRRecord")->text().toStdString();
  // The codes are joined without a separator, 8 digits each, so 20 ticks make 160 characters.
  ASSERT_EQ(codes.size(), 160u);
  EXPECT_EQ(codes.substr(0, 8), "00000002");
  // Shown again: the window's choice comes back ticked, even where the thresholds fail.
  d.Box(2)->setText("99");
  window_->btnUma1SelectBRClick();
  EXPECT_EQ(d.TickCount(), 20);
  // The header and the 20 ticked breeders; the four unticked ones no longer pass the raised
  // threshold.
  EXPECT_EQ(g.RowCount(), 21);
}

TEST_F(SelectDialogs, BreederRefusals) {
  AddBreeder("00000002", 10'000'000);
  window_ = new TfrmBakenSimulation;
  TfrmSelectBRJRA& d = *window_->SelectBRDialog();
  window_->btnUma1SelectBRClick();
  d.rdoSelectPattern->button(2)->setChecked(true);
  // Pattern 2 needs at least one tick and is refused here. Pattern 0 below is accepted with none
  // and leaves the code list empty.
  d.btnSetBRClick();
  ASSERT_EQ(dialogs_.boxes().size(), 1u);
  EXPECT_EQ(dialogs_.boxes()[0].text, "「チェックをした生産者は買わない」を選択した場合は生産者を１つ以上選択してください。");
  d.rdoSelectPattern->button(0)->setChecked(true);
  d.btnSetBRClick();
  EXPECT_EQ(Label("lblUma1SelectBRPatternIndex")->text(), "0");
  EXPECT_EQ(Label("lblUma1SelectBRRecord")->text(), "");
}

// On a screen of 1366 x 768 the dialog stands whole under a title bar, its two-line headers
// show both lines and the list below the thresholds keeps room for eight breeders or more.
TEST_F(SelectDialogs, BreederDialogFitsA768LineScreen) {
  for (int i = 0; i < 30; ++i) AddBreeder("000001" + std::to_string(10 + i), 20'000'000);
  window_ = new TfrmBakenSimulation;
  TfrmSelectBRJRA& d = *window_->SelectBRDialog();
  d.show();
  // Lets the pending layout and show events run, so that the sizes measured below are the final
  // ones.
  QCoreApplication::processEvents();
  constexpr int kTitleBar = 40;
  EXPECT_LE(d.minimumSizeHint().width(), 1366);
  EXPECT_LE(d.height() + kTitleBar, 768);
  EXPECT_LE(d.minimumSizeHint().height() + kTitleBar, 768);
  const platform::QtGrid& grid = *d.grdMain;
  ASSERT_EQ(grid.store().Cells(1, 0), "生産者\r\nコード");
  EXPECT_GE(grid.rowHeight(0), 2 * grid.fontMetrics().lineSpacing());
  EXPECT_GE(grid.viewport()->height() - grid.FrozenHeight(), 8 * grid.rowHeight(1));
  d.hide();
}

TEST_F(SelectDialogs, SireFromListFileToBox) {
  const auto path = HorseListPath(tmp_.path(), true, "F");
  std::filesystem::create_directories(path.parent_path());
  // A name of 19 double-byte characters is 38 bytes: the box takes the first 18 whole.
  const std::string longName = "アイウエオカキクケコサシスセソタチツテ";
  // The counts stand in the file as 30, 5, 7 but the grid shows 30, 7, 5, so the long name is
  // expected in row 3 and not in row 2.
  ASSERT_TRUE(platform::WriteFileAtomically(path, platform::Utf8ToSjis("Deep Impact,30\r\n" + longName + ",5\r\nサンデー,7\r\n")));
  window_ = new TfrmBakenSimulation;
  window_->btnUma1SelectFClick();
  EXPECT_EQ(shown_, 1);
  TfrmSelectHorse& d = *window_->SelectHorseDialog();
  EXPECT_EQ(d.windowTitle(), "現役馬の父選択");
  const platform::Grid& g = d.grdSelectHorse->store();
  ASSERT_EQ(g.RowCount(), 4);
  EXPECT_EQ(g.Cells(0, 1), "Deep Impact");
  EXPECT_EQ(g.Cells(0, 2), "サンデー");
  d.grdSelectHorseDblClickCell(0, 0);  // the header does nothing
  EXPECT_EQ(window_->findChild<QLineEdit*>("edtUma1BameiF")->text(), "");
  d.grdSelectHorseDblClickCell(0, 1);
  EXPECT_EQ(window_->findChild<QLineEdit*>("edtUma1BameiF")->text(), "Deep Impact");
  d.grdSelectHorseDblClickCell(0, 3);
  // The string is UTF-8 with three bytes for each of these characters, so 18 characters are the
  // first 54 of its 57 bytes.
  EXPECT_EQ(window_->findChild<QLineEdit*>("edtUma1BameiF")->text().toStdString(), longName.substr(0, 18 * 3));
  d.grpBamei->button(static_cast<int>(HorseInitial::Eiji))->click();
  EXPECT_EQ(g.RowCount(), 2);
  // Local dam-sires: caption, and a one-entry list read from the table is not written.
  d.SetSelectMode(0, "MF", "SIM");
  EXPECT_EQ(d.windowTitle(), "地方の母父選択");
  d.PrepareHorseList();
  EXPECT_FALSE(std::filesystem::exists(HorseListPath(tmp_.path(), false, "MF")));
  EXPECT_TRUE(std::filesystem::exists(tmp_.path() / "Log" / "ReportSelectHorse.txt"));
}

// A dialog answering for "AUTO" reaches the window registered for it, not the simulation.
TEST_F(SelectDialogs, AnswerGoesToItsCaller) {
  window_ = new TfrmBakenSimulation;
  QWidget autoWindow;
  auto* box = new QLineEdit(&autoWindow);
  // The child widgets carry the same object names as those of the simulation window, because an
  // answer finds its target by name inside the registered window. Only the caller mode tells the
  // two windows apart.
  box->setObjectName("edtUma1BameiMF");
  auto* label = new QLabel(&autoWindow);
  label->setObjectName("lblUma1SelectBRPatternIndex");
  SetSelectCaller("AUTO", &autoWindow);
  TfrmSelectHorse& d = *window_->SelectHorseDialog();
  d.SetSelectMode(1, "MF", "AUTO");
  d.List() = {{0, "ボス", 3}, {0, "ノア", 2}};
  d.DispUMInfoSelect();
  d.grdSelectHorseDblClickCell(0, 1);
  EXPECT_EQ(box->text(), "ボス");
  EXPECT_EQ(window_->findChild<QLineEdit*>("edtUma1BameiMF")->text(), "");
  TfrmSelectBRJRA& br = *window_->SelectBRDialog();
  br.SetSelectInfo(0, "", "AUTO");
  br.btnSetBRClick();
  EXPECT_EQ(label->text(), "0");
  // The registration holds a pointer to a window on the stack, so it must be cleared before the
  // test returns.
  ClearSelectCaller("AUTO", &autoWindow);
  EXPECT_EQ(SelectCaller("AUTO"), nullptr);
}

}  // namespace
