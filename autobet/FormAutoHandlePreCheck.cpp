// The pre-check of the automatic-betting window (every matching race of a day composed and
// logged at once, nothing voted or mailed) and the operator's batch of two pre-checks and the
// day's run.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "autobet/ClassAutoHandleConfig.h"
#include "autobet/FormAutoHandle.h"
#include "autobet/ClassAutoHandleRun.h"
#include "autobet/FormDateInput.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/UnitGeneral.h"
#include "core/UnitMainFrame.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/DialogService.h"
#include "platform/Grid.h"
#include "platform/ProgramFolder.h"
#include "platform/QtGrid.h"

namespace fs = std::filesystem;

namespace {

// The format must take an int and two unsigned values in the order year, month, day; the compiler
// cannot check it here. With "%04d%02u%02u", 5 March 2024 gives 20240305.
std::string DateText(platform::Date d, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return text;
}

// The controls a pre-check locks while it runs.
constexpr const char* kPreCheckLocked[] = {"cboKaisaibi", "chkTestMode", "pnlJoken", "grbShuryoJoken", "btnStart",
                                           "btnPreCheck", "btnAutoHandleOption", "btnClose", "btnClear", "btnNew",
                                           "btnUpdate"};

// Lines written as the program's text files are: Shift-JIS, CR LF, the file replaced whole.
void SaveSjisLines(const fs::path& file, const std::vector<std::string>& lines) {
  std::vector<std::string> sjis;
  sjis.reserve(lines.size());
  for (const std::string& line : lines) sjis.push_back(platform::Utf8ToSjis(line));
  std::string error;
  // A failed write is only logged, so the caller carries on, for instance with the second of two
  // files.
  if (!platform::WriteLinesAtomically(file, sjis, "\r\n", true, &error) && ErrorLog != nullptr) {
    ErrorLog->WriteErrorQuiet(-999, "自動投票 - ファイル保存", file.string(), error);
  }
}

}  // namespace

// The options dialog accepts 1 to 59 only, but this guards the value the configuration really
// holds. Without a configuration the check passes.
int TfrmAutoHandle::CheckTekichuHanteiSpan() {
  if (AutoHandleConfig != nullptr && AutoHandleConfig->TekichuHanteiSpan == 0) {
    RefuseRun("的中判定の間隔に0分は指定できません");
    return -900;
  }
  return 0;
}

// The course codes are compared as text, which works because they have two digits: '01' to '10'
// match and '11' does not. One row is enough for the answer, and a closed database counts as no
// race.
bool TfrmAutoHandle::ExistsJraRace(platform::Date day) const {
  if (dmdKV == nullptr || !dmdKV->conRace.IsOpen()) return false;
  platform::DbStatement q = dmdKV->conRace.Prepare(
      "SELECT 1 FROM レース詳細 WHERE 競馬場コード >= '01' AND 競馬場コード <= '10' AND 開催年月日 = :DAY LIMIT 1");
  q.Bind(":DAY", platform::DbValue(day));
  return q.Step();
}

// With SkipConfirmation set, no message box opens that would hold up the batch; the text goes to
// the window's log, after its caption if there is one, and to the error log.
void TfrmAutoHandle::RefuseRun(const std::string& text, const std::string& caption, bool error) {
  if (!SkipConfirmation) {
    if (error) {
      platform::ShowError(text, caption);
    } else {
      platform::ShowWarning(text, caption);
    }
    return;
  }
  AddLog(caption.empty() ? text : caption + "：" + text);
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(windowTitle().toStdString(), text);
}

// Fills the run in a fixed order: ticked conditions, their courses, the day's races, then the
// matches between them. False means that the run must not go on. Report is set first, because a
// non-zero answer from the two loading steps ends the method without a message of its own.
bool TfrmAutoHandle::BuildRunRaces(TAutoHandleRun& start, int runMode) {
  start.Races.Report = [this](const std::string& text, const std::string& caption, bool error) {
    RefuseRun(text, caption, error);
  };
  const platform::Grid& g = grdList->store();
  // Starts at 1 because row 0 is the heading. The row number is kept along with the condition's
  // line text.
  for (int r = 1; r < g.RowCount(); ++r) {
    if (g.GetCheckBoxState(1, r)) start.Ticked.push_back({r, g.Cells(kJokenListLineCol, r)});
  }
  if (dmdKV == nullptr || !dmdKV->conRace.IsOpen()) {
    RefuseRun("指定された日付のレースデータが存在しません");
    return false;
  }
  // The day's races are those of the ticked conditions' courses: no result mail, no place in the
  // list's 255 races and no refusal text for races no condition can select.
  std::vector<std::string> courses;
  try {
    courses = TAutoHandleRaces::GetCourseCodes(start.Ticked, *joken_);
  } catch (const std::exception& e) {
    RefuseRun(e.what(), "自動投票 - 基本レース抽出例外", true);
    return false;
  }
  if (start.Races.LoadDayRaces(dmdKV->conRace, start.RunDay, runMode, courses,
                               AutoHandleConfig != nullptr && AutoHandleConfig->MailAllSeisekiInfo) != 0) {
    return false;
  }
  if (start.Races.MatchJokenRaces(dmdKV->conRace, start.RunDay, start.Ticked, *joken_,
                                  AutoHandleConfig != nullptr && AutoHandleConfig->KishuHenkoJogai) != 0) {
    return false;
  }
  // Both steps can succeed and still leave nothing to do, so an empty match is refused separately.
  if (start.Races.JokenRaceCount == 0) {
    RefuseRun("条件に合致するレースが一つもありません");
    return false;
  }
  return true;
}

// Composes the bets of one day for a look in advance. The controls are locked, the day and folder
// settled, the races matched and worked through, and the local function end() then unlocks the
// window and writes the files. After the locking, each return has to go through end(), or the
// window stays locked under a wait cursor.
void TfrmAutoHandle::btnSimulationClick() {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(windowTitle().toStdString(), "「投票内容の事前確認」ボタン");
  CountTaishoJoken();
  // Leaves before anything is locked, so end() is not needed here.
  if (taishoCount_ == 0) {
    RefuseRun("対象となる抽出条件が一つもありません");
    return;
  }
  // Cleared for this run, or a cancel left over from an earlier one would stop it at the first
  // callback.
  cancel_ = false;
  for (const char* name : kPreCheckLocked) {
    if (auto* w = Control<QWidget>(name)) w->setEnabled(false);
  }
  if (ErrorLog != nullptr) ErrorLog->SetShowDialog(0);
  AddLog("********************************", 0, false);
  AddLog(" 投票内容の事前確認開始");
  AddLog("********************************", 0, false);
  AddLog("", 0, false);
  AddLog("現時点の情報で投票内容の事前確認をします。", 0, false);
  AddLog("この処理はオッズの取得できる時間帯にお願いします。", 0, false);
  AddLog("投票前に実行した場合、オッズや人気などは当然に変わりますのであらかじめご了承ください。", 0, false);

  // These tell end() how far the run came: finished only after a run without cancel, yosoBegun
  // only once the XML output was started. A return before that point therefore writes no XML.
  bool finished = false;
  bool yosoBegun = false;
  platform::Dialogs().BeginWaitCursor();
  // Whatever ends the pre-check, the window is usable again and the operator's files are kept.
  const auto end = [&] {
    if (finished) {
      AddLog("投票金額合計 = " + std::to_string(TohyoTotal) + "円");
      if (auto* bar = findChild<QStatusBar*>()) bar->showMessage(QStringLiteral("投票内容の事前確認が終了しました。"));
    }
    for (const char* name : kPreCheckLocked) {
      if (auto* w = Control<QWidget>(name)) w->setEnabled(true);
    }
    // The loop has just enabled btnStart along with the rest, so its own condition is applied
    // afterwards.
    btnStart->setEnabled(startAllowed_);
    platform::Dialogs().EndWaitCursor();
    const bool operatorMode = MainFrame() != nullptr && MainFrame()->IsOperatorMode();
    if (chkOutputBlogData->isChecked() && operatorMode) {
      // An empty list writes no file, so one from an earlier run is left in place.
      if (!BlogLines.empty()) SaveSjisLines(platform::ProgramFolder() / "Blog.txt", BlogLines);
      if (!GALines.empty()) {
        SaveSjisLines(platform::ProgramFolder() / ("GA" + DateText(RunDay, "%04d%02u%02u") + ".txt"), GALines);
      }
    }
    // Written once: the next pre-check starts both lists afresh.
    BlogLines.clear();
    GALines.clear();
    if (yosoBegun) {
      try {
        WriteYosoXml(true, RunDay, yosoIndexNote_);
      } catch (const std::exception& e) {
        // Nothing was voted: a file that could not be written is told, and the window goes on.
        if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, "自動投票 - 投票内容の事前確認", e.what(), "");
        AddLog(e.what());
      }
    }
  };

  if (!SkipConfirmation) {
    TfrmDateInput dialog(this);
    dialog.SetDate(AutoHandleConfig != nullptr ? AutoHandleConfig->SimYMD : std::string());
    // Declining the date still passes through end(), which undoes the locking.
    if (dialog.exec() != QDialog::Accepted) return end();
    RunDay = dialog.GetDate();
    RunFolder = AutoRunFolder(RunDay);
    std::error_code ec;
    // The error_code overload keeps a failed creation from throwing past end().
    fs::create_directories(RunFolder, ec);
    // Remembered so that the next date dialog opens with this day.
    if (AutoHandleConfig != nullptr) AutoHandleConfig->SimYMD = DateText(RunDay, "%04d%02u%02u");
  } else if (RunFolder.empty()) {
    // The batch keeps the folder an earlier pre-check set; the first one uses today's.
    RunFolder = AutoRunFolder(platform::Clock::Today());
  }

  // A run of its own: a real run held meanwhile by the operator's schedule keeps its state.
  const std::unique_ptr<TAutoHandleRun> run = MakeRun(RunDay, false);
  if (!BuildRunRaces(*run, TAutoHandleRaces::kRunPreCheck)) return end();
  if (chkOutputBlogData->isChecked()) {
    static const char* const kShukei[] = {"コースごとに集計した結果", "ふつうに集計した結果", "ざっくり集計した結果"};
    // The index is -1 when nothing is selected; the range test below then leaves the name of the
    // method blank.
    const int hoho = cboShukeiHoho->currentIndex();
    // iso_encoding counts Monday as 1 up to Sunday as 7, so Tuesday, 5 March 2024, gives 2.
    const unsigned weekday = std::chrono::weekday(std::chrono::sys_days{RunDay}).iso_encoding();
    BlogLines = {DateText(RunDay, "%04d年%02u月%02u日") + WeekdayToName(static_cast<int>(weekday)) + "の血統情報", "",
                 std::string("約２年間の") + (hoho >= 0 && hoho <= 2 ? kShukei[hoho] : ""),
                 "ある程度の強さと実績と旨みを兼ね備えた父を持つ馬", ""};
  }
  BeginYosoXml();
  yosoBegun = YosoOutputOn();
  yosoIndexNote_.clear();
  run->OutputBlogData = chkOutputBlogData->isChecked();
  // Both lists are moved into the run and moved back after PreCheckRaces, since end() writes the
  // window's own copies.
  run->BlogPickList = std::move(BlogLines);
  run->BlogKeitoList = std::move(GALines);
  TohyoTotal = 0;
  // A pre-check of another day passes false here even with the box ticked.
  const bool yosoToday = chkOutputYoso->isChecked() && RunDay == platform::Clock::Today();
  // The callback shows the log lines so far and lets the window handle its events, which gives a
  // cancel the chance to set cancel_; the returned value passes it on.
  TohyoTotal = run->PreCheckRaces(yosoToday, [this] {
    DrainRunLog(false);
    platform::ProcessMessages();
    return cancel_;
  });
  // Picks up lines logged after the last callback.
  DrainRunLog(false);
  // The window writes what the races added, also after a cancel.
  BlogLines = std::move(run->BlogPickList);
  GALines = std::move(run->BlogKeitoList);
  if (cancel_) {
    AddLog("キャンセルされました", 1);
    platform::ShowInformation("投票内容の事前確認がキャンセルされました");
  } else {
    finished = true;
  }
  end();
}

// Runs the pre-check twice with different condition files, without asking for a date, and then
// starts the real run if the day is today. A pre-check that is refused returns normally, so the
// next step still follows.
void TfrmAutoHandle::btnIkkatsuClick() {
  const auto tod = std::chrono::duration_cast<std::chrono::hours>(platform::TimeOfDay(platform::Clock::Now())).count();
  // The hour is truncated, so 16:59 still means today and 17:00 means tomorrow.
  const bool sameDay = tod <= 16;
  const platform::Date today = platform::Clock::Today();
  // Adding to sys_days carries over the end of a month: 31 January becomes 1 February.
  RunDay = sameDay ? today : platform::Date(std::chrono::sys_days(today) + std::chrono::days(1));
  // Makes btnSimulationClick keep the RunDay set above instead of opening its date dialog.
  SkipConfirmation = true;
  try {
    // The blog pass is run only when the day has a race with a course code from 01 to 10; the
    // second pass does not depend on it.
    if (ExistsJraRace(RunDay)) {
      LoadJokenFileByName("ブログ.dat");
      chkOutputBlogData->setChecked(true);
      chkOutputYoso->setChecked(false);
      btnSimulationClick();
    }
    LoadJokenFileByName("ミラデールの買い目（当日逐次）.dat");
    chkOutputBlogData->setChecked(false);
    chkOutputYoso->setChecked(true);
    btnSimulationClick();
    if (sameDay) btnStartClick();
  } catch (...) {
    // Reset on the error path too, or later runs by hand would skip their dialogs; the exception
    // then travels on.
    SkipConfirmation = false;
    throw;
  }
  SkipConfirmation = false;
}
