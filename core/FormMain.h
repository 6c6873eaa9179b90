#pragma once
// The main frame window: a multiple-document frame that hosts one child window per tool.

#include <QMainWindow>

class QMdiArea;

class TfrmMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit TfrmMain(QWidget* parent = nullptr);

  QMdiArea* mdiArea() const { return mdiArea_; }

 private:
  QMdiArea* mdiArea_;
};
