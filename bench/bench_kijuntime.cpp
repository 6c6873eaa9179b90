// Standard times, jockey statistics and the accuracy search over generated central sets of 1 and
// 10 years (two race days a week on three courses). Raw sides: the least a careful engineer
// reads for the same work — one scan of the joined first-five rows of the period for the
// standard times, one grouped query per race day over its 100-day window for the jockey lines.
// Prints seconds, peak memory and t(10 y) / t(1 y).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "indices/UnitKijunTime.h"
#include "indices/UnitKisyuSeiseki.h"
#include "indices/UnitMakeSisuJoken.h"
#include "platform/CodePage.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestInstallation.h"
#include "tools/GeneratorWorld.h"

namespace {

// One generated database set with the objects opened on it. The folder is declared first, so
// members destroyed in reverse order release the database module, log and config before the folder
// object goes.
struct Installation {
  TempDir dir{"fenlow-bench-indices"};
  std::unique_ptr<TConfig> config;
  std::unique_ptr<TErrorLog> log;
  std::unique_ptr<TdmdKV> dm;
  // Each entry is course text, two-digit track and four-digit distance run together: course "05",
  // track 11 and 1600 give "05111600".
  std::vector<std::string> courseLines;
  // First and last generated race day; they bound the standard-time period, and the jockey and
  // accuracy runs count back from the last.
  platform::Date first{}, last{};
};

// Keyed by the number of years. A set is built once and shared by the benchmarks of that size, so
// both sides read the same rows.
std::map<int, std::unique_ptr<Installation>> installations;
// Mean seconds per iteration under keys such as "kijun/10"; main pairs the "/1" and "/10" entries
// for its ratios.
std::map<std::string, double> seconds;

// Fills the race and runner tables through two prepared statements inside one transaction; without
// it SQLite would commit each insert on its own. Both tables get data class '7', which the raw
// jockey query filters on.
void Write(platform::Database& db, const gen::World& world) {
  const gen::AreaData& area = world.central;
  db.BeginTrans();
  auto ra = db.Prepare(
      "INSERT INTO レース詳細 (データ区分, 開催年月日, 競馬場コード, 開催回, レース番号, 競走種別コード, 重量種別コード, "
      "競走条件コード最若年条件, 競走条件名称, 距離, トラックコード, 本賞金1, 登録頭数, 出走頭数, 芝馬場状態コード, "
      "ダート馬場状態コード) VALUES ('7',?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  auto se = db.Prepare(
      "INSERT INTO 馬毎レース情報 (データ区分, 開催年月日, 競馬場コード, レース番号, 馬番, 血統登録番号, 騎手コード, "
      "騎手名略称, 確定着順, 走破タイム, 後３ハロンタイム) VALUES ('7',?,?,?,?,?,?,?,?,?,?)");
  for (const gen::Race& race : area.races) {
    // Only finished, regular races of past days are stored, so the runner rows below come from
    // races that have results.
    if (race.state != gen::RaceState::Finished || race.extra || race.today) continue;
    const platform::DbValue date(race.date);
    ra.Bind(1, date).Bind(2, race.course).Bind(3, race.kai).Bind(4, race.number).Bind(5, race.shubetsu);
    ra.Bind(6, race.juryo).Bind(7, race.joken).Bind(8, platform::SjisToUtf8(race.condition)).Bind(9, race.distance);
    ra.Bind(10, race.track).Bind(11, static_cast<std::int64_t>(race.prize[0]) * 100);
    ra.Bind(12, static_cast<int>(race.runners.size())).Bind(13, static_cast<int>(race.runners.size()));
    ra.Bind(14, std::to_string(race.turfGoing)).Bind(15, std::to_string(race.dirtGoing)).Run();
    for (const gen::Runner& r : race.runners) {
      const gen::Person& jockey = area.jockeys[static_cast<std::size_t>(r.jockey)];
      // Turns tenths of a second into minute, seconds and tenths as digits: 945 tenths is 1 minute
      // and 345 tenths, stored as 1345, read as 1:34.5.
      const int soha = r.time / 600 * 1000 + r.time % 600;
      se.Bind(1, date).Bind(2, race.course).Bind(3, race.number).Bind(4, r.number);
      se.Bind(5, area.horses[static_cast<std::size_t>(r.horse)].ketto).Bind(6, jockey.code);
      se.Bind(7, platform::SjisToUtf8(jockey.name.brief)).Bind(8, r.finish).Bind(9, soha).Bind(10, r.last3).Run();
    }
  }
  db.CommitTrans();
}

// Returns the set for this many years, building it on the first request. The globals are pointed
// at it on each call, because benchmarks of different sizes alternate in one process.
Installation& Use(int years) {
  auto& slot = installations[years];
  if (!slot) {
    slot = std::make_unique<Installation>();
    MakeTestInstallation(slot->dir.path(), slot->config, slot->log, slot->dm);
    gen::GeneratorOptions o;
    // A fixed seed makes repeated runs measure the same generated world.
    o.seed = 44;
    // Two race days a week for 52 weeks make 104 a year, so ten years are 1,040 days.
    o.days = 104 * years;
    o.centralCourses = 3;
    o.local = o.banei = o.live = o.variations = false;
    const gen::World world = gen::BuildWorld(o);
    Write(slot->dm->conRace, world);
    // Asks the stored races which courses exist, so the standard times are requested only for
    // combinations that have rows.
    auto q = slot->dm->conRace.Prepare(
        "SELECT DISTINCT 競馬場コード, トラックコード, 距離 FROM レース詳細 ORDER BY 競馬場コード, トラックコード, 距離");
    while (q.Step()) {
      char line[16];
      std::snprintf(line, sizeof line, "%s%02d%04d", q.GetText(0).c_str(), q.GetInt32(1), q.GetInt32(2));
      slot->courseLines.push_back(line);
    }
    slot->first = world.central.raceDays.front();
    slot->last = world.central.raceDays.back();
  }
  Config = slot->config.get();
  ErrorLog = slot->log.get();
  dmdKV = slot->dm.get();
  return *slot;
}

// Goes back 364 days, exactly 52 weeks, to land on the same weekday: Sunday 2 June 2024 gives
// Sunday 4 June 2023.
platform::Date YearBefore(platform::Date d) {
  return platform::Date(std::chrono::sys_days(d) - std::chrono::days(364));
}

// Measures one call on the steady clock, which changes to the system time cannot disturb.
double Time(const std::function<void()>& work) {
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_KijunTime(benchmark::State& state) {
  const int years = static_cast<int>(state.range(0));
  // The set is prepared before the timed loop, so generating ten years of races does not count
  // towards the result.
  Installation& inst = Use(years);
  std::size_t lines = 0;
  double total = 0;
  for (auto _ : state) {
    total += Time([&] {
      lines = MakeKijunTimeLines(
                  inst.dm->conRace, inst.first, inst.last, {}, inst.courseLines, {}, [](int) {},
                  [&](const std::string&, const std::exception& e) { state.SkipWithError(e.what()); })
                  .size();
    });
  }
  // With one iteration registered this is that run's time; with more it is their mean.
  seconds["kijun/" + std::to_string(years)] = total / static_cast<double>(state.iterations());
  state.counters["course lines"] = static_cast<double>(lines);
}

// The raw side of the standard times: the period's first-five rows of the join read once.
void BM_KijunRawScan(benchmark::State& state) {
  const int years = static_cast<int>(state.range(0));
  Installation& inst = Use(years);
  // The raw query runs on the connection the model uses, so both sides see the same database and
  // connection settings.
  sqlite3* db = inst.dm->conRace.Handle();
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT r.競馬場コード, r.トラックコード, r.距離, r.開催年月日, u.走破タイム FROM レース詳細 r "
                     "JOIN 馬毎レース情報 u ON u.開催年月日 = r.開催年月日 AND u.競馬場コード = r.競馬場コード AND "
                     "u.レース番号 = r.レース番号 WHERE r.開催年月日 BETWEEN ?1 AND ?2 AND u.確定着順 BETWEEN 1 AND 5",
                     -1, &stmt, nullptr);
  // These strings must outlive the stepping: SQLITE_STATIC below makes SQLite keep the pointers
  // without copying the text.
  const std::string from = platform::FormatDbDate(inst.first), to = platform::FormatDbDate(inst.last);
  sqlite3_bind_text(stmt, 1, from.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_text(stmt, 2, to.c_str(), -1, SQLITE_STATIC);
  double total = 0;
  for (auto _ : state) {
    total += Time([&] {
      // Summing the time and the date's byte length forces both columns to be fetched, and
      // DoNotOptimize keeps the sum from being dropped.
      std::int64_t sink = 0;
      while (sqlite3_step(stmt) == SQLITE_ROW) sink += sqlite3_column_int(stmt, 4) + sqlite3_column_bytes(stmt, 3);
      // Rewinds the query but keeps its bound dates, so a further iteration scans the same period
      // again.
      sqlite3_reset(stmt);
      benchmark::DoNotOptimize(sink);
    });
  }
  sqlite3_finalize(stmt);
  seconds["kijunraw/" + std::to_string(years)] = total / static_cast<double>(state.iterations());
}

// The jockey files of the last year's race days (past use).
void BM_KisyuSeiseki(benchmark::State& state) {
  const int years = static_cast<int>(state.range(0));
  Installation& inst = Use(years);
  int files = 0;
  double total = 0;
  for (auto _ : state) {
    total += Time([&] {
      // Covers the last year whatever the size of the set, so ten years against one shows how the
      // cost grows with the stored history, not with the number of days handled.
      files = MakeKisyuSeiseki(inst.dm->conRace, inst.dir.path(), TKisyuSeisekiMode::Kako, YearBefore(inst.last),
                               inst.last, [&](const std::string&, const std::exception& e) {
                                 state.SkipWithError(e.what());
                               });
    });
  }
  seconds["kisyu/" + std::to_string(years)] = total / static_cast<double>(state.iterations());
  state.counters["files"] = files;
}

// The raw side: per race day one grouped query over its window for every jockey at once.
void BM_KisyuRaw(benchmark::State& state) {
  const int years = static_cast<int>(state.range(0));
  Installation& inst = Use(years);
  // The race days are fetched outside the timing; the raw side measures just the grouped queries.
  const std::vector<platform::Date> days = GetKaisaiDates(inst.dm->conRace, YearBefore(inst.last), inst.last);
  sqlite3* db = inst.dm->conRace.Handle();
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT 騎手コード, 騎手名略称, SUM(確定着順), COUNT(*) FROM 馬毎レース情報 WHERE データ区分 = '7' "
                     "AND 確定着順 >= 1 AND 開催年月日 BETWEEN ?1 AND ?2 AND 騎手コード IN (SELECT 騎手コード FROM "
                     "馬毎レース情報 WHERE 開催年月日 = ?2) GROUP BY 騎手コード, 騎手名略称",
                     -1, &stmt, nullptr);
  double total = 0;
  for (auto _ : state) {
    total += Time([&] {
      std::int64_t sink = 0;
      for (const platform::Date day : days) {
        // Takes the window from the statistics' own function, so the day ranges are not worked out
        // a second time here.
        const auto [from, to] = KisyuSeisekiWindow(TKisyuSeisekiMode::Kako, day);
        const std::string f = platform::FormatDbDate(from), t = platform::FormatDbDate(to);
        // SQLITE_TRANSIENT makes SQLite copy the text, as these strings last for one pass of the
        // loop while the statement lives on.
        sqlite3_bind_text(stmt, 1, f.c_str(), -1, SQLITE_TRANSIENT);
        // The second parameter serves twice in the query: as the end of the window and as the day
        // whose jockeys are selected.
        sqlite3_bind_text(stmt, 2, t.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) sink += sqlite3_column_int(stmt, 2) + sqlite3_column_int(stmt, 3);
        // Needed before the next day's dates can be bound; SQLite refuses to bind to a statement
        // that has been stepped and not reset.
        sqlite3_reset(stmt);
      }
      benchmark::DoNotOptimize(sink);
    });
  }
  sqlite3_finalize(stmt);
  seconds["kisyuraw/" + std::to_string(years)] = total / static_cast<double>(state.iterations());
}

// The accuracy search over the last year (every race, any condition).
void BM_SeidoSearch(benchmark::State& state) {
  const int years = static_cast<int>(state.range(0));
  Installation& inst = Use(years);
  std::size_t races = 0;
  for (auto _ : state) {
    // Only the dates are set and the other conditions keep their defaults. The time is reported by
    // the library alone, so main prints no ratio for this search.
    TSeidoSearch s;
    s.From = YearBefore(inst.last);
    s.To = inst.last;
    races = SearchSeidoRaces(inst.dm->conRace, s).size();
  }
  state.counters["races"] = static_cast<double>(races);
}

// Reads the process's peak resident memory from the Linux status file. After the label is cut off,
// stol skips the blanks and stops at the unit, so "VmHWM:  5120 kB" gives 5120. Returns 0 if the
// file or the line is absent.
long PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

}  // namespace

// One iteration each, as a single pass over ten years is already long enough to time.
BENCHMARK(BM_KijunRawScan)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KijunTime)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KisyuRaw)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KisyuSeiseki)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SeidoSearch)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  // Must stand before the benchmarks run, so that a dialog raised during them is handled by script
  // and does not wait for a user.
  platform::ScopedScriptedDialogs scripted;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const char* kind : {"kijun", "kijunraw", "kisyu", "kisyuraw"}) {
    const std::string one = std::string(kind) + "/1", ten = std::string(kind) + "/10";
    // A benchmark filter on the command line can leave out a size; the ratio is printed only when
    // both were run. Using count avoids inserting a zero entry.
    if (seconds.count(one) && seconds.count(ten)) {
      std::printf("%s: 1y %.3f s, 10y %.3f s, t(10y)/t(1y) %.2f\n", kind, seconds[one], seconds[ten],
                  seconds[ten] / seconds[one]);
    }
  }
  // This is the peak of the whole process, including the generation of the sets.
  std::printf("peak memory %ld KiB\n", PeakKiB());
  // Destroys the sets inside main, not during static destruction, then clears the globals that
  // pointed into them.
  installations.clear();
  dmdKV = nullptr;
  ErrorLog = nullptr;
  Config = nullptr;
  return 0;
}
