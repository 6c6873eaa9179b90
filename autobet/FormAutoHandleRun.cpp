// The start of a real-time run, its timer and its end, in the automatic-betting window, which
// owns the run from its start to the next start or the window's end.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>

#include "autobet/ClassAutoHandleConfig.h"
#include "autobet/FormAutoHandle.h"
#include "autobet/ClassAutoHandleRun.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/UnitMainFrame.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "import/UnitNVLinkRakuten.h"
#include "platform/DialogService.h"
#include "platform/Grid.h"
#include "platform/PlatformIni.h"
#include "platform/ProgramFolder.h"
#include "platform/QtGrid.h"

namespace {

// The stop-limit boxes with the captions the user reads beside them.
struct StopLimitBox {
  QLineEdit* edit;
  const char* caption;
};

std::string DateText(platform::Date d, const char* format) {
  char text[16];
  std::snprintf(text, sizeof text, format, static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return text;
}

// The controls a run locks, by name, in the order they are locked.
constexpr const char* kRunLocked[] = {"cboKaisaibi", "chkTestMode", "pnlJoken", "grbShuryoJoken", "btnSaveJoken",
                                      "btnLoadJoken", "btnLoadSimulationJoken", "grpKingakuHaibun", "grpPatNo",
                                      "btnDelete", "btnUp", "btnDown", "btnStart", "btnPreCheck",
                                      "btnAutoHandleOption", "btnClose", "btnClear", "btnNew", "btnUpdate",
                                      "edtKonyuKingakuJogen", "edtShushiPlus", "edtShushiMinus"};

}  // namespace

void TfrmAutoHandle::SetRunControlsEnabled(bool enabled) {
  for (const char* name : kRunLocked) {
    if (auto* w = Control<QWidget>(name)) w->setEnabled(enabled);
  }
}

void TfrmAutoHandle::btnStartClick() {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(windowTitle().toStdString(), "「開始」ボタン");
  finished_ = false;
  cancel_ = false;
  if (timAuto != nullptr) timAuto->stop();
  const auto notStarted = [this] { finished_ = true; };
  if (cboKaisaibi->currentIndex() < 0 || !startAllowed_) {
    RefuseRun("開催日が無効です");
    return notStarted();
  }
  const platform::Date runDay = kaisaibi_;
  const std::filesystem::path folder = AutoRunFolder(runDay);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (CheckTekichuHanteiSpan() != 0) return notStarted();
  CountTaishoJoken();
  if (taishoCount_ == 0) {
    RefuseRun("対象となる抽出条件が一つもありません");
    return notStarted();
  }
  // A limit the user typed but that reads as no amount would let the run buy without it.
  std::int64_t limits[3] = {};
  const StopLimitBox boxes[3] = {
      {edtKonyuKingakuJogen, "購入金額"}, {edtShushiPlus, "収支（プラス）"}, {edtShushiMinus, "収支（マイナス）"}};
  for (std::size_t k = 0; k < 3; ++k) {
    const std::optional<std::int64_t> amount = ReadStopLimit(boxes[k].edit->text().toStdString());
    if (!amount) {
      RefuseRun(std::string("終了条件の「") + boxes[k].caption + "」の金額が正しくありません。\r\n" +
                "円単位の整数で入力するか、上限を設けないときは空欄にしてください。");
      if (!SkipConfirmation) boxes[k].edit->setFocus();
      return notStarted();
    }
    limits[k] = *amount;
  }
  std::unique_ptr<TAutoHandleRun> run = MakeRun(runDay, chkTestMode->isChecked());
  if (!BuildRunRaces(*run, TAutoHandleRaces::kRunReal)) return notStarted();
  // A local-racing condition: the account is tried once now, not first at the race.
  if (NeedRakutenLogin()) {
    const std::int32_t login = rakuten::RakutenLogin();
    if (login != 0) {
      RefuseRun("楽天競馬ログインに失敗しました。エラーコード：" + std::to_string(login));
      return notStarted();
    }
    rakuten::RakutenLogout();
  }
  const platform::DateTime now = platform::Clock::Now();
  const auto tod = std::chrono::duration_cast<std::chrono::seconds>(platform::TimeOfDay(now)).count();
  std::string dayWarning;
  if (tod < 10 * 3600 && runDay > platform::Clock::Today()) {
    dayWarning = "設定されている開催年月日が\r\n明日の日付になっていますが\r\n";
  }
  if (!SkipConfirmation) {
    const std::string text =
        dayWarning + "自動投票を開始します。よろしいですか？" + "\r\n\r\n" + "対象開催日：" +
        DateText(runDay, "%04d/%02u/%02u") + "\r\n" + "投票候補レース数： " + std::to_string(run->Races.JokenRaceCount) +
        "\r\n" + "投票候補のべレース数： " + std::to_string(run->Races.JokenMatchCount) + "\r\n" +
        "※レース数はレース抽出条件による数" + "\r\n\r\n\r\n" +
        "自動投票機能は、「投票内容の事前確認」や「投票せずにリアルタイムで動作確認する」などの機能で、" + "\r\n" +
        "設定した条件が意図した動きになるかよくご確認の上、お使いください。" + "\r\n" +
        "自動投票機能の実行時も動作のご確認をお願いいたします。" + "\r\n\r\n" +
        "免責事項：本ソフトの開発者およびその提供者は、自動投票機能の使用、" + "\r\n" +
        "または使用不能から生ずるいかなる損害に関しても、一切責任を負いません。";
    if (!platform::AskYesNo(text)) return notStarted();
  }
  const auto startTime = static_cast<std::int32_t>(tod / 3600 * 10000 + tod / 60 % 60 * 100 + tod % 60);
  // The run's screen-log file in the run folder: the run day and the start time name it.
  ScreenLogFile = folder / ("AutoLog" + DateText(runDay, "%04d%02u%02u").substr(2) + "_" +
                            std::to_string(startTime) + ".log");
  SetRunControlsEnabled(false);
  if (ErrorLog != nullptr) ErrorLog->SetShowDialog(0);
  lblRunning->show();
  try {
    run->KonyuKingakuJogen = limits[0];
    run->ShushiPlus = limits[1];
    run->ShushiMinus = -limits[2];
    mail_.RunDay = runDay;
    mail_.TestMode = run->TestMode;
    mail_.PreCheckRun = false;
    ChangeHassoJikoku(run->Races.Races);
    run->OutputBlogData = chkOutputBlogData != nullptr && chkOutputBlogData->isChecked();
    run_ = std::move(run);
    run_->Start();
    run_->StartTime = startTime;
    DrainRunLog(true);
    if (timAuto == nullptr) {
      timAuto = new QTimer(this);
      timAuto->setObjectName(QStringLiteral("timAuto"));
      timAuto->setInterval(10'000);
      timAuto->setSingleShot(true);
      connect(timAuto, &QTimer::timeout, this, &TfrmAutoHandle::timAutoTimer);
    }
    timAuto->start();
  } catch (const std::exception& e) {
    // The controls stay locked: the state of the run is not known.
    if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, "自動投票 - 開始処理", e.what(), "");
  }
}

void TfrmAutoHandle::timAutoTimer() {
  if (timAuto != nullptr) timAuto->stop();
  if (finished_) return;
  // A wake-up lets messages through (here and while it waits to retry a fetch or a vote): the
  // operator's schedule must not start another one meanwhile.
  const QScopedValueRollback<bool> wakeUp(inWakeUp_, true);
  platform::ProcessMessages();
  bool ended = true;
  if (run_ != nullptr) {
    run_->Cancel = cancel_;
    run_->RunCycle();
    DrainRunLog(true);
    ended = run_->Finished;
  }
  if (closeAfterWakeUp_) {
    // The window was closed while this wake-up let messages through.
    closeAfterWakeUp_ = false;
    if (!finished_) EndRunForClose();
    btnCloseClick();
    return;
  }
  if (ended) {
    EndRun();
    return;
  }
  if (timAuto != nullptr) timAuto->start();
}

void TfrmAutoHandle::EndRunForClose() {
  // As キャンセル: the run's own end lines, then the window's end; cancel_ keeps the shutdown
  // that a stop may ask for from running.
  cancel_ = true;
  if (run_ != nullptr && !run_->Finished) {
    run_->Cancel = true;
    run_->RunCycle();
    DrainRunLog(true);
  }
  EndRun();
}

void TfrmAutoHandle::ResumeHeldRun() {
  // Inside a wake-up the timer is started again by the wake-up itself when it ends.
  if (inWakeUp_) return;
  if (!finished_ && timAuto != nullptr && !timAuto->isActive()) timAuto->start();
}

void TfrmAutoHandle::EndRun() {
  finished_ = true;
  if (timAuto != nullptr) timAuto->stop();
  SaveScreenLog();
  lblRunning->hide();
  if (ErrorLog != nullptr) ErrorLog->SetShowDialog(1);
  SetRunControlsEnabled(true);
  if (AutoHandleConfig != nullptr && AutoHandleConfig->Shutdown && !cancel_) ShutdownPC();
}

std::unique_ptr<TAutoHandleRun> TfrmAutoHandle::MakeRun(platform::Date day, bool testMode) {
  runLog_.Clear();
  auto run = std::make_unique<TAutoHandleRun>(runLog_);
  run->RunDay = day;
  run->TestMode = testMode;
  if (AutoHandleConfig != nullptr) run->TakeSettings(*AutoHandleConfig);
  LinkYoso(*run);
  run->IgnoreNoSisu = [this] { return chkIgnoreNoSisu->isChecked(); };
  const platform::PlatformIni ini = platform::PlatformIni::Current();
  run->BlogKeitoUrl = ini.BlogKeitoPageUrl();
  run->BlogHorseSiteUrl = ini.HorseDatabaseUrl();
  // The live data, odds and mining forecasts of the run day through the data links' windows.
  const auto link = [](bool central) -> TfrmLinkImport* {
    if (central) return EnsureFrmJVLink();
    return EnsureFrmNVLink();
  };
  run->RefreshSokuho = [link, day](bool central) { return link(central)->RequestSokuhoInfo(day); };
  run->RefreshOdds = [link, day](bool central, const std::string& course, int raceNo) {
    return link(central)->GetSokuhoOdds(course, static_cast<std::uint8_t>(raceNo), day);
  };
  run->RefreshMining = [day](const std::string& dataSpec, const std::string& course, int raceNo) {
    return EnsureFrmJVLink()->GetSokuhoMining(dataSpec, course, static_cast<std::uint8_t>(raceNo), day);
  };
  run->FetchChokuzenSisu = [this](const std::string& keibajoCode) { return GetChokuzenSisu(keibajoCode); };
  // The mail's steps go to the screen log in between the run's own lines.
  run->SendMail = [this](int kind, const std::string& part, const std::string& body) {
    DrainRunLog(false);
    mail_.SendMail(kind, part, body);
    SaveScreenLog();
    if (!mail_.MailsPending()) return;
    if (timMailLog == nullptr) {
      timMailLog = new QTimer(this);
      timMailLog->setInterval(200);
      connect(timMailLog, &QTimer::timeout, this, [this] {
        if (mail_.DeliverMailLog()) SaveScreenLog();
        if (!mail_.MailsPending()) timMailLog->stop();
      });
    }
    timMailLog->start();
  };
  return run;
}

void TfrmAutoHandle::DrainRunLog(bool save) {
  for (const _AutoHandleLogLine& l : runLog_.Lines) AddLog(l.Text, 0, l.Time, l.Indent);
  if (save && !runLog_.Lines.empty()) SaveScreenLog();
  runLog_.Clear();
}
