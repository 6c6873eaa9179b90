#pragma once
// The data link's own settings dialog: where the link downloads to and how many files one status
// call downloads, with the link's version for information. Changes go to link.ini through
// DataLink::SaveSettings.

#include <QDialog>

#include "platform/DataLink.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace platform {

// The error box after OK could not write link.ini.
inline constexpr const char* kSaveFailedMessage = "データリンクの設定（link.ini）を保存できませんでした。";

class QtDataLinkDialog : public QDialog {
  Q_OBJECT
 public:
  QtDataLinkDialog(DataLink& link, QWidget* parent = nullptr);

  QLineEdit* savePathEdit;
  QSpinBox* statusStepEdit;
  QLabel* versionLabel;
  QDialogButtonBox* buttons;

  // kLinkOk until OK saved the settings and failed (kLinkBadParameter).
  int SaveResult() const { return saveResult_; }

 public slots:
  // OK saves, then closes whether or not the save worked; a failed save is shown in an error
  // box (kSaveFailedMessage) through the dialog service first.
  void accept() override;

 private:
  DataLink& link_;
  int saveResult_ = kLinkOk;
};

// Runs the dialog modally: 0 after OK or Cancel, -100 when OK could not save the settings.
int ShowDataLinkSettings(DataLink& link, QWidget* parent);

}  // namespace platform
