#pragma once
// The window "カスタム指数出力": the conditions of the custom-index export, their checks, the
// condition files, one run (TSisuExport does the work) and the automatic export over the
// condition files of ExpJoken/自動出力対象. One window at a time; it frees itself when closed.

#include <QWidget>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "indices/ClassExportJoken.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TfrmProgress;
class TRightEdit;

class TfrmSisuExport : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmSisuExport(QWidget* parent = nullptr);
  ~TfrmSisuExport() override;
  // The size the frame's child window is made to hold.
  QSize sizeHint() const override;

  std::array<TRightEdit*, 6> edtDate{};  // edtYYYY1, edtMM1, edtDD1, edtYYYY2, edtMM2, edtDD2
  QCheckBox* chkFromToday;
  QComboBox* cboTohyoArea;
  QComboBox* cboJomei;
  QComboBox* cboTrack;
  QComboBox* cboJoken;
  QComboBox* cboJuryo;
  QComboBox* cboShubetsu;
  TRightEdit* edtKyori1;
  TRightEdit* edtKyori2;
  TRightEdit* edtRaceNo1;
  TRightEdit* edtRaceNo2;
  std::array<QRadioButton*, 4> radBaba{};
  QTabWidget* pagDest;
  QCheckBox* chkDestTGT;
  QLineEdit* edtSubDirTarget;
  QLineEdit* edtTargetPathName;
  std::array<QCheckBox*, 18> chkDest{};  // in the destinations' order (PVR .. H10)
  QLineEdit* edtSisuReadPathPRAVEN;
  QPushButton* btnSisuReadPathPRAVEN;
  TRightEdit* edtKeisuF;
  TRightEdit* edtKeisuMF;
  QComboBox* cboShukeiHoho;
  // Per side (0 sire, 1 dam-sire): the three rate ticks and "着数を使用", and the four boxes
  // (minimum runs, per cent of the average, win return, 複勝 return).
  std::array<std::array<QCheckBox*, 4>, 2> chkUse{};
  std::array<std::array<TRightEdit*, 4>, 2> edtLimit{};
  std::array<QLabel*, 2> lblSeisekiValue{};
  TRightEdit* edtRatioKettoSisu;
  TRightEdit* edtRatioGaibuSisu;
  QComboBox* cboGaibuSisu;
  QCheckBox* chkImportGaibuSisu;
  QPushButton* btnSisuExport;
  QPushButton* btnMessage;
  QPushButton* btnSisuExportAuto;
  QPushButton* btnSaveJoken;
  QPushButton* btnLoadJoken;
  QPushButton* btnClearJoken;
  QPushButton* btnAdmin;
  QPushButton* btnClose;

  // One run with the window's conditions; answers what TSisuExport::Run answered, or 1 when a
  // check failed (its warning shown) and nothing ran.
  int btnSisuExportClick();
  // Every condition file of ExpJoken/自動出力対象 in turn, stopping at one that cannot be read.
  void btnSisuExportAutoClick();
  void btnSaveJokenClick();
  void btnLoadJokenClick();
  // The two file steps of the buttons after their dialogs: the save answers the file's status
  // (1 when a check failed), the read applies the file when it reads.
  int SaveJokenTo(const std::filesystem::path& file);
  int LoadJokenFrom(const std::filesystem::path& file);
  void btnClearJokenClick();
  void btnMessageClick();
  void btnAdminClick();
  void btnCloseClick();
  // The folder picker of the sibling product's folder.
  void btnSisuReadPathPRAVENClick();

  _ExpJokenRec CaptureExportJoken() const;
  void ApplyExportJoken(const _ExpJokenRec& rec);
  void LoadJokenFromConfig();
  void SaveJokenToConfig();
  void ClearDates();
  void ClearConditions();
  // The outside index of the period through the outside-index window.
  void FetchGaibuSisu();

  // How many runs the window started (for the automatic export's callers and tests).
  int RunCount() const { return runCount_; }
  std::filesystem::path AutoFolder() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FillJokenCombos();
  void FillClassCombo();
  void cboTohyoAreaChange();
  void chkFromTodayClick(bool on);
  void UpdateSeisekiLabel(int side);
  void UpdateTargetPath();
  void SetControlsEnabled(bool enabled);
  // The checks before a run or a save: a failure shows its warning and moves the focus.
  bool CheckJoken(const _ExpJokenRec& rec);
  bool CheckKyoriValue(TRightEdit* box);
  bool CheckRaceNoValue(TRightEdit* box);
  QWidget* Named(const std::string& name) const;

  // The shared progress window, or the window's own when there is none.
  TfrmProgress* Progress();
  void CloseProgress();

  std::unique_ptr<TExportJoken> joken_;
  std::unique_ptr<TfrmProgress> ownProgress_;
  // The automatic export runs one condition file after the other under one progress window.
  bool autoExport_ = false;
  bool operator_ = false;
  bool running_ = false;
  int runCount_ = 0;
};

// "常に今日以降を出力する" switched on: the first date becomes today, the last is emptied.
void SetDatesFromToday(const std::array<TRightEdit*, 6>& boxes);

// The open window, or nullptr.
extern TfrmSisuExport* frmSisuExport;
// Makes the window when none is open and shows it.
TfrmSisuExport* ShowFrmSisuExport();
// The start-up run "autose": makes the window, runs the automatic export and answers it.
QWidget* RunAutoSisuExport();
