#pragma once
// One betting simulation over a period of past races, as a plain engine over a condition value:
// the checks of the conditions and the period, the race query, the per-race loop with its skips,
// the bets and stakes of every race, the hit test against the payout table, the result rows
// (per race, day or month) and the totals. The simulation window drives it; tests and the
// benchmark run it without a window.
//
//   TSimulationRun run(joken, grid);
//   if (!CheckSimConditions(joken) && !CheckSimPeriod(joken, period)) run.Run(period);
//
// It reads the race database through the data module's race connection and the settings
// through `Config`; every condition value reaches the query as a bound parameter.

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "voting/ClassTohyoKaime.h"
#include "platform/Clock.h"
#include "platform/DatabaseValue.h"
#include "platform/Grid.h"
#include "race/ClassHaito.h"
#include "race/ClassRace.h"
#include "race/ClassTempKaime.h"
#include "simulation/ClassSimulationFilter.h"
#include "simulation/ClassSimulationJoken.h"
#include "simulation/ClassSimulationKaime.h"
#include "simulation/ClassSimulationKetto.h"

// A refused condition: the warning to show and the box (object name) to focus, emptied first
// when `ClearBox` is set; no box to focus when `Control` is empty.
struct TSimCheckFailure {
  std::string Message;
  std::string Control;
  bool ClearBox = false;
};

// The condition checks before a run, in the screen's order; the first failure, or none.
std::optional<TSimCheckFailure> CheckSimConditions(const _SimJokenRec& joken);
// The single-box check of a distance, starters or race-number box ("edtKyori1" .. "edtRaceNo2")
// with its text, as the conditions check runs it and as the box runs it when it loses focus;
// nothing for any other box.
std::optional<TSimCheckFailure> CheckSimSingleBox(const std::string& control, const std::string& text);

// The period of the six date boxes ("" and "*" mean any).
struct TSimPeriod {
  platform::Date From{};
  platform::Date To{};
};
std::optional<TSimCheckFailure> CheckSimPeriod(const _SimJokenRec& joken, TSimPeriod& period);

// Which finishing slots the bet type (its list index) uses: 単勝 and 複勝 slot 1; 馬連, ワイド
// and 馬単 slots 1 and 2; ３連複 and ３連単 all three; 枠連 and none no slot.
int SimSlotsUsed(std::int32_t kakeshikiIndex);

// What the run loads besides the race: the sire and dam-sire results and the outside indices
// 1 .. 6, each when a box of it is set (read as a decimal above 0) in a slot the bet type uses.
struct TSimUseFlags {
  bool KettoF = false;
  bool KettoMF = false;
  std::array<bool, 7> GaibuSisu{};  // slots 1 .. 6
};
TSimUseFlags ComputeSimUseFlags(const _SimJokenRec& joken);

// The loads of a race whose results the run reads. The race header, entries, payouts, odds,
// outside indices and last runs are decided by the loop itself; these four feed only the runner
// tests of some boxes and the statistics of the 集計 tab, so a run without both leaves them out:
// a value nobody reads cannot change a bet, a row or a total.
struct TSimLoadNeeds {
  bool UmaInfo = true;    // pedigree names and numbers, breeder: sire and dam-sire boxes, breeders
  bool Mining = true;     // data-mining ranks (central races): the three mining boxes
  bool SisuFWS = true;    // the summary index: the custom-index boxes
  bool OtherSisu = true;  // BAOTOK, BAOYTS, MVN, ZRN, PLX, QXI: the statistics only
};
// `statistics`: the 集計 tab collects this run, which reads every loaded value.
TSimLoadNeeds ComputeSimLoadNeeds(const _SimJokenRec& joken, const TSimUseFlags& use, bool statistics);

// The codes behind the screen's list choices, looked up in the search lists of the race model.
struct TSimListCodes {
  std::string AreaText;        // "中央", "地方", "南関東", "南関東以外の地方"
  std::string KeibajoCode;     // empty: every racecourse
  std::string KeibajoText;     // the racecourse list's text (empty for all)
  std::uint8_t TrackIndex = 0;  // 0 any, 1 芝, 2 ダート, 3 障害
  std::uint8_t ShubetsuCode = 0;
  std::int32_t JokenCode = 0;  // central class; 0 none
  std::string JokenText;       // the class text (local classes are compared by it)
  std::uint8_t JuryoCode = 0;
};
TSimListCodes ResolveSimListCodes(const _SimJokenRec& joken);

// The race query: its text, with named parameters, and their values.
struct TSimRaceQuery {
  std::string Sql;
  std::vector<std::pair<std::string, platform::DbValue>> Params;
};
// With `entries`, races that have only entries (data kinds 2, 3 and 4) are taken as well, as
// the custom-index export does.
TSimRaceQuery BuildSimRaceQuery(const _SimJokenRec& joken, const TSimListCodes& codes, const TSimPeriod& period,
                                bool entries = false);

// The six figures of a race, a period or the run.
struct TSimFigures {
  std::int32_t Points = 0;
  std::int32_t Races = 0;
  std::int32_t HitPoints = 0;
  std::int32_t HitRaces = 0;
  std::int64_t Purchase = 0;
  std::int64_t Payout = 0;
  void Add(const TSimFigures& o);
};

// The texts of the boxes under the result grid.
struct TSimTotals {
  std::string Purchase, Payout, TenTekichuRitsu, RaceTekichuRitsu, Shushi;
  std::string Kaishuritsu, TekichuRace, TaishoRace, MinShushi, MaxShushi, MinRuikei, MaxRuikei, Shoritsu;
};

// Result grid columns.
enum SimGridCol : int {
  kSimColDate, kSimColJomei, kSimColRace, kSimColKaime, kSimColTekichu, kSimColPurchase, kSimColPayout,
  kSimColTenRitsu, kSimColRaceRitsu, kSimColShushi, kSimColRuikei, kSimColCount
};
// Lays the grid out with its header row only.
void SetupSimResultGrid(platform::Grid& grid);

// An outside-index file of a race that cannot be read, as the loop logs it: in the error log,
// without a box (it would come once for every race of the day).
void LogSimIndexFailure(const std::exception& e, platform::Date date, const std::string& course, int raceNo);

// Stage labels of the timing report, stages 0 .. 9.
extern const std::array<const char*, 10> kSimStageLabels;

class TSimulationRun {
 public:
  // Outcomes of Run.
  static constexpr int kFinished = 0;      // totals written
  static constexpr int kNoRace = -902;     // the query found nothing (message shown)
  static constexpr int kCanceled = -1;     // the user stopped: rows kept, no totals
  static constexpr int kStopped = -900;    // a race could not be loaded: rows kept, no totals
  static constexpr int kException = -999;  // logged

  TSimulationRun(const _SimJokenRec& joken, platform::Grid& grid);
  ~TSimulationRun();
  TSimulationRun(const TSimulationRun&) = delete;
  TSimulationRun& operator=(const TSimulationRun&) = delete;

  // Settings of the run (from TConfig and the frame by default, see the constructor).
  std::uint8_t HaibunTekichuRitsuKubun = 2;
  bool RaceTekichuRitsu100 = false;
  bool OperatorMode = false;
  bool AutoOutputMode = false;
  TSimUseFlags Use;
  TSimListCodes Codes;
  // Set by Prepare from the conditions, Use and the statistics callbacks.
  const TSimLoadNeeds& LoadNeeds() const { return needs_; }

  // Progress: the number of races before the loop, then once per race; answering true stops.
  std::function<void(int count)> OnStart;
  std::function<bool()> OnRace;
  // The statistics of the 集計 tab, called for every simulatable race when set: per runner of
  // the first slot with a final position 1 .. 18 (number, position, past-runs flag, 単勝 and 複勝
  // payouts), or once per race in operator mode.
  std::function<void(int umaban, int chakujun, bool zenso, std::int32_t tan, std::int32_t fuku)> OnShukeiTaisho;
  std::function<void(std::uint8_t bakenShubetsu, THaito& haito, bool zenso)> OnShukeiTaishoAdmin;
  // The statistics read the values only they use (pedigree, mining, the summary and the other
  // indices) themselves, later and for the runners they collected (TSimShukeiTargets::Complete,
  // as the window's 集計 tab does): the run then loads no more than its conditions need. Off, a
  // collecting run loads every value before the callbacks are called.
  bool ShukeiReadsLater = false;

  // Every runner of the first slot with a final position 1 .. 18 in the race loaded now: its
  // number, position and 単勝 and 複勝 payouts. The statistics count these runners.
  void ForEachSlot1Finisher(const std::function<void(int umaban, int chakujun, std::int32_t tan, std::int32_t fuku)>& add);

  // The whole run over the period; the grid keeps its header and gets the rows.
  int Run(const TSimPeriod& period);

  // The steps of Run, for tests: Prepare reads the conditions into the run and empties the
  // results; SimulateRace handles a race already loaded into Race() whose payouts Haito() has
  // sought (period rows, runner picks, bets, hit test, row and sums); Finish writes the closing
  // period row and the totals.
  void Prepare();
  void SimulateRace(platform::Date date, const std::string& course, std::uint8_t raceNo);
  void Finish();

  // One race's bets, for a race already loaded into Race() with its pass flags set.
  int BuildKaime(std::uint8_t bakenShubetsu);
  int DecideKaime();
  int ReallocateEqualPayout();
  void ResetUsableNumbers();

  // "ReportSim.txt" in the Log folder: total time and the ten stage sums.
  void WriteTimingReport() const;

  const TSimFigures& RunFigures() const { return run_; }
  const TSimTotals& Totals() const { return totals_; }
  int SimulatableRaces() const { return simulatable_; }
  // How often the aggregation files were loaded (an area change).
  int KettoLoads() const { return kettoLoads_; }
  std::chrono::nanoseconds StageTime(int stage) const { return stages_[static_cast<std::size_t>(stage)]; }

  TRace& Race() { return *race_; }
  TSimulationFilter& Filter() { return filter_; }
  TSimulationKaime& Kaime() { return kaime_; }
  TTempKaime& TempKaime() { return *temp_; }
  TTohyoKaime& TohyoKaime() { return *tohyo_; }
  THaito& Haito() { return *haito_; }

 private:
  struct RaceRow {
    platform::Date Date{};
    std::string Course;
    std::uint8_t RaceNo = 0;
    std::int32_t Kyori = 0;
    std::uint8_t Track = 0;
    std::int32_t TurfGoing = 0;
    std::uint8_t DirtGoing = 0;
  };
  bool QueryRaces(const TSimPeriod& period, std::vector<RaceRow>& rows);
  int Loop(const std::vector<RaceRow>& rows);
  int LoadAndTest(const RaceRow& r, std::string& lastArea);  // 0 simulate, 1 skip, <0 stop
  // Runs one index load of the race; a failure is logged and the race goes on without it.
  void LoadIndex(const RaceRow& r, const std::function<void()>& load);
  void WriteRaceRow(platform::Date date, const std::string& course, std::uint8_t raceNo, const TSimFigures& f);
  void WritePeriodRow();
  void NoteRow(std::int64_t balance, std::int64_t cumulative);
  void WriteTotals();
  void StopBox(const char* head, const RaceRow& r) const;
  const char* stopHead_ = nullptr;  // the error box of a race that stops the loop
  bool zenso_ = false;
  void BeginStage(int stage);
  void EndStage();

  const _SimJokenRec& joken_;
  platform::Grid& grid_;
  std::unique_ptr<TRace> race_;
  std::unique_ptr<TTempKaime> temp_;
  std::unique_ptr<TTohyoKaime> tohyo_;
  std::unique_ptr<THaito> haito_;
  TSimulationFilter filter_;
  TSimulationKaime kaime_;
  std::unique_ptr<TSimulationKetto> ketto_;
  // Read from the conditions once per run by Prepare.
  TSimLoadNeeds needs_;
  bool allGoing_ = true;
  std::string raceName_;
  std::uint8_t bakenShubetsu_ = 0;
  std::uint8_t kingakuMode_ = 0;
  std::int32_t kingaku_ = 0;
  std::uint8_t unit_ = 0;
  TSimFigures run_;
  TSimFigures period_;
  std::string periodKey_;
  std::int64_t periodRuikei_ = 0;
  std::int64_t raceRuikei_ = 0;
  std::int64_t maxShushi_ = -999'999'999, minShushi_ = 999'999'999;
  std::int64_t maxRuikei_ = -999'999'999, minRuikei_ = 999'999'999;
  std::int32_t rowCount_ = 0, plusRows_ = 0;
  int simulatable_ = 0;
  int kettoLoads_ = 0;
  TSimTotals totals_;
  std::array<std::chrono::nanoseconds, 10> stages_{};
  int stage_ = -1;
  std::chrono::steady_clock::time_point stageStart_{}, runStart_{};
};
