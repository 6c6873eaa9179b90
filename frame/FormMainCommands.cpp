// The main window's commands for the database maintenance dialogs, the data links' caches and
// the browser pages; the exception handler and the purge of old logs.

#include <QApplication>
#include <QDesktopServices>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QUrl>

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "voting/UnitIpatUtility.h"
#include "voting/FormIpatNinshoCode.h"
#include "autobet/FormAutoHandle.h"
#include "voting/FormShushiKanri.h"
#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/FormAbout.h"
#include "core/FormBackUp.h"
#include "core/FormDelete.h"
#include "frame/FormMain.h"
#include "core/FormMainDatabase.h"
#include "core/FormProgress.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralForms.h"
#include "core/UnitLogPurge.h"
#include "import/FormJVLink.h"
#include "indices/FormBaoExport.h"
#include "indices/FormGaibuKanri.h"
#include "indices/FormSisuExport.h"
#include "import/FormNVLink.h"
#include "indices/FormDataUpdate.h"
#include "indices/FormMakeKijunTime.h"
#include "indices/FormMakeSisu.h"
#include "platform/BettingService.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/PlatformIni.h"
#include "platform/ProgramFolder.h"
#include "racecard/FormDenma.h"
#include "racecard/FormSetColorList.h"
#include "statistics/FormShukeiAll.h"
#include "statistics/FormTrend.h"
#include "simulation/FormBakenSimulation.h"

namespace fs = std::filesystem;

namespace {

// A modal dialog made for one showing and freed afterwards, also when showing it fails.
template <class Dialog>
void ShowModalOnce(QWidget* owner) {
  std::unique_ptr<Dialog> dialog = std::make_unique<Dialog>(owner);
  dialog->exec();
}

}  // namespace

// ---- Tools ------------------------------------------------------------------------------------

// The simulation and the automatic betting exclude each other outside the operator mode.
void TfrmMain::actBakenSimulationShowExecute() {
  if (!IsOperatorMode() && IsFormOpen("frmAutoHandle")) {
    platform::ShowError("馬券シミュレーション画面を起動するには自動投票画面を閉じてください。");
    return;
  }
  LogStart("「馬券購入シミュレーション」起動");
  auto* window = findChild<TfrmBakenSimulation*>(QStringLiteral("frmBakenSimulation"));
  if (window == nullptr) {
    window = new TfrmBakenSimulation;
    ShowInFrame(window, Config != nullptr && Config->ChildFormMaximize);
  }
  window->show();
  if (QMdiSubWindow* sub = SubWindowOf(window)) FrameMdiArea()->setActiveSubWindow(sub);
}

void TfrmMain::actAutoHandleShowExecute() { OpenAutoHandle(false); }

void TfrmMain::OpenAutoHandle(bool unattended) {
  if (!IsOperatorMode() && IsFormOpen("frmBakenSimulation")) {
    platform::ShowError("自動投票画面を起動するには馬券シミュレーション画面を閉じてください。");
    return;
  }
  LogStart("「自動投票」起動");
  ShowFrmAutoHandle(unattended);
}

void TfrmMain::actShushiKanriShowExecute() {
  LogStart("「投票履歴」起動");
  ShowFrmShushiKanri();
}

// ---- Database maintenance ----------------------------------------------------------------------

void TfrmMain::actCompactDBExecute() { CompactDBExecute(); }

void TfrmMain::actDeleteRecordExecute() {
  LogStart("「レコード削除」起動");
  ShowModalOnce<TfrmDelete>(this);
}

void TfrmMain::actBackUpDBExecute() {
  LogStart("「データベースのバックアップ」起動");
  ShowModalOnce<TfrmBackUp>(this);
}

void TfrmMain::actAboutShowExecute() {
  LogStart("「バージョン情報」起動");
  ShowModalOnce<TfrmAbout>(this);
}

// ---- Deposits -------------------------------------------------------------------------------------

void TfrmMain::actSokuPatNyukinExecute() {
  LogStart("「即PAT入金」起動");
  IpatSokuPatNyukin();
}

void TfrmMain::actRakutenNyukinExecute() {
  LogStart("「楽天入金」起動");
  EnsureFrmNVLink()->RakutenNyukin();
}

// ---- Betting accounts -----------------------------------------------------------------------------

void TfrmMain::actIpatNinshoCodeShowExecute() {
  LogStart("「IPAT認証コード」起動");
  ShowModalOnce<TfrmIpatNinshoCode>(this);
}

void TfrmMain::actRakutenAccountChangeExecute() {
  // The pair ("show", "form") opens the service's own account form; the answer is not shown.
  EnsureFrmNVLink()->RakutenLoginWith("show", "form");
}

// ---- Race card ------------------------------------------------------------------------------------

void TfrmMain::actDenmaExecute() { ShowFrmDenma(); }

// ---- Aggregation -------------------------------------------------------------------------------

void TfrmMain::actShukeiAllExecute() { WithToolbarOff([] { ShowFrmShukeiAll(); }); }

void TfrmMain::WithToolbarOff(const std::function<void()>& step) {
  // The tool bar stays off while the window is made, and comes back also when making it fails.
  toolbarMain->setEnabled(false);
  struct Enable {
    QToolBar* bar;
    ~Enable() { bar->setEnabled(true); }
  } enable{toolbarMain};
  step();
}

// ---- Today's trend -------------------------------------------------------------------------------

// The window fetches live data and computes as it opens.
void TfrmMain::actTrendExecute() { WithToolbarOff([] { ShowFrmTrend(); }); }

// ---- Sire-line colours -------------------------------------------------------------------------

void TfrmMain::actSetColorListExecute() { WithToolbarOff([] { ShowFrmSetColorList(); }); }

// ---- Outside indices ---------------------------------------------------------------------------

void TfrmMain::actGaibuSisuKanriExecute() { WithToolbarOff([] { ShowFrmGaibuKanri(); }); }

// ---- Index preparation and accuracy --------------------------------------------------------------

namespace {

// Opens the child window of that name at the frame's top-left corner, or shows the open one.
template <class Window>
void OpenOrShow(TfrmMain& frame, const char* objectName) {
  auto* window = frame.findChild<Window*>(QString::fromUtf8(objectName));
  if (window == nullptr) {
    window = new Window;
    ShowInFrame(window, Config != nullptr && Config->ChildFormMaximize);
  }
  RaiseInFrame(window);
}

}  // namespace

void TfrmMain::actMakeSisuExecute() { OpenOrShow<TfrmMakeSisu>(*this, "frmMakeSisu"); }

void TfrmMain::actPrepareSisuExecute() {
  LogStart("「指数準備」起動");
  OpenOrShow<TfrmMakeKijunTime>(*this, "frmMakeKijunTime");
}

void TfrmMain::actDataUpdateExecute() {
  LogStart("「データ更新」起動");
  OpenOrShow<TfrmDataUpdate>(*this, "frmDataUpdate");
}

void TfrmMain::actSisuExportShowExecute() { WithToolbarOff([] { ShowFrmSisuExport(); }); }

void TfrmMain::actBaoExportExecute() { WithToolbarOff([] { ShowFrmBaoExport(); }); }

// ---- Caches of the data links ------------------------------------------------------------------

void TfrmMain::actJVDeleteCacheExecute() { DeleteLinkCache("JV-Link", true); }

void TfrmMain::actNVDeleteCacheExecute() { DeleteLinkCache("UmaConn", false); }

void TfrmMain::DeleteLinkCache(const char* linkName, bool central) {
  const std::string name(linkName);
  if (!platform::AskYesNo(name + "のキャッシュファイルを全て削除します。\r\nよろしいですか？")) return;
  if (frmProgress != nullptr) frmProgress->Start("キャッシュファイル削除中", false, false);
  enum class Outcome { Deleted, NoFolder, Failed } outcome = Outcome::Deleted;
  try {
    TfrmLinkImport* window = central ? static_cast<TfrmLinkImport*>(EnsureFrmJVLink()) : EnsureFrmNVLink();
    const std::string savePath = window->GetSavePath();
    if (savePath.empty()) {
      outcome = Outcome::NoFolder;
    } else {
      // Only what lies inside the save folder goes; a link inside it is removed, not followed.
      const fs::path saveFolder(StripTrailingBackslash(platform::NormalizeSettingsPath(savePath)));
      DeleteFolder(saveFolder / "data", saveFolder);
      DeleteFolder(saveFolder / "cache", saveFolder);
    }
  } catch (const std::exception&) {
    outcome = Outcome::Failed;
  }
  if (frmProgress != nullptr) frmProgress->close();
  switch (outcome) {
    case Outcome::Deleted:
      platform::ShowInformation(name + "キャッシュファイルの削除完了");
      break;
    case Outcome::NoFolder:
      platform::ShowWarning(name + "キャッシュファイル保存場所が見つかりません");
      break;
    case Outcome::Failed:
      platform::ShowWarning(name + "キャッシュファイルの削除に失敗しました");
      break;
  }
}

// ---- Pages in the browser ----------------------------------------------------------------------

void TfrmMain::actBrowseInetIDExecute() { Browse(platform::PlatformIni::Current().InetIdPageUrl()); }

void TfrmMain::actBrowseSupportExecute() { Browse(platform::PlatformIni::Current().SupportPageUrl()); }

void TfrmMain::actBrowseJraVanExecute() { Browse(platform::PlatformIni::Current().JraVanPageUrl()); }

void TfrmMain::actBrowseChihouExecute() { Browse(platform::PlatformIni::Current().ChihouPageUrl()); }

void TfrmMain::Browse(const std::string& url) {
  if (url.empty()) {
    platform::ShowWarning("ページのアドレスが設定されていません（platform.ini）");
    return;
  }
  // The address comes from a settings file: only web pages are handed to the desktop, never a
  // local file or another program's scheme.
  const QUrl page(QString::fromStdString(url), QUrl::StrictMode);
  const QString scheme = page.scheme().toLower();
  if (!page.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
      page.host().isEmpty()) {
    platform::ShowWarning("ページのアドレスが正しくありません : " + url);
    return;
  }
  if (!QDesktopServices::openUrl(page)) platform::ShowWarning("ブラウザを起動できませんでした : " + url);
}

// ---- Exceptions and old logs -------------------------------------------------------------------

void TfrmMain::evtMainException(const std::string& message) {
  QApplication::beep();
  if (ErrorLog != nullptr) ErrorLog->AddLine(message);
}

void TfrmMain::PurgeOldLogs() {
  if (Config == nullptr) return;
  ::PurgeOldLogs(fs::path(Config->ProgramDir), platform::Clock::Today(), Config->LogHozonKikan,
                 Config->SokuhoDataHozonKikan);
}
