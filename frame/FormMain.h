#pragma once
// The main frame window (form object frmMain): a multiple-document frame that hosts one child
// window per tool, with the menu, the tool bar and the actions that open the tools.
//
// Making the window only builds it. FormCreate then runs the start-up: the settings objects, the
// error log and the alarm dialog, the data-link probes, the databases, the working folders, the
// end-of-version check, the first-run question, the network check and the start-up data fetch;
// only a start-up that reached its end enables the window. The first showing of a started window
// creates the progress window and the kept local import window, restores the placement and runs
// the unattended export the command line asked for. Closing the window is the shutdown.
//
// The window owns the process-wide objects it creates (globals Config, ConfigMakeSisu,
// ConfigSimulation, ConfigShukei, ErrorLog, frmAlarmDialog, frmProgress) and frees them, in the
// reverse order, when it goes.

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>

#include "core/UnitMainFrame.h"

class QAction;
class QActionGroup;
class QMdiArea;
class QMenu;
class QToolBar;
class QToolButton;
class TConfig;
class TConfigMakeSisu;
class TConfigShukei;
class TConfigSimulation;
class TErrorLog;
class TfrmLinkImport;
class TSisu;
namespace platform {
class PracticeBetting;
}

class TfrmMain : public QMainWindow, public TMainFrame {
  Q_OBJECT
 public:
  // The program's own version "010203" (Ver.1.2.3) as the number the end-of-version file is
  // compared with.
  static constexpr int kOwnVersion = 10203;

  // Builds the frame, its menu, tool bar and actions. Runs no start-up.
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  QMdiArea* mdiArea() const { return mdiArea_; }

  // ---- Start-up and first showing -----------------------------------------------------------

  // The start-up sequence. `firstParameter` is the program's first command-line parameter
  // (empty when there is none). The program folder must be chosen and the data module `dmdKV`
  // made before. Call once. A failure nobody expected is written as the error entry -999 (and
  // shown); the start-up has then not reached its end.
  void FormCreate(const std::string& firstParameter);
  // The start-up reached its end: the window is enabled and may be shown.
  bool Started() const { return started_; }
  // The run is over: the terminate command ran, or the start-up ended the program.
  bool Terminated() const { return terminated_; }

  // The tool bar and the data-link menu items from `Config`.
  void ApplyMenuState() override;

  // ---- What the windows below ask of the frame ------------------------------------------------
  QWidget* FrameWindow() override { return this; }
  QMdiArea* FrameMdiArea() override { return mdiArea_; }
  void BroadcastConfigChange() override;
  void BroadcastDataImport() override;
  bool IsOperatorMode() const override { return OperatorMode; }
  // The machine is online: platform.ini [Net] Online forces the answer, else the system's
  // routing says. Asked afresh at every call.
  bool IsInternetConnected() const;
  // Fetches the end-of-version file into Temp/VerInfo.txt: 0, or -900 after a failure (logged).
  int FetchEndVersion();
  // Config.EndVersion from Temp/VerInfo.txt, which is deleted afterwards.
  void LoadEndVersion();
  // HTTP GET of `url` into DownloadBuffer and, when the body is not empty, into DownloadTarget:
  // 0, 401 (nothing saved), or -900 after a failure (logged quietly).
  int DownloadToFile(const std::string& url);

  // ---- Fields --------------------------------------------------------------------------------
  std::string FirstParameter;
  bool OperatorMode = false;    // other screens read it through MainFrame()
  bool AutoSisuExport = false;  // the first parameter is "autose"
  bool AutoBaoExport = false;   // the first parameter is "autobe"
  std::string DownloadBuffer;   // the body of the last download
  std::string DownloadTarget;   // the file DownloadToFile writes

  // ---- Menu mnuMain --------------------------------------------------------------------------
  // Each menu item runs its action and is enabled only while the action is; ApplyMenuState and
  // the first showing switch items on their own.
  QMenu* mnuMainFile;
  QAction* mnuTerminate;
  QMenu* mnuMainStart;
  QAction* mnuRaceSearch;
  QAction* mnuBakenSimulation;
  QAction* mnuTohyoRireki;
  QAction* mnuAutoHandle;
  QMenu* mnuMainData;
  QAction* mnuJVImport;
  QAction* mnuNVImport;
  QAction* mnuGaibuSisuKanri;
  QAction* mnuSisuExportShow;
  QAction* mnuDataUpdate;
  QAction* mnuPrepareSisu;
  QAction* mnuMakeSisu;
  QMenu* mnuMainTool;
  QAction* mnuJvLinkProperties;
  QAction* mnuNvLinkProperties;
  QAction* mnuCompactDB;
  QAction* mnuDelete;
  QAction* mnuBackUpDB;
  QAction* mnuJVDeleteCache;
  QAction* mnuNVDeleteCache;
  QAction* mnuSokuPatNyukin;
  QAction* mnuRakutenNyukin;
  QAction* mnuIpatNinshoCode;
  QAction* mnuRakutenAccountChange;
  QAction* mnuSetColorList;
  QAction* mnuOptionSetting;
  QMenu* mnuMainWindow;  // the frame's window list
  QAction* mnuTileHorizontal;
  QAction* mnuTileVertical;
  QMenu* mnuMainHelp;
  QAction* mnuSupportPage;
  QAction* mnuJraVanPage;
  QAction* mnuChihouPage;
  QAction* mnuBaoExport;
  QAction* mnuAbout;
  QAction* menuAdminMenu;

  // Switches a menu item on or off by itself; it still shows disabled while its action is.
  static void SetItemEnabled(QAction* item, bool enabled);

  // ---- Tool bar ------------------------------------------------------------------------------
  QToolBar* toolbarMain;
  QToolButton* sbtnDenma;
  QToolButton* btnDataUpdate;
  QToolButton* btnBakenSimulation;
  QToolButton* btnShukeiUpdate;
  QToolButton* btnAutoHandle;
  QToolButton* btnShushiKanri;
  QToolButton* btnTerminate;

  // ---- Action list aclMain -------------------------------------------------------------------
  QActionGroup* aclMain;
  QAction* actTerminate;
  QAction* actDenma;
  QAction* actTrend;
  QAction* actBakenSimulationShow;
  QAction* actAutoHandleShow;
  QAction* actShushiKanriShow;
  QAction* actShukeiAll;
  QAction* actSetColorList;
  QAction* actGaibuSisuKanri;
  QAction* actSisuExportShow;
  QAction* actBaoExport;
  QAction* actAdminMenu;
  QAction* actMakeSisu;
  QAction* actPrepareSisu;
  QAction* actDataUpdate;
  QAction* actJvImport;
  QAction* actNvImport;
  QAction* actJvLinkProperties;
  QAction* actNvLinkProperties;
  QAction* actJVDeleteCache;
  QAction* actNVDeleteCache;
  QAction* actOptionSettingShow;
  QAction* actIpatNinshoCodeShow;
  QAction* actDeleteRecord;
  QAction* actBackUpDB;
  QAction* actAboutShow;
  QAction* actSokuPatNyukin;
  QAction* actRakutenNyukin;
  QAction* actRakutenAccountChange;
  QAction* actCompactDB;
  // The two broadcasts other windows run: a settings change to apply at once, and the end of a
  // user's data import (no effect); and a third one without effect.
  QAction* actBroadcastConfigChange;
  QAction* actBroadcastDataImport;
  QAction* actBroadcastKubunChange;
  // Pages opened in the browser.
  QAction* actBrowseInetID;
  QAction* actBrowseSupport;
  QAction* actBrowseJraVan;
  QAction* actBrowseChihou;

 public slots:
  // Closes the main window (the shutdown) and ends the run.
  void actTerminateExecute();
  void actBakenSimulationShowExecute();
  void actAutoHandleShowExecute();
  // The same, for the operator's schedule: the window made without a person to answer it.
  void OpenAutoHandle(bool unattended);
  void actAdminMenuExecute();
  // The links of the lower windows that drive windows above them, set once for the frame's life.
  void LinkLowerWindows();
  void UnlinkLowerWindows();
  // The betting history window, made when none is open.
  void actShushiKanriShowExecute();
  void actJvImportExecute();
  void actNvImportExecute();
  // The data link's own settings dialog.
  void actJvLinkPropertiesExecute();
  void actNvLinkPropertiesExecute();
  void actOptionSettingShowExecute();
  void actBroadcastConfigChangeExecute();
  void actBroadcastDataImportExecute();
  void actBroadcastKubunChangeExecute();
  void actCompactDBExecute();
  void actDeleteRecordExecute();
  void actBackUpDBExecute();
  void actAboutShowExecute();
  // The deposit orders of the betting services; their results are not shown.
  void actSokuPatNyukinExecute();
  void actRakutenNyukinExecute();
  // The IPAT account-code dialog, modal.
  void actIpatNinshoCodeShowExecute();
  void actShukeiAllExecute();
  // The outside-index window, made when none is open.
  void actGaibuSisuKanriExecute();
  void actTrendExecute();
  void actSetColorListExecute();
  void actMakeSisuExecute();
  void actPrepareSisuExecute();
  void actDataUpdateExecute();
  // The custom-index export window, made when none is open.
  void actSisuExportShowExecute();
  // The other program's score export window, made when none is open.
  void actBaoExportExecute();
  // The betting service's own Rakuten account form.
  void actRakutenAccountChangeExecute();
  void actDenmaExecute();
  // Deletes the data link's downloaded files (the "data" and "cache" folders of its save
  // folder), after asking.
  void actJVDeleteCacheExecute();
  void actNVDeleteCacheExecute();
  // Pages opened in the desktop's browser; only http and https addresses are opened.
  void actBrowseInetIDExecute();
  void actBrowseSupportExecute();
  void actBrowseJraVanExecute();
  void actBrowseChihouExecute();

 public:
  // The application-wide exception handler: a beep and the message as a log line; nothing is
  // shown. The program goes on.
  void evtMainException(const std::string& message);
  // Log, IPAT log and live-data files older than their retention (at shutdown, with AutoDelete).
  void PurgeOldLogs();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildActions();
  void BuildMenu();
  void BuildToolBar();
  QAction* AddItem(QMenu* menu, const char* name, QAction* action);
  void TileChildren(bool topToBottom);
  void FillWindowList();

  void FormCreateSteps();
  // The start-up data fetch; false when a data link was too old and the run ended.
  bool StartupDataFetch();
  // One side's start-up import in `window`, freed afterwards; false when the link's version is
  // below `minVersion` and the run ended.
  template <class Imports>
  bool StartupImport(TfrmLinkImport* window, const char* minVersion, const char* tooOldMessage,
                     Imports imports);
  // The local-racing part of the first showing: the kept local import window and the Rakuten
  // account item.
  void ShowLocalLinkPart();
  void FormShow();
  // The unattended exports of the command line, after the first showing.
  void RunAutoExports();
  void RunAutoExport(const char* formName, const std::function<QWidget*()>& runner, const char* question);
  // The shutdown: runs once, and only after a start-up that has not already ended the program.
  void FormClose();
  void StorePlacement();
  void FreeSharedObjects();
  // One data link's cache deletion; `linkName` is the link's name in the texts.
  void DeleteLinkCache(const char* linkName, bool central);
  // Runs the step with the tool bar off, and turns it on again on every path.
  void WithToolbarOff(const std::function<void()>& step);
  // The tagged log line "メインフォーム" a command writes before it opens its tool or dialog.
  static void LogStart(const char* text);
  void Browse(const std::string& url);

  QMdiArea* mdiArea_;
  std::unique_ptr<TConfig> config_;
  std::unique_ptr<TConfigMakeSisu> configMakeSisu_;
  std::unique_ptr<TConfigSimulation> configSimulation_;
  std::unique_ptr<TConfigShukei> configShukei_;
  std::unique_ptr<TSisu> sisu_;
  std::unique_ptr<TErrorLog> errorLog_;
  // The practice betting service the program's votes reach, from the start-up to the end.
  std::unique_ptr<platform::PracticeBetting> betting_;
  bool createRan_ = false;
  bool started_ = false;
  bool terminated_ = false;
  bool shutdownDone_ = false;
  bool firstShown_ = false;
};

// The main window of the program while it exists.
extern TfrmMain* frmMain;
