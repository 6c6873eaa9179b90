#pragma once
// "集計データの更新（ばんえい）": the child window that aggregates the Ban'ei results of a period
// by sire and dam-sire name, shows them in two grids and saves them as the two Ban'ei
// aggregation files. The operator menu opens it.

#include <QWidget>

#include <array>
#include <string>
#include <vector>

#include "statistics/ClassShukeiBanei.h"
#include "statistics/FormShukeiParts.h"
#include "statistics/FormShukeiProgress.h"
#include "statistics/UnitShukeiDisplay.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TRightEdit;
namespace platform {
class QtGrid;
}

class TfrmShukeiBanei : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmShukeiBanei(QWidget* parent = nullptr);
  ~TfrmShukeiBanei() override;

  QLabel* lblSetsumei;
  QLabel* lblShukeiSetsumei;
  QGroupBox* grbKyotsuJoken;
  TRightEdit *edtYYYY1, *edtMM1, *edtDD1, *edtYYYY2, *edtMM2, *edtDD2;
  QCheckBox* chkShukeiBabaBetsu;
  QGroupBox* grbDispJoken;
  TRightEdit *edtDispChaku1, *edtDispChaku2, *edtDispChaku3, *edtDispRaceCount;
  TRightEdit *edtDispRitsu1, *edtDispRitsu2, *edtDispRitsu3, *edtDispTanKaiRitsu, *edtDispFukuKaiRitsu;
  QLineEdit* edtBamei;
  QPushButton* btnFilter;
  QTabWidget* pagShukeiBanei;
  platform::QtGrid *grdShukeiKettoF, *grdShukeiKettoMF;
  QPushButton *btnShukei, *btnSaveShukeiFile, *btnSaveGridData, *btnClose;

  void btnShukeiClick();
  void btnSaveShukeiFileClick();
  void btnSaveGridDataClick();
  void btnFilterClick();
  void btnCloseClick();
  void LoadShukeiFiles();
  void ShowKikanCaption();
  void SetControlsEnabled(bool value);

  const std::vector<_ShukeiKetto>& KettoF() const { return kettoF_; }
  const std::vector<_ShukeiKetto>& KettoMF() const { return kettoMF_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ReadFilter(ShukeiDisplayFilter& filter);
  void ShowBoth(const ShukeiDisplayFilter& filter);
  void SetGridColWidths();
  void StoreKikanSettings();
  void WriteTimeReport(std::chrono::nanoseconds total);
  std::array<TRightEdit*, 6> DateBoxes() const;

  ShukeiLimitBoxes limits_{};
  TShukeiWindowProgress progress_;
  TShukeiBanei banei_;
  std::vector<_ShukeiKetto> kettoF_, kettoMF_;
  TShukeiUnreadableFiles unreadable_;  // files that could not be read whole
  TShukeiStageTimer displayTimer_;  // slots 5 and 6: the two grids
  bool filterMark_ = false;
};

extern TfrmShukeiBanei* frmShukeiBanei;

// Opens the window in the frame unless one is open, and shows it.
TfrmShukeiBanei* ShowFrmShukeiBanei();
