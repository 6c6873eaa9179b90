#pragma once
// The outside-index window "外部指数管理": which outside index fills each of the six slots, the
// period of the downloads, the other program's database folder, and the fetch of every
// configured index into day files (the work itself is TGaibuKanri's and the download object's).
// One window at a time; it frees itself when closed, the download object stays.

#include <QWidget>

#include <array>
#include <memory>
#include <string>

#include "indices/ClassGaibuKanri.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TRightEdit;

class TfrmGaibuKanri : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmGaibuKanri(QWidget* parent = nullptr);
  ~TfrmGaibuKanri() override;

  QPlainTextEdit* memLog;
  TRightEdit* edtYYYY1;
  TRightEdit* edtMM1;
  TRightEdit* edtDD1;
  TRightEdit* edtYYYY2;
  TRightEdit* edtMM2;
  TRightEdit* edtDD2;
  QCheckBox* chkFromToday;
  QLineEdit* edtDBDir;
  QPushButton* btnSisuReadPathBAO;
  std::array<QGroupBox*, 6> grpGaibuSisu{};
  std::array<QListWidget*, 6> lstGaibuSisu{};
  std::array<QPushButton*, 6> btnSetGaibuSisu{};
  QPushButton* btnImport;
  QPushButton* btnCalllOptioin;
  QPushButton* btnCancel;
  QPushButton* btnClose;

  // The fetch of every slot (or of TargetKubun).
  void btnImportClick();
  void btnCloseClick();
  void btnCancelClick();
  // Stores slot 1..6 from its list.
  void btnSetGaibuSisuClick(int slot);
  void chkFromTodayClick();
  void btnSisuReadPathBAOClick();
  void btnCalllOptioinClick();

  // The automatic run's entry and the period check.
  void SetSingleJob(const std::string& jobCode, bool single) { kanri_.SetSingleJob(jobCode, single); }
  // The automatic run's fetch: the window stays open until it ends (it lets messages through
  // while the server answers).
  void DownloadMVN() {
    ++fetching_;
    struct Done {
      int& count;
      ~Done() { --count; }
    } done{fetching_};
    kanri_.DownloadMVN();
  }
  int GetDownloadResult() const { return kanri_.GetDownloadResult(); }
  int CheckKikan() { return kanri_.CheckKikan(); }

  TGaibuKanri& Kanri() { return kanri_; }
  void AddLog(const std::string& text);
  void LoadSettings();
  void SaveSettings();
  // A fetch is running.
  bool Fetching() const { return fetching_ > 0; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetControlsEnabled(bool enabled);

  TGaibuKanri kanri_;
  int fetching_ = 0;
  bool slotsLocked_ = false;
};

// The open window, or nullptr.
extern TfrmGaibuKanri* frmGaibuKanri;
// Makes the window when none is open (in the frame's window area when there is a frame) and
// shows it.
TfrmGaibuKanri* ShowFrmGaibuKanri();
