// The aggregation of results over generated central sets of 1 (and with FENLOW_SHUKEI_BENCH_TEN
// set, 10) years, in all three methods, against one SQLite scan of the same joined rows (the
// raw side: the join with the aggregation's page cache, every column read as its type, nothing
// else; once in the order SQLite finds them, which is all a count needs, and once sorted in the
// aggregation's order). Prints seconds per method, runner rows per second, peak memory,
// t(10 y) / t(1 y) and the ratios to both scans.
//
//   FENLOW_SHUKEI_BENCH_TEN=1  adds the ten-year set and the growth ratio
//   FENLOW_SHUKEI_BENCH_DIR    folder of the sets, one subfolder a length ("1y", "10y"), kept
//                              between runs (default bench-data/shukei under the working folder)

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "platform/ScriptedDialogService.h"
#include "statistics/ClassShukeiAll.h"
#include "statistics/UnitShukeiRun.h"
#include "tests/statistics/ShukeiWorldDb.h"
#include "tests/support/TestInstallation.h"
#include "bench/BenchStatistics.h"
#include "tools/GeneratorWorld.h"

namespace {

// A program folder with the set's databases, written the first time and kept.
struct KeptInstallation {
  std::unique_ptr<TConfig> config;
  std::unique_ptr<TErrorLog> log;
  std::unique_ptr<TdmdKV> dm;
};

std::map<int, std::unique_ptr<KeptInstallation>> installations;
std::map<std::string, double> seconds;  // "shukei/<years>/<method>", "raw/<years>"

KeptInstallation& Use(int years) {
  namespace fs = std::filesystem;
  auto& slot = installations[years];
  if (!slot) {
    slot = std::make_unique<KeptInstallation>();
    const char* dirVar = std::getenv("FENLOW_SHUKEI_BENCH_DIR");
    const fs::path dir =
        fs::absolute(dirVar != nullptr ? fs::path(dirVar) : fs::path("bench-data") / "shukei") / (std::to_string(years) + "y");
    const bool fresh = !fs::exists(dir / "ready");
    if (fresh) fs::remove_all(dir);
    MakeTestInstallation(dir, slot->config, slot->log, slot->dm);
    if (fresh) {
      gen::GeneratorOptions o;
      o.seed = 11;
      o.days = 104 * years;  // two race days a week
      o.centralCourses = 3;
      o.local = o.banei = o.live = o.variations = false;
      const gen::World world = gen::BuildWorld(o);
      shukei_world::Write(slot->dm->conRace, slot->dm->conHorse, world);
      std::ofstream(dir / "ready") << "written\n";
    }
  }
  Config = slot->config.get();
  ErrorLog = slot->log.get();
  dmdKV = slot->dm.get();
  return *slot;
}

void BM_Shukei(benchmark::State& state) {
  const int years = static_cast<int>(state.range(0));
  const int method = static_cast<int>(state.range(1));
  Use(years);
  QuietProgress progress;
  TShukeiAll shukei;
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (shukei.Run(WholeSetCondition(method), progress) != TShukeiAll::kDone) state.SkipWithError("run failed");
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double each = total / static_cast<double>(state.iterations());
  seconds["shukei/" + std::to_string(years) + "/" + std::to_string(method)] = each;
  state.counters["rows"] = shukei.RowCount();
  state.counters["rows/s"] = shukei.RowCount() / each;
}

// The raw side: the same joined rows, unsorted or in the aggregation's order (range 1), each
// column read once as its type (the date, course and going codes and the name as text, the rest
// as integers).
void BM_RawScan(benchmark::State& state) {
  const int years = static_cast<int>(state.range(0));
  const bool sorted = state.range(1) != 0;
  KeptInstallation& inst = Use(years);
  std::string sql = TShukeiRunnerQuery::ScanSql(TShukeiRunnerQuery::Area::Central);
  if (!sorted) sql = sql.substr(0, sql.rfind("ORDER BY"));
  sqlite3* db = nullptr;
  sqlite3_open_v2((inst.config->DatabaseDir + inst.config->RaceDbFile).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_exec(db, ("PRAGMA cache_size = " + std::to_string(TShukeiRunnerQuery::kScanCacheSize)).c_str(), nullptr,
               nullptr, nullptr);
  sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  sqlite3_bind_text(stmt, 1, "1990-01-01", -1, SQLITE_STATIC);
  sqlite3_bind_text(stmt, 2, "2030-01-01", -1, SQLITE_STATIC);
  double total = 0;
  std::int64_t rows = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    rows = 0;
    std::int64_t sink = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      ++rows;
      for (int c : {0, 1, 6, 7, 12}) sink += sqlite3_column_bytes(stmt, c);
      for (int c : {2, 3, 4, 5, 8, 9, 10, 11}) sink += sqlite3_column_int(stmt, c);
    }
    sqlite3_reset(stmt);
    benchmark::DoNotOptimize(sink);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  const double each = total / static_cast<double>(state.iterations());
  seconds[(sorted ? "sorted/" : "raw/") + std::to_string(years)] = each;
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["rows/s"] = rows / each;
}

long PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ScopedScriptedDialogs scripted;  // a box the run would show is answered, not waited for
  // One year by default; FENLOW_SHUKEI_BENCH_TEN=1 adds ten years and the growth ratio.
  const std::vector<long> years = std::getenv("FENLOW_SHUKEI_BENCH_TEN") != nullptr ? std::vector<long>{1, 10}
                                                                                     : std::vector<long>{1};
  benchmark::RegisterBenchmark("BM_RawScan", BM_RawScan)
      ->ArgsProduct({years, {0, 1}})
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("BM_Shukei", BM_Shukei)
      ->ArgsProduct({years, {0, 1, 2}})
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int m = 0; m <= 2; ++m) {
    const std::string one = "shukei/1/" + std::to_string(m), ten = "shukei/10/" + std::to_string(m);
    if (seconds.count(one) && seconds.count("raw/1") && !seconds.count(ten)) {
      std::printf("method %d: 1y %.3f s, 1y / raw scan %.2f, / sorted scan %.2f\n", m, seconds[one],
                  seconds[one] / seconds["raw/1"], seconds[one] / seconds["sorted/1"]);
    }
    if (seconds.count(one) && seconds.count(ten) && seconds.count("raw/10")) {
      std::printf("method %d: 1y %.3f s, 10y %.3f s, t(10y)/t(1y) %.2f, 10y / raw scan %.2f, / sorted scan %.2f\n", m,
                  seconds[one], seconds[ten], seconds[ten] / seconds[one], seconds[ten] / seconds["raw/10"],
                  seconds[ten] / seconds["sorted/10"]);
    }
  }
  std::printf("peak memory %ld KiB\n", PeakKiB());
  installations.clear();
  dmdKV = nullptr;
  ErrorLog = nullptr;
  Config = nullptr;
  return 0;
}
