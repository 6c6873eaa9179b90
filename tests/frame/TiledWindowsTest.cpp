// Tool windows tiled in a small frame keep their layout: a window is never laid out below what
// its layout needs, and where its child window is smaller it scrolls there, every control within
// reach; the window list, closing and the size kept at closing go on as before.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/UnitGeneralForms.h"
#include "frame/FormMain.h"
#include "platform/ProgramFolder.h"
#include "racecard/FormDenma.h"
#include "statistics/FormTrend.h"
#include "tests/race/RaceLoadTestSupport.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScopedEnv.h"
#include "voting/FormShushiKanri.h"

namespace {

using race_test::Ymd;

// What a layout would give a widget at the least: its minimum size hint (its size hint where its
// policy lets it shrink no further), unless a smaller minimum was set on purpose, so that the
// widget gives way (a long title cut rather than widening the window).
QSize Wanted(const QWidget& w) {
  const QSizePolicy policy = w.sizePolicy();
  const auto least = [](QSizePolicy::Policy p, int hint, int minHint, int set) {
    if (set > 0) return set;
    if (p == QSizePolicy::Ignored) return 0;
    return (p & QSizePolicy::ShrinkFlag) != 0 ? minHint : std::max(hint, minHint);
  };
  return {least(policy.horizontalPolicy(), w.sizeHint().width(), w.minimumSizeHint().width(), w.minimumWidth()),
          least(policy.verticalPolicy(), w.sizeHint().height(), w.minimumSizeHint().height(), w.minimumHeight())};
}

// The shown controls of the window that its layouts squeeze below their least size, one line
// each. What a grid or a scrolling row holds inside is its own to lay out, and scrolls there; a
// panel held smaller on purpose (one closed to no height) hides what it holds.
std::vector<std::string> Squeezed(QWidget& form) {
  const auto heldSmaller = [](const QWidget& w) { return Wanted(w) != Wanted(w).boundedTo(w.maximumSize()); };
  std::vector<std::string> squeezed;
  for (QWidget* w : form.findChildren<QWidget*>()) {
    if (!w->isVisible() || !w->testAttribute(Qt::WA_LaidOut)) continue;
    bool inner = false;
    for (QWidget* p = w->parentWidget(); p != &form && !inner; p = p->parentWidget())
      inner = qobject_cast<QAbstractScrollArea*>(p) != nullptr || heldSmaller(*p);
    const QSize least = Wanted(*w).boundedTo(w->maximumSize());
    if (inner || (w->width() >= least.width() && w->height() >= least.height())) continue;
    squeezed.push_back(form.objectName().toStdString() + " / " + w->metaObject()->className() + " " +
                       w->objectName().toStdString() + ": " + std::to_string(w->width()) + "x" +
                       std::to_string(w->height()) + ", needs " + std::to_string(least.width()) + "x" +
                       std::to_string(least.height()));
  }
  return squeezed;
}

// The main frame, small, over a race database holding the day's race: the race card shows a
// whole card.
class TiledWindows : public race_test::RaceDbFixture {
 protected:
  void SetUp() override {
    EnsureQApplication();
    race_test::RaceDbFixture::SetUp();
    configHome_.emplace("XDG_CONFIG_HOME", (tmp_.path() / "config").string());
    platform::SetProgramFolder(tmp_.path());
    AddRace("05", 1, 12, {{"発走時刻", "1000"}, {"競走名略称10文字", "未勝利"}});
    for (int h = 1; h <= 12; ++h) AddRunner("05", 1, h);
    Config->ChildFormMaximize = true;
    frm = std::make_unique<TfrmMain>();
    // The two windows side by side, or one above the other, get less than the race card needs.
    frm->resize(900, 560);
    frm->show();
    Settle();
  }
  void TearDown() override {
    // The windows go while the settings they save on closing still stand.
    frm->FrameMdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frm.reset();
    platform::SetProgramFolder({});
    configHome_.reset();
    race_test::RaceDbFixture::TearDown();
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // The scroll area a tool window shows in, between it and its child window.
  static QScrollArea* ScrollerOf(QWidget* form) {
    QMdiSubWindow* sub = SubWindowOf(form);
    auto* scroller = sub != nullptr ? sub->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return scroller != nullptr && scroller->widget() == form ? scroller : nullptr;
  }

  platform::ScopedScriptedDialogs dialogs_;
  std::unique_ptr<TfrmMain> frm;

 private:
  std::optional<ScopedEnv> configHome_;
};

TEST_F(TiledWindows, KeepTheirLayoutAndScrollToEveryControl) {
  frm->actDenma->trigger();
  frm->actTrend->trigger();
  Settle();
  ASSERT_NE(frmDenma, nullptr);
  ASSERT_NE(frmTrend, nullptr);
  ASSERT_TRUE(frmDenma->btnClose->isVisibleTo(frmDenma)) << "the race card shows no race";
  struct Shown {
    QWidget* form;
    QPushButton* farthest;  // the close button, at the window's right end
  };
  const Shown windows[] = {{frmDenma, frmDenma->btnClose}, {frmTrend, frmTrend->btnClose}};
  struct Tiling {
    QAction* command;
    Qt::Orientation scrolled;  // the way the race card's share is smaller than it needs
  };
  for (const Tiling& tiling : {Tiling{frm->mnuTileVertical, Qt::Horizontal}, Tiling{frm->mnuTileHorizontal, Qt::Vertical}}) {
    SCOPED_TRACE(tiling.command->objectName().toStdString());
    tiling.command->trigger();
    Settle();
    const QRect room = frm->FrameMdiArea()->viewport()->rect();
    for (const Shown& shown : windows) {
      SCOPED_TRACE(shown.form->objectName().toStdString());
      QMdiSubWindow* sub = SubWindowOf(shown.form);
      ASSERT_NE(sub, nullptr);
      EXPECT_FALSE(sub->isMaximized());
      EXPECT_TRUE(room.contains(sub->geometry()));
      for (const std::string& s : Squeezed(*shown.form)) ADD_FAILURE() << s;
      QScrollArea* scroller = ScrollerOf(shown.form);
      ASSERT_NE(scroller, nullptr);
      const QSize need = shown.form->minimumSizeHint();
      const QSize view = scroller->viewport()->size();
      // The window takes the room it is given, and never less than its layout needs.
      EXPECT_EQ(shown.form->width(), std::max(need.width(), view.width()));
      EXPECT_EQ(shown.form->height(), std::max(need.height(), view.height()));
      EXPECT_EQ(scroller->horizontalScrollBar()->isVisible(), need.width() > view.width());
      EXPECT_EQ(scroller->verticalScrollBar()->isVisible(), need.height() > view.height());
      // Scrolled to, the close button shows whole.
      scroller->ensureWidgetVisible(shown.farthest, 0, 0);
      const QRect at(shown.farthest->mapTo(scroller->viewport(), QPoint(0, 0)), shown.farthest->size());
      EXPECT_TRUE(scroller->viewport()->rect().contains(at));
    }
    // Else the case would show nothing of the scrolling.
    const QScrollArea* card = ScrollerOf(frmDenma);
    EXPECT_TRUE((tiling.scrolled == Qt::Horizontal ? card->horizontalScrollBar() : card->verticalScrollBar())->isVisible());
  }

  // The window list names both; the child window's close box closes the window with it.
  emit frm->mnuMainWindow->aboutToShow();
  std::vector<std::string> listed;
  for (QAction* a : frm->mnuMainWindow->actions()) listed.push_back(a->text().toStdString());
  EXPECT_NE(std::find(listed.begin(), listed.end(), "&1 出馬表"), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), "&2 本日の傾向"), listed.end());
  FrameWindowOf(frmTrend)->close();
  FrameWindowOf(frmDenma)->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmTrend, nullptr);
  EXPECT_EQ(frmDenma, nullptr);
  EXPECT_TRUE(frm->FrameMdiArea()->subWindowList().isEmpty());
}

// A window closed while it scrolls in a smaller child window keeps the size it was shown at,
// which is the size it opens with next time.
TEST_F(TiledWindows, WindowClosedWhileItScrollsKeepsTheSizeShown) {
  Config->ChildFormMaximize = false;
  frm->actShushiKanriShow->trigger();
  frm->actTrend->trigger();
  frm->mnuTileVertical->trigger();
  Settle();
  ASSERT_NE(frmShushiKanri, nullptr);
  QScrollArea* scroller = ScrollerOf(frmShushiKanri);
  ASSERT_NE(scroller, nullptr);
  const QSize shown = scroller->size();
  ASSERT_LT(shown.width(), frmShushiKanri->width());
  FrameWindowOf(frmShushiKanri)->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmShushiKanri, nullptr);
  EXPECT_EQ(Config->FormShushiKanriWidth, shown.width());
  EXPECT_EQ(Config->FormShushiKanriHeight, shown.height());
  frm->actShushiKanriShow->trigger();
  Settle();
  ASSERT_NE(frmShushiKanri, nullptr);
  EXPECT_EQ(ScrollerOf(frmShushiKanri)->size(), shown);
}

}  // namespace
