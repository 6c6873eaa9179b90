// The today's-trend window over stored races, with scripted boxes.

#include "statistics/FormTrend.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "core/UnitGeneralForms.h"
#include "platform/QtGrid.h"
#include "tests/race/RaceLoadTestSupport.h"
#include "tests/support/QtApp.h"
#include "tests/support/TestMainFrame.h"

namespace {

class FormTrendTest : public race_test::RaceDbFixture {
 protected:
  void SetUp() override {
    EnsureQApplication();
    RaceDbFixture::SetUp();
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (const auto& b : dialogs_->boxes()) texts.push_back(b.text);
    return texts;
  }
};

bool Shown(const std::vector<std::string>& boxes, const std::string& text) {
  return std::find(boxes.begin(), boxes.end(), text) != boxes.end();
}

}  // namespace

TEST_F(FormTrendTest, NoRaceTodayWarnsAndDisablesEveryCourseButton) {
  auto* w = new TfrmTrend;
  const auto boxes = Boxes();
  EXPECT_TRUE(Shown(boxes, "レース情報が見つかりませんでした"));
  // Without a data link the central live data of three days is asked for, each time refused.
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "JV-Linkがインストールされていません"), 3);
  for (QRadioButton* b : w->radJoJRA) {
    EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(b->isChecked());
  }
  for (QRadioButton* b : w->radJoNAR) EXPECT_FALSE(b->isEnabled());
  EXPECT_EQ(w->Area(), "JRA");
  EXPECT_TRUE(Shown(boxes, "該当するレースがありません"));
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(FormTrendTest, TodaysCourseIsTickedAndEveryConditionClickComputesAgain) {
  AddRace("05", 11, 3);
  for (int u = 1; u <= 3; ++u) AddRunner("05", 11, u);
  AddRace("09", 1, 2, {{"発走時刻", "1600"}});
  for (int u = 1; u <= 2; ++u) AddRunner("09", 1, u);
  auto* w = new TfrmTrend;
  EXPECT_EQ(w->TodayKeibajo(), (std::vector<std::string>{"05", "09"}));
  EXPECT_TRUE(w->radJoJRA[4]->isChecked());  // 東京, the earliest start
  EXPECT_TRUE(w->radJoJRA[4]->isEnabled());
  EXPECT_TRUE(w->radJoJRA[8]->isEnabled());
  EXPECT_FALSE(w->radJoJRA[5]->isEnabled());
  EXPECT_EQ(w->ComputeCount(), 1);
  EXPECT_EQ(w->grdSimulation->store().RowCount(), 4);  // header and three runners of Tokyo
  EXPECT_EQ(w->grdShukei[kTrendUmaban]->store().Cells(0, 1), "1");

  w->radJoJRA[8]->click();  // 阪神
  EXPECT_EQ(w->ComputeCount(), 2);
  EXPECT_FALSE(w->radJoJRA[4]->isChecked());
  EXPECT_EQ(w->grdSimulation->store().RowCount(), 3);
  // A close asked for while a computation lets messages through is refused.
  int asked = 0;
  dialogs_->SetOnProcessMessages([&] {
    ++asked;
    w->close();
  });
  w->btnSimulateClickSub();
  dialogs_->SetOnProcessMessages({});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_GT(asked, 0);
  ASSERT_EQ(frmTrend, w);
  w->chkBabaJotai[3]->click();
  EXPECT_EQ(w->ComputeCount(), 4);
  w->radTrackKubn->button(2)->click();  // ダート: the turf races go
  EXPECT_EQ(w->ComputeCount(), 5);
  EXPECT_EQ(w->grdSimulation->store().RowCount(), 1);

  for (QCheckBox* c : w->chkBabaJotai) c->setChecked(false);
  dialogs_->ClearBoxes();
  w->btnSimulateClickSub();
  EXPECT_TRUE(Shown(Boxes(), "対象となる馬場状態が一つも指定されていません"));
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(config_->TrendBabaJotai1);
  EXPECT_EQ(config_->TrendTrackKubunIndex, 2);
}

// In a frame narrower and lower than the window's design (a 1366-wide screen) the window takes
// the room there is and its close button stays within the frame's area.
TEST_F(FormTrendTest, FitsANarrowFrame) {
  TestMainFrame frame;
  QMdiArea* area = frame.FrameMdiArea();
  frame.FrameWindow()->resize(1346, 560);
  area->setGeometry(0, 0, 1346, 560);
  frame.FrameWindow()->show();
  QApplication::processEvents();
  TfrmTrend* w = ShowFrmTrend();
  ASSERT_NE(w, nullptr);
  QApplication::processEvents();
  QApplication::processEvents();
  QWidget* room = area->viewport();
  QWidget* sub = FrameWindowOf(w);
  EXPECT_LE(sub->width(), room->width());
  EXPECT_LE(sub->height(), room->height());
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
  for (QWidget* b : std::initializer_list<QWidget*>{w->btnClose, w->btnSimulate}) {
    const QRect at(b->mapTo(room, QPoint(0, 0)), b->size());
    EXPECT_TRUE(room->rect().contains(at)) << b->objectName().toStdString();
  }
  delete sub;
}
