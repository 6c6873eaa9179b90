/*
 * Remembers the calling window of each mode in a QPointer, which turns null when the window is
 * destroyed, and runs dialogs through a replaceable function, or exec() when none is set.
 */
#include "simulation/FormSelectCaller.h"

#include <QPointer>

namespace {

QPointer<QWidget>& Slot(const std::string& mode) {
  static QPointer<QWidget> sim, autobet;
  return mode == "SIM" ? sim : autobet;
}

std::function<int(QDialog&)>& Runner() {
  static std::function<int(QDialog&)> runner;
  return runner;
}

}  // namespace

void SetSelectCaller(const std::string& mode, QWidget* window) { Slot(mode) = window; }

// A window that another has since replaced leaves the slot alone.
void ClearSelectCaller(const std::string& mode, QWidget* window) {
  if (Slot(mode) == window) Slot(mode) = nullptr;
}

QWidget* SelectCaller(const std::string& mode) { return Slot(mode).data(); }

int ShowSelectDialog(QDialog& dialog) {
  if (Runner()) return Runner()(dialog);
  return dialog.exec();
}

void SetSelectDialogRunner(std::function<int(QDialog&)> runner) { Runner() = std::move(runner); }
