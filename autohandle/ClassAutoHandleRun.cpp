/*
 * Drives one day of automatic betting from repeated wake-ups. Each wake-up walks the race list,
 * runs the task of at most one due race, judges hits when the interval has passed and then tests
 * whether the run must stop. The task loads the race, composes the bets of its matching
 * conditions, gathers them by account and votes them, or only logs them in test mode. Two flags on
 * each race, processed and hits judged, carry its progress between wake-ups, and the run totals
 * feed the stop tests. Start must come before the first wake-up, because it resets the totals and
 * closes races already off.
 */
#include "autohandle/ClassAutoHandleRun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>

#include "autobet/ClassTohyoKaime.h"
#include "autobet/UnitIpatUtility.h"
#include "autohandle/ClassAutoHandleKaime.h"
#include "autohandle/ClassAutoHandleSelect.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "platform/Database.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "race/ClassRace.h"

namespace {

using namespace std::chrono;

std::string HhNn(platform::DateTime t) {
  const auto tod = platform::TimeOfDay(t);
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(duration_cast<hours>(tod).count()),
                static_cast<int>(duration_cast<minutes>(tod).count() % 60));
  return text;
}

// Course codes 1 to 10 are central: "05" gives true, "44" false. Text that is no number reads as 0
// and counts as local.
bool IsCentral(const std::string& keibajoCode) {
  const int n = std::atoi(keibajoCode.c_str());
  return n >= 1 && n <= 10;
}

void WriteQuiet(const char* process, const std::string& content) {
  if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, process, content, "");
}

}  // namespace

// A race in a mail's subject: course name, race number in two digits, "R".
std::string MailRaceName(const _RaceKanriWork& r) {
  char no[8];
  std::snprintf(no, sizeof no, "%02d", static_cast<int>(r.RaceNo));
  return CourseCodeToName(r.KeibajoCode) + no + "R";
}

// The number is not padded here: race 5 ends in "5R", while MailRaceName gives "05R".
std::string TAutoHandleRun::RaceName(const _RaceKanriWork& r) const {
  return CourseCodeToName(r.KeibajoCode) + std::to_string(r.RaceNo) + "R";
}

// Test mode puts the listed time on today's date, so the list of another day can be followed by
// the present clock. Hour and minute are not checked here.
platform::DateTime TAutoHandleRun::PostTime(std::uint16_t hour, std::uint16_t minute) const {
  const platform::Date base = TestMode ? platform::Clock::Today() : RunDay;
  return platform::StartOf(base) + hours(hour) + minutes(minute);
}

std::optional<platform::DateTime> TAutoHandleRun::GetVoteStartTime(std::uint16_t hour, std::uint16_t minute) {
  // The values are unsigned, so only the upper bounds need a test.
  if (hour >= 24 || minute >= 60 || ShoriTimeNN >= 60 || ShoriTimeSS >= 60) {
    log_.AddLog("処理実行時刻取得に失敗", true, false);
    WriteQuiet("自動投票 - 処理実行時刻取得", std::to_string(hour) + ":" + std::to_string(minute));
    return std::nullopt;
  }
  // With a post time of 15:40 and the default settings of 1 minute and 0 seconds, voting opens
  // after 15:37:00.
  return PostTime(hour, minute) - minutes(2) - minutes(ShoriTimeNN) - seconds(ShoriTimeSS);
}

std::optional<platform::DateTime> TAutoHandleRun::GetHitCheckStartTime(std::uint16_t hour, std::uint16_t minute) {
  if (hour >= 24 || minute >= 60) {
    log_.AddLog("的中判定開始時刻取得に失敗", true, false);
    WriteQuiet("自動投票 - 的中判定開始時刻取得", std::to_string(hour) + ":" + std::to_string(minute));
    return std::nullopt;
  }
  return PostTime(hour, minute) + minutes(TekichuHanteiStart);
}

void TAutoHandleRun::Start() {
  const platform::DateTime now = platform::Clock::Now();
  Finished = Cancel = false;
  KonyuTotal = TohyoTotal = HaraimodoshiTotal = 0;
  TohyoSeqNo = 0;
  Report.RunDay = RunDay;
  Report.TestMode = TestMode;
  Report.KaimeKensu = Report.TotalKingaku = 0;
  // Counting from the start delays the first hit pass by one full interval.
  LastHitPass = now;
  const auto tod = duration_cast<seconds>(platform::TimeOfDay(now)).count();
  // Packs the time of day as hhnnss: 09:05:07 is 32707 seconds and gives 90507. VoteAccount puts
  // it into its log marker to tell this run from others of the day.
  StartTime = static_cast<std::int32_t>(tod / 3600 * 10000 + tod / 60 % 60 * 100 + tod % 60);
  log_.AddLog("**********************", false, false);
  log_.AddLog(" 自動投票開始", true, false);
  log_.AddLog("**********************", false, false);
  // A race that has already started can no longer be bought: it is done for this run, also
  // for the hit pass, since nothing of it is bought here.
  for (_RaceKanriWork& r : Races.Races) {
    if (r.JokenCount == 0 || r.Shori) continue;
    if (now < PostTime(r.HassoJi, r.HassoFun)) continue;
    r.Shori = r.TekichuHantei = true;
    log_.AddLog("※" + RaceName(r) + "は発走時刻を過ぎているため投票しません", true, false);
  }
}

// The cancel flag is looked at only here, so a race task under way finishes first.
void TAutoHandleRun::RunCycle() {
  if (Finished) return;
  if (Cancel) {
    log_.AddLog("", false, false);
    log_.AddLog("キャンセルされました", true, false);
    EndRun();
    return;
  }
  for (std::size_t i = 0; i < Races.Races.size(); ++i) {
    _RaceKanriWork& r = Races.Races[i];
    // An entry without a course code marks the end of the list.
    if (r.KeibajoCode.empty()) break;
    if (r.JokenCount == 0 || r.Shori || r.KonyuKingaku > 0) continue;
    const auto voteTime = GetVoteStartTime(r.HassoJi, r.HassoFun);
    if (!voteTime) break;
    const platform::DateTime now = platform::Clock::Now();
    // The limit itself is still too early; a race is due only after it.
    if (now <= *voteTime) continue;
    // The time is checked again just before the vote. A changed race is passed over now and
    // measured against its new time at the next wake-up, while later races in the list still get
    // their turn.
    if (CheckPostTimeChange(i)) continue;
    if (now >= PostTime(r.HassoJi, r.HassoFun)) {
      // A long task before it took the race's time: it is not bought any more.
      r.Shori = r.TekichuHantei = true;
      log_.AddLog("※" + RaceName(r) + "は発走時刻を過ぎているため投票しません", true, false);
      continue;
    }
    // Stopping after one task lets the hit pass and the stop limits act before more money is spent
    // on the next race.
    ExecRaceTask(i);
    break;
  }
  HitPass();
  if (CheckStopConditions()) EndRun();
}

// Runs at every wake-up but works only once TekichuHanteiSpan minutes have passed since the start
// of the last pass.
void TAutoHandleRun::HitPass() {
  const platform::DateTime now = platform::Clock::Now();
  if (now - LastHitPass < minutes(TekichuHanteiSpan)) return;
  for (std::size_t i = 0; i < Races.Races.size(); ++i) {
    _RaceKanriWork& r = Races.Races[i];
    if (r.KeibajoCode.empty()) break;
    const auto hitTime = GetHitCheckStartTime(r.HassoJi, r.HassoFun);
    if (!hitTime) break;
    if (now < *hitTime) continue;
    if (TestMode) {
      // Nothing is bought in test mode, so a race is simply closed once its judging time has come.
      r.TekichuHantei = true;
    } else if (r.JokenCount > 0 && r.Shori && r.KonyuKingaku > 0 && !r.TekichuHantei) {
      // The status is not used: a race that stays unjudged keeps its flag clear and is tried again
      // at a later pass.
      JudgeHits(i);
    }
  }
  LastHitPass = now;
}

// Votes only after every condition has been composed, so a failure on the way leaves the whole
// race unvoted. The early exits set both race flags, otherwise the race would be tried again at
// each wake-up and the run could not end.
int TAutoHandleRun::ExecRaceTask(std::size_t index) {
  _RaceKanriWork& r = Races.Races[index];
  log_.AddLog("", false, false);
  log_.AddLog(RaceName(r) + "（発走 " + HhNn(PostTime(r.HassoJi, r.HassoFun)) + "）", true, false);
  Report.MailLines.clear();
  auto race = std::make_unique<TRace>(0, 0);
  const int loaded = LoadRace ? LoadRace(r, *race) : LoadAutoHandleRace(RunDay, r, *race);
  if (loaded != 0) {
    log_.AddLog("レースデータの読込に失敗しました（" + std::to_string(loaded) + "）", true, true);
    r.Shori = r.TekichuHantei = true;
    return loaded;
  }
  TAutoHandleSelect select(log_);
  TAutoHandleKaime kaime(log_);
  kaime.KishuHenkoJogai = KishuHenkoJogai;
  kaime.HaibunTekichuRitsuKubun = HaibunTekichuRitsuKubun;
  // Jockey changes are applied before any condition selects horses, since all conditions share
  // this one loaded race.
  kaime.ApplyKishuHenkoJogai(*race, r.KishuCode);
  const bool central = IsCentral(r.KeibajoCode);
  std::map<int, std::vector<std::string>> lines;  // by IPAT account, 0 the Rakuten account
  std::int64_t planned = 0;
  TAutoHandleJoken joken;
  // Slots count from 1, and row 0 ends the used ones.
  for (std::size_t slot = 1; slot <= r.JokenCount && slot < r.Joken.size(); ++slot) {
    _RaceKanriJoken& j = r.Joken[slot];
    if (j.JokenRow == 0) break;
    const AutoHandleTickedJoken* ticked = nullptr;
    for (const auto& t : Ticked) {
      // There is no break, so with two ticked entries of the same row the later one is used.
      if (t.Row == j.JokenRow) ticked = &t;
    }
    if (ticked == nullptr) continue;
    joken.LoadFromLine(ticked->Line);
    if (!TAutoHandleSelect::IsTohyoAreaRace(joken.TohyoArea, r.KeibajoCode)) continue;
    if (!select.CheckOdds1banNinki(joken, *race)) continue;
    select.SelectKaimeUma(joken, *race, IgnoreNoSisu);
    TTohyoKaime tohyo;
    tohyo.Clear();
    const std::int32_t composed =
        kaime.ComposeKaime(static_cast<std::uint8_t>(joken.Kakeshiki), joken, *race, select, tohyo);
    if (composed != kKaimeOk || tohyo.KaimeCount == 0) {
      log_.AddLog("条件" + std::to_string(j.JokenRow) + "：購入対象の買い目はありません", true, true);
      continue;
    }
    // Only conditions that yield bets take a number, so the sequence has no gaps for skipped ones.
    j.MailNo = ++TohyoSeqNo;
    j.Kingaku = static_cast<std::int32_t>(tohyo.TotalKingaku);
    // Test mode logs and mails this sum, as nothing is bought there.
    planned += tohyo.TotalKingaku;
    // Central races go to the condition's IPAT account, local ones to the Rakuten account.
    std::vector<std::string>& account = lines[central ? std::max<int>(1, joken.PatNo) : 0];
    for (std::int32_t k = 0; k < tohyo.KaimeCount; ++k) {
      const _TohyoKaimeInfo& b = tohyo.Kaime[static_cast<std::size_t>(k)];
      // Vote lines count units of 100 yen: 1500 yen becomes 15.
      const std::int32_t units = b.Kingaku / 100;
      account.push_back(central ? MakeIpatKaimeLine(RunDay, r.KeibajoCode, r.RaceNo, b.BakenShubetsu, b.Uma1, b.Uma2,
                                                    b.Uma3, units)
                                : MakeRakutenKaimeLine(RunDay, r.KeibajoCode, r.RaceNo, b.BakenShubetsu, b.Uma1,
                                                       b.Uma2, b.Uma3, units));
    }
    try {
      Report.WriteKaimeReport(r.KeibajoCode, r.RaceNo, static_cast<std::uint8_t>(joken.Kakeshiki), j.JokenRow, tohyo);
    } catch (const std::exception& e) {
      // Nothing of a race whose bets cannot be reported is voted.
      if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, "自動投票 - 投票タスク", e.what(), "");
      log_.AddLog(std::string("投票タスク内で例外エラーが発生（") + e.what() + "）", true, false);
      r.Shori = r.TekichuHantei = true;
      return -999;
    }
  }
  std::int64_t bought = 0;
  if (TestMode) {
    if (planned > 0) log_.AddLog("動作確認のため投票しません（" + std::to_string(planned) + "円）", true, true);
  } else {
    // A race is either central or local, so the map holds the IPAT accounts or the Rakuten
    // account, never both.
    for (const auto& [patNo, accountLines] : lines) bought += VoteAccount(index, patNo, accountLines);
  }
  r.KonyuKingaku = static_cast<std::int32_t>(bought);
  TohyoTotal += bought;
  KonyuTotal = TohyoTotal;
  // Set even when the vote bought nothing: retries happen inside VoteAccount, not at later
  // wake-ups.
  r.Shori = true;
  // Nothing bought: nothing to judge.
  if (bought == 0) r.TekichuHantei = true;
  // The mail also goes out when bets were planned but none was bought; it then states 0 yen.
  if (SendMail && planned > 0) {
    SendMail(2, MailRaceName(r), RaceName(r) + "\r\n" + (TestMode ? "投票予定 " : "購入金額 ") +
                    std::to_string(TestMode ? planned : bought) + "円");
  }
  return 0;
}

// Returns the yen bought on this one account, with 0 when the account cannot be selected. The
// caller adds up the accounts, while this method keeps the tally per account.
std::int64_t TAutoHandleRun::VoteAccount(std::size_t index, int patNo, const std::vector<std::string>& lines) {
  _RaceKanriWork& r = Races.Races[index];
  const bool ipat = patNo != 0;
  const std::string account = ipat ? "IPAT" + std::to_string(patNo) : std::string("楽天");
  // The account has to be selected before the vote. Without a hook, the selection stays as it is.
  if (SelectAccount && !SelectAccount(patNo)) {
    log_.AddLog(account + "：口座が設定されていないため投票しません", true, true);
    return 0;
  }
  TTohyoKaime vote;
  vote.Unattended = true;
  char marker[32];
  // The marker joins start time and sequence number, as in "_090507_003". The number is the last
  // one given out, so all accounts of a race share it.
  std::snprintf(marker, sizeof marker, "_%06d_%03d", static_cast<int>(StartTime), static_cast<int>(TohyoSeqNo));
  vote.LogMarker = marker;
  std::vector<std::string> padded = lines;
  padded.resize(TTohyoKaime::kBlockLines *
                    static_cast<std::size_t>(ipat ? TTohyoKaime::kIpatBlocks : TTohyoKaime::kRakutenBlocks),
                std::string());
  std::int64_t bought = 0;
  // A retry sends the same lines: the vote itself leaves out every bet bought or possibly
  // bought before, so only what was refused or never sent goes out again.
  for (int attempt = 0;; ++attempt) {
    if (ipat) {
      vote.ExecIpatTohyo(padded, RunDay);
    } else {
      vote.ExecRakutenTohyo(padded, RunDay);
    }
    for (const _TohyoKekkaWork& k : vote.TohyoKekka) bought += k.KonyuKingaku;
    // TohyoRetryCount counts the extra attempts: 0 means one vote, 2 at most three. The post time
    // ends the retries early, as no bet can be placed after it.
    if (vote.TohyoOutcomeAllBought || attempt >= TohyoRetryCount || platform::Clock::Now() >= PostTime(r.HassoJi, r.HassoFun)) {
      break;
    }
    // The setting is in seconds and the wait takes milliseconds: 3 gives 3000.
    WaitWithMessages(RetryWaitTime * 1000);
    log_.AddLog(account + "：投票リトライ", true, true);
  }
  // IPAT account 3 is tallied in slot 3 of its array, the Rakuten account in slot 1 of the other.
  const std::size_t slot = ipat ? static_cast<std::size_t>(patNo) : 1;
  if (slot < r.IpatKonyuKingaku.size()) {
    auto& perAccount = ipat ? r.IpatKonyuKingaku : r.NarKonyuKingaku;
    perAccount[slot] += static_cast<std::int32_t>(bought);
  }
  log_.AddLog(account + "：購入金額 " + std::to_string(bought) + "円", true, true);
  // What was refused or is uncertain stands in the log, line by line.
  std::string::size_type start = 0;
  const std::string& outcome = vote.TohyoOutcome;
  // Empty lines are skipped and a last line without a line break is still logged: "A\r\n\r\nB"
  // gives A and B.
  while (start < outcome.size()) {
    auto end = outcome.find("\r\n", start);
    if (end == std::string::npos) end = outcome.size();
    if (end > start) log_.AddLog(outcome.substr(start, end - start), false, true);
    start = end + 2;
  }
  return bought;
}

// Only tests and announces the end; the caller must then call EndRun. The limits come before the
// finished test, so a limit reached with the last race is the reason given.
bool TAutoHandleRun::CheckStopConditions() {
  bool open = false;
  for (const _RaceKanriWork& r : Races.Races) {
    if (r.KeibajoCode.empty()) break;
    // A race stays open until it is both processed and judged, which is why races with nothing
    // bought are marked as judged at once.
    if (r.JokenCount > 0 && !(r.Shori && r.TekichuHantei)) open = true;
  }
  // A purchase counts as a loss until its race is judged. With 10000 yen bought and 4000 paid out
  // the balance is -6000, which meets a minus limit of -5000. That limit must be negative: 5000
  // would already be met at a balance of 0.
  const std::int64_t balance = HaraimodoshiTotal - KonyuTotal;
  const char* line = nullptr;
  if (KonyuKingakuJogen != 0 && KonyuTotal >= KonyuKingakuJogen) {
    line = "購入金額が設定額に達しました";
  } else if (ShushiPlus != 0 && balance >= ShushiPlus) {
    line = "収支（プラス）が設定額に達しました";
  } else if (ShushiMinus != 0 && balance <= ShushiMinus) {
    line = "収支（マイナス）が設定額に達しました";
  } else if (!open) {
    line = "全レースの処理を完了";
  }
  if (line == nullptr) return false;
  log_.AddLog(line, true, false);
  if (SendMail) {
    // Compares the text itself, so this literal must stay equal to the one assigned above. After a
    // full day the mail leaves out the reason.
    const bool allDone = std::string(line) == "全レースの処理を完了";
    SendMail(1, "", HhNn(platform::Clock::Now()) + "\r\n自動投票終了" + (allDone ? "" : "\r\n" + std::string(line)));
  }
  return true;
}

void TAutoHandleRun::EndRun() {
  // From here on RunCycle returns at once, so a timer that still fires does nothing more.
  Finished = true;
  log_.AddLog("", false, false);
  log_.AddLog("自動投票終了", true, false);
  log_.AddLog("", false, false);
  log_.AddLog("", false, false);
}

// The race key is set first because the loads depend on it. The first failing load of race,
// entries or odds ends the work with its code, and the caller then leaves the race unvoted.
int LoadAutoHandleRace(platform::Date day, const _RaceKanriWork& entry, TRace& race) {
  race.SetRace(entry.KeibajoCode, entry.RaceNo, day);
  if (const int code = race.LoadRaceInfo(); code != 0) return code;
  if (const int code = race.LoadDenma(); code != 0) return code;
  // The live scratches, weights and jockey changes over the entries; a missing file is none.
  race.LoadSokuhoTenkoBaba();
  race.LoadSokuhoUma();
  return IsCentral(entry.KeibajoCode) ? race.LoadOddsJRA() : race.LoadOddsNAR();
}

// Returns true only when a different time was stored. No database, no row, a short text or an
// exception all give false, and the vote goes on with the listed time.
bool TAutoHandleRun::CheckPostTimeChange(std::size_t index) {
  _RaceKanriWork& r = Races.Races[index];
  platform::Database* db = RaceDb;
  // A database set on the run takes precedence; the program's own connection is used only while
  // open.
  if (db == nullptr && dmdKV != nullptr && dmdKV->conRace.IsOpen()) db = &dmdKV->conRace;
  if (db == nullptr) return false;
  try {
    platform::DbStatement st = db->Prepare(
        "SELECT 発走時刻 FROM レース詳細 WHERE 開催年月日 = :開催年月日 AND 競馬場コード = :競馬場コード AND "
        "レース番号 = :レース番号");
    st.Bind(":開催年月日", platform::DbValue(RunDay)).Bind(":競馬場コード", r.KeibajoCode).Bind(":レース番号", r.RaceNo);
    if (!st.Step()) return false;
    const std::string hasso = st.GetText(0);
    if (hasso.size() < 4) return false;
    // The time is stored as digits, hour first: "1540" gives 15 and 40.
    const int hour = std::atoi(hasso.substr(0, 2).c_str()), minute = std::atoi(hasso.substr(2, 2).c_str());
    if (hour == r.HassoJi && minute == r.HassoFun) return false;
    char text[64];
    std::snprintf(text, sizeof text, "の発走時刻変更を確認（%02d:%02d→%02d:%02d）", static_cast<int>(r.HassoJi),
                  static_cast<int>(r.HassoFun), hour, minute);
    log_.AddLog("", false, false);
    log_.AddLog("※" + RaceName(r) + text, true, false);
    // The new time goes into the list entry, so the vote time, the post-time test and the hit
    // check all follow it from now on.
    r.HassoJi = static_cast<std::uint16_t>(hour);
    r.HassoFun = static_cast<std::uint16_t>(minute);
    return true;
  } catch (const std::exception& e) {
    WriteQuiet("自動投票 - 発走時刻変更確認", e.what());
    return false;
  }
}
