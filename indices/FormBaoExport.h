#pragma once
// The window "馬王Ｚの指数出力": the period, the other program's database folder, a log, and the
// export of its two scores as TARGET's outside-index files (TBaoExport does the work). One
// window at a time; it frees itself when closed.

#include <QWidget>

#include <array>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TRightEdit;

class TfrmBaoExport : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmBaoExport(QWidget* parent = nullptr);
  ~TfrmBaoExport() override;
  // The size the frame's child window is made to hold.
  QSize sizeHint() const override;

  std::array<TRightEdit*, 6> edtDate{};  // edtYYYY1, edtMM1, edtDD1, edtYYYY2, edtMM2, edtDD2
  QCheckBox* chkFromToday;
  QLineEdit* edtDBDir;
  QPushButton* btnSisuReadPathBAO;
  QPlainTextEdit* memLog;
  QPushButton* btnBaoExport;
  QPushButton* btnClose;
  QLineEdit* edtTargetTokuten;
  QLineEdit* edtTargetTimeSisu;

  // The export; answers the import's result, or 1 when a check or the database stopped it.
  int btnBaoExportClick();
  void btnSisuReadPathBAOClick();
  void btnCloseClick();
  void AddLog(const std::string& text);
  void LoadSettings();
  void SaveSettings();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void chkFromTodayClick(bool on);
  void SetControlsEnabled(bool enabled);
  bool running_ = false;
};

// The open window, or nullptr.
extern TfrmBaoExport* frmBaoExport;
TfrmBaoExport* ShowFrmBaoExport();
// The start-up run "autobe": makes the window, runs its export and answers it.
QWidget* RunAutoBaoExport();
