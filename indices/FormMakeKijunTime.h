#pragma once
// The standard-time window: standard and reference times from the stored final results, and
// the pace survey and the Ban'ei condition times of the same period.

#include <QWidget>

class QPushButton;
class TFrameKijunTimeJoken;

class TfrmMakeKijunTime : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmMakeKijunTime(QWidget* parent = nullptr);

  TFrameKijunTimeJoken* grbKyotsuJoken;
  QPushButton *btnMakeKijunTime, *btnMakeHyojunTime, *btnMakePaceChosa, *btnBaneiKyosoJokengotoTime;
  QPushButton *btnSaveJoken, *btnClearJoken, *btnClose;

  void btnClearJokenClick();
  void btnCloseClick();
  void SetButtonsEnabled(bool enabled);

 protected:
  void closeEvent(QCloseEvent* event) override;
};
