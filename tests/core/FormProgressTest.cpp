/*
 * Exercises the progress window as a long operation uses it: Start shows it with an optional bar
 * and Cancel button, the caller steps the bar and polls IsCanceled(), and close() hides it. One
 * window object serves several runs, so many tests call Start twice to see what is reset and what
 * carries over. The window's timer switches between an arrow over the window and an hourglass
 * elsewhere; tests call its handler by hand and read the hourglass count from the scripted dialogs
 * and the arrow from Qt.
 */
#include "core/FormProgress.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/ScriptedDialogService.h"
#include "tests/support/QtApp.h"

namespace {

// Notes the window's outer rectangle at the moment it is shown.
struct ShowRecorder : QObject {
  QRect frame;
  // Returning false lets the event go on to the window, so recording does not change how it is
  // shown.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) frame = static_cast<QWidget*>(watched)->frameGeometry();
    return false;
  }
};

// Gives the progress window a visible owner of known size, which the centring test needs.
class FormProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQApplication();
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
  }
  void TearDown() override {
    // Closing stops the timer and gives back the cursor it took. Override cursors belong to the
    // application, so one left on the stack would leak into the next test.
    frm.close();
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  }

  platform::ScopedScriptedDialogs dialogs;
  QMainWindow owner;
  // Must be declared after owner. Members are destroyed in reverse, so this child leaves its
  // parent first; otherwise the owner's destructor would try to delete an object that is not on
  // the heap.
  TfrmProgress frm{&owner};
};

TEST_F(FormProgressTest, DesignState) {
  EXPECT_EQ(frm.windowTitle().toStdString(), "処理中");
  EXPECT_EQ(frm.size(), QSize(284, 135));
  EXPECT_TRUE(frm.windowFlags() & Qt::Tool);
  EXPECT_EQ(frm.parentWidget(), &owner);
  EXPECT_EQ(frm.lblMessage1->text().toStdString(), "しばらくお待ち下さい");
  EXPECT_TRUE(frm.lblMessage1->font().bold());
  EXPECT_EQ(frm.lblMessage1->font().pixelSize(), 16);
  EXPECT_TRUE(frm.lblMessage1->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(frm.lblMessage2->isHidden());
  EXPECT_EQ(frm.btnCancel->text().toStdString(), "キャンセル");
  EXPECT_EQ(frm.timProgress->interval(), 500);
  EXPECT_FALSE(frm.timProgress->isActive());
}

// The message sits at 52 when it is alone and moves up to 28 as soon as a bar or a button needs
// the room below.
struct StartCase {
  bool showBar;
  bool showCancel;
  int messageTop;
};

class FormProgressStartTest : public FormProgressTest,
                              public ::testing::WithParamInterface<StartCase> {};

TEST_P(FormProgressStartTest, PlacesMessageAndShowsControls) {
  const StartCase c = GetParam();
  frm.Start("データ取込中", c.showBar, c.showCancel);
  EXPECT_TRUE(frm.isVisible());
  // The window does not block: Start returns and the caller's work continues.
  EXPECT_FALSE(frm.isModal());
  EXPECT_EQ(frm.lblMessage1->text().toStdString(), "データ取込中");
  EXPECT_EQ(frm.lblMessage1->y(), c.messageTop);
  EXPECT_EQ(frm.prbProgressBar->isVisible(), c.showBar);
  EXPECT_EQ(frm.btnCancel->isVisible(), c.showCancel);
  // The timer depends on the Cancel button, not on the bar.
  EXPECT_EQ(frm.timProgress->isActive(), c.showCancel);
  EXPECT_EQ(frm.prbProgressBar->value(), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FormProgressStartTest,
                         ::testing::Values(StartCase{false, false, 52}, StartCase{true, false, 28},
                                           StartCase{false, true, 28}, StartCase{true, true, 28}));

// Starts again without closing, so Start itself has to take back the layout and the timer of the
// previous run.
TEST_F(FormProgressTest, RestartWithFewerControlsMovesMessageDownAndStopsTimer) {
  frm.Start("a", true, true);
  frm.Start("b", false, false);
  EXPECT_EQ(frm.lblMessage1->y(), 52);
  EXPECT_FALSE(frm.prbProgressBar->isVisible());
  EXPECT_FALSE(frm.btnCancel->isVisible());
  EXPECT_FALSE(frm.timProgress->isActive());
}

TEST_F(FormProgressTest, StartIsCentredOnTheOwner) {
  frm.Start("a", false, false);
  const QPoint ownerCentre = owner.frameGeometry().center();
  const QPoint centre = frm.frameGeometry().center();
  // Within the width of a window frame.
  EXPECT_LE(std::abs(ownerCentre.x() - centre.x()), 4);
  EXPECT_LE(std::abs(ownerCentre.y() - centre.y()), 4);
}

// SetMax brings up the bar even though Start hid it. StepBy is relative (1 + 3 gives 4) and
// SetPosition absolute. The next Start resets the value but keeps the maximum of 10.
TEST_F(FormProgressTest, BarSteps) {
  frm.Start("a", false, false);
  frm.SetMax(10);
  EXPECT_TRUE(frm.prbProgressBar->isVisible());
  EXPECT_EQ(frm.prbProgressBar->maximum(), 10);
  EXPECT_EQ(frm.prbProgressBar->value(), 0);
  frm.StepBy(1);
  frm.StepBy(3);
  EXPECT_EQ(frm.prbProgressBar->value(), 4);
  frm.SetPosition(9);
  EXPECT_EQ(frm.prbProgressBar->value(), 9);
  // A new run starts the bar again from nothing.
  frm.Start("b", true, false);
  EXPECT_EQ(frm.prbProgressBar->value(), 0);
  EXPECT_EQ(frm.prbProgressBar->maximum(), 10);
}

// Cancel is a request: the window stays open and its timer runs on until the caller notices the
// flag and closes.
TEST_F(FormProgressTest, CancelSetsTheFlagOnlyAndNextStartClearsIt) {
  frm.Start("a", true, true);
  EXPECT_FALSE(frm.IsCanceled());
  frm.btnCancel->click();
  EXPECT_TRUE(frm.IsCanceled());
  EXPECT_TRUE(frm.isVisible());
  EXPECT_TRUE(frm.timProgress->isActive());
  // The flag stays until the next run, even across Close.
  frm.close();
  EXPECT_TRUE(frm.IsCanceled());
  frm.Start("b", true, true);
  EXPECT_FALSE(frm.IsCanceled());
}

TEST_F(FormProgressTest, LoopSeesCancelPressedWhileLettingMessagesThrough) {
  frm.Start("a", true, true);
  frm.SetMax(100);
  int steps = 0;
  // The hook stands in for a user. It clicks while messages are processed in the fifth pass, after
  // the bar has moved to 5, so the loop condition ends the work before a sixth step.
  dialogs->SetOnProcessMessages([&] {
    if (steps == 5) frm.btnCancel->click();
  });
  while (steps < 100 && !frm.IsCanceled()) {
    frm.StepBy(1);
    ++steps;
    platform::ProcessMessages();
  }
  EXPECT_EQ(steps, 5);
  EXPECT_EQ(frm.prbProgressBar->value(), 5);
  frm.close();
  EXPECT_FALSE(frm.isVisible());
}

// Start replaces the first message but leaves the second, so a caller that wants it empty has to
// clear it.
TEST_F(FormProgressTest, SecondMessageSurvivesTheNextRunUntilCleared) {
  frm.Start("a", false, false);
  frm.SetMessage2("3 / 10 件");
  EXPECT_TRUE(frm.lblMessage2->isVisible());
  frm.close();
  frm.Start("b", false, false);
  EXPECT_TRUE(frm.lblMessage2->isVisible());
  EXPECT_EQ(frm.lblMessage2->text().toStdString(), "3 / 10 件");
  frm.SetMessage2("");
  EXPECT_TRUE(frm.lblMessage2->text().isEmpty());
}

TEST_F(FormProgressTest, CloseStopsTheTimerAndHides) {
  frm.Start("a", false, true);
  ASSERT_TRUE(frm.timProgress->isActive());
  frm.close();
  EXPECT_FALSE(frm.isVisible());
  EXPECT_FALSE(frm.timProgress->isActive());
}

TEST_F(FormProgressTest, CursorIsArrowOverTheWindowAndHourglassElsewhere) {
  // The rectangle as the window saw itself when shown (some platforms settle the frame later).
  ShowRecorder shown;
  frm.installEventFilter(&shown);
  frm.Start("a", true, true);
  const QRect r = shown.frame;

  QCursor::setPos(r.center());
  // Some platforms ignore setPos; without a movable pointer the checks below would mean nothing.
  if (QCursor::pos() != r.center()) GTEST_SKIP() << "pointer cannot be placed on this platform";
  frm.timProgressTimer();
  EXPECT_EQ(dialogs->waitDepth(), 0);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);

  // Outside the window, one pixel past its right edge.
  QCursor::setPos(r.left() + r.width() + 1, r.center().y());
  // The border is wider than QRect::right() suggests. With left 100 and width 300, right() is 399,
  // yet x = 400 still counts as inside and 401 is the first position outside.
  frm.timProgressTimer();
  EXPECT_EQ(dialogs->waitDepth(), 1);
  // The hourglass goes through the dialog service and not through Qt, so once the arrow is removed
  // Qt holds no override.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  frm.timProgressTimer();
  EXPECT_EQ(dialogs->waitDepth(), 1) << "repeated ticks must not stack hourglasses";

  // The border counts as inside.
  QCursor::setPos(r.left() + r.width(), r.top() + r.height());
  frm.timProgressTimer();
  EXPECT_EQ(dialogs->waitDepth(), 0);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);

  // The left side has no extra pixel: one less than left is already outside.
  QCursor::setPos(r.left() - 1, r.top());
  frm.timProgressTimer();
  EXPECT_EQ(dialogs->waitDepth(), 1);
}

// Closes once with the hourglass taken and once with the arrow, since each is released in a
// different way.
TEST_F(FormProgressTest, CloseReleasesTheCursorTheTimerTook) {
  frm.Start("a", false, true);
  const QRect r = frm.frameGeometry();
  QCursor::setPos(r.right() + 50, r.bottom() + 50);
  if (QCursor::pos() != QPoint(r.right() + 50, r.bottom() + 50)) GTEST_SKIP() << "pointer cannot be placed";
  frm.timProgressTimer();
  ASSERT_EQ(dialogs->waitDepth(), 1);
  frm.close();
  EXPECT_EQ(dialogs->waitDepth(), 0);

  frm.Start("b", false, true);
  QCursor::setPos(r.center());
  frm.timProgressTimer();
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  frm.close();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A caller often holds an hourglass of its own. The timer must put its arrow above it and, on
// close, remove just what it added, so the count stays at 1 throughout.
TEST_F(FormProgressTest, ArrowGoesAboveTheOperationsOwnHourglass) {
  platform::WaitCursor busy;
  frm.Start("a", false, true);
  const QRect r = frm.frameGeometry();
  QCursor::setPos(r.center());
  if (QCursor::pos() != r.center()) GTEST_SKIP() << "pointer cannot be placed";
  frm.timProgressTimer();
  EXPECT_EQ(dialogs->waitDepth(), 1);  // the operation's, untouched
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
  frm.close();
  EXPECT_EQ(dialogs->waitDepth(), 1);
}

}  // namespace
