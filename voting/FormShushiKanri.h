#pragma once
// "投票履歴": the child window in which the user reviews what was voted and how it turned out.
// It reads the vote-history day files of a period ("日付") or of the races that meet race
// conditions ("詳細"), judges every line not judged yet against the payouts, and shows the bets
// per race, the lines of the chosen race and the totals.

#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "voting/UnitShushiKanri.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QWidget;
namespace platform {
class QtGrid;
}

class TfrmShushiKanri : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmShushiKanri(QWidget* parent = nullptr);
  ~TfrmShushiKanri() override;

  // Search panel.
  QWidget* pnlKensaku;
  QLineEdit *edtYY1, *edtMM1, *edtDD1, *edtYY2, *edtMM2, *edtDD2;
  QCheckBox* chkKaisaiYMDRange;
  QLabel* lblKaisaiYMDKara;
  QGroupBox* rgrKensakuHoho;
  QRadioButton *radHohoDate, *radHohoShosai;
  QGroupBox* grpShosaiJoken;
  QComboBox *cboTohyoArea, *cboJomei, *cboGrade, *cboJuryo, *cboShubetsu, *cboJoken, *cboKigo, *cboWeather,
      *cboBaba, *cboTrack;
  QLabel* lblBaba;
  QCheckBox *chkTrackDetail, *chkKyoriRange, *chkTosuRange;
  QLineEdit *edtKyori1, *edtKyori2, *edtTosu1, *edtTosu2;
  QLabel *lblKyoriKara, *lblKyoriUnit2, *lblTosuKara, *lblTosuUnit2;
  QGroupBox* rgrKakeshiki;
  std::array<QRadioButton*, 9> radKakeshiki{};  // item n = bet type n, 0 すべて
  QPushButton* btnKensaku;
  // Results.
  QSplitter* splResult;
  QWidget* pnlRace;
  platform::QtGrid *grdRace, *grdDetail, *grdGokei;
  QPushButton* btnClose;

  void btnKensakuClick();
  void btnCloseClick();
  void rgrKensakuHohoClick();
  void chkKaisaiYMDRangeClick();
  void chkKyoriRangeClick();
  void chkTosuRangeClick();
  void chkTrackDetailClick();
  void cboTrackChange();
  void cboTohyoAreaChange();
  void grdRaceClickCell(int row);
  void grdDetailClickSort(int col);

  // The result of the last search.
  const TShushiKanriWork& Work() const { return *work_; }

  // The race panel's height in the settings' pixels (ShushiKanriRaceHeight): the stored one
  // until the user drags the border under the race list, then the one dragged to.
  int RaceHeight() const { return raceHeight_; }
  // The size the window opens with: the stored one, else room for the grids' columns.
  QSize sizeHint() const override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Search();
  // The lines read, made into the grids ("該当する投票履歴データがありません" when none).
  void ShowSearchResult(bool shosai, const std::vector<TRaceKeyText>& races);
  bool CheckKaisaiYMD(platform::Date& from, platform::Date& to);
  void InitCombo();
  bool SetTrackCombo(bool detail);
  TShushiKanriJoken Joken() const;
  void ShowRace();
  void ShowDetail(int race);
  int Kakeshiki() const;
  // The race panel shown at the race height; the totals grid as high as its two rows.
  void ApplyRaceHeight();
  void FitGokeiHeight();
  // The width a grid needs to show every column without scrolling sideways.
  static int WholeWidth(const platform::QtGrid* grid, bool withVerticalBar);

  std::unique_ptr<TShushiKanriWork> work_;
  int raceHeight_ = 168;
  QSize storedSize_;
  std::vector<std::string> jomeiCodes_;
  std::vector<std::string> gradeCodes_, kigoCodes_;
  std::vector<int> juryoCodes_, shubetsuCodes_, jokenCodes_, trackCodes_, babaCodes_, weatherCodes_;
};

extern TfrmShushiKanri* frmShushiKanri;

// The main window's "投票履歴": shows the window, making it in the frame when none is open.
TfrmShushiKanri* ShowFrmShushiKanri();
