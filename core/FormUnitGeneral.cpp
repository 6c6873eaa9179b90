#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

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

void OpenInMainFrame(QWidget* window, bool maximized) {
  if (TMainFrame* frame = MainFrame(); frame != nullptr && frame->FrameMdiArea() != nullptr) {
    QMdiSubWindow* sub = frame->FrameMdiArea()->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->move(0, 0);
    maximized ? sub->showMaximized() : sub->show();
  } else {
    maximized ? window->showMaximized() : window->show();
  }
}

void ShowInFront(QWidget* window) {
  window->show();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) sub->raise();
  window->raise();
}
