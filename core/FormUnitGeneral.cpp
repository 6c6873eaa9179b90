#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/UnitGeneralForms.h"
#include "core/UnitMainFrame.h"

namespace {

// What stands between a tool window and its child window in the frame. A tool window is never
// laid out below what its layout needs: in a child window smaller than that (tiled, or sized so
// by the user) it keeps that size and scrolls, with scroll bars, instead of squeezing or cutting
// its controls. To the child window it stands for the tool window: its title, its size wish and
// its close are the tool window's.
class FrameScroller final : public QScrollArea {
 public:
  explicit FrameScroller(QWidget* window) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setWindowTitle(window->windowTitle());
    setWindowIcon(window->windowIcon());
    // From here on the scroll area watches the window, through eventFilter below.
    setWidget(window);
  }

  // The tool window's own wish, whole: a scroll area's would be cut to a few dozen lines.
  QSize sizeHint() const override { return widget() != nullptr ? widget()->sizeHint() : QScrollArea::sizeHint(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget()) {
      if (event->type() == QEvent::WindowTitleChange) setWindowTitle(widget()->windowTitle());
      // A window shown again brings back its hidden child window, as it does sitting in it directly.
      if (event->type() == QEvent::ShowToParent && parentWidget() != nullptr && parentWidget()->isHidden())
        parentWidget()->show();
    }
    return QScrollArea::eventFilter(watched, event);
  }
  // The child window closes only when the tool window agrees (a run under way keeps it open).
  void closeEvent(QCloseEvent* event) override { event->setAccepted(widget() == nullptr || widget()->close()); }
};

const FrameScroller* ScrollerOf(const QWidget* window) {
  const QWidget* viewport = window->parentWidget();
  const auto* scroller = viewport != nullptr ? dynamic_cast<const FrameScroller*>(viewport->parentWidget()) : nullptr;
  return scroller != nullptr && scroller->widget() == window ? scroller : nullptr;
}

}  // namespace

QMdiSubWindow* SubWindowOf(const QWidget* window) {
  if (window == nullptr) return nullptr;
  // A window put into a child window directly (as a test may) sits in it without the scroller.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()); sub != nullptr && sub->widget() == window)
    return sub;
  const FrameScroller* scroller = ScrollerOf(window);
  return scroller != nullptr ? qobject_cast<QMdiSubWindow*>(scroller->parentWidget()) : nullptr;
}

QWidget* FormOf(const QMdiSubWindow* sub) {
  QWidget* inner = sub->widget();
  const auto* scroller = dynamic_cast<const FrameScroller*>(inner);
  return scroller != nullptr ? scroller->widget() : inner;
}

QSize ShownSizeOf(const QWidget* window) {
  const FrameScroller* scroller = ScrollerOf(window);
  return scroller != nullptr ? scroller->size() : window->size();
}

bool IsFormOpen(const std::string& formName) {
  const QString name = QString::fromStdString(formName);
  const auto widgets = QApplication::allWidgets();
  for (const QWidget* w : widgets) {
    if (w->objectName() != name) continue;
    // Controls inside a form may share names with forms; only windows and the forms that sit
    // in the frame's child windows count.
    if (w->isWindow() || qobject_cast<const QMdiSubWindow*>(w) || SubWindowOf(w) != nullptr) return true;
  }
  return false;
}

void ShowInFrame(QWidget* window, bool maximized) {
  TMainFrame* frame = MainFrame();
  if (frame != nullptr && frame->FrameMdiArea() != nullptr) {
    QMdiArea* area = frame->FrameMdiArea();
    QMdiSubWindow* sub = area->addSubWindow(new FrameScroller(window));
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->move(0, 0);
    maximized ? sub->showMaximized() : sub->show();
    // A kept or designed size larger than the frame's area would put the window's far edge (and
    // its buttons) beyond it: the child window takes the room there is, and the window scrolls
    // in it where its layout needs more.
    if (!maximized && area->isVisible()) {
      const QSize room = sub->size().boundedTo(area->viewport()->size());
      if (room != sub->size()) sub->resize(room);
    }
  } else {
    maximized ? window->showMaximized() : window->show();
  }
}

void RaiseInFrame(QWidget* window) {
  window->show();
  if (QMdiSubWindow* sub = SubWindowOf(window)) sub->raise();
  window->raise();
}

QWidget* FrameWindowOf(QWidget* window) {
  QMdiSubWindow* sub = SubWindowOf(window);
  return sub != nullptr ? static_cast<QWidget*>(sub) : window;
}

QSize WithinFrameArea(const QWidget* window, QSize wanted) {
  const QMdiSubWindow* sub = SubWindowOf(window);
  if (sub == nullptr || sub->mdiArea() == nullptr || !sub->mdiArea()->isVisible()) return wanted;
  const QMargins frame = sub->contentsMargins();
  const QSize room = sub->mdiArea()->viewport()->size() -
                     QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
  return wanted.boundedTo(room.expandedTo(window->minimumSizeHint()));
}

void CompactRows(QWidget* root, bool groupsOnly) {
  for (QLayout* layout : root->findChildren<QLayout*>()) {
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
      grid->setVerticalSpacing(2);
    } else if (auto* box = qobject_cast<QBoxLayout*>(layout);
               box != nullptr && (box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop)) {
      box->setSpacing(3);
    }
    if (layout->parent() == layout->parentWidget() &&
        (!groupsOnly || qobject_cast<QGroupBox*>(layout->parentWidget()) != nullptr)) {
      const QMargins m = layout->contentsMargins();
      layout->setContentsMargins(std::min(m.left(), 6), std::min(m.top(), 4), std::min(m.right(), 6), std::min(m.bottom(), 4));
    }
  }
}

void NoteChildWindowClosing(QWidget* window, const std::string& caption) {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(caption, "終了");
  if (Config != nullptr) Config->ChildFormMaximize = FrameWindowOf(window)->isMaximized();
}
