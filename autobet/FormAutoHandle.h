#pragma once
// The automatic-betting window 「自動投票」 (`TfrmAutoHandle`): the racing day, the editor of one
// condition, the condition list with its file, the stop limits and the screen log of a run, and
// the command buttons. It owns the current condition while it is open, and the run it starts
// (開始) for as long as it lives: raising or reopening the window never touches a running run.

#include <QWidget>

class QTimer;

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "autobet/ClassAutoHandleLog.h"
#include "autobet/ClassYosoXml.h"
#include "autobet/UnitAutoHandleJokenList.h"
#include "autobet/UnitAutoHandleMail.h"
#include "platform/Clock.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSplitter;
class QStatusBar;
class QTabWidget;
class TAutoHandleConfig;
class TAutoHandleRun;
class TAutoHandleJoken;
class TfraChushutsuJoken;
namespace platform {
class QtGrid;
}

class TfrmAutoHandle : public QWidget {
  Q_OBJECT
 public:
  // `unattended`: the operator's schedule opens the window and nobody watches it, so a refusal
  // while it is being made goes to the logs instead of a box.
  explicit TfrmAutoHandle(QWidget* parent = nullptr, bool unattended = false);
  ~TfrmAutoHandle() override;
  // The stored window size, which the frame's child window is made to hold; without one, what
  // the layout asks.
  QSize sizeHint() const override;

  // ---- Racing day ----
  // 0, or -902 after its warning (a log line while SkipConfirmation is set) when the race table
  // holds no day of today or tomorrow.
  int LoadKaisaibiList();
  bool HasJRAKaisai() const;
  platform::Date Kaisaibi() const { return kaisaibi_; }
  bool StartAllowed() const { return startAllowed_; }

  // ---- Editor ----
  void InitJokenCombos();
  void cboTohyoAreaChange();
  void ClearJokenEditor();
  // 0, or -900 after the first failing check (its message shown, focus on its control).
  int ReadJokenEditor();
  void ShowJoken(const std::string& line);
  int IndexOfShubetsu(int code) const;
  int IndexOfJoken(int code) const;
  int IndexOfJuryo(int code) const;
  // Fills the editor from the keys of a simulation condition file (the list does not change).
  void ShowSimulationJoken(const std::map<std::string, std::string>& sim);
  // 0 and the editor filled; the reader's code (nothing changed) otherwise.
  int LoadSimulationJokenFile(const std::filesystem::path& file);
  int GetDefaultPatIndex() const;
  // The IPAT accounts' names changed: the account choice is built again from the settings, with
  // the selected row's condition shown again (the editor as it is when the list is empty).
  void RefreshAccounts();
  // The words of a breeder choice (0 all, 1 only the ticked, 2 all but the ticked).
  static std::string ShowSelectBRPattern(int pattern);

  // ---- Condition list ----
  // A list file that cannot be read whole is reported once (in the screen log while
  // SkipConfirmation is set) and kept as it is: the list starts empty and is not saved over it.
  void LoadJokenList();
  bool SaveJokenList();
  void LoadJokenFromLine(const std::string& line, int row);
  int JokenRowCount() const;
  std::vector<JokenListRow> JokenRows() const;
  void CountTaishoJoken();
  int TaishoCount() const { return taishoCount_; }
  int CurrentRow() const { return currentRow_; }
  void SetListColumnWidths();
  // Replaces the list by the lines of a condition file, read whole first: a file without lines
  // keeps the list; a file that cannot be read whole keeps it too and is told once (file, line
  // and why; a box, or the screen and program logs while SkipConfirmation is set), and the
  // answer is false.
  bool LoadJokenFile(const std::filesystem::path& file);
  // The same from the folder AutoHandle for the operator's schedule and batch, which nobody
  // watches: a refusal goes to the logs, and a missing or refused file throws so that the caller
  // does not go on with the list it had.
  void LoadJokenFileByName(const std::string& fileName);
  bool SaveJokenFile(const std::filesystem::path& file);

  // ---- Small operations ----
  bool NeedRakutenLogin() const;
  void ShowStopLimits();
  // The course restriction of the day's race query; the codes go to `params` for binding.
  std::string GetCourseInClause(std::vector<std::pair<std::string, std::string>>& params);
  // BlankLines empty lines, then the line: the time "hh:nn:ss " when WithTime, nine blanks when
  // Indent, then the text. Nothing goes to disk.
  void AddLog(const std::string& text, int blankLines = 0, bool withTime = true, bool indent = false);
  void SaveScreenLog();
  std::filesystem::path ScreenLogFile;
  // Runs the shutdown command of platform.ini; false when none is set or it cannot start.
  static bool ShutdownPC();
  std::string GetShukeiKikanText() const;
  // The finishing order for a race's result mail; the steps go to the screen log.
  std::string GetChakujunText(const std::string& keibajoCode, int raceNo, platform::Date raceDate, int starters);
  int GetChokuzenSisu(const std::string& keibajoCode);
  bool IsRunFinished() const { return finished_; }
  // Whether a wake-up of the run is in progress (it lets messages through while it waits).
  bool InWakeUp() const { return inWakeUp_; }
  // Set around the calls of a scheduled run: the start asks nothing.
  bool SkipConfirmation = false;
  QTimer* timAuto = nullptr;
  // Brings the lines of mails being sent into the screen log while they are under way, also
  // after the run has ended.
  QTimer* timMailLog = nullptr;

  TAutoHandleMail& Mail() { return mail_; }

  // ---- Prediction files (operator mode with 予想出力 ticked) ----
  // Whether the operator mode is on and 予想出力 is ticked.
  bool YosoOutputOn() const;
  void BeginYosoXml();
  void AddYosoLine(const std::string& text);
  // The race's element from its opening to the commentary; `pointOption` 1 in a real-time run,
  // 0 in the pre-check.
  void AddYosoRace(TRace& race, const std::vector<YosoKaime>& kaime, const YosoUmaFlags& firstLeg,
                   std::uint8_t pointOption);
  void AddYosoKaime(const std::vector<YosoKaime>& kaime);
  // Writes the file (the pre-check needs more lines); a list too short is told in the screen
  // log with `indexNote` and in the operator menu's log. With 自動FTP ticked a saved file is
  // uploaded at once. File errors throw to the caller.
  void WriteYosoXml(bool preCheck, platform::Date runDay, const std::string& indexNote);
  // The late post-time shift at the start of a real-time run, with its screen-log lines.
  void ChangeHassoJikoku(std::vector<_RaceKanriWork>& races);
  TYosoXml& Yoso() { return yoso_; }
  // The run's hooks to the writer: a race's element with its bets and time line (a file of its
  // own in a real run), then its close and, in a real run, the file.
  void LinkYoso(TAutoHandleRun& run);
  void YosoRaceElement(TRace& race, const std::vector<YosoKaime>& kaime, const YosoUmaFlags& firstLeg, bool real);
  void YosoRaceEnd(TRace& race, bool real, const std::string& indexNote);
  // ---- Pre-check and the operator's batch ----
  // The pre-check's day: from the date dialog, or set beforehand while SkipConfirmation (the
  // batch flag) is on.
  platform::Date RunDay{};
  std::filesystem::path RunFolder;
  std::int64_t TohyoTotal = 0;  // the stake of the last pre-check
  // Set when a pre-check wrote prediction files.
  bool YosoWritten = false;
  // The operator's blog and GA lines of a pre-check with ブログ出力, saved at its end.
  std::vector<std::string> BlogLines, GALines;
  // 0, or the warning and -900 when the hit-judging interval is 0 minutes.
  int CheckTekichuHanteiSpan();
  // Whether the race table holds a central race on the day.
  bool ExistsJraRace(platform::Date day) const;
  // A refusal of the start or the pre-check: a warning box, or while the batch flag is set (a
  // scheduled run nobody watches) a line of the screen log and of the program log.
  void RefuseRun(const std::string& text, const std::string& caption = {}, bool error = false);

  // ---- Controls ----
  QComboBox* cboKaisaibi;
  QCheckBox* chkTestMode;
  QPushButton* btnHideJokenArea;
  // The editor, inside a frame that scrolls it when the window is too low for all of it.
  QScrollArea* scrJoken;
  QWidget* pnlJoken;
  QComboBox* cboTohyoArea;
  QPushButton* btnFukusuJoSentaku;
  QComboBox* cboJomei;
  QComboBox* cboTrack;
  QLineEdit* edtKyori1;
  QLineEdit* edtKyori2;
  QComboBox* cboShubetsu;
  QComboBox* cboJoken;
  QComboBox* cboJuryo;
  QLineEdit* edtTosu1;
  QLineEdit* edtTosu2;
  std::array<QCheckBox*, 4> chkBabaJotai{};
  QLineEdit* edtRaceNo1;
  QLineEdit* edtRaceNo2;
  QLineEdit* edtOdds1banNinki1;
  QLineEdit* edtOdds1banNinki2;
  QComboBox* cboKakeshiki;
  QGroupBox* grbShukeiFile;
  QComboBox* cboShukeiHoho;
  QRadioButton* radHaibunKinto;
  QRadioButton* radHaibunHaraimodoshi;
  QLabel* lblHaibunKingaku;
  QLineEdit* edtHaibunKingaku;
  TfraChushutsuJoken* fraAutoJoken;
  QComboBox* cboPatNo;
  QLabel* lblRakuten;
  QLineEdit* edtJogenKingaku;
  std::array<QRadioButton*, 3> rgrByeByeTorigami{};
  QPushButton* btnClear;
  QPushButton* btnNew;
  QPushButton* btnUpdate;
  QTabWidget* pagKaime;
  QLabel* lblUma1SelectBRPatternIndex;
  QLabel* lblUma1SelectBRRecord;
  QLabel* lblUma1SelectBRPatternCaption;
  QPushButton* btnUma1SelectBR;
  QPushButton* btnUma1SelectF;
  QPushButton* btnUma1SelectMF;

  platform::QtGrid* grdList;
  QLabel* lblTaishoCount;
  QPushButton* btnDown;
  QPushButton* btnUp;
  QPushButton* btnDelete;
  QCheckBox* chkOutputBlogData;
  QCheckBox* chkOutputYoso;
  QPushButton* btnUpload;
  QCheckBox* chkAutoFTP;
  QCheckBox* chkIgnoreNoSisu;
  QPushButton* btnIkkatsu;

  QSplitter* splitter;
  QWidget* pnlShuryoJoken;
  QLineEdit* edtKonyuKingakuJogen;
  QLineEdit* edtShushiPlus;
  QLineEdit* edtShushiMinus;
  QPlainTextEdit* memLog;

  QPushButton* btnStart;
  QPushButton* btnPreCheck;
  QPushButton* btnAutoHandleOption;
  QPushButton* btnCancel;
  QPushButton* btnClose;
  QPushButton* btnSaveJoken;
  QPushButton* btnLoadJoken;
  QPushButton* btnLoadSimulationJoken;
  QStatusBar* stbStatusBar;
  QLabel* lblRunning;

  // A control of a runner page by its full name ("edtUma2Barei1", "chkUma3ZensoDirt").
  template <class T>
  T* Control(const std::string& name) const {
    return findChild<T*>(QString::fromStdString(name));
  }

 public slots:
  // A failure line of the data links' live fetches, which the import windows add by this name.
  void AddLinkLog(const QString& text) { AddLog(text.toStdString()); }
  void RefreshJokenList();
  void btnNewClick();
  void btnUpdateClick();
  void btnDeleteClick();
  void btnUpClick();
  void btnDownClick();
  void btnSaveJokenClick();
  void btnLoadJokenClick();
  void btnLoadSimulationJokenClick();
  void btnAutoHandleOptionClick();
  void btnCancelClick() { cancel_ = true; }
  // 「投票内容の事前確認」: every matching race of a day at once, nothing voted or mailed.
  void btnSimulationClick();
  // 「一括」: the blog and prediction pre-checks of the batch day, then on the race day the run.
  void btnIkkatsuClick();
  // Starts a real-time run after its checks and the confirmation.
  void btnStartClick();
  // One wake-up of the run: the timer is off while it runs and comes back ten seconds after
  // its end unless the run has ended, so wake-ups never overlap.
  void timAutoTimer();
  // After the operator's batch held the run's timer and failed before starting the run again:
  // the next wake-up is due again, unless the run has ended.
  void ResumeHeldRun();
  void btnCloseClick();
  void btnHideJokenAreaClick();
  void btnFukusuJoSentakuClick();
  void btnUma1SelectBRClick();
  void btnUma1SelectFClick();
  void btnUma1SelectMFClick();
  void KingakuRadioSelect();
  void chkOutputBlogDataClick();
  void chkOutputYosoClick();
  // Sends today's prediction files not yet uploaded to the partner's FTP server.
  void btnUploadClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildDayBar(QWidget* parent);
  QWidget* BuildRacePart();
  QWidget* BuildMoneyPart();
  QWidget* BuildRunnerPage(int place);
  QWidget* BuildListPanel();
  QWidget* BuildLowerPanel();
  void ApplyRangeRule(int place);
  void grdListSelectionChanged(int top);
  void SelectListRow(int row);
  void MoveRow(int from, int to);
  // The row's cells and check box from a row made of a condition line.
  void SetJokenRow(const JokenListRow& cells, int row);
  // A list or condition file that cannot be read whole: one box (one log line while
  // SkipConfirmation is set) naming the file, the line and why, and a quiet error entry.
  void ReportJokenFileError(const std::string& head, const std::filesystem::path& file, const JokenFileRead& read,
                            const std::string& tail, const std::string& process);
  void FormCloseSteps();
  // Gives the lower panel its stored height once the window is shown at a height that holds it.
  void ApplyLowerHeight();
  void FitEditorHeight();
  // Closing while a run is on ends it as キャンセル does, without the shutdown a stop may ask.
  bool RunActive() const { return !finished_; }
  void EndRunForClose();
  void SelectHorse(const char* kind);
  void AppendLogLine(const QString& line);

  std::unique_ptr<TAutoHandleJoken> joken_;
  std::unique_ptr<TAutoHandleConfig> ownedConfig_;
  TAutoHandleMail mail_;
  TYosoXml yoso_;
  bool yosoRaceOpen_ = false;   // a race element waits for its close
  std::string yosoIndexNote_;   // the index report of the last race handled
  platform::Date yosoRunDay_{};  // the day of the run the writer serves
  std::filesystem::path listFile_;
  std::filesystem::path logFolder_;
  std::vector<platform::Date> kaisaibiList_;
  platform::Date kaisaibi_{};
  bool startAllowed_ = false;
  int tohyoAreaIndex_ = 0;
  int taishoCount_ = 0;
  int currentRow_ = 1;
  bool cancel_ = false;
  bool finished_ = true;
  bool inWakeUp_ = false;
  // The window was closed during a wake-up: the run ends and the window closes when it returns.
  bool closeAfterWakeUp_ = false;
  // The upload button's upload lets messages through while the server answers.
  bool uploading_ = false;
  void EndRun();
  void SetRunControlsEnabled(bool enabled);
  // The ticked conditions and the day's races matched against them into `run` (its RunDay
  // set); false after the message of the step that failed.
  bool BuildRunRaces(TAutoHandleRun& run, int runMode);
  // A run of `day` with the settings of the day and the window's fetches, writers and mail;
  // its screen-log lines come to the window after each step (DrainRunLog).
  std::unique_ptr<TAutoHandleRun> MakeRun(platform::Date day, bool testMode);
  // The run's lines into the screen log; `save`: and the screen-log file after them.
  void DrainRunLog(bool save);
  TAutoHandleLog runLog_;
  // The real-time run of 開始, kept until the next start or the window's end.
  std::unique_ptr<TAutoHandleRun> run_;
  bool closed_ = false;
  bool listUnreadable_ = false;
  QSize storedSize_;       // FormAutoHandleWidth, FormAutoHandleHeight when the window was made
  int lowerHeight_ = 83;   // the lower panel's stored height
  bool lowerPending_ = true;  // not yet given to the lower panel
  bool shown_ = false;
  int logLines_ = 0;
  std::array<bool, 11> hidden_{};
  std::vector<std::uint8_t> shubetsuCodes_;
  std::vector<std::int32_t> jokenCodes_;
  std::vector<std::uint8_t> juryoCodes_;
  std::vector<std::string> jomeiCodes_;
};

extern TfrmAutoHandle* frmAutoHandle;

// Opens the one window in the frame (or brings it to the front); `unattended` as for the window.
TfrmAutoHandle* ShowFrmAutoHandle(bool unattended = false);
