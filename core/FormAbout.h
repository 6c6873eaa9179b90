#pragma once
// The version window: a title area, the program's version and a close button.

#include <QDialog>

class QLabel;
class QPushButton;

class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget* owner = nullptr);

  // Takes the place of the title picture, which the program does not ship.
  QLabel* imgTitle;
  QLabel* lblVersion;
  QPushButton* btnOK;

 public slots:
  void btnOKClick();
  // Every way of closing (the button, Escape, the close box) passes here.
  void done(int result) override;

 private:
  void FormCreate();
  void FormClose();
  void LogLine(const char* text) const;
};
