#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include <algorithm>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/UnitGeneralForms.h"
#include "core/UnitMainFrame.h"

bool IsFormOpen(const std::string& formName) {
  const QString name = QString::fromStdString(formName);
  const auto widgets = QApplication::allWidgets();
  for (const QWidget* w : widgets) {
    if (w->objectName() != name) continue;
    // Controls inside a form may share names with forms; only windows and the forms that sit
    // in the frame's child windows count.
    if (w->isWindow() || qobject_cast<const QMdiSubWindow*>(w) ||
        qobject_cast<const QMdiSubWindow*>(w->parentWidget())) {
      return true;
    }
  }
  return false;
}

void ShowInFrame(QWidget* window, bool maximized) {
  TMainFrame* frame = MainFrame();
  if (frame != nullptr && frame->FrameMdiArea() != nullptr) {
    QMdiSubWindow* sub = frame->FrameMdiArea()->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->move(0, 0);
    maximized ? sub->showMaximized() : sub->show();
    // A kept or designed size larger than the frame's area would put the window's far edge (and
    // its buttons) beyond it: the window takes the room there is, as far as its layout allows.
    const QMdiArea* area = frame->FrameMdiArea();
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
  if (QWidget* sub = window->parentWidget()) sub->raise();
  window->raise();
}

QWidget* FrameWindowOf(QWidget* window) {
  QWidget* parent = window->parentWidget();
  return qobject_cast<QMdiSubWindow*>(parent) != nullptr ? parent : window;
}

QSize WithinFrameArea(const QWidget* window, QSize wanted) {
  const auto* sub = qobject_cast<const QMdiSubWindow*>(window->parentWidget());
  if (sub == nullptr || sub->mdiArea() == nullptr || !sub->mdiArea()->isVisible()) return wanted;
  const QMargins frame = sub->contentsMargins();
  const QSize room = sub->mdiArea()->viewport()->size() -
                     QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
  return wanted.boundedTo(room.expandedTo(window->minimumSizeHint()));
}

void CompactRows(QWidget* root) {
  for (QLayout* layout : root->findChildren<QLayout*>()) {
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
      grid->setVerticalSpacing(2);
    } else if (auto* box = qobject_cast<QBoxLayout*>(layout);
               box != nullptr && (box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop)) {
      box->setSpacing(3);
    }
    if (layout->parent() == layout->parentWidget()) {
      const QMargins m = layout->contentsMargins();
      layout->setContentsMargins(std::min(m.left(), 6), std::min(m.top(), 4), std::min(m.right(), 6), std::min(m.bottom(), 4));
    }
  }
}

void NoteChildWindowClosing(QWidget* window, const std::string& caption) {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(caption, "終了");
  if (Config != nullptr) Config->ChildFormMaximize = FrameWindowOf(window)->isMaximized();
}
