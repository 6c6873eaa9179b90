#pragma once
// Record deletion: deletes the races, runners and payouts held on or before a date from the
// race database, to keep it small, and then compacts the databases when asked to. The deletion
// runs on the user-interface thread and lets messages through between the tables, so that the
// cancel button stops it before the next table.

#include <QDialog>

#include "platform/Clock.h"

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace platform {
class Database;
}

class TfrmDelete : public QDialog {
  Q_OBJECT
 public:
  // Works on the race connection of the data module `dmdKV`, which must exist.
  explicit TfrmDelete(QWidget* owner = nullptr);

  // Checks the three boxes and works out the end date; each refusal shows its warning and
  // puts the focus on the box to correct. Last asks whether to delete. 0 to go on, else -900.
  int ValidateDeleteDate();
  // Deletes the rows up to the end date, table by table, honouring the cancel button between
  // tables. Throws platform::DbError when a statement fails.
  void DeleteRecords();
  // The end date that the last ValidateDeleteDate worked out.
  platform::Date ToDate() const { return toDate_; }

  QLineEdit* edtYY2;
  QLineEdit* edtMM2;
  QLineEdit* edtDD2;
  QCheckBox* chkCompactMDB;
  QProgressBar* prbBar;
  QPushButton* btnExecute;
  QPushButton* btnCancel;
  QPushButton* btnClose;

 public slots:
  void btnExecuteClick();
  void btnCancelClick();
  void btnCloseClick();
  // Escape and the close box do nothing while a deletion runs.
  void reject() override;

 private:
  void FormCreate();
  void LogLine(const char* text) const;
  int Refuse(const char* message, QLineEdit* focus);

  platform::Database* conRace_ = nullptr;
  bool cancel_ = false;
  bool running_ = false;
  platform::Date toDate_{};
};
