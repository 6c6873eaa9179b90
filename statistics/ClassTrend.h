#pragma once
// Today's trend ("本日の傾向"): how the races of the last days went at one racecourse. Every
// run of the chosen period and course goes into eight tables keyed by horse number, frame, sire,
// dam-sire, running style, popularity, jockey and trainer (the counts of each finishing place)
// and into a list of every runner. The window rebuilds them from scratch at every condition
// click.
//
//   TTrendScan scan(joken, progress);
//   scan.Run();  // scan.Tables(), scan.Runners()

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/DatabaseValue.h"

class TShukeiProgress;

// One key of a trend table.
struct _ShukeiStrKey {
  std::string Key;  // the integer keys as decimal text
  std::array<std::int32_t, 18> Chaku{};  // places 1 .. 18
  std::int32_t Chakugai = 0;  // 4th or later
  std::int32_t Runs = 0;
  std::int64_t TanTotal = 0;
  std::int64_t FukuTotal = 0;
};

// The tables in the order the window fills its grids.
enum TrendTableKind : int {
  kTrendUmaban, kTrendWakuban, kTrendKettoF, kTrendKettoMF, kTrendKyakushitsu, kTrendNinki, kTrendKisyu,
  kTrendChokyosi, kTrendTableCount
};

class TTrendTable {
 public:
  // One run with its finishing place: place 0 (no finish) is not counted; a place above 18
  // throws std::out_of_range. Keys are found by a linear search, rows kept in first-seen order.
  void Add(const std::string& key, int place, std::int64_t tan = 0, std::int64_t fuku = 0);
  const std::vector<_ShukeiStrKey>& Rows() const { return rows_; }
  void Clear() { rows_.clear(); }

 private:
  std::vector<_ShukeiStrKey> rows_;
};

// The 13 texts of each grid row: key (running styles by name), １着, ２着, ３着, 着外, 出走数,
// 勝率, 連率, 複率, 単回率, 複回率, ソートキー１ (empty), ソートキー２; sorted by ソートキー２
// descending.
std::vector<std::vector<std::string>> TrendGridRows(const TTrendTable& table, TrendTableKind kind);

// The conditions of the window.
struct TTrendJoken {
  int FromDateIndex = 1;      // 当日, １日前, ２日前, ３日前, １０日前
  std::string KeibajoCode;    // empty: every course
  int TrackIndex = 0;         // 全て, 芝, ダート, 障害
  int KyoriIndex = 0;         // 全て, 短距離, マイル, 中距離, 中長距離, 長距離
  std::array<bool, 4> Baba{true, true, true, true};
};

// The days back of a 集計開始日 choice: 0, 1, 2, 3, 10.
int TrendDaysBack(int fromDateIndex);

struct TTrendQuery {
  std::string Sql;
  std::vector<std::pair<std::string, platform::DbValue>> Params;
};
// The races of the period up to `today`, newest first.
TTrendQuery BuildTrendQuery(const TTrendJoken& joken, platform::Date today);

// The racecourses that race on `day` (codes up to 80), in order of their first start.
std::vector<std::string> TrendTodayKeibajo(platform::Date day);

class TTrendScan {
 public:
  static constexpr int kDone = 0;
  static constexpr int kNoRace = -902;    // "該当するレースがありません" shown
  static constexpr int kCanceled = -901;  // the tables stay empty
  static constexpr int kStopped = -900;   // a race could not be read: the tables stay empty
  static constexpr int kException = -999;

  TTrendScan(const TTrendJoken& joken, TShukeiProgress& progress) : joken_(joken), progress_(progress) {}
  int Run(platform::Date today);

  const std::array<TTrendTable, kTrendTableCount>& Tables() const { return tables_; }
  // The 17 texts of each runner: 開催日, 競馬場, Ｒ, ﾄﾗｯｸ, 距離, 距離区分, 馬場, 着順, 枠番, 馬番,
  // 馬名, 父, 母父, 脚質, 人気, 騎手, 調教師.
  const std::vector<std::vector<std::string>>& Runners() const { return runners_; }
  int CountedRaces() const { return counted_; }

 private:
  TTrendJoken joken_;
  TShukeiProgress& progress_;
  std::array<TTrendTable, kTrendTableCount> tables_;
  std::vector<std::vector<std::string>> runners_;
  int counted_ = 0;
};
