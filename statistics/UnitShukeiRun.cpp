#include "statistics/UnitShukeiRun.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/UnitGeneralCodes.h"
#include "core/jString.h"
#include "import/ClassKeitoInfo.h"
#include "platform/DatabaseValue.h"
#include "platform/DialogService.h"
#include "statistics/ClassShukeiFile.h"

namespace {

constexpr const char* kColumns =
    "SELECT RA.開催年月日, RA.競馬場コード, RA.レース番号, SE.馬番, RA.トラックコード, RA.距離, "
    "RA.芝馬場状態コード, RA.ダート馬場状態コード, SE.血統登録番号, SE.確定着順, SE.異常区分コード, "
    "RA.出走頭数, SE.馬名, RA.rowid, SE.rowid ";
// The races lead the join (CROSS JOIN keeps them the outer loop) and each race finds its runners
// on their whole key: the plus keeps SQLite from putting the area's range of courses in place of
// the course equality, which would walk every runner of the day for each race. Read through the
// races' course index, the rows come nearly in order: only the races of one course, track,
// distance and day are left to sort.
constexpr const char* kJoin =
    "FROM レース詳細 AS RA CROSS JOIN 馬毎レース情報 AS SE ON SE.開催年月日 = RA.開催年月日 "
    "AND SE.競馬場コード = +RA.競馬場コード AND SE.レース番号 = RA.レース番号 ";
// The confirmed races of the period, the same for the scan and its count.
constexpr const char* kRaceWhere =
    "WHERE RA.データ区分 = '7' AND RA.開催年月日 >= :開催年月日1 AND RA.開催年月日 <= :開催年月日2 ";

// The order of central and local races (their runners then by horse number).
constexpr const char* kRaceOrder = "ORDER BY RA.競馬場コード, RA.トラックコード, RA.距離, RA.開催年月日, RA.レース番号";

// The area's conditions on the race and on the runner.
const char* RaceCondition(TShukeiRunnerQuery::Area area) {
  switch (area) {
    case TShukeiRunnerQuery::Area::Central: return "AND RA.競馬場コード <= '10' ";
    case TShukeiRunnerQuery::Area::Local: return "AND RA.競馬場コード >= '11' AND RA.競馬場コード <= '60' ";
    case TShukeiRunnerQuery::Area::Banei: return "AND RA.競馬場コード = '83' ";
  }
  return "";
}

const char* RunnerCondition(TShukeiRunnerQuery::Area area) {
  return area == TShukeiRunnerQuery::Area::Banei ? "AND SE.異常区分コード <= 0 " : "";
}


// The race's columns of a row, found at the positions given in the order date, course, race
// number, track, distance, turf going, dirt going, starters.
void ReadRaceColumns(const platform::DbStatement& s, const std::array<int, 8>& at, TShukeiRunnerRow& row) {
  row.date = s.GetDate(at[0]).value_or(platform::Date{});
  row.course = s.GetText(at[1]);
  row.raceNo = s.GetInt32(at[2]);
  row.track = s.GetInt32(at[3]);
  row.kyori = s.GetInt32(at[4]);
  row.turfGoing = s.GetText(at[5]);
  row.dirtGoing = s.GetText(at[6]);
  row.runners = s.GetInt32(at[7]);
}

void BindPeriod(platform::DbStatement& s, platform::Date from, platform::Date to) {
  s.Bind(":開催年月日1", platform::DbValue(from)).Bind(":開催年月日2", platform::DbValue(to));
}

}  // namespace

int TShukeiRunnerRow::Place() const {
  if (ijoKubun >= 1 && ijoKubun <= 3) return -1;
  if (ijoKubun == 4) return runners;
  return kakuteiChakujun;
}

int TShukeiRunnerRow::BabaCode() const {
  return ShukeiNumber<int>(TrackCodeToTrackType(static_cast<std::uint8_t>(track)) == 2 ? dirtGoing : turfGoing);
}

double TShukeiRunnerRow::Suibun() const { return ShukeiNumber<int>(turfGoing + dirtGoing, 16) / 10.0; }

std::string TShukeiRunnerQuery::ScanSql(Area area) {
  const std::string order = area == Area::Banei ? "ORDER BY RA.開催年月日, RA.レース番号, SE.馬番"
                                                : std::string(kRaceOrder) + ", SE.馬番";
  return std::string(kColumns) + kJoin + kRaceWhere + RaceCondition(area) + RunnerCondition(area) + order;
}

TShukeiRunnerQuery::TShukeiRunnerQuery(Area area, platform::Date from, platform::Date to)
    : area_(area), from_(from), to_(to), scan_(dmdKV->conRace.Prepare(ScanSql(area))) {
  BindPeriod(scan_, from, to);
  // Each race finds its runners through the runners' index, whose inner pages the default
  // cache of 2 MB cannot keep over years of races: they would be read again and again.
  platform::DbStatement size = dmdKV->conRace.Prepare("PRAGMA cache_size");
  if (!size.Step()) return;
  cacheSize_ = size.GetInt64(0);
  dmdKV->conRace.Prepare("PRAGMA cache_size = " + std::to_string(kScanCacheSize)).Run();
  cacheSet_ = true;
}

TShukeiRunnerQuery::~TShukeiRunnerQuery() {
  if (!cacheSet_) return;
  try {
    scan_ = platform::DbStatement();
    bamei_ = platform::DbStatement();
    dmdKV->conRace.Prepare("PRAGMA cache_size = " + std::to_string(cacheSize_)).Run();
  } catch (const std::exception&) {
    // The connection only keeps the larger cache.
  }
}

int TShukeiRunnerQuery::Count() {
  if (area_ != Area::Banei && (read_ || ReadInRaceOrder())) return static_cast<int>(runners_.size());
  // The runners of each race counted on their key alone: three times as fast over years as
  // counting the joined rows, and the same number (one race row per key).
  platform::DbStatement count = dmdKV->conRace.Prepare(
      std::string("SELECT COALESCE(SUM((SELECT COUNT(*) FROM 馬毎レース情報 AS SE WHERE SE.開催年月日 = RA.開催年月日 "
                  "AND SE.競馬場コード = RA.競馬場コード AND SE.レース番号 = RA.レース番号 ") +
      RunnerCondition(area_) +
      ")), 0) FROM レース詳細 AS RA " + kRaceWhere + RaceCondition(area_));
  BindPeriod(count, from_, to_);
  return count.Step() ? count.GetInt32(0) : 0;
}

bool TShukeiRunnerQuery::ReadInRaceOrder() {
  // The races in the scan's order, with their columns (a race's that cannot be read fails the
  // run when its first runner's turn comes, as in the scan).
  platform::DbStatement order = dmdKV->conRace.Prepare(
      std::string("SELECT RA.rowid, RA.開催年月日, RA.競馬場コード, RA.レース番号, RA.トラックコード, RA.距離, "
                  "RA.芝馬場状態コード, RA.ダート馬場状態コード, RA.出走頭数 FROM レース詳細 AS RA ") +
      kRaceWhere + RaceCondition(area_) + kRaceOrder);
  BindPeriod(order, from_, to_);
  std::vector<ReadRace> races;
  std::unordered_map<std::int64_t, std::size_t> rank;
  while (order.Step()) {
    ReadRace& r = races.emplace_back();
    r.columns.raceRow = order.GetInt64(0);
    rank.emplace(r.columns.raceRow, races.size() - 1);
    try {
      ReadRaceColumns(order, {1, 2, 3, 4, 5, 6, 7, 8}, r.columns);
    } catch (const std::exception&) {
      r.failure = std::current_exception();
    }
  }

  // The runners as their key comes: no sorting.
  platform::DbStatement rows = dmdKV->conRace.Prepare(
      std::string("SELECT RA.rowid, SE.rowid, SE.馬番, SE.血統登録番号, SE.確定着順, SE.異常区分コード ") + kJoin + kRaceWhere +
      RaceCondition(area_) + RunnerCondition(area_));
  BindPeriod(rows, from_, to_);
  const auto giveUp = [&] {
    runners_.clear();
    runners_.shrink_to_fit();
    return false;
  };
  std::vector<bool> met(races.size(), false);  // a race met twice: its rows did not come together
  std::size_t current = SIZE_MAX;
  while (rows.Step()) {
    const std::int64_t raceRow = rows.GetInt64(0);
    if (current == SIZE_MAX || races[current].columns.raceRow != raceRow) {
      const auto it = rank.find(raceRow);
      if (it == rank.end() || met[it->second]) return giveUp();
      current = it->second;
      met[current] = true;
      races[current].first = runners_.size();
    }
    ReadRace& r = races[current];
    ReadRunner& u = runners_.emplace_back();
    u.runnerRow = rows.GetInt64(1);
    try {
      u.umaban = rows.GetInt32(2);
      u.kettoNo = rows.GetInt32(3);
      u.kakuteiChakujun = rows.GetInt32(4);
      u.ijoKubun = rows.GetInt32(5);
    } catch (const std::exception&) {
      u.failure = std::current_exception();
    }
    // The horse numbers must rise as the sort would put them; a number that could not be read
    // cannot be placed.
    if (u.failure ||
        (r.count > 0 && (runners_[runners_.size() - 2].failure || runners_[runners_.size() - 2].umaban >= u.umaban))) {
      return giveUp();
    }
    ++r.count;
  }
  for (ReadRace& r : races)
    if (r.count > 0) races_.push_back(std::move(r));
  read_ = true;
  return true;
}

bool TShukeiRunnerQuery::NextRead(TShukeiRunnerRow& row) {
  if (nextRace_ >= races_.size()) return false;
  const ReadRace& race = races_[nextRace_];
  const ReadRunner& runner = runners_[race.first + nextRunner_];
  row.newRace = nextRunner_ == 0;
  if (row.newRace) {
    if (race.failure) std::rethrow_exception(race.failure);
    const std::uint64_t serial = row.raceSerial + 1;
    row = race.columns;
    row.newRace = true;
    row.raceSerial = serial;
  }
  if (runner.failure) std::rethrow_exception(runner.failure);
  row.runnerRow = runner.runnerRow;
  row.umaban = runner.umaban;
  row.kettoNo = runner.kettoNo;
  row.kakuteiChakujun = runner.kakuteiChakujun;
  row.ijoKubun = runner.ijoKubun;
  if (++nextRunner_ == race.count) {
    nextRunner_ = 0;
    ++nextRace_;
  }
  return true;
}

bool TShukeiRunnerQuery::Next(TShukeiRunnerRow& row) {
  if (read_) return NextRead(row);
  if (!scan_.Step()) return false;
  // The rows of a race come together and its race row tells them apart: what is the race's is
  // read once.
  const std::int64_t raceRow = scan_.GetInt64(13);
  row.newRace = row.raceSerial == 0 || raceRow != row.raceRow;
  if (row.newRace) {
    ++row.raceSerial;
    row.raceRow = raceRow;
    ReadRaceColumns(scan_, {0, 1, 2, 4, 5, 6, 7, 11}, row);
  }
  row.runnerRow = scan_.GetInt64(14);
  row.umaban = scan_.GetInt32(3);
  row.kettoNo = scan_.GetInt32(8);
  row.kakuteiChakujun = scan_.GetInt32(9);
  row.ijoKubun = scan_.GetInt32(10);
  return true;
}

std::string TShukeiRunnerQuery::Bamei(const TShukeiRunnerRow& row) {
  if (!bamei_.IsValid()) bamei_ = dmdKV->conRace.Prepare("SELECT 馬名 FROM 馬毎レース情報 WHERE rowid = ?");
  bamei_.Reset();
  bamei_.Bind(1, platform::DbValue(row.runnerRow));
  std::string name = bamei_.Step() ? bamei_.GetText(0) : std::string();
  bamei_.Reset();
  return name;
}

void TShukeiPayouts::For(const TShukeiRunnerRow& row) {
  if (row.raceSerial == serial_) return;
  serial_ = row.raceSerial;
  found_ = haito_.SeekHaraimodoshi(row.course, static_cast<std::uint8_t>(row.raceNo), row.date) == 0;
}

std::int32_t TShukeiPayouts::Tan(int umaban) {
  return found_ ? haito_.GetHaraimodoshi(1, static_cast<std::uint8_t>(umaban), 0, 0) : 0;
}

std::int32_t TShukeiPayouts::Fuku(int umaban) {
  return found_ ? haito_.GetHaraimodoshi(2, static_cast<std::uint8_t>(umaban), 0, 0) : 0;
}

std::string ShukeiDayLine(platform::Date date, const std::string& course) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%d年%.2u月%.2u日", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return std::string(buffer) + "　" + CourseCodeToName(course);
}

void CheckShukeiPlace(int place, const std::string& dayLine, int raceNo, int umaban) {
  if (place <= 18) return;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2dR %.2d番", raceNo, umaban);
  throw std::out_of_range("着順" + std::to_string(place) + "は集計できません（１８着まで）：" + dayLine + buffer);
}

void LogShukeiFailure(TShukeiProgress& progress, const char* process, const std::exception& e) {
  progress.Close();
  platform::ProcessMessages();
  if (ErrorLog != nullptr) ErrorLog->WriteError(-999, process, ExceptionClassName(e) + " " + e.what(), "");
}
