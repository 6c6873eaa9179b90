/*
 * Checks the dialog for picking several racecourses against the condition that
 * CurrentAutoHandleJoken points to. Each test loads a condition line, calls SetupForArea to show
 * and tick the boxes of an area, then clicks buttons and reads the course list back from the
 * condition. The list is a plain run of two-digit course codes.
 */
#include "autobet/FormFukusuJoSentaku.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>

#include "autobet/ClassAutoHandleJoken.h"
#include "core/ClassConfig.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/QtApp.h"

namespace {

class FukusuJoDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQApplication();
    CurrentAutoHandleJoken = &joken_;
  }
  // The condition dies with the fixture, so the global pointer must not outlive it.
  void TearDown() override { CurrentAutoHandleJoken = nullptr; }

  // The condition as the editor holds it after loading a line of this area and course list.
  void Load(int area, const char* courses) {
    std::vector<std::string> items(kAutoHandleJokenItems);
    items[2] = std::to_string(area);
    items[3] = courses;
    joken_.LoadFromLine(JoinCommaText(items));
  }
  // Joins the ticked codes in the fixed order below, counting boxes in hidden groups too.
  std::string Ticked() const {
    std::string out;
    for (const char* code : {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "30", "35", "36", "42",
                             "43", "44", "45", "46", "47", "48", "50", "51", "54", "55", "83"}) {
      if (d_.CourseBox(code)->isChecked()) out += code;
    }
    return out;
  }

  TAutoHandleJoken joken_;
  platform::ScopedScriptedDialogs dialogs_;
  TfrmFukusuJoSentaku d_;
};

TEST_F(FukusuJoDialogTest, Nankan) {
  EXPECT_EQ(d_.windowTitle(), QStringLiteral("競馬場　複数選択"));
  // A course list of "0" stands for every course of the area, here expanded to 42, 43, 44 and 45.
  Load(2, "0");
  d_.SetupForArea(2);
  // The dialog is never shown, so isVisible would be false for every group; isVisibleTo asks only
  // about the group's own state.
  EXPECT_TRUE(d_.grbNankan->isVisibleTo(&d_));
  EXPECT_FALSE(d_.grbJRA->isVisibleTo(&d_));
  EXPECT_FALSE(d_.grbNotNankan->isVisibleTo(&d_));
  EXPECT_EQ(Ticked(), "42434445");
  d_.btnOK->click();
  EXPECT_EQ(d_.result(), QDialog::Accepted);
  EXPECT_EQ(joken_.FukusuJo, "42434445");
  EXPECT_EQ(joken_.GetKeibajoNames(), "*");
}

TEST_F(FukusuJoDialogTest, CentralCoursesOfTheList) {
  Load(0, "0105");
  d_.SetupForArea(0);
  EXPECT_TRUE(d_.grbJRA->isVisibleTo(&d_));
  EXPECT_EQ(Ticked(), "0105");
  d_.btnOK->click();
  EXPECT_EQ(joken_.FukusuJo, "0105");
}

TEST_F(FukusuJoDialogTest, AreaChangedInTheEditor) {
  Load(0, "0105");
  d_.SetupForArea(2);
  EXPECT_EQ(Ticked(), "010542434445");  // 札幌 and 東京 stay ticked, hidden
  // Only the boxes of the area set up are stored, so the hidden 01 and 05 drop out.
  d_.btnOK->click();
  EXPECT_EQ(joken_.FukusuJo, "42434445");
}

TEST_F(FukusuJoDialogTest, AllLocalClearedThenTwoTicked) {
  Load(1, "0");
  d_.SetupForArea(1);
  EXPECT_TRUE(d_.grbNankan->isVisibleTo(&d_));
  EXPECT_TRUE(d_.grbNotNankan->isVisibleTo(&d_));
  d_.btnCheckClear->click();
  EXPECT_EQ(Ticked(), "");
  // Ticked in reverse on purpose: the stored list follows code order, 4455, not click order.
  d_.CourseBox("55")->setChecked(true);
  d_.CourseBox("44")->setChecked(true);
  d_.btnOK->click();
  EXPECT_EQ(joken_.FukusuJo, "4455");
}

TEST_F(FukusuJoDialogTest, NothingTickedStaysOpen) {
  Load(3, "0");
  d_.SetupForArea(3);
  d_.btnCheckClear->click();
  d_.CourseBox("01")->setChecked(true);  // another group's box does not count
  d_.btnOK->click();
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "どれか１つはチェックをしてください。");
  EXPECT_NE(d_.result(), QDialog::Accepted);
  EXPECT_TRUE(d_.btnOK->isEnabled());
  // The refused OK leaves the condition as loaded, with "0" already expanded to the area's eleven
  // courses.
  EXPECT_EQ(joken_.FukusuJo, "3035364647485051545583");
  // キャンセル, then the editor stores the ticks: an empty list, every course when read again.
  d_.btnCancel->click();
  d_.StoreToJoken();
  EXPECT_EQ(joken_.FukusuJo, "");
  joken_.LoadFromLine(joken_.SaveToLine());
  EXPECT_EQ(joken_.FukusuJo, "3035364647485051545583");
  // Ticks the area's own boxes and leaves others alone, so 01 from above still leads the list.
  d_.btnCheckALL->click();
  EXPECT_EQ(Ticked(), "013035364647485051545583");
}

}  // namespace
