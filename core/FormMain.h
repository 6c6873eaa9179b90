#pragma once
// The main frame window: a multiple-document frame that hosts one child window per tool.

#include <QMainWindow>

class QAction;
class QMdiArea;

class TfrmMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  QMdiArea* mdiArea() const { return mdiArea_; }

  // The two broadcasts other windows run: a settings change to apply at once, and the end of a
  // user's data import (no effect).
  QAction* actBroadcastConfigChange;
  QAction* actBroadcastDataImport;

 private:
  QMdiArea* mdiArea_;
};

// The main window of the program while it exists.
extern TfrmMain* frmMain;
