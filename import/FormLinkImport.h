#pragma once
// What the central import window (TfrmJVLink) and the local one (TfrmNVLink) share: the window
// with its three modes, the stored import of one data kind from open to close with its read
// loop and commits, and the live fetchers' open, read and close. The two windows differ in a
// profile of texts and numbers and in a few overridden steps.
//
// Each side names the shared steps after its link; here they carry the neutral name:
//   ExecJVOpen / ExecNVOpen              -> ExecOpen
//   ExecJVRTOpen / ExecNVRTOpen          -> ExecRTOpen
//   ExecJVReadChikuseki / ExecNVReadChikuseki -> ExecReadChikuseki
//   ExecJVReadSokuho / ExecNVReadSokuho  -> ExecReadSokuho
//   ExecJVClose / ExecNVClose            -> ExecClose
//   ImportJVData / ImportNVData          -> ImportData
//   IsJVLinkError / IsNVLinkError        -> IsLinkError
//   JVLinkModule / NVLinkModule          -> LinkModule
//
// Statuses of the window's own operations: 0 done, -900 failure, -901 stopped by the user,
// -902 nothing new, -905 a link error that ends the run, -954 (central) server maintenance,
// -999 an exception around the link; link result codes are passed on where the steps say so.
//
// Everything runs on the user-interface thread; the loops let messages through, so the stop
// button works during a run.

#include <QDialog>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/DataLink.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class TTablesCommon;

// Window statuses.
inline constexpr int kImportFailure = -900;
inline constexpr int kImportStopped = -901;
inline constexpr int kImportNothingNew = -902;
inline constexpr int kImportLinkError = -905;
inline constexpr int kImportMaintenance = -954;
inline constexpr int kImportException = -999;

// One download slot of a run.
struct _ImportPara {
  std::string DataSpec;
  bool Use = false;
  std::string FromTime;  // "yyyymmddhhnnss"
  std::uint8_t Option = 1;
};

class TfrmLinkImport : public QDialog {
  Q_OBJECT
 public:
  // What differs between the two windows as data.
  struct Profile {
    const char* Caption;              // window caption, also the tag of its log lines
    const char* SidCode;              // the fixed part of the software identification
    const char* VersionLabel;         // status panel 0: label before "a.b.c"
    const char* ProcessPrefix;        // "FormJVLink - " or "FormNVLink - "
    platform::DataLinkFlavour Flavour;
    int SlotCount;                    // 5 or 3
    const char* ImportStartLine;      // memo line of a user's run
    const char* ImportEndLine;
    int SetupMinYear;                 // 1986 or 2005
    const char* SetupMinYearMessage;
    int SetupYearOffset;              // the set-up year box at creation: this year minus this
    const char* ReadChikusekiErrorLine;  // log line before GetResultText of a stored read error
    const char* ReadSokuhoErrorLine;     // the same for a live read
    const char* CloseProcess;         // "JV-Link JVClose()" or "NV-Link NVClose()"
    bool MapMaintenance;              // -504 -> -954 on open (central only)
    bool SkipUnhandledSokuho;         // a live kind the store does not handle skips its file
    const char* OpenLogLine;          // tagged line of an open, before "<data kind>)"
    const char* ImportDataProcess;    // "ImportJVData" or "ImportNVData", after ProcessPrefix
    // Result texts that differ from the central table.
    std::map<int, const char*> ResultTextOverrides;
  };

  ~TfrmLinkImport() override;

  // ---- Operations other windows call -------------------------------------------------------
  // Import of one data kind from its stored from-time, without the user (start-up, operator).
  virtual int ImportDiffData(const std::string& dataSpec);
  // Live odds of one race into its odds day file: the raw link result when the open fails
  // (-1: none), else the read's result; -900 after an exception.
  int GetSokuhoOdds(const std::string& courseCode, std::uint8_t raceNum, platform::Date raceDate);
  // Live data of a meeting day: 0 or -900.
  virtual int RequestSokuhoInfo(platform::Date meetingDate) = 0;
  // Live race, runner and payout rows of a meeting day ("0B12"): 0 or -900.
  int GetSokuhoRace(platform::Date meetingDate);
  // "<code> （<text>）".
  std::string GetResultText(int code) const;
  // The same from a profile's table, without a window.
  static std::string ResultTextFor(const Profile& profile, int code);
  std::string GetSavePath() const;
  // The link's version "0490" shown as "4.9.0".
  std::string GetVersionText() const;

  platform::DataLink& LinkModule() { return *link_; }
  TTablesCommon& Tables() { return *tables_; }
  static bool IsLinkError(int code);

  // ---- State (read by tests and by the windows that drive a run) ---------------------------
  int RunState = 0;            // 0 normal, 9 stopped, -1 live read failed / creation failed
  int ReadCount = 0;
  int DownloadCount = 0;
  std::string LastFileTimestamp;
  int FileCount = 0;           // files opened since the databases were last reconnected
  bool DIFNMode = false;
  std::vector<_ImportPara> ImportPara;  // SlotCount slots
  std::string Sid;             // the software identification given at every initialisation

  // ---- Controls ---------------------------------------------------------------------------
  QGroupBox* rgrShoriKubun = nullptr;
  QButtonGroup* rgrShoriKubunItems = nullptr;  // ids 0, 1, 2 (set-up can be missing)
  QLabel* txtShoriKubun = nullptr;
  QTabWidget* pagJVImport = nullptr;
  QPlainTextEdit* memLog = nullptr;
  QGroupBox* grpSabun = nullptr;
  QGroupBox* grpKobetsuSettei = nullptr;
  QGroupBox* grpSetup = nullptr;
  // Individual mode: index 0 RACE, 1 DIFN, 2 BLDN, 3 MING (the local window has 0 and 1).
  std::array<QCheckBox*, 4> chkKobetsu{};
  std::array<QLineEdit*, 4> edtKobetsuDate{};  // mask "9999/99/99", MaskedText "yyyymmdd"
  std::array<QLineEdit*, 4> edtKobetsuTime{};  // mask "99:99:99", MaskedText "hhnnss"
  // Set-up mode: 0 RACE, 1 DIFN, 2 BLDN, 3 MING, 4 SLOP (local only, hidden).
  std::array<QCheckBox*, 5> chkSetup{};
  QLineEdit* edtSetupFromYY = nullptr;
  QLineEdit* edtSetupFromMM = nullptr;
  QProgressBar* barDL = nullptr;
  QProgressBar* barRead = nullptr;
  QLineEdit* txtTotalReadCount = nullptr;
  QLineEdit* txtReadingCount = nullptr;
  QPushButton* btnExecDownload = nullptr;
  QPushButton* btnClose = nullptr;
  QPushButton* btnStop = nullptr;
  QStatusBar* staBar = nullptr;
  std::array<QLabel*, 3> staBarPanels{};

  // The chosen mode (the checked item's id), -1 when none.
  int ShoriKubun() const;
  void SetShoriKubun(int mode);
  // A masked box's text without its separators and blanks ("yyyymmdd", "hhnnss").
  static std::string MaskedText(const QLineEdit* box);

 public slots:
  void btnExecDownloadClick();
  void btnCloseClick();
  void btnStopClick();
  void rgrShoriKubunClick();

 protected:
  TfrmLinkImport(const Profile& profile, QWidget* owner);

  // Steps of window creation that the sides share; the derived constructor calls it last.
  void FormCreate();
  void closeEvent(QCloseEvent* event) override;  // closing only hides

  // ---- What each side supplies -------------------------------------------------------------
  virtual std::unique_ptr<TTablesCommon> CreateTables() = 0;
  // Steps of creation after the store and the first JVInit/NVInit, before the boxes are filled.
  virtual void FormCreateSide() = 0;
  virtual void GetFromTime(const std::string& dataSpec, std::string& fromTime) const = 0;
  virtual void SetFromTime(const std::string& dataSpec, const std::string& fromTime) = 0;
  virtual int SetSabunPara() = 0;
  virtual int SetKobetsuPara() = 0;
  virtual int SetSetupPara() = 0;
  virtual void LoadKobetsuSettei() = 0;
  // An exception in the open call (after the side's log and memo lines): the answer.
  virtual int OpenException(int resultSoFar) = 0;
  virtual int RTOpenException(int resultSoFar) = 0;
  // After a user's run reached its end and the settings were saved, before the broadcast.
  virtual void AfterUserRun(int mode);

  // ---- Shared steps ------------------------------------------------------------------------
  int ExecRTOpen(const std::string& dataSpec, const std::string& key);
  int ExecOpen(const std::string& dataSpec, const std::string& fromTime, std::uint8_t option);
  int CheckDownloadStatus();
  // The stored read loop. Every way out but the end of the data (a stop, a read error, a
  // failed record, commit or open) leaves no transaction open: the file in hand is rolled back
  // to its last commit. A file left in its middle (a kind the store or the DIFN rule passes
  // over) keeps what it gave.
  int ExecReadChikuseki();
  int ExecReadSokuho();
  int ExecClose();
  // The from-time advances only after a complete success, to the link's last file time
  // stamp, or stays at `fromTime` when the link names none.
  int ImportData(const std::string& dataSpec, const std::string& fromTime, std::uint8_t option);
  void ShowShoriKubun();
  // Closes and opens the three databases again (in the middle of a read: each with a fresh
  // handle, its journal and journal size left as they are).
  void ReconnectDatabases(bool midRead);
  // The common flow of the day-level live fetchers: open `dataSpec` with the day's key, read it
  // into the live tables (`withTables`) and, for mining, the day-file buffer (`dayFile`).
  int FetchSokuhoDay(const char* dataSpec, platform::Date date, const char* process, bool withTables,
                     bool dayFile);
  // The common flow of the per-race live fetchers (odds, mining): open `dataSpec` with the
  // race's key and merge it into its day file; the open's result when not 0, else the read's.
  int FetchSokuhoRaceFile(const std::string& dataSpec, const std::string& courseCode, std::uint8_t raceNum,
                          platform::Date raceDate, const char* logLine, const char* process);
  int GetSokuhoBataiju(platform::Date date);
  int GetSokuhoKaisai(platform::Date date);
  // A live fetch's failure: the tagged log line and, while the automatic-betting window is
  // open, the same text with ":" and the code in its screen log.
  void ReportSokuhoFailure(const std::string& line, int code);
  // The live data of a meeting day: the races (`raceFetch`, whose failure line is
  // `raceFailure`), the weights, the meeting changes, then the live line buffer; `process`
  // names the error entry of an exception. 0 or -900.
  int RequestSokuhoDay(platform::Date meetingDate, const std::function<int()>& raceFetch, const char* raceFailure,
                       const char* process);
  // A tagged line of this window in the error log (its caption as tag).
  void Log(const std::string& text) const;
  // A line of the memo. While a read runs its lines are held and shown on the run's clock
  // (FlushMemo): laying out the memo once per file cost more than the file's rows.
  void Memo(const std::string& line);
  void FlushMemo();
  // The file a read error is about: the one the link names, else the last one read.
  std::string FailingFile(const std::string& fileName) const;
  // The key of fenloW.ini that holds the from-time of a data kind ("RACE"; local "RACENV").
  std::string FromTimeKey(const std::string& dataSpec) const;
  // Error entry -999 (or `code`) with the process prefix + `process`.
  void WriteError(int code, const std::string& process, const std::string& content, const std::string& detail) const;
  // Warning box of a slot preparation, the focus on `focus`; answers -900.
  int ParaWarning(const char* message, QWidget* focus);
  // The whole user's run after the slots are prepared, for both sides.
  void RunSlots(int mode);
  // The steps of the modes that differ between the sides only in their data kinds: the
  // individual-mode boxes 0, 1, ... stand for `data kinds` in that order.
  // Fills the boxes from the stored from-times.
  void LoadKobetsuBoxes(const std::vector<const char*>& dataKinds);
  // Slots `firstSlot`, `firstSlot` + 1, ... from the boxes (the other slots unused); 0, or -900
  // after the warning.
  int PrepareKobetsuSlots(std::size_t firstSlot, const std::vector<const char*>& dataKinds);
  // Slot 0 from the year and month boxes and the ticked set-up boxes (chkSetup 0, 1, ... for
  // `data kinds`), option 3; the other slots unused. 0, or -900 after the warning.
  int PrepareSetupSlot(const std::vector<const char*>& dataKinds);

  const Profile& profile_;
  std::unique_ptr<platform::DataLink> link_;
  std::unique_ptr<TTablesCommon> tables_;
  std::string readingFile_;       // file of the last record read
  bool memoHeld_ = false;         // a read runs: Memo holds its lines until FlushMemo
  QStringList heldMemo_;

 private:
  void BuildWidgets();
  // The end of a user's run, whether it ended early or not: bars, counts and buttons back to
  // rest, the individual-mode boxes reloaded, the databases reconnected.
  void TidyAfterRun();
  // ExecClose after an exception, which must not hide the first one.
  void CloseAfterException() noexcept;
  // Writes and flushes the day files and rows a stopped or failed read leaves behind.
  void SyncAfterFailure() noexcept;
};

// Runs the main window's broadcast actions when the main window exists.
void BroadcastConfigChange();
void BroadcastDataImport();
// The automatic-betting window's screen log (with time), when that window is open: the widget
// named "frmAutoHandle" (a window, or a form in a child window of the main frame) has the
// invokable AddLog(QString text, int blankLines, bool withTime, bool indent), called directly
// with 0 blank lines, the time and no indent.
void AddAutoHandleLog(const std::string& text);
