// The main window's start-up, its first showing, the menu state and the end-of-version check.

#include <QCoreApplication>
#include <QAction>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "voting/ClassTohyoKaime.h"
#include "voting/FormIpatNinshoCode.h"
#include "voting/UnitIpatUtility.h"
#include "core/ClassConfig.h"
#include "core/ClassConfigMakeSisu.h"
#include "core/ClassConfigShukei.h"
#include "core/ClassConfigSimulation.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/FormAlarmDialog.h"
#include "frame/FormMain.h"
#include "frame/FormMainExports.h"
#include "core/FormProgress.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralForms.h"
#include "core/UnitInetUtility.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/DataLink.h"
#include "platform/DialogService.h"
#include "platform/PlatformIni.h"
#include "platform/PracticeBetting.h"
#include "platform/QtRakutenAccountDialog.h"
#include "platform/ProgramFolder.h"

namespace fs = std::filesystem;

namespace {

// The version file is a few bytes; a server that does not answer must not hold up the start.
constexpr long kDownloadConnectTimeoutMs = 3'000;
constexpr long kDownloadTimeoutMs = 10'000;
constexpr std::size_t kDownloadMaxBody = 1024 * 1024;

// A box without an icon, as the plain messages of the start-up are.
void ShowMessage(const std::string& text) {
  platform::Dialogs().MessageBox(text, {}, platform::MsgIcon::None, platform::MsgButtons::Ok,
                                 platform::MsgResult::Ok);
}

// The first line of a text file's bytes as a list of lines sees it: lines end at CR LF, LF or
// CR. Answers false when the file holds no line at all.
bool FirstLine(const std::string& bytes, std::string& line) {
  if (bytes.empty()) return false;
  line = bytes.substr(0, bytes.find_first_of("\r\n"));
  return true;
}

int VersionNumber(const std::string& text) { return IsNumeric(text) ? std::stoi(text) : 900; }

}  // namespace

// ---- Start-up ----------------------------------------------------------------------------------

void TfrmMain::FormCreate(const std::string& firstParameter) {
  if (createRan_) return;
  createRan_ = true;
  FirstParameter = firstParameter;
  // A database that could not be opened was told in one box; what the later steps of the
  // start-up fail for it goes to the log only, and the log shows its boxes again afterwards.
  struct ShowLogBoxesAgain {
    ~ShowLogBoxesAgain() {
      if (ErrorLog != nullptr) ErrorLog->SetShowDialog(1);
    }
  } showAgain;
  try {
    FormCreateSteps();
  } catch (const std::exception& e) {
    started_ = false;
    if (ErrorLog != nullptr) {
      ErrorLog->WriteError(-999, "メインフォーム - 起動処理", e.what(), "");
    } else {
      platform::ShowError(std::string("起動できませんでした。\r\n") + e.what());
    }
  }
}

void TfrmMain::FormCreateSteps() {
  setEnabled(false);
  QFont f = font();
  f.setPointSize(9);
  setFont(f);
  SetFormatSettings();

  config_ = std::make_unique<TConfig>();
  Config = config_.get();
  Config->LoadSettings();
  configMakeSisu_ = std::make_unique<TConfigMakeSisu>();
  ConfigMakeSisu = configMakeSisu_.get();
  ConfigMakeSisu->LoadSettings();
  configSimulation_ = std::make_unique<TConfigSimulation>();
  ConfigSimulation = configSimulation_.get();
  ConfigSimulation->LoadSettings();
  configShukei_ = std::make_unique<TConfigShukei>();
  ConfigShukei = configShukei_.get();
  ConfigShukei->LoadSettings(*Config);

  errorLog_ = std::make_unique<TErrorLog>();
  ErrorLog = errorLog_.get();
  // What the settings found damaged in the key store is told now that there is a log.
  Config->ReportKeyStoreFaults();
  frmAlarmDialog = new TfrmAlarmDialog(this);

  platform::PlatformIni ini(platform::ProgramFolder());
  // The layers' settings keep their defaults; the user learns which line to mend.
  if (std::string why; !ini.Load(&why)) {
    ErrorLog->WriteError(-900, "メインフォーム - platform.ini", "platform.ini を読めません。既定の設定で起動します。", why);
  }
  Config->JVLinkInstalled = platform::DataLink::IsInstalled(ini.JVLinkRoot());
  // Switched on for the maker's own operators only; no settings dialog offers it.
  OperatorMode = ini.File().ReadBool("Main", "OperatorMode", false);
  AutoSisuExport = FirstParameter == "autose";
  AutoBaoExport = FirstParameter == "autobe";
  Config->UmaConnInstalled = platform::DataLink::IsInstalled(ini.NVLinkRoot());
  // Every vote of the program goes to the practice betting service.
  betting_ = std::make_unique<platform::PracticeBetting>(
      ini.BettingFolder(), std::vector<fs::path>{fs::path(Config->DatabaseDir) / Config->RaceDbFile});
  betting_->SetAccountForm(platform::QtRakutenAccountForm(this));
  platform::SetBettingService(betting_.get());
  // The balance and deposit calls ask for the account codes when none are held.
  SetIpatCodeDialog([this] { return TfrmIpatNinshoCode(this).exec() == QDialog::Accepted; });
  platform::ProcessMessages();

  if (!ConnectDatabases()) ErrorLog->SetShowDialog(0);

  for (const char* folder : {"Data", "Data/Color", "Log", "Sokuho", "Temp", "SimJoken", "AutoHandle", "ExpJoken",
                             "ExpJoken/自動出力対象"}) {
    std::error_code ec;
    fs::create_directories(fs::path(Config->ProgramDir) / folder, ec);
  }

  // A vote the last run never saw the end of (a crash, a full disk) is settled from the balance
  // before anything can vote again, and the user is told what it bought.
  try {
    if (const std::string settled = SettleTohyoJournal(); !settled.empty()) platform::ShowWarning(settled, "投票結果");
  } catch (const std::exception& e) {
    ErrorLog->WriteError(-999, "メインフォーム - 投票記録の確認", "", e.what());
  }

  DownloadBuffer.clear();

  Config->EndVersion.clear();
  if (IsInternetConnected()) {
    FetchEndVersion();
    LoadEndVersion();
  } else {
    Config->EndVersion = "000900";
  }
  if (VersionNumber(Config->EndVersion) >= kOwnVersion) {
    platform::ShowError("現在お使いのVer.1.2.3は古くなりました。\r\nお手数をお掛けいたしますが新しいソフトをインストールしてください。");
    // An ended version stops without the shutdown: nothing of this run is saved.
    terminated_ = true;
    shutdownDone_ = true;
    QCoreApplication::quit();
    return;
  }

  if (Config->FirstTimeFlag) {
    ShowMessage("ソフト起動時にデータを取得します。初回は時間がかかります。");
    if (Config->UmaConnInstalled) {
      frmAlarmDialog->SetMessages("自動データ取得", "続けてソフト起動時に、地方競馬データを自動取得するようにしますか？",
                                  "初回は少し時間がかかります。\r\nソフト起動時に自動で地方競馬データを取得するようにしますか？",
                                  "はい");
      // Its lines are longer than the dialog's designed area: widened for this question, then
      // given back as designed to the other callers.
      const QSize designed = frmAlarmDialog->size();
      const QRect line1 = frmAlarmDialog->lblMsg1->geometry();
      const QRect line2 = frmAlarmDialog->lblMsg2->geometry();
      const QRect ok = frmAlarmDialog->btnOK->geometry();
      const QRect cancel = frmAlarmDialog->btnCancel->geometry();
      frmAlarmDialog->resize(560, 156);
      frmAlarmDialog->lblMsg1->setGeometry(16, 16, 528, 20);
      frmAlarmDialog->lblMsg2->setGeometry(16, 44, 528, 44);
      frmAlarmDialog->btnOK->setGeometry(195, 112, 75, 25);
      frmAlarmDialog->btnCancel->setGeometry(291, 112, 75, 25);
      const bool yes = frmAlarmDialog->exec() == TfrmAlarmDialog::mrOk;
      frmAlarmDialog->resize(designed);
      frmAlarmDialog->lblMsg1->setGeometry(line1);
      frmAlarmDialog->lblMsg2->setGeometry(line2);
      frmAlarmDialog->btnOK->setGeometry(ok);
      frmAlarmDialog->btnCancel->setGeometry(cancel);
      platform::ProcessMessages();
      Config->AutoGetDataNARRACE = yes;
      Config->AutoGetDataNARDIFF = yes;
    }
    Config->FirstTimeFlag = false;
  }

  if (!IsInternetConnected()) {
    platform::ShowError("ネットワークにつながっている状態でソフトを起動してください。");
    actTerminateExecute();
    return;
  }

  if (!StartupDataFetch()) return;

  ApplyMenuState();
  Config->RakutenLoginDone = false;
  ErrorLog->AddLine("アプリケーション起動");
  setEnabled(true);
  started_ = true;
}

void TfrmMain::ApplyMenuState() {
  toolbarMain->setVisible(true);
  mnuMainStart->menuAction()->setVisible(false);
  mnuBakenSimulation->setVisible(true);
  mnuAutoHandle->setVisible(true);
  if (Config == nullptr) return;
  SetItemEnabled(mnuJVImport, Config->JVLinkInstalled);
  SetItemEnabled(mnuJvLinkProperties, Config->JVLinkInstalled);
  SetItemEnabled(mnuNVImport, Config->UmaConnInstalled);
  SetItemEnabled(mnuNvLinkProperties, Config->UmaConnInstalled);
  SetItemEnabled(mnuRakutenNyukin, Config->UmaConnInstalled);
}

bool TfrmMain::IsInternetConnected() const {
  switch (platform::PlatformIni::Current().Online()) {
    case platform::OnlineMode::Online:
      return true;
    case platform::OnlineMode::Offline:
      return false;
    case platform::OnlineMode::Auto:
      break;
  }
  return SystemHasInternetRoute();
}

// ---- End-of-version file -----------------------------------------------------------------------

int TfrmMain::FetchEndVersion() {
  try {
    DownloadTarget = (fs::path(Config->ProgramDir) / "Temp" / "VerInfo.txt").string();
    DeleteFilesInFolder(fs::path(Config->ProgramDir) / "Temp");
    // Without a maker's server the file is simply missing.
    const std::string url = platform::PlatformIni::Current().EndVersionUrl();
    if (!url.empty()) DownloadToFile(url);
    platform::ProcessMessages();
    return 0;
  } catch (const std::exception& e) {
    ErrorLog->WriteError(-999, "データダウンロード時の例外", e.what(), "");
    return -900;
  }
}

void TfrmMain::LoadEndVersion() {
  const fs::path file = fs::path(Config->ProgramDir) / "Temp" / "VerInfo.txt";
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    ErrorLog->AddTaggedLine("LoadEndVersion", "ファイルがありません");
    return;
  }
  std::string bytes;
  if (platform::ReadWholeFile(file, bytes)) {
    std::string line;
    if (!FirstLine(bytes, line)) {
      Config->EndVersion = "090000";
    } else {
      // A line that is no Shift-JIS text is a file that cannot be read: no version.
      try {
        Config->EndVersion = platform::SjisToUtf8(line);
      } catch (const std::exception&) {
        Config->EndVersion.clear();
      }
    }
  }
  fs::remove(file, ec);
}

int TfrmMain::DownloadToFile(const std::string& url) {
  try {
    platform::WaitCursor wait;
    platform::ProcessMessages();
    DownloadBuffer.clear();

    THttpEx http;
    http.URL = url;
    http.ConnectTimeoutMs = kDownloadConnectTimeoutMs;
    http.TimeoutMs = kDownloadTimeoutMs;
    http.MaxBodySize = kDownloadMaxBody;
    http.CaFile = platform::PlatformIni::Current().NetCaFile().string();
    http.Fetch();
    if (!http.TransferError.empty()) throw std::runtime_error(http.TransferError + ": " + url);
    if (http.ResponseCode == 401) return 401;
    // A missing file is an answer like any other; other refusals are failures.
    if (http.ResponseCode >= 400 && http.ResponseCode != 404) {
      throw std::runtime_error("HTTP " + std::to_string(http.ResponseCode) + ": " + url);
    }
    DownloadBuffer = std::move(http.Stream);
    if (!DownloadBuffer.empty()) {
      const fs::path target(DownloadTarget);
      if (target.has_parent_path()) fs::create_directories(target.parent_path());
      std::string error;
      if (!platform::WriteFileAtomically(target, DownloadBuffer, &error)) throw std::runtime_error(error);
    }
    platform::ProcessMessages();
    return 0;
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, "FormMain - データダウンロード", e.what(), "");
    return -900;
  }
}

// ---- First showing -----------------------------------------------------------------------------

void TfrmMain::FormShow() {
  if (frmProgress == nullptr) frmProgress = new TfrmProgress(this);
  ShowLocalLinkPart();
  menuAdminMenu->setVisible(OperatorMode);

  setWindowState(Qt::WindowNoState);
  move(Config->FormMainLeft, Config->FormMainTop);
  resize(Config->FormMainWidth, Config->FormMainHeight);
  if (Config->FormMainMaximize) {
    // Without a window manager nothing carries out the maximised state: the frame then takes the
    // screen's free area itself, which a window manager's maximising replaces.
    if (const QScreen* display = screen(); display != nullptr) setGeometry(display->availableGeometry());
    setWindowState(Qt::WindowMaximized);
  }

  // The exports may end the program; that must not happen in the middle of showing the window.
  if (AutoSisuExport || AutoBaoExport) QTimer::singleShot(0, this, &TfrmMain::RunAutoExports);
}

void TfrmMain::RunAutoExports() {
  if (terminated_) return;
  if (AutoSisuExport) {
    RunAutoExport("frmSisuExport", AutoSisuExportRunner, "指数の自動出力処理が終了しました。\r\nソフトを終了しますか？");
  }
  if (AutoBaoExport && !terminated_) {
    RunAutoExport("frmBaoExport", AutoBaoExportRunner, "馬王Ｚの自動出力処理が終了しました。\r\nソフトを終了しますか？");
  }
}

void TfrmMain::RunAutoExport(const char* formName, const std::function<QWidget*()>& runner, const char* question) {
  // Without its export window there is no export to report on.
  if (!runner) return;
  if (!IsFormOpen(formName)) {
    if (QWidget* window = runner()) window->show();
  }
  if (Config->CloseAfterExport) {
    actTerminateExecute();
  } else if (platform::AskYesNo(question, {}, platform::MsgIcon::Information)) {
    actTerminateExecute();
  }
}
