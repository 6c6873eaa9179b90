/*
 * Drives a betting day from one timer call to the next and keeps the shared race list and money
 * totals up to date. Start resets the run and closes races already past post; after that each
 * RunCycle call votes at most one due race, then runs the hit pass and then the stop tests. A race
 * moves through two flags: Shori closes it for voting and TekichuHantei for judging, and the run
 * is complete once both are set on the listed races that have conditions. The vote start, the hit
 * start and the past-post tests are all derived from PostTime.
 */
#include "autobet/ClassAutoHandleRun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>

#include "voting/ClassTohyoKaime.h"
#include "voting/UnitIpatUtility.h"
#include "autobet/ClassAutoHandleConfig.h"
#include "autobet/ClassAutoHandleKaime.h"
#include "autobet/ClassAutoHandleSelect.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "platform/Database.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "race/ClassRace.h"

namespace {

using namespace std::chrono;

// The minute count runs from midnight, hence the modulo: 14:35 gives 875 minutes, and 875 % 60 is
// 35.
std::string HhNn(platform::DateTime t) {
  const auto tod = platform::TimeOfDay(t);
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(duration_cast<hours>(tod).count()),
                static_cast<int>(duration_cast<minutes>(tod).count() % 60));
  return text;
}

// The global log may be absent; the entry is then dropped and the run goes on.
void WriteQuiet(const char* process, const std::string& content) {
  if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, process, content, "");
}

}  // namespace

// atoi gives 0 for empty or non-numeric text, so such a code counts as local.
bool IsCentral(const std::string& keibajoCode) {
  const int n = std::atoi(keibajoCode.c_str());
  return n >= 1 && n <= 10;
}

// A race in a mail's subject: course name, race number in two digits, "R".
std::string MailRaceName(const _RaceKanriWork& r) {
  char no[8];
  std::snprintf(no, sizeof no, "%02d", static_cast<int>(r.RaceNo));
  return CourseCodeToName(r.KeibajoCode) + no + "R";
}

// For log lines: the race number is not padded, so race 5 reads "5R" here and "05R" in
// MailRaceName.
std::string TAutoHandleRun::RaceName(const _RaceKanriWork& r) const {
  return CourseCodeToName(r.KeibajoCode) + std::to_string(r.RaceNo) + "R";
}

// In test mode the times of the list are laid on today's date, so a list of another day still
// comes due. The hour and minute are added unchecked; the two start-time getters test their range
// before calling this.
platform::DateTime TAutoHandleRun::PostTime(std::uint16_t hour, std::uint16_t minute) const {
  const platform::Date base = TestMode ? platform::Clock::Today() : RunDay;
  return platform::StartOf(base) + hours(hour) + minutes(minute);
}

// With the default lead of 1:00, a 15:40 race is voted after 15:37:00: two fixed minutes and one
// configured minute before post. The lead itself is range-checked too, so a bad setting yields
// nullopt for every race.
std::optional<platform::DateTime> TAutoHandleRun::GetVoteStartTime(std::uint16_t hour, std::uint16_t minute) {
  if (hour >= 24 || minute >= 60 || ShoriTimeNN >= 60 || ShoriTimeSS >= 60) {
    log_.AddLog("処理実行時刻取得に失敗", true, false);
    WriteQuiet("自動投票 - 処理実行時刻取得", std::to_string(hour) + ":" + std::to_string(minute));
    return std::nullopt;
  }
  return PostTime(hour, minute) - minutes(2) - minutes(ShoriTimeNN) - seconds(ShoriTimeSS);
}

// With the default of 10 minutes, a 15:40 race is judged from 15:50.
std::optional<platform::DateTime> TAutoHandleRun::GetHitCheckStartTime(std::uint16_t hour, std::uint16_t minute) {
  if (hour >= 24 || minute >= 60) {
    log_.AddLog("的中判定開始時刻取得に失敗", true, false);
    WriteQuiet("自動投票 - 的中判定開始時刻取得", std::to_string(hour) + ":" + std::to_string(minute));
    return std::nullopt;
  }
  return PostTime(hour, minute) + minutes(TekichuHanteiStart);
}

// The stop limits, RunDay, TestMode, IgnoreNoSisu and the operator options are not taken over here
// and have to be set separately.
void TAutoHandleRun::TakeSettings(const TAutoHandleConfig& config) {
  ShoriTimeNN = config.ShoriTimeNN;
  ShoriTimeSS = config.ShoriTimeSS;
  TekichuHanteiStart = config.TekichuHanteiStart;
  TekichuHanteiSpan = config.TekichuHanteiSpan;
  KishuHenkoJogai = config.KishuHenkoJogai;
  HaibunTekichuRitsuKubun = config.HaibunTekichuRitsuKubun;
  TohyoRetryCount = config.TohyoRetryCount;
  RetryWaitTime = config.RetryWaitTime;
  CourseHenkoCancel = config.CourseHenkoCancel;
  GetJustBeforeSisu = config.GetJustBeforeSisu;
  NagashiMatome = config.NagashiMatome;
  TsushinRetryCount = config.TsushinRetryCount;
  MailEnabled = config.MailEnabled;
  MailNaiyoKubun = config.MailNaiyoKubun;
  MailTekichuHantei = config.MailTekichuHantei;
  MailAllSeisekiInfo = config.MailAllSeisekiInfo;
  MailSeisekiInfoPay = config.MailSeisekiInfoPay;
  MailSeisekiInfoChakujun = config.MailSeisekiInfoChakujun;
}

void TAutoHandleRun::Start() {
  const platform::DateTime now = platform::Clock::Now();
  Finished = Cancel = false;
  KonyuTotal = TohyoTotal = HaraimodoshiTotal = UncertainTotal = 0;
  TohyoSeqNo = 0;
  KaimeReport.KaimeKensu = KaimeReport.TotalKingaku = 0;
  // Clearing this lets a new run report an unreadable aggregation file again.
  toldKettoFiles_.clear();
  // Starting the interval now puts the first hit pass TekichuHanteiSpan minutes after the start.
  LastHitPass = now;
  const auto tod = duration_cast<seconds>(platform::TimeOfDay(now)).count();
  // Packs the time into decimal digits: 9:05:07 is 32707 seconds and becomes 90000 + 500 + 7 =
  // 90507. JudgeHits finds this run's bets by this value, so it must not change during the run.
  StartTime = static_cast<std::int32_t>(tod / 3600 * 10000 + tod / 60 % 60 * 100 + tod % 60);
  log_.AddLog("**********************", false, false);
  log_.AddLog(" 自動投票開始", true, false);
  log_.AddLog("**********************", false, false);
  // A race that has already started can no longer be bought: it is done for this run, also
  // for the hit pass, since nothing of it is bought here.
  for (_RaceKanriWork& r : Races.Races) {
    if (r.JokenCount == 0 || r.Shori) continue;
    // A race exactly at its post time already counts as started.
    if (now < PostTime(r.HassoJi, r.HassoFun)) continue;
    r.Shori = r.TekichuHantei = true;
    log_.AddLog("※" + RaceName(r) + "は発走時刻を過ぎているため投票しません", true, false);
  }
}

void TAutoHandleRun::RunCycle() {
  if (Finished) return;
  // A cancel takes effect at the next wake-up and ends the run without the stop tests, so no end
  // mail goes out from here.
  if (Cancel) {
    log_.AddLog("", false, false);
    log_.AddLog("キャンセルされました", true, false);
    EndRun();
    return;
  }
  for (std::size_t i = 0; i < Races.Races.size(); ++i) {
    _RaceKanriWork& r = Races.Races[i];
    // An empty course code marks the end of the filled part of the list.
    if (r.KeibajoCode.empty()) break;
    // A race with a purchase is never voted again here, even if Shori is not set.
    if (r.JokenCount == 0 || r.Shori || r.KonyuKingaku > 0) continue;
    const auto voteTime = GetVoteStartTime(r.HassoJi, r.HassoFun);
    if (!voteTime) break;
    const platform::DateTime now = platform::Clock::Now();
    if (now <= *voteTime) continue;
    // This comes before the past-post test, so that a postponed race is not closed on its old
    // time. The new time is weighed at the next wake-up.
    if (CheckPostTimeChange(i)) continue;
    if (now >= PostTime(r.HassoJi, r.HassoFun)) {
      // A long task before it took the race's time: it is not bought any more.
      r.Shori = r.TekichuHantei = true;
      log_.AddLog("※" + RaceName(r) + "は発走時刻を過ぎているため投票しません", true, false);
      continue;
    }
    ExecRaceTask(i, TAutoHandleRaces::kRunReal);
    // One task per wake-up puts the stop tests between two purchases, so a limit reached by one
    // race holds back the next.
    break;
  }
  // Judging first lets payouts found now count in the balance tested below.
  HitPass();
  if (CheckStopConditions()) EndRun();
}

void TAutoHandleRun::HitPass() {
  const platform::DateTime now = platform::Clock::Now();
  // With a span of 3, a pass at 15:50:00 makes wake-ups before 15:53:00 return here.
  if (now - LastHitPass < minutes(TekichuHanteiSpan)) return;
  for (std::size_t i = 0; i < Races.Races.size(); ++i) {
    _RaceKanriWork& r = Races.Races[i];
    if (r.KeibajoCode.empty()) break;
    const auto hitTime = GetHitCheckStartTime(r.HassoJi, r.HassoFun);
    if (!hitTime) break;
    if (now < *hitTime) continue;
    // Nothing is bought in test mode, so there is nothing to look up; setting the flag lets the
    // run reach its end.
    if (TestMode) {
      r.TekichuHantei = true;
    } else if (r.JokenCount > 0 && r.Shori && r.KonyuKingaku > 0 && !r.TekichuHantei) {
      // The result is not needed: a race that could not be judged keeps its flag unset and is
      // tried again at the next pass.
      JudgeHits(i);
    }
    // This does not depend on conditions or bets, so races without a purchase get their results
    // mail too.
    if (MailEnabled && MailAllSeisekiInfo && r.MailAllSeiseki) SendResultInfoMail(i);
  }
  // Stores the time the pass began, so slow judging does not lengthen the interval.
  LastHitPass = now;
}

bool TAutoHandleRun::CheckStopConditions() {
  bool open = false;
  for (const _RaceKanriWork& r : Races.Races) {
    if (r.KeibajoCode.empty()) break;
    if (r.JokenCount > 0 && !(r.Shori && r.TekichuHantei)) open = true;
  }
  const std::int64_t balance = HaraimodoshiTotal - KonyuTotal;
  // A purchase that cannot be confirmed may have been made: the limits that keep the user from
  // spending more count it; the plus limit, which ends a winning day, does not.
  const std::int64_t spent = KonyuTotal + UncertainTotal;
  const char* line = nullptr;
  bool uncertainCounted = false;
  // With a limit of 10000, 8000 bought and 3000 unconfirmed make 11000 and stop the run. As 8000
  // alone would not have, the note about the unconfirmed amount is added.
  if (KonyuKingakuJogen != 0 && spent >= KonyuKingakuJogen) {
    line = "購入金額が設定額に達しました";
    uncertainCounted = KonyuTotal < KonyuKingakuJogen;
  } else if (ShushiPlus != 0 && balance >= ShushiPlus) {
    line = "収支（プラス）が設定額に達しました";
  } else if (ShushiMinus != 0 && HaraimodoshiTotal - spent <= ShushiMinus) {
    line = "収支（マイナス）が設定額に達しました";
    uncertainCounted = balance > ShushiMinus;
  } else if (!open) {
    line = "全レースの処理を完了";
  }
  if (line == nullptr) return false;
  log_.AddLog(line, true, false);
  const std::string note =
      uncertainCounted ? "（購入されたか確認できない " + std::to_string(UncertainTotal) + "円を購入金額に含めています）" : std::string();
  if (!note.empty()) log_.AddLog(note, false, true);
  if (SendMail) {
    // Compares with the text assigned above; both literals must be changed together.
    const bool allDone = std::string(line) == "全レースの処理を完了";
    SendMail(1, "", HhNn(platform::Clock::Now()) + "\r\n自動投票終了" + (allDone ? "" : "\r\n" + std::string(line)) +
                        (note.empty() ? "" : "\r\n" + note));
  }
  return true;
}

// Finished turns later RunCycle calls into no-ops until Start clears it. The totals stay readable.
void TAutoHandleRun::EndRun() {
  Finished = true;
  log_.AddLog("", false, false);
  log_.AddLog("自動投票終了", true, false);
  log_.AddLog("", false, false);
  log_.AddLog("", false, false);
}

int LoadAutoHandleRace(platform::Date day, const _RaceKanriWork& entry, TRace& race) {
  race.SetRaceReset(entry.KeibajoCode, entry.RaceNo, day, 0);
  if (race.LoadRaceInfo() != 0) return 1;
  if (race.LoadDenma() != 0) return 2;
  if (race.LoadKakoSeiseki(1) != 0) return 3;
  if (race.LoadSokuhoTenkoBaba() != 0) return 4;
  if (race.LoadSokuhoUma() != 0) return 5;
  // The horses' details and the mining forecasts only add to what is shown and tested.
  if (IsCentral(entry.KeibajoCode)) {
    race.LoadUmaInfoJRA();
    race.LoadMiningTime();
    race.LoadMiningTaisen();
  } else {
    race.LoadUmaInfoNAR();
  }
  return 0;
}

// Without a database, a matching row or a usable time, and on an exception, the answer is false,
// and the caller goes on with the time in the list. A race with HassoShifted set is not looked up.
bool TAutoHandleRun::CheckPostTimeChange(std::size_t index) {
  _RaceKanriWork& r = Races.Races[index];
  if (r.HassoShifted) return false;
  platform::Database* db = RaceDb;
  if (db == nullptr && dmdKV != nullptr && dmdKV->conRace.IsOpen()) db = &dmdKV->conRace;
  if (db == nullptr) return false;
  try {
    platform::DbStatement st = db->Prepare(
        "SELECT 発走時刻 FROM レース詳細 WHERE 開催年月日 = :開催年月日 AND 競馬場コード = :競馬場コード AND "
        "レース番号 = :レース番号");
    st.Bind(":開催年月日", platform::DbValue(RunDay)).Bind(":競馬場コード", r.KeibajoCode).Bind(":レース番号", r.RaceNo);
    if (!st.Step()) return false;
    const std::string hasso = st.GetText(0);
    // The column is read as hhmm: "1545" against a listed 15:40 stores 15:45 and returns true.
    if (hasso.size() < 4) return false;
    const int hour = std::atoi(hasso.substr(0, 2).c_str()), minute = std::atoi(hasso.substr(2, 2).c_str());
    if (hour == r.HassoJi && minute == r.HassoFun) return false;
    char text[64];
    std::snprintf(text, sizeof text, "の発走時刻変更を確認（%02d:%02d→%02d:%02d）", static_cast<int>(r.HassoJi),
                  static_cast<int>(r.HassoFun), hour, minute);
    log_.AddLog("", false, false);
    log_.AddLog("※" + RaceName(r) + text, true, false);
    r.HassoJi = static_cast<std::uint16_t>(hour);
    r.HassoFun = static_cast<std::uint16_t>(minute);
    return true;
  } catch (const std::exception& e) {
    WriteQuiet("自動投票 - 発走時刻変更確認", e.what());
    return false;
  }
}
