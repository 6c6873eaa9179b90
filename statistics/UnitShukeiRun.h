#pragma once
// The pieces the aggregation runs share (central and local, Ban'ei): the runner query over the
// final results, the payouts read once per race, the progress line of a race day, and the
// handling of a place that has no column.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/DatabaseStatement.h"
#include "race/ClassHaito.h"
#include "statistics/ClassShukeiProgress.h"

// One runner row of the final results, with what the run needs of its race.
struct TShukeiRunnerRow {
  platform::Date date{};
  std::string course;
  int raceNo = 0;
  int umaban = 0;
  int track = 0;
  int kyori = 0;
  std::string turfGoing;  // 芝馬場状態コード
  std::string dirtGoing;  // ダート馬場状態コード
  std::int32_t kettoNo = 0;
  int kakuteiChakujun = 0;
  int ijoKubun = 0;
  int runners = 0;  // 出走頭数
  bool newRace = false;     // the first row of its race
  std::int64_t raceRow = 0;  // the race's row in the race table
  std::int64_t runnerRow = 0;  // the runner's row in the runner table
  std::uint64_t raceSerial = 0;  // counts the races met

  // The place that counts: -1 for a scratch or exclusion (codes 1 .. 3, counted nowhere), the
  // number of runners for a horse that did not finish (code 4), else the final place.
  int Place() const;
  // The going code of the race's surface: the dirt going on dirt tracks, else the turf going.
  int BabaCode() const;
  // The Ban'ei moisture in percent: the turf and dirt going codes read together as one
  // hexadecimal number, divided by 10 (0 when they are no number).
  double Suibun() const;
};

// The runners of the final results of one area in a period, both dates included. Central and
// local rows come ordered by course, track and distance (then date, race and horse number, so
// that the rows of a race stand together); Ban'ei rows (course "83", no scratches) by date and
// race.
class TShukeiRunnerQuery {
 public:
  enum class Area { Central, Local, Banei };
  // Prepares on dmdKV->conRace; throws platform::DbError. The connection keeps a larger page
  // cache while the query lives.
  TShukeiRunnerQuery(Area area, platform::Date from, platform::Date to);
  ~TShukeiRunnerQuery();
  TShukeiRunnerQuery(const TShukeiRunnerQuery&) = delete;
  TShukeiRunnerQuery& operator=(const TShukeiRunnerQuery&) = delete;
  // The number of rows the scan will give. Central and local rows are read here, whole (see
  // ReadInRaceOrder).
  int Count();
  // The next row; false at the end. A row that could not be read throws here, in its place.
  bool Next(TShukeiRunnerRow& row);
  // The horse name of a row read (its runner row looked up again: rows are counted after the
  // scan has moved on).
  std::string Bamei(const TShukeiRunnerRow& row);

  // The SQL of the scan, for the benchmark's raw side.
  static std::string ScanSql(Area area);
  // The page cache the scan runs with, in the form of SQLite's cache_size (negative: KiB).
  static constexpr int kScanCacheSize = -16384;

 private:
  Area area_;
  platform::Date from_, to_;
  // Central and local rows in the scan's order without SQLite sorting them: the runners are read
  // in the order of their key (each race's together, by horse number, as the runners' index
  // gives them), then the races are given in the order a query of the races alone sorts them.
  // False, and nothing kept, when the rows do not come so (the scan then sorts them).
  bool ReadInRaceOrder();
  bool NextRead(TShukeiRunnerRow& row);
  // A race read whole: its columns as Next gives them, or why they could not be read; and its
  // runners in runners_.
  struct ReadRace {
    TShukeiRunnerRow columns;
    std::exception_ptr failure;
    std::size_t first = 0, count = 0;
  };
  struct ReadRunner {
    std::int64_t runnerRow = 0;
    int umaban = 0, kettoNo = 0, kakuteiChakujun = 0, ijoKubun = 0;
    std::exception_ptr failure;
  };

  platform::DbStatement scan_;
  platform::DbStatement bamei_;  // a runner's name by its row, prepared when first asked
  bool read_ = false;            // the rows are in races_ and runners_
  std::vector<ReadRace> races_;  // in the scan's order
  std::vector<ReadRunner> runners_;
  std::size_t nextRace_ = 0, nextRunner_ = 0;
  std::int64_t cacheSize_ = 0;  // the connection's own, given back at the end
  bool cacheSet_ = false;
};

// The 単勝 and 複勝 payouts of the runners of a race, read once per race: a race without a
// payout row pays 0 to every runner.
class TShukeiPayouts {
 public:
  TShukeiPayouts() { haito_.ReadWinAndPlaceOnly(); }
  // Seeks the race of `row` when it is not the race of the last seek.
  void For(const TShukeiRunnerRow& row);
  std::int32_t Tan(int umaban);
  std::int32_t Fuku(int umaban);

 private:
  THaito haito_;
  std::uint64_t serial_ = 0;
  bool found_ = false;
};

// "2009年05月03日　" + the course name: the progress line of a runner's race.
std::string ShukeiDayLine(platform::Date date, const std::string& course);


// Places have columns 1 .. 18 only: a larger one fails the run (std::out_of_range naming the
// runner), thrown before anything of the runner is counted, so that the runs of every row stay
// the sum of its place counts.
void CheckShukeiPlace(int place, const std::string& dayLine, int raceNo, int umaban);

// A failed step of a run: closes the progress, lets the window repaint and writes the error entry
// (process: the operation's name).
void LogShukeiFailure(TShukeiProgress& progress, const char* process, const std::exception& e);
