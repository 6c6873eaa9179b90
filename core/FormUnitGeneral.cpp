#include <QApplication>
#include <QMdiSubWindow>
#include <QWidget>

#include "core/UnitGeneralForms.h"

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
