// The upset-race statistics window over stored races, with scripted boxes.

#include "statistics/FormRoughRaceInfo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <map>

#include "core/RightEdit.h"
#include "platform/QtGrid.h"
#include "tests/race/RaceLoadTestSupport.h"
#include "tests/support/QtApp.h"

namespace {

// Stores small finished races in the fixture's database, runs the upset statistics window over
// them and reads the result from its grid. The simulate button checks the conditions, scans the
// races into records and groups them; the display filter and the key buttons then work on those
// records without another scan. Each test creates its window with new and ends by closing it and
// delivering the posted deletion, so the window is destroyed before the fixture is torn down.
class FormRoughRaceInfoTest : public race_test::RaceDbFixture {
 protected:
  void SetUp() override {
    EnsureQApplication();
    RaceDbFixture::SetUp();
  }
  // A finished race of three runners with payouts; the first three home are popularities a, b, c.
  void AddFinished(const std::string& course, int number, int a, int b, int c) {
    AddRace(course, number, 3);
    AddRunner(course, number, 1, {{"確定着順", 1}, {"単勝人気順", a}});
    AddRunner(course, number, 2, {{"確定着順", 2}, {"単勝人気順", b}});
    AddRunner(course, number, 3, {{"確定着順", 3}, {"単勝人気順", c}});
    // Each race gets the same win payout on horse 1, so the races differ only in the popularity of
    // the first three home.
    Insert(dm_->tblHR, {{"開催年月日", race_test::Ymd(2024, 6, 1)}, {"競馬場コード", course}, {"レース番号", number},
                        {"単勝払戻馬番1", "01"}, {"単勝払戻払戻金1", 300}});
  }
  // Maps the key in column 0 to the score in column 5, so scores can be compared whatever the row
  // order. Row 0 is the heading and is skipped.
  static std::map<std::string, std::string> Scores(const platform::Grid& g) {
    std::map<std::string, std::string> m;
    for (int r = 1; r < g.RowCount(); ++r) m[g.Cells(0, r)] = g.Cells(5, r);
    return m;
  }
};

}  // namespace

TEST_F(FormRoughRaceInfoTest, RegroupsWithoutANewScanAndTheDisplayFilterKeepsTheScores) {
  // Mean popularity of the first three: 2 at course 05, 5 in both races at 06 and 8 at 08.
  AddFinished("05", 1, 1, 2, 3);
  AddFinished("06", 1, 4, 5, 6);
  AddFinished("06", 2, 4, 5, 6);
  AddFinished("08", 1, 7, 8, 9);
  auto* w = new TfrmRoughRaceInfo;
  EXPECT_FALSE(w->btnFilter->isEnabled());
  w->edtYYYY1->setText("2024");
  w->edtYYYY2->setText("2024");
  w->radKey1->button(static_cast<int>(RoughKey1::JoCode))->setChecked(true);
  w->radKey2->button(static_cast<int>(RoughKey2::None))->setChecked(true);
  w->btnSimulate->click();
  ASSERT_EQ(w->Records().size(), 4u);
  EXPECT_TRUE(w->btnFilter->isEnabled());
  const platform::Grid& g = w->grdShukei->store();
  ASSERT_EQ(g.RowCount(), 4);
  EXPECT_EQ(g.Cells(0, 1), "08");  // the most upset course first
  EXPECT_EQ(g.Cells(4, 1), " 8.0");
  EXPECT_EQ(g.Cells(6, 2), "2");
  const auto all = Scores(g);
  // 06 lies exactly on the mean of 2, 5 and 8, which gives a score of 50.
  EXPECT_EQ(all.at("06"), "50.0");

  w->edtDispRaceCount->setText("2");
  w->btnFilter->click();
  // Only 06 has two races, so the heading and one row remain.
  ASSERT_EQ(g.RowCount(), 2);
  // Scores are worked out over all groups before filtering; taken over the visible rows alone, a
  // single group would have nothing to be compared with.
  EXPECT_EQ(Scores(g).at("06"), all.at("06"));

  // Another key regroups the same records: no second scan.
  w->radKey1->button(static_cast<int>(RoughKey1::None))->click();
  EXPECT_EQ(w->ScanCount(), 1);
  ASSERT_EQ(w->Groups().size(), 1u);
  EXPECT_EQ(w->Groups()[0].RaceCount, 4);
  EXPECT_EQ(g.ColWidths(1), 0);
  w->btnClearClick();
  EXPECT_EQ(g.RowCount(), 2);
  w->close();
  // Closing only posts the deletion, and without an event loop running nothing would deliver it.
  // The stored settings are read after the window is gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(config_->RRIYYYY1, "2024");
  // The key stored is the one selected at closing, not the course key of the first run.
  EXPECT_EQ(config_->RRIShukeiKey1Index, 0);
}

TEST_F(FormRoughRaceInfoTest, ConditionErrorsStopBeforeTheScan) {
  auto* w = new TfrmRoughRaceInfo;
  w->edtRaceNo2->setText("13");
  w->btnSimulate->click();
  ASSERT_FALSE(dialogs_->boxes().empty());
  EXPECT_EQ(dialogs_->boxes().back().text, "レースの値が不正です");
  // The refused box is emptied, so the second click gets past the race check and reaches the date
  // check.
  EXPECT_TRUE(w->edtRaceNo2->text().isEmpty());
  EXPECT_EQ(w->ScanCount(), 0);
  w->edtYYYY1->setText("2025");
  w->edtYYYY2->setText("2024");
  w->btnSimulate->click();
  EXPECT_EQ(dialogs_->boxes().back().text, "日付の値が不正です");
  EXPECT_EQ(w->ScanCount(), 0);
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Before the first run the grid is hidden: its room waits below the conditions, which stay at the
// top where the grid's showing finds them.
TEST_F(FormRoughRaceInfoTest, TheConditionsStayAtTheTopWhileTheGridIsHidden) {
  AddFinished("05", 1, 1, 2, 3);
  auto* w = new TfrmRoughRaceInfo;
  w->resize(w->sizeHint());
  w->show();
  // Positions mean something only once the layout has run, which takes the events posted by
  // showing the window.
  QCoreApplication::processEvents();
  ASSERT_FALSE(w->grdShukei->isVisible());
  // Measured from the window's own top edge, because a control's own position is relative to its
  // parent.
  const auto top = [w](QWidget* control) { return control->mapTo(w, QPoint()).y(); };
  const int dates = top(w->edtYYYY1), buttons = top(w->btnSimulate);
  EXPECT_LT(dates, 2 * w->edtYYYY1->height());
  EXPECT_GT(w->pnlGrid->height(), w->height() / 3);
  w->edtYYYY1->setText("2024");
  w->edtYYYY2->setText("2024");
  w->btnSimulate->click();
  QCoreApplication::processEvents();
  ASSERT_TRUE(w->grdShukei->isVisible());
  EXPECT_EQ(top(w->edtYYYY1), dates);
  EXPECT_EQ(top(w->btnSimulate), buttons);
  // The grid's geometry is given in its parent's coordinates, so equality with the panel's rect
  // means it fills the panel.
  EXPECT_EQ(w->grdShukei->geometry(), w->pnlGrid->rect());
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
