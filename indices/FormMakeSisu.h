#pragma once
// "指数作成": how well an index orders the runners of past races. The race conditions and the
// index-making settings are kept in configMS.ini; the accuracy run fills the grid overall and
// by groups, marks the groups that deviate from the overall result, and writes the grid to CSV
// files under Accuracy.

#include <QWidget>

#include <array>
#include <string>
#include <vector>

#include "indices/UnitMakeSisuJoken.h"
#include "indices/UnitSeido.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TRightEdit;
namespace platform {
class QtGrid;
}

class TfrmMakeSisu : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmMakeSisu(QWidget* parent = nullptr);
  // The size the frame's child window is made to hold.
  QSize sizeHint() const override;
  // The width the grid needs to show every column whole.
  int GridWidth() const;

  // Page "メイン".
  TRightEdit *edtYYYY1, *edtMM1, *edtDD1, *edtYYYY2, *edtMM2, *edtDD2;
  QComboBox *cboTohyoArea, *cboJomei, *cboTrack, *cboShubetsu, *cboJoken, *cboJuryo, *cboSisuCode;
  TRightEdit *edtKyori1, *edtKyori2, *edtTosu1, *edtTosu2, *edtRaceNo1, *edtRaceNo2;
  TRightEdit *edtJusokuRitsu1, *edtJusokuRitsu2, *edtColorKijun;
  QCheckBox *chkKyoriRange, *chkTosuRange, *chkJusokuRitsuRange;
  std::array<QCheckBox*, 4> chkBabaJotai{};
  QCheckBox *chkUseOriginalSisu, *chkShukeiCourse;
  QLabel *lblKyori1, *lblTosu1, *lblTosu2, *lblJusokuRitsu2;
  platform::QtGrid* grdSeido;
  // Pages "過去指数" and "馬ごと補正".
  TRightEdit *edtKakuninKakosoCount, *edtKakoSisuRatioMAX, *edtKakoSisuRatioAVG, *edtKakoSisuRatioKinso,
      *edtKakoSisuRatioSame, *edtKisyuSeisekiKikan;
  // Bottom panel.
  QPushButton *btnClose, *btnSimulate, *btnClearJoken, *btnReDisp, *btnOutput;
  QLineEdit* edtComment;
  QTabWidget* pages;

  bool CheckJoken();
  bool SearchRace(std::vector<TSeidoFoundRace>& races);
  void LoadJoken();
  void SaveJoken();
  void ClearJoken();
  void SetKyoriRangeMode(bool range);
  void SetTosuRangeMode(bool range);
  void SetJusokuRitsuRangeMode(bool range);
  void SetButtonsEnabled(bool enabled);

  void btnSimulateClick();
  void btnReDispClick();
  void btnOutputClick();
  void btnClearJokenClick();
  void btnCloseClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FitGridWidth();
  void InitJokenCombo();
  void RebuildJomei();
  void ClearSeido();
  void ShowSeido(bool lastBanei);
  void ColorSeido(bool hide);
  std::string AreaText() const;

  std::vector<std::string> courseCodes_;
  std::vector<std::uint8_t> shubetsuCodes_, juryoCodes_;
  std::vector<std::int32_t> jokenCodes_;
  TSeidoShukei shukei_;
  TJokenRange kyori_, tosu_, raceNo_;
  // The deviation marks of the shown rows, by grid row (columns 3 .. 6).
  std::vector<std::array<TSeidoColor, 4>> marks_;
  std::vector<QCheckBox*> coefficientChecks_;
  std::vector<TRightEdit*> coefficientBoxes_;
  QSize size_;  // the stored or design size
  bool shown_ = false;
};
