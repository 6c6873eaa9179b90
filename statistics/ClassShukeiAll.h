#pragma once
// The aggregation of results: every runner of the final results of one area (central or local
// racing) in a period, added by sire, by dam-sire and (optionally) by sire line under the keys
// of the aggregation method, with its 単勝 and 複勝 payouts. The aggregation window drives it
// and saves the tables as the aggregation files (statistics/ClassShukeiFile.h); tests and the
// benchmark run it without a window.
//
//   TShukeiAll shukei;
//   TShukeiCondition cond;  cond.Central = true; cond.Method = 1; cond.From = ...; cond.To = ...;
//   shukei.Run(cond, progress);           // progress: the window's TShukeiProgress
//   SaveShukeiKetto(ShukeiKettoFile(*Config, "JRA", "F", 1), shukei.KettoF());
//
// Reads the race database through dmdKV->conRace and the horse database through
// dmdKV->conHorse (qryHorse), errors go to ErrorLog; all of them the globals of the call.
//
// Every lookup answers the first match in its table's order, as a linear search would, but
// through hash maps; the payouts are read once per race and the sire-line walk once per line
// of ancestors, so the cost grows with the number of runners only.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "import/ClassKeitoInfo.h"
#include "platform/Clock.h"
#include "statistics/ClassShukeiFile.h"
#include "statistics/ClassShukeiProgress.h"
#include "statistics/ClassShukeiTable.h"
#include "statistics/UnitShukeiRun.h"

// A racing horse's lineage as the aggregation needs it (UM central, NU local).
struct _KyosobaMasterInfo {
  std::int32_t KettoTorokuNo = 0;
  std::string Bamei;
  std::int64_t HanshokuNoF = 0;
  std::int64_t HanshokuNoFF = 0;
  std::int64_t HanshokuNoMF = 0;
  std::int64_t HanshokuNoFFF = 0;
  std::int64_t HanshokuNoMFF = 0;
  std::string BameiF;
  std::string BameiMF;
  std::string KeitoID;  // empty for local horses
  std::string KeitoName;
  std::string MFKeitoID;  // the dam-sire's line, as the sire-line colour window reads it
  std::string MFKeitoName;
};

struct TShukeiCondition {
  bool Central = true;     // JRA (courses up to "10"); else NAR ("11" to "60")
  int Method = 0;          // 0 こまかい, 1 ふつう, 2 ざっくり
  bool BabaBetsu = false;  // 良馬場と重馬場を区別して集計する
  bool Keito = false;      // 系統情報も集計する
  platform::Date From{};   // first and last meeting date, both included
  platform::Date To{};
  bool OperatorMode = false;  // place sums of field-size-normalised places
};

// The elapsed time of each stage of a run (0 .. 11 used; 100 slots).
class TShukeiStageTimer {
 public:
  static constexpr int kStages = 100;
  void Reset();
  // Off, Start and Stop read no clock (the totals stay 0): a run times its stages only when
  // their report is written.
  void Enable(bool on) { enabled_ = on; }
  // Notes the stage and the time; throws std::out_of_range for a stage of 100 or more.
  void Start(int stage);
  // Adds the time since Start to the stage's total.
  void Stop();
  std::chrono::nanoseconds Total(int stage) const { return totals_.at(static_cast<std::size_t>(stage)); }
  // "nn:ss.zzz" of a duration, as the time report prints it.
  static std::string Format(std::chrono::nanoseconds d);

 private:
  std::array<std::chrono::nanoseconds, kStages> totals_{};
  int stage_ = 0;
  bool enabled_ = true;
  std::chrono::steady_clock::time_point started_{};
};

class TShukeiAll {
 public:
  // The stages of the timer.
  enum Stage {
    kStageKeitoCache = 0, kStageHorseCache = 1, kStageNextRow = 2, kStageLineage = 3, kStageKeito = 4,
    kStagePayout = 5, kStageAddF = 6, kStageAddMF = 7, kStageAddKeito = 8,
  };
  // Results of Run.
  static constexpr int kDone = 0;
  static constexpr int kFailed = -999;

  // The whole run: empties the tables, caches, debug list and timers, loads the caches, scans
  // the runners and adds them. Cancel keeps what was counted and ends normally. A failure of
  // the scan is logged ("一括集計") and answers kFailed; the tables keep what was counted.
  int Run(const TShukeiCondition& condition, TShukeiProgress& progress);

  const std::vector<_ShukeiKetto>& KettoF() const { return kettoF_.Rows(); }
  const std::vector<_ShukeiKetto>& KettoMF() const { return kettoMF_.Rows(); }
  const std::vector<_ShukeiKeito>& KeitoF() const { return keitoF_.Rows(); }
  // Runs skipped for want of lineage ("血統情報なし：", "系統情報なし：").
  const std::vector<std::string>& DebugList() const { return debug_; }
  bool Canceled() const { return canceled_; }
  // Runner rows of the query, and rows scanned.
  int RowCount() const { return rowCount_; }
  int RowsRead() const { return rowsRead_; }
  const TShukeiStageTimer& Timer() const { return timer_; }
  std::chrono::nanoseconds RunTime() const { return runTime_; }

  // The horse name as the debug lines show it: its first 18 bytes in Shift-JIS, never half a
  // double-byte character, padded with blanks to 18 bytes.
  static std::string PaddedName(const std::string& name);

 private:
  // The names point into the horse cache and the sire-line memo, which stay put during the
  // scan: a runner's lineage costs no string copies.
  inline static const std::string kNoText;
  struct Lineage {
    std::int64_t F = 0, MF = 0;
    const std::string* NameF = &kNoText;
    const std::string* NameMF = &kNoText;
    const std::string* KeitoID = &kNoText;
    const std::string* KeitoName = &kNoText;
    std::int32_t KeitoNo = -1;  // the number of the sire line's ID in the run
  };
  // A sire or dam-sire as horses' rows give it (number and name), and a sire line as a horse
  // resolves to (ID, name and the ID's number): few of them, shared by many horses.
  struct SireRef {
    std::int64_t number;
    const std::string* name;
  };
  struct LineRef {
    const std::string* id;
    const std::string* name;
    std::int32_t no;
  };
  // A horse of the cache by its number, in 16 bytes of a flat table with linear probing: the
  // scan meets the horses in no order, and a small table keeps a runner's lookup to about one
  // cache miss.
  struct HorseSlot {
    std::int32_t kettoNo = 0;
    std::int32_t f = -1;     // in sires_; -1: a free slot
    std::int32_t mf = -1;    // in sires_
    std::int32_t line = -1;  // in lines_; -1 until it is looked up
  };
  struct SireKeyHash {
    std::size_t operator()(const std::pair<std::int64_t, std::string_view>& k) const noexcept;
  };
  struct LineKeyHash {
    std::size_t operator()(const std::pair<std::string_view, std::string_view>& k) const noexcept;
  };
  void LoadHorses(bool central, TShukeiProgress& progress);
  void IndexHorses();
  std::int32_t SireRefOf(std::int64_t number, const std::string& name);
  // The slot of a horse number: its horse's, or the free slot where the search ended.
  std::size_t HorseSlotOf(std::int32_t kettoNo) const;
  // The runner's lineage from its horse's slot (empty for a horse not in the cache); with
  // `keito`, its sire line too. The names stay put until the next run.
  Lineage FindKetto(std::size_t slot, bool central, bool keito);
  // A row read ahead of its counting: its key's number, its horse's slot and the rows of the
  // tables it will count in (-1: none yet).
  struct Ahead {
    TShukeiRunnerRow row;
    std::int32_t keyNo = 0;
    std::size_t slot = 0;
    std::int32_t rowF = -1, rowMF = -1, rowKeito = -1;
  };
  void FindRows(Ahead& a, bool keito) const;
  // Reads the table rows found (and, with `keito`, the horse's record when its line is still to
  // be looked up), so that they are at hand when the row is counted.
  void WarmRows(const Ahead& a, bool keito);
  void SetKeitoFromBT(std::int64_t f, std::int64_t ff, std::int64_t fff, Lineage& out);
  // The number of a key of the run, the same for equal keys (keys_ holds them by number).
  std::int32_t KeyNumber(ShukeiKey key);
  static constexpr std::size_t kReadAhead = 16;  // rows read before they are counted
  int Scan(const TShukeiCondition& c, TShukeiProgress& progress);

  TShukeiTable<_ShukeiKetto> kettoF_, kettoMF_;
  TShukeiTable<_ShukeiKeito> keitoF_;
  std::vector<_KyosobaMasterInfo> horses_;
  std::vector<HorseSlot> horseSlots_;  // the first record of each number; a power of two long
  std::vector<std::int32_t> slotHorses_;  // the index in horses_ of each slot's horse
  std::vector<SireRef> sires_;
  std::unordered_map<std::pair<std::int64_t, std::string_view>, std::int32_t, SireKeyHash> sireRefs_;
  std::vector<LineRef> lines_;
  std::unordered_map<std::pair<std::string_view, std::string_view>, std::int32_t, LineKeyHash> lineRefs_;
  std::unordered_map<std::string, std::int32_t> keitoNumbers_;  // sire-line IDs met
  std::map<std::tuple<std::string, std::int32_t, std::int32_t, std::int32_t>, std::int32_t> keyNumbers_;
  std::vector<ShukeiKey> keys_;
  std::int64_t warm_ = 0;  // what WarmRows read, so that the reads are made
  TKeitoInfo keito_;
  // Sire lines already resolved, by (sire, sire's sire, sire's sire's sire).
  struct Triple {
    std::int64_t a, b, c;
    bool operator==(const Triple&) const = default;
  };
  struct TripleHash {
    std::size_t operator()(const Triple& t) const noexcept;
  };
  std::unordered_map<Triple, std::pair<std::string, std::string>, TripleHash> lineMemo_;
  std::vector<std::string> debug_;
  TShukeiStageTimer timer_;
  std::chrono::nanoseconds runTime_{};
  bool canceled_ = false;
  int rowCount_ = 0;
  int rowsRead_ = 0;
};
