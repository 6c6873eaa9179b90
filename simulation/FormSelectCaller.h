#pragma once
// Where the two selection dialogs hand their answers: the window of each caller mode ("SIM" the
// simulation window, any other mode the automatic-betting window), registered by the window
// while it is open; and how they are shown modally (tests put a runner of their own, so that no
// test waits on a modal dialog).

#include <QDialog>

#include <functional>
#include <string>

// Registers the window of a mode; ClearSelectCaller unregisters it when it is still the one
// registered.
void SetSelectCaller(const std::string& mode, QWidget* window);
void ClearSelectCaller(const std::string& mode, QWidget* window);
// The window of the mode, or nullptr.
QWidget* SelectCaller(const std::string& mode);

// Shows a selection dialog modally: QDialog::exec, or the runner set for tests.
int ShowSelectDialog(QDialog& dialog);
void SetSelectDialogRunner(std::function<int(QDialog&)> runner);
