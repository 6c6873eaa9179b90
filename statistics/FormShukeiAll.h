#pragma once
// "集計データの更新": the child window in which the user aggregates the results of a period by
// sire, dam-sire and sire line for one aggregation set (area and method), looks at them in three
// grids and saves them as the set's aggregation files, which the race card, the simulation and
// automatic betting read. "自動集計保存" runs and saves the three methods of the area in one go.
// The period and going split of each set are kept in fenloWShukei.ini.

#include <QWidget>

#include <array>
#include <string>
#include <vector>

#include "statistics/ClassShukeiAll.h"
#include "statistics/FormShukeiParts.h"
#include "statistics/FormShukeiProgress.h"
#include "statistics/UnitShukeiDisplay.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TRightEdit;
namespace platform {
class QtGrid;
}

class TfrmShukeiAll : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmShukeiAll(QWidget* parent = nullptr);
  ~TfrmShukeiAll() override;

  // Condition part.
  QLabel* lblSetsumei;
  QGroupBox* grbKyotsuJoken;
  TRightEdit *edtYYYY1, *edtMM1, *edtDD1, *edtYYYY2, *edtMM2, *edtDD2;
  QRadioButton *radShukeiHoho0, *radShukeiHoho1, *radShukeiHoho2;
  QGroupBox* radBasho;  // items "中央" (0) and "地方" (1)
  QCheckBox* chkShukeiBabaBetsu;
  QCheckBox* chkShukeiKeito;
  QPlainTextEdit* memMain;
  // Display conditions.
  QGroupBox* grbDispJoken;
  QCheckBox *chkDispShiba, *chkDispDirt, *chkDispShogai;
  std::array<QCheckBox*, 5> chkDispKyori{};
  TRightEdit *edtDispChaku1, *edtDispChaku2, *edtDispChaku3, *edtDispRaceCount;
  TRightEdit *edtDispRitsu1, *edtDispRitsu2, *edtDispRitsu3, *edtDispTanKaiRitsu, *edtDispFukuKaiRitsu;
  QLineEdit* edtBamei;
  QPushButton* btnFilter;
  // Result.
  QTabWidget* pagShukeiAll;
  platform::QtGrid *grdShukeiKettoF, *grdShukeiKettoMF, *grdShukeiKeitoF;
  QPushButton *btnShukei, *btnSaveShukeiFile, *btnShukeiAuto, *btnMessage, *btnClose, *btnSaveGridData;

  // The item of radBasho (0 central, 1 local) and setting it (as a click does).
  int BashoIndex() const;
  void SetBashoIndex(int index);
  // The checked method: 0, 1, else 2.
  int HohoIndex() const;

  void btnShukeiClick();
  void btnSaveShukeiFileClick();
  void btnShukeiAutoClick();
  void btnMessageClick();
  void btnCloseClick();
  void btnSaveGridDataClick();
  void btnFilterClick();

  void AddMessage(const std::string& text);
  void SetControlsEnabled(bool value);
  void LoadKikan();
  void SaveKikan();
  // The period check; on failure the warning is shown and the named box has the focus.
  bool CheckKikan(platform::Date& from, platform::Date& to);
  void ReflectSelection();
  void SetGridColWidths();

  // The result tables: the last run's, or the files read back for the selected set.
  const std::vector<_ShukeiKetto>& KettoF() const { return kettoF_; }
  const std::vector<_ShukeiKetto>& KettoMF() const { return kettoMF_; }
  const std::vector<_ShukeiKeito>& KeitoF() const { return keitoF_; }
  bool DisplayFilterMark() const { return filterMark_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The run; false when the period check refused it or the run failed.
  bool RunShukei();
  // The save; false when a file could not be written.
  bool SaveShukeiFiles();
  // The display conditions in the boxes.
  void ReadFilter(ShukeiDisplayFilter& filter);
  void ShowGrids(bool withKeito);
  void WriteTimeReport();
  std::array<TRightEdit*, 6> DateBoxes() const;
  ShukeiDateTexts DateTexts() const;

  ShukeiLimitBoxes limits_{};
  TShukeiWindowProgress progress_;
  TShukeiAll shukei_;
  std::vector<_ShukeiKetto> kettoF_, kettoMF_;
  TShukeiUnreadableFiles unreadable_;  // files of the shown set that could not be read whole
  std::vector<_ShukeiKeito> keitoF_;
  TShukeiStageTimer displayTimer_;  // stages 9 .. 11: the three grids
  std::chrono::steady_clock::time_point runStarted_{};
  bool autoSaveMark_ = false;
  bool setupMark_ = false;
  bool filterMark_ = false;
  int checkFocus_ = kBoxYYYY1;
  std::string areaText_;
  QButtonGroup* bashoGroup_;
};

extern TfrmShukeiAll* frmShukeiAll;

// Opens the window in the frame (maximised at its top-left corner) unless one is open, and
// shows it.
TfrmShukeiAll* ShowFrmShukeiAll();
