#pragma once
// One automatic-betting day without the window: the run state, one wake-up of the run (at most
// one due race voted, the hit pass, the stop tests), the per-race task (load, every selecting
// condition, the vote lines per account, the vote) and the end. Everything reads the time from
// the clock, so a test moves the clock instead of waiting.
//
// The window builds the race list (LoadDayRaces, MatchJokenRaces) into Races, sets the
// settings and the hooks, calls Start once and RunCycle on its ten-second timer.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "autobet/ClassAutoHandleJoken.h"
#include "autobet/ClassAutoHandleRaces.h"
#include "autohandle/ClassAutoHandleLog.h"
#include "autohandle/ClassAutoHandleReport.h"
#include "platform/Clock.h"

class TRace;
class THaito;
namespace platform {
class Database;
}

class TAutoHandleRun {
 public:
  explicit TAutoHandleRun(TAutoHandleLog& log) : Report(log), log_(log) {}

  // ---- Settings of the run ---------------------------------------------------------------
  platform::Date RunDay{};
  bool TestMode = false;  // follow the clock on today's date, compose and log, never vote
  std::uint16_t ShoriTimeNN = 1;
  std::uint16_t ShoriTimeSS = 0;
  std::uint16_t TekichuHanteiStart = 10;
  std::uint16_t TekichuHanteiSpan = 3;
  bool KishuHenkoJogai = false;
  std::uint8_t HaibunTekichuRitsuKubun = 2;
  bool IgnoreNoSisu = false;
  // Votes of an account tried again when some of its bets were not bought, after a wait.
  std::uint8_t TohyoRetryCount = 0;
  std::uint8_t RetryWaitTime = 3;  // seconds
  // The stop limits in yen, 0 for none; the minus limit as the negative balance that stops.
  std::int64_t KonyuKingakuJogen = 0;
  std::int64_t ShushiPlus = 0;
  std::int64_t ShushiMinus = 0;

  // The race list with its conditions, and the ticked conditions by row.
  TAutoHandleRaces Races;
  std::vector<AutoHandleTickedJoken> Ticked;

  // ---- Hooks -----------------------------------------------------------------------------
  // Loads the race of the entry (runners, odds, indices) into `race`: 0, or a code that leaves
  // the race unvoted with a log line. Unset: LoadAutoHandleRace.
  std::function<int(const _RaceKanriWork& entry, TRace& race)> LoadRace;
  // Makes the IPAT account `patNo` (1..5), or with 0 the Rakuten account, the selected one:
  // false when it is not set up, and the bets of that account are not voted.
  std::function<bool(int patNo)> SelectAccount;
  // Refreshes the day's live data of central (true) or local racing before a hit judgement: 0,
  // or the race is judged at a later pass. Unset: nothing to refresh.
  std::function<int(bool central)> RefreshSokuho;
  // The race database the payouts are read from; unset: the program's race connection.
  platform::Database* RaceDb = nullptr;
  // Mails of the run: kind 1 the end of the run, 2 the bets of a race, 3 its hits; the subject
  // part names the race (empty for kind 1).
  std::function<void(int kind, const std::string& subjectPart, const std::string& body)> SendMail;

  // ---- Run state -------------------------------------------------------------------------
  // The bet reports of the run's races, their mail lines and the run's bet counter.
  TAutoHandleReport Report;
  std::int64_t KonyuTotal = 0;         // bought in the run
  std::int64_t TohyoTotal = 0;         // accepted by the services in the run
  std::int64_t HaraimodoshiTotal = 0;  // payouts of the run's bets
  bool Finished = false;
  bool Cancel = false;
  std::int32_t StartTime = 0;  // hhnnss of the start
  std::uint16_t TohyoSeqNo = 0;
  platform::DateTime LastHitPass{};

  // Resets the run state and marks the races whose post time has passed as processed, each
  // with a log line.
  void Start();
  // One wake-up: the cancel flag, the vote walk (one due race at most), the hit pass, the stop
  // tests. Nothing after the end.
  void RunCycle();
  // The per-race task of race `index`; its status (0 voted or nothing to vote).
  int ExecRaceTask(std::size_t index);
  // The stop tests in order purchase, plus, minus, all done: true with its log line and mail.
  bool CheckStopConditions();
  void EndRun();
  // Judges the hits of race `index` from this run's lines of the day's vote history and the
  // race's payouts: 0 judged (payouts added to the payout total, the hit mail sent); -900 no
  // live data; -902 no vote history, no payout or none of this run's lines yet; -999 a failure.
  // A race whose lines are still missing at the third pass after its payouts came is closed
  // with a warning line, so that the run can end.
  int JudgeHits(std::size_t index);
  // The hit lines of the last judged race.
  std::vector<std::string> HitLines;
  static constexpr int kMissingHistoryPasses = 3;

  // Whether the race's post time in the race table differs from the one of the list: then the
  // new time is stored, with its log line, and the race waits for a later wake-up.
  bool CheckPostTimeChange(std::size_t index);

  // The time from which a race is voted (post − 2 minutes − ShoriTimeNN:ShoriTimeSS) and from
  // which its hits are judged (post + TekichuHanteiStart), on the run day or today in test
  // mode; nullopt, with its log line, for a time that cannot be built.
  std::optional<platform::DateTime> GetVoteStartTime(std::uint16_t hour, std::uint16_t minute);
  std::optional<platform::DateTime> GetHitCheckStartTime(std::uint16_t hour, std::uint16_t minute);

 private:
  platform::DateTime PostTime(std::uint16_t hour, std::uint16_t minute) const;
  void HitPass();
  // The vote lines of one account for the race: its bets, then the vote and the tally.
  std::int64_t VoteAccount(std::size_t index, int patNo, const std::vector<std::string>& lines);
  std::string RaceName(const _RaceKanriWork& r) const;

  TAutoHandleLog& log_;
  std::vector<int> missingHistory_;  // by race: hit passes with payouts but no lines of the run
};

// The program's load of a run's race: entries, live changes and odds of the day; 0 or the code
// of the load that failed.
std::string MailRaceName(const _RaceKanriWork& r);
int LoadAutoHandleRace(platform::Date day, const _RaceKanriWork& entry, TRace& race);

// The payout in yen of one vote-history line (bet type, method, the 54-character selection in
// three blocks of 18, units), adding a hit line per paying combination. A merged line is
// looked up combination by combination, each put in the order the payouts are stored in.
std::int64_t HitsOfTohyoLine(THaito& haito, std::uint8_t bakenShubetsu, const std::string& hoshiki,
                             const std::string& flags, std::int64_t kuchisu, std::vector<std::string>& hitLines);
