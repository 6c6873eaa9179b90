// The per-race task of the automatic run: the live refresh and the loads of the race, every
// condition that selects it, the vote lines per account, the vote with its tally and the
// vote mail.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "voting/ClassTohyoKaime.h"
#include "autobet/UnitAutoHandleFetch.h"
#include "autobet/UnitAutoHandleMail.h"
#include "autobet/UnitAutoHandleTohyoText.h"
#include "voting/UnitIpatUtility.h"
#include "autobet/UnitAutoHandleTaskReport.h"
#include "autobet/ClassAutoHandleRun.h"
#include "autobet/ClassAutoHandleSelect.h"
#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "race/ClassRace.h"
#include "race/UnitRaceQuery.h"
#include "simulation/ClassSimulationKetto.h"

namespace {

using namespace std::chrono;

// The race gives up on purpose with this code: the needed link is not installed, its data or odds
// cannot be loaded, or a condition has no PatNo. ExecRaceTask still marks such a race as handled.
constexpr int kTaskAbandoned = -900;
// Stands for an exception that escaped the task or the operator's end-of-race callback, and
// doubles as the code of the matching error log entries.
constexpr int kTaskFailure = -999;

// The format must take exactly two ints, hour then minute, and its result must fit 16 bytes or
// snprintf cuts it. The minute cast counts from midnight, hence the remainder: 14:05 gives 845
// minutes, and 845 % 60 is 5.
std::string ClockText(const char* format) {
  const auto tod = platform::TimeOfDay(platform::Clock::Now());
  char text[16];
  std::snprintf(text, sizeof text, format, static_cast<int>(duration_cast<hours>(tod).count()),
                static_cast<int>(duration_cast<minutes>(tod).count() % 60));
  return text;
}

const char* AreaText(bool central) { return central ? "中央競馬" : "地方競馬"; }

}  // namespace

// Working state of one race for one ExecRaceTask call. The conditions share it: each adds its vote
// lines and amounts, and VoteRace spends them at the end. What must survive the call is written to
// R or to the run itself.
struct TAutoHandleRun::Task {
  Task(TAutoHandleRun& run, std::size_t index, int mode)
      : Index(index), R(run.Races.Races[index]), Mode(mode), Select(run.log_), Kaime(run.log_) {}
  std::size_t Index;
  // Refers straight into the run's race list, so that list must not grow, shrink or be reordered
  // while a task is alive.
  _RaceKanriWork& R;
  int Mode;
  bool Central = false;
  std::string TaskTime;  // hhnn
  std::string Name;      // course name, race number "%.2d", "R"
  std::unique_ptr<TRace> Race = std::make_unique<TRace>(0, 0);
  bool Sokuho = true;  // the live data were refreshed for the race
  // Decided together with Sokuho but kept apart from it, since later rules and a failed live
  // refresh switch off Sokuho alone.
  bool Mining = true;
  // Set when the post time moved; ExecRaceTask then leaves the race unhandled so that it can be
  // taken up again.
  bool RetryLater = false;
  // The vote work: the lines of accounts 1 .. 5 (a local race uses 1, the Rakuten account).
  std::array<std::vector<std::string>, 6> Work;
  // The bets of the conditions as the test mode's preview mail lists them.
  std::int64_t MailCount = 0;
  // In yen, summed as Kuchisu times 100 over the reported bets; stays 0 under NagashiMatome, where
  // the reports are written per account instead.
  std::int64_t MailAmount = 0;
  // Each account that went through its vote appends a section here, so the race gets one mail
  // covering all of them.
  std::string TohyoMailText;
  std::int64_t Voted = 0;       // accepted for the race in this task
  std::int64_t JokenAmount = 0;  // of the last condition that made bets
  TAutoHandleSelect Select;
  TAutoHandleKaime Kaime;
  TAutoHandleJoken Joken;
  TTohyoKaime Tohyo;
};

// Runs one race under an exception barrier and then settles its flags. Apart from a retry request,
// every outcome marks the race as handled, errors included, so a failed race is not picked up
// again by loops that skip Shori. The return value is 0, or the code that ended the task.
int TAutoHandleRun::ExecRaceTask(std::size_t index, int runMode) {
  Task t(*this, index, runMode);
  _RaceKanriWork& r = t.R;
  RunKind = runMode;
  // The condition reports of this race collect their mail lines afresh.
  KaimeReport.MailLines.clear();
  KaimeReport.RunDay = RunDay;
  KaimeReport.TestMode = TestMode;
  KaimeReport.PreCheck = runMode == TAutoHandleRaces::kRunPreCheck;
  // Condition reports gather mail text in a real run with mail switched on and a sender present; a
  // pre-check therefore collects none.
  KaimeReport.MailEnabled = runMode == TAutoHandleRaces::kRunReal && MailEnabled && SendMail;
  KaimeReport.SendMail = SendMail;
  t.Central = IsCentral(r.KeibajoCode);
  t.TaskTime = ClockText("%02d%02d");
  t.Name = MailRaceName(r);
  log_.AddLog("", false, false);
  log_.AddLog(std::string(120, '='), false, false);
  log_.AddLog(t.Name + "の投票処理", false, false);
  log_.AddLog(std::string(120, '='), false, false);
  log_.AddLog("開始", true, false);
  int result = 0;
  try {
    result = RunRaceTask(t);
  } catch (const std::exception& e) {
    // Amounts and condition numbers already written to the race stay as they are; the exception
    // just becomes a result code, and the closing steps below still run.
    ReportException(t, e);
    result = kTaskFailure;
  }
  // The reports only tell what was chosen; a sync that fails is logged and changes nothing of
  // the race's result.
  try {
    // Placed after the task's own handler so that reports written before a failure are synced too.
    KaimeReport.SyncReports();
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, "自動投票 - 買い目レポート出力", e.what(), "");
  }
  // Must come before Shori is set: once it is true, the race would be skipped and the moved post
  // time would never get its second pass.
  if (t.RetryLater) return result;
  log_.AddLog(t.Name + "の処理終了", true, false);
  log_.AddLog("", false, false);
  r.Shori = true;
  // Nothing bought: nothing to judge.
  if (r.KonyuKingaku == 0) r.TekichuHantei = true;
  if (OperatorMode && OutputYoso) {
    // The operator's real run publishes predictions; its races are not judged.
    if (runMode == TAutoHandleRaces::kRunReal) r.TekichuHantei = true;
    // Runs after a failed or abandoned task as well, so the callback may receive a race that was
    // loaded partly or not at all. An exception here changes the result, while the race stays
    // marked as handled.
    if (EndYosoRace) {
      try {
        EndYosoRace(*t.Race, runMode == TAutoHandleRaces::kRunReal, SisuCheckText);
      } catch (const std::exception& e) {
        ReportException(t, e);
        result = kTaskFailure;
      }
    }
  }
  return result;
}

// The error log is optional, the run log is not, so the failure leaves a trace in either case. No
// mail goes out from here.
void TAutoHandleRun::ReportException(const Task& t, const std::exception& e) {
  if (ErrorLog != nullptr) {
    ErrorLog->WriteErrorQuiet(kTaskFailure, "自動投票 - 投票タスク", e.what(),
                              "競馬場 = " + CourseCodeToName(t.R.KeibajoCode) + "\r\nレース番号 = " +
                                  std::to_string(t.R.RaceNo));
  }
  log_.AddLog(std::string("投票タスク内で例外エラーが発生（") + e.what() + "）", true, false);
}

// For problems the user should hear about: the text goes to the log in every mode, and as a mail
// too unless this is a pre-check, mail is off or no sender is set. Cancelled filters use the plain
// log instead, which keeps them out of the mailbox.
void TAutoHandleRun::Report(const Task& t, const std::string& text, int reasonKind) {
  log_.AddLog(text, true, false);
  if (t.Mode == TAutoHandleRaces::kRunPreCheck || !MailEnabled || !SendMail) return;
  SendMail(2, t.Name,
           TAutoHandleMail::MakeErrorMailBody(2, reasonKind, text, t.R.TrackCode, t.R.KeibajoCode, t.R.RaceNo));
}

// The set of files already told belongs to the run, not to the task, so the silence carries over
// from race to race until the set is cleared; PreCheckRaces clears it at its start.
void TAutoHandleRun::TellKettoFileFailure(const Task& t, const std::filesystem::path& file, const std::string& text,
                                          bool damSire) {
  // Every condition of every race reads the file again: the user hears of it once, and each
  // condition that needs it says so in its own cancel line.
  if (!toldKettoFiles_.insert(file).second) return;
  if (ErrorLog != nullptr) {
    ErrorLog->WriteErrorQuiet(-900, "自動投票 - 集計ファイル読込", text,
                              "競馬場 = " + CourseCodeToName(t.R.KeibajoCode) + "\r\nレース番号 = " +
                                  std::to_string(t.R.RaceNo));
  }
  const std::string kind = damSire ? "母父" : "父";
  Report(t,
         text + kind + "の成績を条件にした抽出条件は、このファイルを読み込めるまで投票しません（他の抽出条件は続行します）",
         3);
}

int TAutoHandleRun::FetchWithRetries(const std::string& what, const std::function<int()>& fetch) {
  // The leading :: is essential: without it the name would resolve to this member function instead
  // of the free helper.
  return ::FetchWithRetries({TsushinRetryCount, RetryWaitTime}, what + "のリトライ ", fetch,
                            [this](const std::string& line) { log_.AddLog(line, true, false); });
}

// Goes from installation checks through refreshes, race load and conditions to the vote. A return
// of 0 also covers a race left out or postponed on purpose, so it does not prove that anything was
// bought; a nonzero return means VoteRace was not reached.
int TAutoHandleRun::RunRaceTask(Task& t) {
  _RaceKanriWork& r = t.R;
  const bool real = t.Mode == TAutoHandleRaces::kRunReal;
  if (Config != nullptr && t.Central && !Config->JVLinkInstalled) {
    log_.AddLog("JV-Linkがインストールされていないため中央競馬の処理はできません", true, false);
    return kTaskAbandoned;
  }
  if (Config != nullptr && !t.Central && !Config->UmaConnInstalled) {
    log_.AddLog("UmaConnがインストールされていないため地方競馬の処理はできません", true, false);
    return kTaskAbandoned;
  }
  // TaskTime is zero-padded to four digits, so comparing text orders it like a clock: "0959" sorts
  // before "1010".
  if (OutputYoso && real && !t.Central && t.TaskTime <= "1010") {
    log_.AddLog("地方の当日出力は１０時１０分以降です。", true, false);
    return 0;
  }
  // What is refreshed: a pre-check of a finished day has nothing live to fetch.
  const platform::Date today = platform::Clock::Today();
  if (!real) {
    // Both refreshes are dropped only if DataKubun is "7" and RunDay lies before today. With "7"
    // on the day itself they stay on. Real runs skip this block and keep both at their initial
    // true.
    t.Sokuho = t.Mining = !(r.DataKubun == "7" && today > RunDay);
    if (OutputBlogData) t.Sokuho = false;
    // Comes last and so overrides the blog rule above. For a local race it also demands that the
    // clock has reached 10:10; a central race needs just the matching day.
    if (OperatorMode && OutputYoso) t.Sokuho = today == RunDay && (t.Central || t.TaskTime >= "1010");
  }
  if (t.Sokuho) {
    const std::string area = AreaText(t.Central);
    if (RefreshSokuho) {
      if (FetchWithRetries(area + "　速報データ取得", [&] { return RefreshSokuho(t.Central); }) != 0) {
        Report(t, area + "　速報データ取得エラーですが自動投票は続行します");
        // Remembered beyond the refresh: the bet composer is told, and an operator's prediction
        // run derives ByeByeTorigami from it. The odds refresh below is still tried, and its own
        // failure does not clear this flag.
        t.Sokuho = false;
      } else {
        log_.AddLog(area + "　速報データ取得成功", true, false);
        // Asked only after a successful refresh, when a new post time could have arrived, and
        // before anything is loaded or composed, so a postponed race leaves no half-made bets
        // behind.
        if (CheckPostTimeChange(t.Index)) {
          log_.AddLog("後ほど処理をしなおします。", true, false);
          t.RetryLater = true;
          return 0;
        }
      }
    }
    if (RefreshOdds) {
      if (FetchWithRetries(area + "　速報オッズ取得", [&] { return RefreshOdds(t.Central, r.KeibajoCode, r.RaceNo); }) !=
          0) {
        Report(t, area + "　速報オッズ取得エラーですが自動投票は続行します");
      } else {
        log_.AddLog(area + "　速報オッズ取得成功", true, false);
      }
    }
  }
  if (t.Mining && t.Central && RefreshMining) {
    // Unlike the live data, both mining fetches get a single try, and a failure is reported
    // without stopping the race. The second is attempted even when the first one failed.
    if (RefreshMining("0B13", r.KeibajoCode, r.RaceNo) != 0) {
      Report(t, "マイニングのタイム型が正しく取得できませんでしたが自動投票は続行します。");
    }
    WaitWithMessages(300);
    if (RefreshMining("0B17", r.KeibajoCode, r.RaceNo) != 0) {
      Report(t, "マイニングの対戦型が正しく取得できませんでしたが自動投票は続行します。");
    }
  }
  // The race database is read through fresh statements, which see what the refreshes wrote.
  if (!LoadRaceData(t)) return kTaskAbandoned;
  if (OutputBlogData) AddBlogKeito(*t.Race, RunDay, BlogKeitoUrl, BlogHorseSiteUrl, BlogKeitoList);
  for (auto& lines : t.Work) lines.clear();
  // Kept on the run because ExecRaceTask hands it to EndYosoRace after this method has returned.
  SisuCheckText = MakeSisuCheckText(*t.Race);
  // Emptied per race, not per condition: the conditions below add their bets to it one after
  // another, and VoteRace passes on the sum.
  TohyoKaimeYoso->Clear();
  // Slots count from 1, and the second bound protects the array should JokenCount exceed its size.
  for (std::size_t slot = 1; slot <= r.JokenCount && slot < r.Joken.size(); ++slot) {
    _RaceKanriJoken& j = r.Joken[slot];
    // ApplyJoken sets both fields once a condition has bets, so a repeated pass over the race does
    // not compose and add up the same condition twice.
    if (j.MailNo != 0 || j.Kingaku > 0) continue;
    // The first slot without a row number ends the list; later slots are not looked at.
    if (j.JokenRow == 0) break;
    const int code = ApplyJoken(t, slot);
    // Leaves before VoteRace, so lines already composed by earlier conditions are dropped along
    // with the task and nothing of this race is voted.
    if (code != 0) return code;
  }
  VoteRace(t);
  return 0;
}

// Fills the task's race and compares it with the plan. False means the whole race is given up,
// after the reason has been reported. The callbacks LoadRace and LoadSisu, when set, replace the
// built-in loads entirely.
bool TAutoHandleRun::LoadRaceData(Task& t) {
  _RaceKanriWork& r = t.R;
  TRace& race = *t.Race;
  log_.AddLog("レースデータ読込", true, false);
  const int failed = LoadRace ? LoadRace(r, race) : LoadAutoHandleRace(RunDay, r, race);
  static const char* const kLoadErrors[] = {"レース情報読込エラー", "出馬表情報読込エラー", "出馬表過去情報読込エラー",
                                            "速報レース情報読込エラー", "速報出馬情報読込エラー"};
  if (failed != 0) {
    // Codes 1 to 5 pick their own text, so 3 selects the third entry; any other nonzero code falls
    // back to the first, which keeps the index inside the table.
    Report(t, failed >= 1 && failed <= 5 ? kLoadErrors[failed - 1] : kLoadErrors[0]);
    return false;
  }
  const std::string courseKubun(TrimBlanks(race.CourseKubun));
  // A difference in track, distance or course is enough to drop the race, provided the option is
  // on. The loaded course text is trimmed first, as padding blanks would otherwise count as a
  // change.
  if (CourseHenkoCancel &&
      (race.TrackCode != r.TrackCode || race.Kyori != r.Kyori || courseKubun != r.CourseKubun)) {
    Report(t, "コース変更があったため、このレースを対象から除外");
    log_.AddLog("トラック " + std::to_string(race.TrackCode) + "→" + std::to_string(r.TrackCode), false, true);
    log_.AddLog("距離 " + std::to_string(race.Kyori) + "→" + std::to_string(r.Kyori), false, true);
    log_.AddLog("コース " + courseKubun + "→" + r.CourseKubun, false, true);
    return false;
  }
  if (t.Mode == TAutoHandleRaces::kRunReal && GetJustBeforeSisu && FetchChokuzenSisu && Config != nullptr) {
    bool mvn = false;
    // One matching slot among the six suffices, and the fetch then runs once however many match.
    // It stands before the index load below so that the load can pick up fresh values.
    for (int slot = 1; slot <= 6; ++slot) {
      std::string kubun;
      Config->GetGaibuSisuKubun(slot, kubun);
      mvn = mvn || kubun == "MVN";
    }
    if (mvn) FetchChokuzenSisu(r.KeibajoCode);
  }
  if (LoadSisu) {
    LoadSisu(race);
  } else {
    race.LoadGaibuSisu();
    race.LoadSisuFWS();
  }
  return true;
}

// Turns one ticked condition into vote lines. Zero means go on with the next condition, whether
// this one made bets or was cancelled; a nonzero code gives up the race. Filters that can cancel
// run before the condition is numbered or any amount is booked.
int TAutoHandleRun::ApplyJoken(Task& t, std::size_t slot) {
  _RaceKanriWork& r = t.R;
  _RaceKanriJoken& j = r.Joken[slot];
  TRace& race = *t.Race;
  TAutoHandleJoken& joken = t.Joken;
  log_.AddLog("", false, false);
  log_.AddLog("抽出条件（" + std::to_string(j.JokenRow) + "）行目についての処理", true, false);
  const AutoHandleTickedJoken* ticked = nullptr;
  for (const auto& k : Ticked) {
    // No break, so if two ticked entries carried the same row the later one would count.
    if (k.Row == j.JokenRow) ticked = &k;
  }
  if (ticked == nullptr) return 0;
  joken.LoadFromLine(ticked->Line);
  joken.ParseRangeBounds();
  // Loaded again for each condition. A failure costs the whole race, except in blog or prediction
  // output, which carries on without fresh odds.
  if ((LoadOdds ? LoadOdds(race) : t.Central ? race.LoadOddsJRA() : race.LoadOddsNAR()) != 0) {
    Report(t, "オッズ情報読込エラー");
    if (!OutputBlogData && !OutputYoso) return kTaskAbandoned;
  }
  if (joken.PatNo == 0) {
    Report(t, "投票実行エラー（認証コードを設定し直した場合、\r\nアプリケーションを再起動させて下さい）");
    return kTaskAbandoned;
  }
  // An aggregation file that cannot be read costs only the conditions that judge runners by it.
  bool kettoFileMissing[2] = {false, false};  // sire, dam-sire
  // With the callback set, the missing-file flags stay false and no condition is cancelled on
  // their account.
  if (LoadKetto) {
    LoadKetto(race, joken.ShukeiHoho);
  } else if (Config != nullptr) {
    TSimulationKetto ketto(*Config);
    for (const auto& failure : TAutoHandleSelect::LoadKettoSeiseki(ketto, race, joken.ShukeiHoho)) {
      TellKettoFileFailure(t, failure.File, failure.Text, failure.DamSire);
      kettoFileMissing[failure.DamSire ? 1 : 0] = true;
    }
  }
  // The race filters: each cancels only this condition.
  const std::string raceName = CourseCodeToName(r.KeibajoCode) + std::to_string(r.RaceNo) + "R";
  if (!TAutoHandleSelect::IsTohyoAreaRace(joken.TohyoArea, r.KeibajoCode)) {
    log_.AddLog("投票場所(" + joken.GetTohyoAreaName() + ")が条件に合わないため、この条件をキャンセル", true, false);
    return 0;
  }
  const auto kakeshiki = static_cast<std::uint8_t>(joken.Kakeshiki);
  if (!race.IsHatsubai(kakeshiki)) {
    log_.AddLog(KakeshikiToName(kakeshiki) + "のオッズが存在しないため、この条件をキャンセル", true, false);
    return 0;
  }
  log_.AddLog(raceName + "の馬場状態：" + BabaCodeToName(race.BabaCode), true, false);
  // Index 0 is a placeholder so that BabaCode can be used directly: code 2 reads BabaJotai2.
  const std::array<bool, 5> goings{false, joken.BabaJotai1, joken.BabaJotai2, joken.BabaJotai3, joken.BabaJotai4};
  // With all four goings ticked the test is skipped, so even an unknown going passes; races over
  // 200 are exempt as well. Inside, the check against 4 must precede the array access.
  if (race.Kyori != 200 && !(goings[1] && goings[2] && goings[3] && goings[4])) {
    if (race.BabaCode == 0) {
      log_.AddLog("馬場状態が不明のため、この条件をキャンセル", true, false);
      return 0;
    }
    if (race.BabaCode > 4 || !goings[race.BabaCode]) {
      log_.AddLog("馬場状態" + BabaCodeToName(race.BabaCode) + "が条件に合わないため、この条件をキャンセル", true, false);
      return 0;
    }
  }
  if (!joken.Joken.empty() && !t.Central) {
    const std::string jokenClass = NARJokenToClass(race.JokenName);
    if (jokenClass != joken.Joken) {
      log_.AddLog("競走条件（" + jokenClass + "）が条件に合わないためこの条件をスキップします", true, false);
      return 0;
    }
  }
  const int shusso = race.CountShusso();
  log_.AddLog(t.Name + " 出走頭数：" + std::to_string(shusso) + "頭", true, false);
  // An empty bound leaves its side open: "8" with an empty upper bound accepts 8 to 99 runners,
  // both ends included.
  const int tosu1 = joken.Tosu1.empty() ? 0 : DecimalTextOr0(joken.Tosu1);
  const int tosu2 = joken.Tosu2.empty() ? 99 : DecimalTextOr0(joken.Tosu2);
  if (shusso < tosu1 || shusso > tosu2) {
    log_.AddLog("出走頭数（" + std::to_string(shusso) + "頭）が条件範囲外のため、この条件をキャンセル", true, false);
    return 0;
  }
  if (!t.Select.CheckOdds1banNinki(joken, race)) return 0;
  log_.AddLog("使用する集計ファイル：" + joken.GetShukeiHohoName(), true, false);
  if (!joken.Uma1BameiF.empty()) log_.AddLog("父名の指定：" + joken.Uma1BameiF, true, false);
  if (!joken.Uma1BameiMF.empty()) log_.AddLog("母父名の指定：" + joken.Uma1BameiMF, true, false);
  if (Config != nullptr) {
    static const char* const kSlotDigits[] = {"", "１", "２", "３", "４", "５", "６"};
    for (int s = 1; s <= 6; ++s) {
      std::string kubun, name;
      Config->GetGaibuSisuKubun(s, kubun);
      if (kubun.empty()) continue;
      Config->GetGaibuSisuName(s, name);
      log_.AddLog(std::string("外部指数") + kSlotDigits[s] + "の設定：" + name, true, false);
    }
  }
  // A missing file matters only if this condition judges runners by it; a condition that uses just
  // the sire survives an unreadable dam-sire file.
  const bool noF = kettoFileMissing[0] && TAutoHandleSelect::UsesKettoFile(joken, false);
  const bool noMF = kettoFileMissing[1] && TAutoHandleSelect::UsesKettoFile(joken, true);
  if (noF || noMF) {
    const std::string kinds = noF && noMF ? "父・母父" : noF ? "父" : "母父";
    log_.AddLog(kinds + "の集計ファイルを読み込めないため、この条件をキャンセル", true, false);
    return 0;
  }
  // The runners, the bets and their report.
  t.Kaime.KishuHenkoJogai = KishuHenkoJogai;
  // The composer object is reused for all conditions, so its settings are refreshed here, before
  // the runner exclusion and the composing below make use of it.
  t.Kaime.HaibunTekichuRitsuKubun = HaibunTekichuRitsuKubun;
  t.Kaime.OutputYoso = OutputYoso;
  t.Kaime.OperatorMode = OperatorMode;
  t.Kaime.PreCheck = t.Mode == TAutoHandleRaces::kRunPreCheck;
  t.Kaime.SokuhoShutoku = t.Sokuho;
  t.Kaime.BlogPickList = OutputBlogData ? &BlogPickList : nullptr;
  t.Kaime.ApplyKishuHenkoJogai(race, r.KishuCode);
  t.Select.SelectKaimeUma(joken, race, IgnoreNoSisu && IgnoreNoSisu());
  log_.AddLog(std::string(32, '-'), false, true);
  TTohyoKaime& tohyo = t.Tohyo;
  tohyo.Clear();
  log_.AddLog("買い目抽出（" + KakeshikiToName(kakeshiki) + "）", true, false);
  log_.AddLog("", false, true);
  for (const std::string& line : MakeRaceTables(race, t.Name + " ")) log_.AddLog(line, false, true);
  // In an operator's prediction run this overrides the condition's own setting: on if the live
  // data are held to be refreshed, off if not. It has to happen before ComposeKaime receives the
  // condition.
  if (OperatorMode && OutputYoso) joken.ByeByeTorigami = t.Sokuho ? 1 : 0;
  const std::int32_t composed = t.Kaime.ComposeKaime(kakeshiki, joken, race, t.Select, tohyo);
  // Finding no bets is not an error here; that case runs on to the zero-bet report below. A real
  // error cancels this condition alone.
  if (composed != kKaimeOk && composed != kKaimeNothing) {
    Report(t, "買い目抽出でエラーが発生");
    return 0;
  }
  if (OperatorMode && OutputYoso) {
    // At most the first 30 bets of a condition enter the prediction list, counting those skipped
    // for having no units. A failed add leaves the condition at once, before its vote lines are
    // made.
    for (std::int32_t k = 0; k < std::min<std::int32_t>(tohyo.KaimeCount, 30); ++k) {
      const _TohyoKaimeInfo& b = tohyo.Kaime[static_cast<std::size_t>(k)];
      if (b.Kuchisu <= 0) continue;
      if (TohyoKaimeYoso->AddKaime(b.BakenShubetsu, b.Uma1, b.Uma2, b.Uma3, b.Kingaku, 0) != 0) return kKaimeFull;
    }
  }
  const TTempKaime& temp = t.Kaime.TempKaime();
  if (joken.ByeByeTorigami != 0) {
    LogTorigamiReport(log_, temp);
  }
  log_.AddLog(std::to_string(temp.KaimeCount()) + "件が条件に一致（合計金額 = " + std::to_string(temp.TotalKingaku()) + "円）",
              true, false);
  if (temp.KaimeCount() > 0) {
    log_.AddLog("内、" + std::to_string(temp.SelectCount()) + "件を買い目として抽出（合計金額 = " +
                    std::to_string(tohyo.TotalKingaku) + "円）",
                false, true);
  }
  if (tohyo.KaimeCount == 0) {
    Report(t, "抽出された買い目がゼロ件のため、条件（" + std::to_string(j.JokenRow) + "）をキャンセル");
    return 0;
  }
  // The vote lines of the condition's account: a central race's IPAT account, for a local
  // race the Rakuten account.
  const int account = t.Central ? std::clamp<int>(joken.PatNo, 1, 5) : 1;
  std::int64_t amount = 0;
  for (std::int32_t k = 0; k < tohyo.KaimeCount; ++k) {
    const _TohyoKaimeInfo& b = tohyo.Kaime[static_cast<std::size_t>(k)];
    // Votes go in units of 100 yen, rounded down: 1250 becomes 12 units and is booked as 1200,
    // while 90 gives 0 and is left out. The amount is built from the units so that it matches the
    // lines.
    const std::int32_t units = b.Kingaku / 100;
    if (units <= 0) continue;
    amount += static_cast<std::int64_t>(units) * 100;
    t.Work[static_cast<std::size_t>(account)].push_back(
        t.Central ? MakeIpatKaimeLine(RunDay, r.KeibajoCode, r.RaceNo, b.BakenShubetsu, b.Uma1, b.Uma2, b.Uma3, units)
                  : MakeRakutenKaimeLine(RunDay, r.KeibajoCode, r.RaceNo, b.BakenShubetsu, b.Uma1, b.Uma2, b.Uma3,
                                         units));
  }
  // Taken even if no line came out, which marks the condition as done for a later pass.
  // VoteAccount also uses the latest number in its log marker.
  j.MailNo = ++TohyoSeqNo;
  if (amount != 0) {
    j.Kingaku = static_cast<std::int32_t>(amount);
    // This is the composed amount, not yet a purchase. A real vote replaces it in VoteRace;
    // pre-check and test mode leave it standing.
    r.KonyuKingaku += static_cast<std::int32_t>(amount);
    t.JokenAmount = amount;
  }
  if (!NagashiMatome) {
    // The condition's bets in the log, its report file and the test mode's preview mail; a
    // report that cannot be saved ends the task before anything of the race is voted.
    KaimeReport.WriteKaimeReport(r.KeibajoCode, r.RaceNo, kakeshiki, j.JokenRow, tohyo);
    for (std::int32_t k = 0; k < tohyo.KaimeCount; ++k) {
      const _TohyoKaimeInfo& b = tohyo.Kaime[static_cast<std::size_t>(k)];
      if (b.Kuchisu == 0) continue;
      ++t.MailCount;
      t.MailAmount += static_cast<std::int64_t>(b.Kuchisu) * 100;
    }
  }
  return 0;
}

// Called after all conditions have been applied. It publishes predictions, merges or previews the
// lines, and then buys, but buying is reserved for a real run outside test mode.
void TAutoHandleRun::VoteRace(Task& t) {
  _RaceKanriWork& r = t.R;
  const bool real = t.Mode == TAutoHandleRaces::kRunReal;
  if (OperatorMode && OutputYoso && r.KonyuKingaku > 0 && AddYosoRace) {
    AddYosoRace(*t.Race, YosoKaimeOf(*TohyoKaimeYoso), t.Select.UmaSelect1, real);
  }
  const bool mails = real && MailEnabled && SendMail;
  if (NagashiMatome) {
    for (int account = 1; account <= 5; ++account) {
      std::vector<std::string>& lines = t.Work[static_cast<std::size_t>(account)];
      if (lines.empty()) continue;
      TTohyoKaime merge;
      // Sized to what one vote can carry, blocks times 50 lines, so a merge too large for it shows
      // up in MergeDropCount.
      merge.InitMergeKaime(t.Central ? TTohyoKaime::kIpatBlocks * 50 : TTohyoKaime::kRakutenBlocks * 50);
      for (const std::string& line : lines) {
        if (t.Central) {
          merge.MergeKaimeJRA(line);
        } else {
          merge.MergeKaimeNAR(line);
        }
      }
      // A merge that could not place every line would buy the race only in part: the lines
      // stay as they were.
      if (merge.MergeDropCount == 0) {
        std::vector<std::string> merged;
        for (const std::string& line : merge.MergeKaime) {
          // Merged lines fill the array from the front, so the first empty one marks the end.
          if (line.empty()) break;
          merged.push_back(line);
        }
        lines = std::move(merged);
      }
      KaimeReport.WriteNagashiReport(r.KeibajoCode, r.RaceNo, account, lines);
    }
  } else if (mails && TestMode && !KaimeReport.MailLines.empty()) {
    std::string body;
    for (const std::string& line : KaimeReport.MailLines) body += line + "\r\n";
    body += "\r\n合計件数：" + std::to_string(t.MailCount) + "    購入金額：" + std::to_string(t.MailAmount) + "円";
    SendMail(2, t.Name, body);
  }
  // Past this point money is spent. Pre-check and test mode leave here with their logs, reports
  // and preview mail complete.
  if (!real || TestMode) return;
  t.Voted = 0;
  // A long task may have taken the race's time: a race is bought only before its post.
  if (platform::Clock::Now() >= PostTime(r.HassoJi, r.HassoFun)) {
    log_.AddLog("※" + RaceName(r) + "は発走時刻を過ぎているため投票しません", true, false);
    // Clearing the composed amount lets ExecRaceTask mark the race as having nothing to judge.
    r.KonyuKingaku = 0;
    return;
  }
  for (int account = 1; account <= 5; ++account) {
    const std::vector<std::string>& lines = t.Work[static_cast<std::size_t>(account)];
    if (!lines.empty()) VoteAccount(t, account, lines);
  }
  // Only if a condition made bets in this task does the accepted sum replace the composed one:
  // 3000 composed and 2000 accepted leaves 2000, and a full refusal leaves 0.
  if (t.JokenAmount != 0) {
    r.KonyuKingaku = static_cast<std::int32_t>(t.Voted);
    KonyuTotal = TohyoTotal;
  }
  SendTohyoMail(t);
}

// Buys one account's lines and books the result on the race and the run. A problem with this
// account ends its own part; VoteRace still goes on to the next account.
void TAutoHandleRun::VoteAccount(Task& t, int account, const std::vector<std::string>& lines) {
  _RaceKanriWork& r = t.R;
  const bool ipat = t.Central;
  std::string accountName = "楽天銀行";
  if (ipat) {
    accountName = "IPAT" + std::to_string(account);
    if (Config != nullptr && !Config->IpatAccounts[account].Name.empty()) accountName = Config->IpatAccounts[account].Name;
  }
  log_.AddLog("使用投票口座 = " + accountName + "  買い目の数 = " + std::to_string(lines.size()), true, false);
  // A central race is bought with the condition's own IPAT account, whichever account is
  // marked in use; an account without its codes buys nothing rather than another account.
  if (ipat && !HasIpatCodes(IpatCodesOfSet(account))) {
    log_.AddLog(accountName + "：口座が設定されていないため投票しません", true, false);
    Report(t, accountName + "の認証コードが設定されていないため投票しません");
    return;
  }
  TTohyoKaime vote;
  vote.Unattended = true;
  if (ipat) vote.IpatSetNo = account;
  char marker[32];
  // Ties the vote's log to this run and race: a StartTime of 93005 with sequence number 7 gives
  // "_093005_007". Accounts of the same race share the marker.
  std::snprintf(marker, sizeof marker, "_%06d_%03d", static_cast<int>(StartTime), static_cast<int>(TohyoSeqNo));
  vote.LogMarker = marker;
  // A block that bought nothing is sent again after a wait, then the vote goes on with the next
  // block; nothing is sent from the race's post on.
  vote.GoOnAfterRefusal = true;
  vote.BlockRetryCount = TohyoRetryCount;
  vote.BlockRetryWaitSeconds = RetryWaitTime;
  vote.SendUntil = PostTime(r.HassoJi, r.HassoFun);
  // Captures this frame's locals by reference, so the callback must not be kept beyond this call.
  vote.OnRefused = [&](std::size_t, std::int32_t code, bool again, bool login) {
    if (login) {
      log_.AddLog("楽天ログイン時エラー", true, false);
      log_.AddLog("エラーコード：" + std::to_string(code), true, false);
    } else {
      log_.AddLog(ipat ? "IPAT投票時エラー" : "楽天投票時エラー", true, false);
    }
    if (ErrorLog != nullptr) {
      ErrorLog->WriteErrorQuiet(code, login ? "自動投票 - 楽天ログイン" : ipat ? "自動投票 - IPAT投票" : "自動投票 - 楽天投票", "", "");
    }
    if (again) log_.AddLog(accountName + "：投票リトライ", true, false);
  };
  std::vector<std::string> padded = lines;
  // The vote expects its full grid of blocks, so the copy is filled up with empty lines. The
  // original stays unpadded for the bet text of the mail.
  padded.resize(TTohyoKaime::kBlockLines *
                    static_cast<std::size_t>(ipat ? TTohyoKaime::kIpatBlocks : TTohyoKaime::kRakutenBlocks),
                std::string());
  if (ipat) {
    vote.ExecIpatTohyo(padded, RunDay);
  } else {
    vote.ExecRakutenTohyo(padded, RunDay);
  }
  std::int64_t bought = 0;
  std::int32_t lastCode = 0;
  for (const _TohyoKekkaWork& k : vote.TohyoKekka) {
    bought += k.KonyuKingaku;
    // A later block that succeeds does not clear an earlier error, so a partly refused vote still
    // shows its code.
    if (k.Code != 0) lastCode = k.Code;
    if (k.KonyuKingaku > 0) {
      auto& zandaka = ipat ? r.IpatZandaka : r.NarZandaka;
      auto& kensu = ipat ? r.IpatKonyuKanouKensu : r.NarKonyuKanouKensu;
      // Overwritten block by block, so the balance and remaining count come from the last block
      // that bought something.
      zandaka[static_cast<std::size_t>(account)] = k.Gendogaku;
      kensu[static_cast<std::size_t>(account)] = k.KonyuKanouKensu;
    }
  }
  auto& perAccount = ipat ? r.IpatKonyuKingaku : r.NarKonyuKingaku;
  perAccount[static_cast<std::size_t>(account)] += static_cast<std::int32_t>(bought);
  // What was refused or is uncertain stands in the log, line by line.
  const std::string& outcome = vote.TohyoOutcome;
  for (std::string::size_type start = 0; start < outcome.size();) {
    auto end = outcome.find("\r\n", start);
    if (end == std::string::npos) end = outcome.size();
    if (end > start) log_.AddLog(outcome.substr(start, end - start), false, true);
    // Steps over the two-character line break; after the last line this runs past the end and
    // stops the loop.
    start = end + 2;
  }
  // Bets that may have been bought are never sent again unattended: the user checks them.
  if (vote.TohyoLeftOutUncertain > 0) {
    Report(t, accountName + "：購入済みの可能性がある買い目" + std::to_string(vote.TohyoLeftOutUncertain) +
                  "点は、二重購入を避けるため投票しません（投票履歴と残高照会で確認してください）");
  }
  // What may have been bought counts toward the purchase and minus limits: a limit is never
  // passed on an unconfirmed purchase.
  if (vote.TohyoUncertainYen > 0) {
    UncertainTotal += vote.TohyoUncertainYen;
    log_.AddLog("購入されたか確認できない金額 = " + std::to_string(vote.TohyoUncertainYen) +
                    "円（終了条件の購入金額に含めます）",
                true, false);
  }
  // The tally: the race's and the run's accepted amounts, the result and the mail's part.
  t.Voted += bought;
  TohyoTotal += bought;
  const std::string caption = lastCode == 0 ? std::string() : ipat ? IpatErrorCaption(lastCode) : GetNARErrorCaption(lastCode);
  const std::string result = MakeTohyoResultText(lastCode, t.Voted, caption);
  log_.AddLog("投票結果 …… " + result, true, false);
  log_.AddLog("投票金額 = " + std::to_string(bought) + "円", true, false);
  if (!MailEnabled) return;
  const std::string bets =
      MailNaiyoKubun == 0 ? "\r\n" + (ipat ? MakeKaimeTextJRA(lines) : MakeKaimeTextNAR(lines)) : std::string();
  const std::string total = t.Voted > 0 ? "\r\n" + MakeAmountLine("投票計", t.Voted) : std::string();
  t.TohyoMailText += "\r\n(" + ClockText("%02d:%02d") + ")\r\n" + result + bets + total + "\r\n";
}

// Lists only accounts whose purchases for this race are above zero, since balances are recorded
// just for blocks that bought something.
std::string TAutoHandleRun::MakeZandakaText(const _RaceKanriWork& r) const {
  std::string text = "\r\n";
  const bool central = IsCentral(r.KeibajoCode);
  for (std::size_t a = 1; a <= 5; ++a) {
    if (central && r.IpatKonyuKingaku[a] > 0) {
      const std::string name = Config != nullptr ? Config->IpatAccounts[static_cast<int>(a)].Name : std::string();
      text += "\r\n投票口座 " + name + "\r\n" + MakeAmountLine("残高", r.IpatZandaka[a]) + "\r\n購入可能件数" +
              std::to_string(r.IpatKonyuKanouKensu[a]) + "\r\n";
    } else if (!central && r.NarKonyuKingaku[a] > 0) {
      text += "投票口座 楽天銀行\r\n" + MakeAmountLine("残高", r.NarZandaka[a]) + "\r\n購入可能件数" +
              std::to_string(r.NarKonyuKanouKensu[a]) + "\r\n";
    }
  }
  return text;
}

void TAutoHandleRun::SendTohyoMail(const Task& t) {
  if (t.Mode != TAutoHandleRaces::kRunReal || !MailEnabled || TestMode || !SendMail) return;
  // A text of nothing but blanks and line breaks counts as empty, as when every account was
  // skipped for missing codes; no mail is sent then.
  if (TrimBlanks(t.TohyoMailText).find_first_not_of("\r\n") == std::string_view::npos) return;
  try {
    log_.AddLog("メール本文設定", true, false);
    const _RaceKanriWork& r = t.R;
    // Tests the run's accumulated total, so a race that bought nothing still shows the total of
    // earlier races.
    const std::string totals =
        TohyoTotal > 0 ? "\r\n" + MakeAmountLine("投票累計", TohyoTotal) + MakeZandakaText(r) : std::string();
    SendMail(2, t.Name,
             t.Name + TrackCodeToShortName(r.TrackCode) + std::to_string(r.Kyori) + "m" + t.TohyoMailText + totals);
  } catch (const std::exception& e) {
    // Caught here because the vote is already done: let through, a mail error would make
    // ExecRaceTask report the whole race as failed.
    if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(kTaskFailure, "自動投票 - メール本文設定～メール送信処理呼び出し", e.what(), "");
  }
}
