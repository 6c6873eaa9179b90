#pragma once
// The application events of the main program: every event is delivered through the
// application's notify, where an exception that no window caught is handed to the main
// window's exception handler, and the program goes on.

#include <QApplication>

#include <functional>

// Runs one delivery. An exception escaping it reaches frmMain->evtMainException (standard error
// output while there is no main window); the answer is then false (the event was not handled).
bool DeliverCatchingExceptions(const std::function<bool()>& deliver);

class TFenlowApplication : public QApplication {
 public:
  TFenlowApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};
