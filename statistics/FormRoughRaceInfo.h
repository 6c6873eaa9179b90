#pragma once
// "荒れ荒れ情報（１着馬からＮ着馬までの平均人気）": the operator's window that measures how
// upset-prone races are. It keeps the race records of its last run and regroups them whenever a
// key is changed. The operator menu opens it through ShowFrmRoughRaceInfo.

#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "statistics/ClassRoughRaceInfo.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class TRightEdit;
namespace platform {
class QtGrid;
}

class TfrmRoughRaceInfo : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmRoughRaceInfo(QWidget* parent = nullptr);
  ~TfrmRoughRaceInfo() override;
  // The size the frame's child window is made to hold.
  QSize sizeHint() const override;

  TRightEdit *edtYYYY1, *edtMM1, *edtDD1, *edtYYYY2, *edtMM2, *edtDD2;
  QComboBox *cboTohyoArea, *cboJomei, *cboTrack, *cboShubetsu, *cboJoken, *cboJuryo;
  TRightEdit *edtKyori1, *edtKyori2, *edtTosu1, *edtTosu2, *edtRaceNo1, *edtRaceNo2, *edtChakujun2;
  std::array<QCheckBox*, 4> chkBabaJotai{};
  QGroupBox *grpKey1, *grpKey2;
  QButtonGroup* radKey1;  // ids in RoughKey1 order
  QButtonGroup* radKey2;  // ids in RoughKey2 order
  TRightEdit* edtDispRaceCount;
  QPushButton *btnFilter, *btnClear, *btnSimulate, *btnClearJoken, *btnSaveGridData, *btnClose;
  QWidget* pnlGrid;  // the grid's place, kept while the grid is hidden
  platform::QtGrid* grdShukei;

  void btnSimulateClick();
  void btnFilterClick();
  void btnClearClick();
  void btnClearJokenClick();
  void btnSaveGridDataClick();
  void btnCloseClick();
  void cboTohyoAreaChange();
  void RefreshShukei();

  const std::vector<_SimTaishoRec>& Records() const { return records_; }
  const std::vector<_SimShukeiRec>& Groups() const { return groups_; }
  int ScanCount() const { return scanCount_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool CheckJoken();
  bool ReadJoken(TRoughJoken& joken);
  void ClearJoken();
  void SetComboItems();
  void FillClassCombo();
  void LoadSettings();
  void SaveSettings();
  void SetGridHeader();
  void ShowShukei();
  void BoxExit(TRightEdit* box);
  std::array<TRightEdit*, 6> DateBoxes() const;

  std::vector<_SimTaishoRec> records_;
  std::vector<_SimShukeiRec> groups_;
  TDeviation deviation_;
  std::vector<std::string> courseCodes_;
  std::vector<std::uint8_t> shubetsuCodes_;
  std::vector<std::int32_t> jokenCodes_;
  std::vector<std::uint8_t> juryoCodes_;
  bool filled_ = false;
  bool running_ = false;  // a run lets messages through: closing is refused meanwhile
  QSize size_{1000, 680};  // the stored size, else the design size
  int scanCount_ = 0;
};

extern TfrmRoughRaceInfo* frmRoughRaceInfo;

// Opens the window in the frame unless one is open, and shows it.
TfrmRoughRaceInfo* ShowFrmRoughRaceInfo();
