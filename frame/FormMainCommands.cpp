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
#include <map>
#include <memory>
#include <type_traits>
#include <variant>
#include <string>

#include "voting/UnitIpatUtility.h"
#include "voting/FormIpatNinshoCode.h"
#include "autobet/FormAutoHandle.h"
#include "autobet/FormAutoHandleLinks.h"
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
#include "autobet/ClassAutoHandleConfig.h"
#include "autobet/ClassAutoHandleRun.h"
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
#include "simulation/ClassSimulationJoken.h"
#include "simulation/FormBakenSimulation.h"
#include "simulation/FormSelectBRJRA.h"
#include "simulation/FormSelectCaller.h"
#include "simulation/FormSelectHorse.h"

namespace fs = std::filesystem;

namespace {

// The window's run: the plain run with the settings of the day, its screen-log lines handed to
// the window after each step.
void LinkAutoHandleRun(AutoHandleLinks& links) {
  struct State {
    TAutoHandleLog log;
    std::unique_ptr<TAutoHandleRun> run;
    std::function<void(const std::string&, bool, bool)> addLog;
    std::function<void()> saveLog;
    void Drain() {
      for (const _AutoHandleLogLine& l : log.Lines) {
        if (addLog) addLog(l.Text, l.Time, l.Indent);
      }
      if (!log.Lines.empty() && saveLog) saveLog();
      log.Clear();
    }
  };
  auto state = std::make_shared<State>();
  // A run of the window's start with the settings of the day; its screen-log lines go to the
  // window after each step.
  const auto makeRun = [state](AutoHandleRunStart& start) {
    auto made = std::make_unique<TAutoHandleRun>(state->log);
    TAutoHandleRun& run = *made;
    state->addLog = std::move(start.AddLog);
    state->saveLog = std::move(start.SaveScreenLog);
    run.RunDay = start.RunDay;
    run.TestMode = start.TestMode;
    if (AutoHandleConfig != nullptr) {
      run.ShoriTimeNN = AutoHandleConfig->ShoriTimeNN;
      run.ShoriTimeSS = AutoHandleConfig->ShoriTimeSS;
      run.TekichuHanteiStart = AutoHandleConfig->TekichuHanteiStart;
      run.TekichuHanteiSpan = AutoHandleConfig->TekichuHanteiSpan;
      run.KishuHenkoJogai = AutoHandleConfig->KishuHenkoJogai;
      run.HaibunTekichuRitsuKubun = AutoHandleConfig->HaibunTekichuRitsuKubun;
      run.TohyoRetryCount = AutoHandleConfig->TohyoRetryCount;
      run.RetryWaitTime = AutoHandleConfig->RetryWaitTime;
      run.CourseHenkoCancel = AutoHandleConfig->CourseHenkoCancel;
      run.GetJustBeforeSisu = AutoHandleConfig->GetJustBeforeSisu;
      run.NagashiMatome = AutoHandleConfig->NagashiMatome;
      run.TsushinRetryCount = AutoHandleConfig->TsushinRetryCount;
      run.MailEnabled = AutoHandleConfig->MailEnabled;
      run.MailNaiyoKubun = AutoHandleConfig->MailNaiyoKubun;
      run.MailTekichuHantei = AutoHandleConfig->MailTekichuHantei;
      run.MailAllSeisekiInfo = AutoHandleConfig->MailAllSeisekiInfo;
      run.MailSeisekiInfoPay = AutoHandleConfig->MailSeisekiInfoPay;
      run.MailSeisekiInfoChakujun = AutoHandleConfig->MailSeisekiInfoChakujun;
    }
    run.OperatorMode = start.OperatorMode;
    run.OutputYoso = start.OutputYoso;
    run.OutputBlogData = start.OutputBlogData;
    run.AddYosoRace = std::move(start.AddYosoRace);
    run.EndYosoRace = std::move(start.EndYosoRace);
    const platform::PlatformIni ini = platform::PlatformIni::Current();
    run.BlogKeitoUrl = ini.BlogKeitoPageUrl();
    run.BlogHorseSiteUrl = ini.HorseDatabaseUrl();
    // The live data, odds and mining forecasts of the run day through the data links' windows.
    const platform::Date day = start.RunDay;
    const auto link = [](bool central) -> TfrmLinkImport* {
      if (central) return EnsureFrmJVLink();
      return EnsureFrmNVLink();
    };
    run.RefreshSokuho = [link, day](bool central) { return link(central)->RequestSokuhoInfo(day); };
    run.RefreshOdds = [link, day](bool central, const std::string& course, int raceNo) {
      return link(central)->GetSokuhoOdds(course, static_cast<std::uint8_t>(raceNo), day);
    };
    run.RefreshMining = [day](const std::string& dataSpec, const std::string& course, int raceNo) {
      return EnsureFrmJVLink()->GetSokuhoMining(dataSpec, course, static_cast<std::uint8_t>(raceNo), day);
    };
    run.FetchChokuzenSisu = std::move(start.GetChokuzenSisu);
    run.KonyuKingakuJogen = start.KonyuKingakuJogen;
    run.ShushiPlus = start.ShushiPlus;
    run.ShushiMinus = start.ShushiMinus;
    run.Races = std::move(start.Races);
    run.Ticked = std::move(start.Ticked);
    return made;
  };
  links.StartRun = [state, makeRun](AutoHandleRunStart start) {
    state->run = makeRun(start);
    TAutoHandleRun& run = *state->run;
    // The mail's steps go to the window's log in between the run's own lines.
    run.SendMail = [state, send = std::move(start.SendMail)](int kind, const std::string& part, const std::string& body) {
      state->Drain();
      if (send) send(kind, part, body);
    };
    run.Start();
    run.StartTime = start.StartTime;
    state->Drain();
    return true;
  };
  links.PreCheckRun = [state, makeRun](AutoHandleRunStart start, bool yosoToday, const std::function<bool()>& cancelled) {
    // A run of its own: a real run held meanwhile keeps its state.
    const std::unique_ptr<TAutoHandleRun> run = makeRun(start);
    if (start.BlogLines != nullptr) run->BlogPickList = std::move(*start.BlogLines);
    if (start.GALines != nullptr) run->BlogKeitoList = std::move(*start.GALines);
    const std::int64_t total = run->PreCheckRaces(yosoToday, [&] {
      state->Drain();
      return cancelled && cancelled();
    });
    state->Drain();
    // The window writes what the races added, also after a cancel.
    if (start.BlogLines != nullptr) *start.BlogLines = std::move(run->BlogPickList);
    if (start.GALines != nullptr) *start.GALines = std::move(run->BlogKeitoList);
    return total;
  };
  links.RunCycle = [state](bool cancel) {
    if (!state->run) return true;
    state->run->Cancel = cancel;
    state->run->RunCycle();
    state->Drain();
    return state->run->Finished;
  };
}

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
    QMdiSubWindow* sub = FrameMdiArea()->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->move(0, 0);
    if (Config != nullptr && Config->ChildFormMaximize) sub->showMaximized();
  }
  window->show();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) FrameMdiArea()->setActiveSubWindow(sub);
}

// The simulation's selection dialogs answer the automatic-betting window as "AUTO"; the
// last-minute index goes through the outside-index window, made when none is open.
void TfrmMain::actAutoHandleShowExecute() { OpenAutoHandle(false); }

void TfrmMain::OpenAutoHandle(bool unattended) {
  if (!IsOperatorMode() && IsFormOpen("frmBakenSimulation")) {
    platform::ShowError("自動投票画面を起動するには馬券シミュレーション画面を閉じてください。");
    return;
  }
  LogStart("「自動投票」起動");
  AutoHandleLinks& links = AutoHandleHooks();
  const auto gaibuKanri = [] { return frmGaibuKanri != nullptr ? frmGaibuKanri : ShowFrmGaibuKanri(); };
  links.SetSingleJob = [gaibuKanri](const std::string& job, bool on) { gaibuKanri()->SetSingleJob(job, on); };
  links.DownloadMVN = [gaibuKanri] { gaibuKanri()->DownloadMVN(); };
  links.GetDownloadResult = [gaibuKanri] { return gaibuKanri()->GetDownloadResult(); };
  links.ClearSingleJob = [] {
    if (frmGaibuKanri != nullptr) frmGaibuKanri->SetSingleJob("", false);
  };
  links.SelectBreeder = [](QWidget* window, int pattern, const std::string& codes) {
    SetSelectCaller("AUTO", window);
    auto* dialog = window->findChild<TfrmSelectBRJRA*>();
    if (dialog == nullptr) dialog = new TfrmSelectBRJRA(window);
    frmSelectBRJRA = dialog;
    dialog->SetSelectInfo(pattern, codes, "AUTO");
    dialog->DispBRInfo();
    ShowSelectDialog(*dialog);
  };
  links.SelectHorse = [](QWidget* window, int central, const std::string& kind) {
    SetSelectCaller("AUTO", window);
    auto* dialog = window->findChild<TfrmSelectHorse*>();
    if (dialog == nullptr) dialog = new TfrmSelectHorse(window);
    frmSelectHorse = dialog;
    dialog->SetSelectMode(static_cast<std::uint8_t>(central), kind, "AUTO");
    dialog->PrepareHorseList();
    ShowSelectDialog(*dialog);
  };
  links.LoadSimulationJoken = [](const fs::path& file, std::map<std::string, std::string>& keys) {
    TSimulationJoken sim;
    const int result = sim.LoadFromFile(file);
    if (result != kSimJokenOk) return result;
    for (const SettingKey<_SimJokenRec>& key : TSimulationJoken::SettingKeys()) {
      std::visit(
          [&](auto field) {
            const auto& value = sim.Joken.*field;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>) {
              keys[key.key] = value;
            } else if constexpr (std::is_same_v<T, bool>) {
              keys[key.key] = value ? "1" : "0";
            } else if constexpr (std::is_integral_v<T>) {
              keys[key.key] = std::to_string(value);
            }
          },
          key.field);
    }
    return 0;
  };
  LinkAutoHandleRun(links);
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
