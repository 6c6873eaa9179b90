#pragma once
// One automatic-betting day without the window: the run state, one wake-up of the run (at most
// one due race voted, the hit pass, the stop tests), the per-race task (load, every selecting
// condition, the vote lines per account, the vote) and the end. Everything reads the time from
// the clock, so a test moves the clock instead of waiting.
//
// The window owns its run: it builds the race list (LoadDayRaces, MatchJokenRaces) into Races,
// takes the settings and sets the hooks, calls Start once and RunCycle on its ten-second timer.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "autobet/ClassAutoHandleJoken.h"
#include "autobet/ClassAutoHandleRaces.h"
#include "autobet/ClassAutoHandleKaime.h"
#include "autobet/ClassAutoHandleLog.h"
#include "autobet/ClassAutoHandleReport.h"
#include "autobet/ClassAutoHandleYoso.h"
#include "platform/Clock.h"

class TAutoHandleConfig;
class TRace;
class THaito;
namespace platform {
class Database;
}

class TAutoHandleRun {
 public:
  explicit TAutoHandleRun(TAutoHandleLog& log) : KaimeReport(log), log_(log) {}

  // ---- Settings of the run ---------------------------------------------------------------
  platform::Date RunDay{};
  bool TestMode = false;  // follow the clock on today's date, compose and log, never vote
  std::uint16_t ShoriTimeNN = 1;
  std::uint16_t ShoriTimeSS = 0;
  std::uint16_t TekichuHanteiStart = 10;
  std::uint16_t TekichuHanteiSpan = 3;
  bool KishuHenkoJogai = false;
  std::uint8_t HaibunTekichuRitsuKubun = 2;
  // Whether a runner without the index value a condition bounds passes that bound (the window's
  // 指数なし無視), asked at every runner, so that a change during a run counts from the next one;
  // unset, it does not pass.
  std::function<bool()> IgnoreNoSisu;
  // Votes of an account tried again when some of its bets were not bought, after a wait.
  std::uint8_t TohyoRetryCount = 0;
  std::uint8_t RetryWaitTime = 3;  // seconds
  // The stop limits in yen, 0 for none; the minus limit as the negative balance that stops.
  std::int64_t KonyuKingakuJogen = 0;
  std::int64_t ShushiPlus = 0;
  std::int64_t ShushiMinus = 0;
  // Options of the per-race task.
  bool CourseHenkoCancel = false;  // a race whose track, distance or course changed is left out
  bool GetJustBeforeSisu = false;  // fetch the last-minute index before loading the indices
  bool NagashiMatome = false;      // merge an account's lines into formation lines before voting
  std::uint8_t TsushinRetryCount = 1;  // retries of a failed live-data fetch
  bool MailEnabled = false;
  std::uint8_t MailNaiyoKubun = 1;  // 0: the bets are written into the vote and hit mails
  bool MailTekichuHantei = false;   // the hit mail of each judged race
  bool MailAllSeisekiInfo = false;  // the results mail of every race of the day
  bool MailSeisekiInfoPay = true;   // the payouts in the hit and results mails
  bool MailSeisekiInfoChakujun = true;  // the finishing order in them
  // The operator's outputs: 予想出力 and ブログ出力.
  bool OperatorMode = false;
  bool OutputYoso = false;
  bool OutputBlogData = false;
  // The settings above as the automatic-betting settings hold them now.
  void TakeSettings(const TAutoHandleConfig& config);

  // The race list with its conditions, and the ticked conditions by row.
  TAutoHandleRaces Races;
  std::vector<AutoHandleTickedJoken> Ticked;

  // ---- Hooks -----------------------------------------------------------------------------
  // Loads the race of the entry (race, entries, past runs, live race and runner changes) into
  // `race`: 0, or the step that failed (as LoadAutoHandleRace). Unset: LoadAutoHandleRace.
  std::function<int(const _RaceKanriWork& entry, TRace& race)> LoadRace;
  // Refreshes the run day's live data of central (true) or local racing, before a race is
  // loaded and before a hit judgement: 0, or a failure. Unset: nothing to refresh.
  std::function<int(bool central)> RefreshSokuho;
  // Refreshes the live odds of one race: 0, or a failure. Unset: nothing to refresh.
  std::function<int(bool central, const std::string& keibajoCode, int raceNo)> RefreshOdds;
  // Fetches the mining forecasts ("0B13" time, "0B17" match) of a central race: 0, or a failure.
  std::function<int(const std::string& dataSpec, const std::string& keibajoCode, int raceNo)> RefreshMining;
  // Fetches the last-minute outside index of the race's area (the outside-index window).
  std::function<int(const std::string& keibajoCode)> FetchChokuzenSisu;
  // The race's odds for a condition; unset: the day's odds files of its area.
  std::function<int(TRace& race)> LoadOdds;
  // The race's outside and custom indices; unset: LoadGaibuSisu and LoadSisuFWS.
  std::function<void(TRace& race)> LoadSisu;
  // The sire and dam-sire results at the condition's aggregation method; unset: the
  // aggregation files of the program folder.
  std::function<void(TRace& race, std::int32_t shukeiHoho)> LoadKetto;
  // The race database the payouts are read from; unset: the program's race connection.
  platform::Database* RaceDb = nullptr;
  // Mails of the run: kind 1 the end of the run, 2 the bets of a race, 3 its hits; the subject
  // part names the race (empty for kind 1).
  std::function<void(int kind, const std::string& subjectPart, const std::string& body)> SendMail;
  // The operator's prediction file (予想出力 in operator mode), written by the window: the race
  // element of a race with bets after its conditions (its bets, the first-leg candidates of the
  // last condition handled), and at the end of every task the element's close with, in a real
  // run, the file; the index report goes along for the file's failure lines. Unset: no file.
  std::function<void(TRace& race, const std::vector<YosoKaime>& kaime, const TUmaSelect& firstLeg, bool real)>
      AddYosoRace;
  std::function<void(TRace& race, bool real, const std::string& indexNote)> EndYosoRace;

  // ---- Run state -------------------------------------------------------------------------
  // The bet reports of the run's races, their mail lines and the run's bet counter.
  TAutoHandleReport KaimeReport;
  std::int64_t KonyuTotal = 0;         // bought in the run
  std::int64_t TohyoTotal = 0;         // accepted by the services in the run
  // What the run's votes left possibly bought (a lost reply the balance could not confirm):
  // counted toward the purchase and minus limits, never toward the plus limit or the mails.
  std::int64_t UncertainTotal = 0;
  std::int64_t HaraimodoshiTotal = 0;  // payouts of the run's bets
  bool Finished = false;
  bool Cancel = false;
  std::int32_t StartTime = 0;  // hhnnss of the start
  std::uint16_t TohyoSeqNo = 0;
  platform::DateTime LastHitPass{};
  int RunKind = 0;  // the mode of the last per-race task

  // What the per-race task leaves for the operator's prediction file: the text listing
  // configured outside indices the race lacks (empty when none is missing) and the race's
  // prediction bets.
  std::string SisuCheckText;
  std::unique_ptr<TTohyoKaimeYoso> TohyoKaimeYoso = std::make_unique<TTohyoKaimeYoso>();
  // The operator's blog lists (ブログ出力): the sire-line notice and the win-bet picks, which the
  // pre-check writes out and clears; and the two addresses the notice names.
  std::vector<std::string> BlogKeitoList;
  std::vector<std::string> BlogPickList;
  std::string BlogKeitoUrl;
  std::string BlogHorseSiteUrl;

  // Resets the run state and marks the races whose post time has passed as processed, each
  // with a log line.
  void Start();
  // One wake-up: the cancel flag, the vote walk (one due race at most), the hit pass, the stop
  // tests. Nothing after the end.
  void RunCycle();
  // The per-race task of race `index` in run mode `runMode` (TAutoHandleRaces::kRunReal, or
  // kRunPreCheck: compose and log, but neither vote nor mail): 0 normal end (also when nothing
  // was bought), -900 the race was abandoned by a failure, -906 the prediction table is full,
  // -999 an exception. The race is left unprocessed only when its post time moved meanwhile.
  int ExecRaceTask(std::size_t index, int runMode);
  // The stop tests in order purchase, plus, minus, all done: true with its log line and mail.
  // The purchase and minus tests count what is possibly bought as bought.
  bool CheckStopConditions();
  void EndRun();
  // Judges the hits of race `index` from this run's lines of the day's vote history and the
  // race's payouts: 0 judged (payouts added to the payout total, the hit mail sent); -900 no
  // live data; -902 no vote history, no payout or none of this run's lines yet; -999 a failure.
  // A race whose lines are still missing at the third pass after its payouts came is closed
  // with a warning line, so that the run can end.
  int JudgeHits(std::size_t index);
  // The results mail of race `index` (kind 4) once its payouts exist; its flag is cleared then.
  void SendResultInfoMail(std::size_t index);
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

  // ---- Pre-check -------------------------------------------------------------------------
  // Every race of the list with a matching condition, at once in list order: composed and
  // logged, never voted or mailed. With `yosoToday` (prediction output on the race day) a race
  // whose prediction deadline has passed is left out. `cancelled` is asked before every race;
  // a yes sets Cancel and ends the walk. The answer is the stake of the composed bets.
  std::int64_t PreCheckRaces(bool yosoToday, const std::function<bool()>& cancelled);
  // Post time on the run day minus 30 minutes: the last moment a prediction is published.
  platform::DateTime GetYosoShimekiri(std::uint16_t hour, std::uint16_t minute) const;

 private:
  platform::DateTime PostTime(std::uint16_t hour, std::uint16_t minute) const;
  void HitPass();
  struct Task;
  int RunRaceTask(Task& t);
  bool LoadRaceData(Task& t);
  int ApplyJoken(Task& t, std::size_t slot);
  void VoteRace(Task& t);
  // A failure of the race: logged and, in a run that mails, mailed; by default as an abandoned
  // vote (reason kind 2), with reason kind 3 as an error the race's voting goes on after.
  void Report(const Task& t, const std::string& text, int reasonKind = 2);
  // An aggregation file the task could not read: told the first time in the run only (screen
  // log, a quiet error entry, the error mail of a run that mails).
  void TellKettoFileFailure(const Task& t, const std::filesystem::path& file, const std::string& text, bool damSire);
  // An exception of the task: the quiet error entry and its log line.
  void ReportException(const Task& t, const std::exception& e);
  // The day's live data or the race's odds with the fetch's retries: 0 or the last failure.
  int FetchWithRetries(const std::string& what, const std::function<int()>& fetch);
  // Votes one account's lines (1..5; for a local race the Rakuten account), tallies what was
  // accepted into the race and the run, and adds the account's part to the vote mail text.
  void VoteAccount(Task& t, int account, const std::vector<std::string>& lines);
  void SendTohyoMail(const Task& t);
  std::string MakeZandakaText(const _RaceKanriWork& r) const;
  // The payout and finishing-order blocks of the hit and results mails, each after an empty
  // line; the results mail keeps the empty lines of a block left out.
  std::string ResultBlocks(const _RaceKanriWork& r, THaito& haito, bool keepSeparators);
  std::string RaceName(const _RaceKanriWork& r) const;

  TAutoHandleLog& log_;
  std::vector<int> missingHistory_;  // by race: hit passes with payouts but no lines of the run
  std::set<std::filesystem::path> toldKettoFiles_;  // unreadable aggregation files told in this run
};

// A central race: course code 01 .. 10; every other code is local racing.
bool IsCentral(const std::string& keibajoCode);
// A race in a mail's subject: course name, race number "%.2d", "R".
std::string MailRaceName(const _RaceKanriWork& r);
// The program's load of a run's race, in order: 0, or the load that failed: 1 the race, 2 the
// entries, 3 the past runs, 4 the live race data, 5 the live runner data. The horses' details
// and the mining forecasts follow; their failures are not examined.
int LoadAutoHandleRace(platform::Date day, const _RaceKanriWork& entry, TRace& race);

// The hit line of a merged vote line: 単勝 and 複勝 the first horse; 枠連, 馬連, ワイド
// first-partners; 馬単 first>partners; ３連複 first-second-partners; ３連単
// first>second>partners; then " (" + amount + ")円".
std::string MakeMergedHitLine(const std::string& first, const std::string& second, const std::string& partners,
                              std::uint8_t bakenShubetsu, std::int64_t amount);
// The payout in yen of one vote-history line (bet type, method, the 54-character selection in
// three blocks of 18, units), adding a hit line per paying combination. A merged line is
// looked up combination by combination, each put in the order the payouts are stored in.
std::int64_t HitsOfTohyoLine(THaito& haito, std::uint8_t bakenShubetsu, const std::string& hoshiki,
                             const std::string& flags, std::int64_t kuchisu, std::vector<std::string>& hitLines);
