#pragma once
// The date input dialog 「日付入力」 (`TfrmDateInput`): asks for the meeting day of a pre-check
// run. An invalid date is warned about and ends the dialog like キャンセル.

#include <QDialog>

#include <string_view>

#include "platform/Clock.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmDateInput : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmDateInput(QWidget* owner = nullptr);

  // A text of exactly eight characters (yyyymmdd) fills the three boxes as it stands; any other
  // text empties them.
  void SetDate(std::string_view yyyymmdd);
  // The date of the three boxes; only after the dialog closed with OK.
  platform::Date GetDate() const;

  QLabel* lblMessage;
  QLabel* lblHizuke;
  QLineEdit* edtYY;
  QLineEdit* edtMM;
  QLineEdit* edtDD;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 public slots:
  void btnOKClick();
};
