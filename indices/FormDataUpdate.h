#pragma once
// "データ更新": the periodic data preparation in one window: standard and reference times,
// and the jockey statistics of every race day of a period for past and current use.

#include <QWidget>

class QPushButton;
class TFrameKijunTimeJoken;

class TfrmDataUpdate : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmDataUpdate(QWidget* parent = nullptr);

  TFrameKijunTimeJoken* grbKyotsuJoken;
  QPushButton *btnMakeKijunTime, *btnMakeHyojunTime, *btnUpdateKyakushitsu;
  QPushButton *btnMakeKisyuSeisekiKako, *btnMakeKisyuSeisekiKonkai, *btnMakeUmabanSeisekiKako;
  QPushButton *btnSaveJoken, *btnClearJoken, *btnClose;

  // Mode 0 past use, 1 current use.
  void MakeKisyuSeiseki(int mode);
  void btnClearJokenClick();
  void btnCloseClick();
  void SetButtonsEnabled(bool enabled);

 protected:
  void closeEvent(QCloseEvent* event) override;
};
