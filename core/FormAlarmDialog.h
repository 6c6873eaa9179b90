#pragma once
// The shared two-line question with OK and Cancel buttons whose texts the caller sets.
// exec() answers mrOk (1) or mrCancel (2); the close box and Escape answer mrCancel. Its size is
// fixed by design; callers may resize it and its buttons before showing it.

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

class TfrmAlarmDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int mrOk = 1;
  static constexpr int mrCancel = 2;

  explicit TfrmAlarmDialog(QWidget* owner = nullptr);

  void SetMessages(const std::string& caption, const std::string& line1, const std::string& line2,
                   const std::string& okCaption);

  QLabel* lblMsg1;
  QLabel* lblMsg2;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 public slots:
  void reject() override;
};

extern TfrmAlarmDialog* frmAlarmDialog;
