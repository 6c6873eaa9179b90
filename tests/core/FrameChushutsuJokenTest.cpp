/*
 * Checks a frame with two odds boxes that act as the inclusive lower and upper limits of a filter.
 * IsOddsInRange reads the texts as they stand, CheckOddsRange refuses a reversed pair, and leaving
 * a box or typing in it has checks of its own. The range cases need no window, but the focus tests
 * need a shown and activated host with a second widget to move to.
 */
#include "core/FrameChushutsuJoken.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/RightEdit.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/QtApp.h"

namespace {

// The limits are texts because the boxes are read as typed, including empty and non-numeric input.
struct RangeCase {
  const char* lower;
  const char* upper;
  double odds;
  bool inRange;
};

class FrameChushutsuJokenRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(FrameChushutsuJokenRange, IsOddsInRange) {
  EnsureQApplication();
  const RangeCase& c = GetParam();
  TfraChushutsuJoken fra;
  fra.edtOdds1->setText(c.lower);
  fra.edtOdds2->setText(c.upper);
  EXPECT_EQ(fra.IsOddsInRange(c.odds), c.inRange)
      << "[" << c.lower << "," << c.upper << "] " << c.odds;
}

// Odds are compared at four decimals: 3.50001 counts as 3.5000 and passes an upper limit of 3.5,
// while 3.5001 does not. Odds that come to zero at that precision, such as 0.00001, are out of
// range even when neither box sets a limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameChushutsuJokenRange,
    ::testing::Values(RangeCase{"", "", 0.0, false}, RangeCase{"", "", 0.00001, false},
                      RangeCase{"", "", 1.1, true}, RangeCase{"", "", 9999999.0, true},
                      RangeCase{"5", "", 4.9, false}, RangeCase{"5", "", 5.0, true},
                      RangeCase{"", "10", 10.0, true}, RangeCase{"", "10", 10.1, false},
                      RangeCase{"2.5", "3.5", 2.5, true}, RangeCase{"2.5", "3.5", 3.5, true},
                      RangeCase{"2.5", "3.5", 3.50001, true},  // equal to four decimals
                      RangeCase{"2.5", "3.5", 3.5001, false},
                      RangeCase{"0.3", "", 0.1 + 0.2, true},  // 0.30000000000000004
                      RangeCase{"abc", "x", 1.5, true},       // not numbers: no limits
                      RangeCase{"5", "5", 5.0, true}));

class FrameChushutsuJoken : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQApplication();
    // host_ becomes the parent of the layout, the frame and the button and deletes them, so the
    // raw pointers must not be deleted here.
    auto* layout = new QVBoxLayout(&host_);
    fra_ = new TfraChushutsuJoken(&host_);
    other_ = new QPushButton("other", &host_);
    layout->addWidget(fra_);
    layout->addWidget(other_);
    host_.show();
    // Keyboard focus is given only within an active window, so the host is activated and the
    // pending events are run before a test moves the focus.
    host_.activateWindow();
    QApplication::processEvents();
  }
  // The box must hold the focus first, or moving to other_ would send it no focus-out event.
  // Events are run after each move so that a focus the frame takes back has settled before the
  // test looks.
  void Leave(QLineEdit* edit) {
    edit->setFocus();
    QApplication::processEvents();
    other_->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
  }
  platform::ScopedScriptedDialogs dialogs_;
  QWidget host_;
  TfraChushutsuJoken* fra_ = nullptr;
  QPushButton* other_ = nullptr;
};

TEST_F(FrameChushutsuJoken, CheckOddsRange) {
  fra_->edtOdds1->setText("10");
  fra_->edtOdds2->setText("5");
  // A lower limit of 10 above an upper limit of 5 gives -900, one warning and the focus on the
  // lower box.
  EXPECT_EQ(fra_->CheckOddsRange(), -900);
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "オッズの範囲指定が不正です");
  EXPECT_EQ(dialogs_->boxes()[0].icon, platform::MsgIcon::Warning);
  EXPECT_EQ(QApplication::focusWidget(), fra_->edtOdds1);

  dialogs_->ClearBoxes();
  fra_->edtOdds2->clear();
  // An empty box sets no limit, so neither half-filled pair can be reversed; equal limits are
  // allowed too.
  EXPECT_EQ(fra_->CheckOddsRange(), 0);
  fra_->edtOdds1->setText("5");
  fra_->edtOdds2->setText("5");
  EXPECT_EQ(fra_->CheckOddsRange(), 0);
  fra_->edtOdds1->clear();
  fra_->edtOdds2->setText("1");
  EXPECT_EQ(fra_->CheckOddsRange(), 0);
  EXPECT_TRUE(dialogs_->boxes().empty());
}

TEST_F(FrameChushutsuJoken, LeavingAnOddsBoxBelowOneWarnsEmptiesAndKeepsTheFocus) {
  // setText does not pass through the key filter, so it can place values that only the check on
  // leaving will catch.
  fra_->edtOdds2->setText("0.5");
  Leave(fra_->edtOdds2);
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "オッズの値が不正です");
  EXPECT_EQ(fra_->edtOdds2->text(), "");
  EXPECT_EQ(QApplication::focusWidget(), fra_->edtOdds2);

  dialogs_->ClearBoxes();
  Leave(fra_->edtOdds2);  // empty: nothing
  fra_->edtOdds1->setText("1");
  Leave(fra_->edtOdds1);  // one is allowed
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_EQ(fra_->edtOdds1->text(), "1");

  // Here a text that is no number is refused as being below one, whereas IsOddsInRange treats such
  // a text as no limit.
  fra_->edtOdds1->setText(".");  // not a number counts as 0
  Leave(fra_->edtOdds1);
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(fra_->edtOdds1->text(), "");
}

TEST_F(FrameChushutsuJoken, BoxesAreRightAlignedShortAndTakeOnlyOddsKeys) {
  EXPECT_TRUE(fra_->edtOdds1->alignment() & Qt::AlignRight);
  EXPECT_EQ(fra_->edtOdds2->maxLength(), 6);
  // The events go straight to the box, so no focus is needed. Had the minus been let through, the
  // text would read "-7".
  QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, "-");
  QCoreApplication::sendEvent(fra_->edtOdds1, &minus);
  QKeyEvent seven(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
  QCoreApplication::sendEvent(fra_->edtOdds1, &seven);
  EXPECT_EQ(fra_->edtOdds1->text(), "7");
  fra_->Clear();
  EXPECT_EQ(fra_->edtOdds1->text(), "");
  EXPECT_EQ(fra_->edtOdds2->text(), "");
}

}  // namespace
