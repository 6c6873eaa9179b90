// Loading every race of a generated central set as the race card does: header, entries, past
// runs (5 per runner), horses, sires and dam-sires, all odds and both mining types. One
// benchmark iteration loads every race once; reported: races per second and the median and
// 99th percentile of one race's load.
//
// The raw side reads the same rows with the least code: prepared statements for the race row,
// its runners, each runner's five newest earlier runs with their race rows (joined), the horse
// row and the two breeding rows; it does no file reading, so it is compared with the model's
// database part (BM_RaceLoadDb) as raw / model.
//
//   FENLOW_RACE_BENCH_DIR  folder for the set and its databases (kept between runs; default
//                          bench-data/race-load under the working folder)
//   FENLOW_RACE_BENCH_DAYS race days of the set (default 96, one year of three meetings a day)

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/BenchCentralSet.h"
#include "race/ClassRace.h"

namespace {

bench::CentralSet& Set() { return bench::TheCentralSet("FENLOW_RACE_BENCH", "race-load"); }

// The races per second of a pass over the set.
void ReportRate(benchmark::State& state, const bench::CentralSet& set, double seconds) {
  if (!set.races.empty()) state.counters["races_per_s"] = static_cast<double>(set.races.size()) / seconds;
}

void LoadRaces(benchmark::State& state, bool withFiles) {
  const bench::CentralSet& set = Set();
  TRace race(0, 0);
  const double seconds = bench::TimeEachRace(state, set, [&](const bench::RaceKey& k) {
    race.SetRaceReset(k.course, static_cast<std::uint8_t>(k.number), k.date, 1);
    int status = race.LoadRaceInfo();
    status |= race.LoadDenma();
    status |= race.LoadKakoSeiseki(5);
    status |= race.LoadUmaInfoJRA();
    status |= race.LoadHanshokuInfo();
    if (withFiles) {
      race.LoadOddsJRA();
      race.LoadMiningTime();
      race.LoadMiningTaisen();
    }
    // Index rankings and index files join here once they are in the model.
    benchmark::DoNotOptimize(status);
  });
  ReportRate(state, set, seconds);
}

void BM_RaceLoad(benchmark::State& state) { LoadRaces(state, true); }
void BM_RaceLoadDb(benchmark::State& state) { LoadRaces(state, false); }

void BM_RaceLoadRaw(benchmark::State& state) {
  bench::CentralSet& set = Set();
  platform::Database& race = set.dm->conRace;
  platform::Database& horse = set.dm->conHorse;
  platform::DbStatement header = race.Prepare("SELECT * FROM レース詳細 WHERE 開催年月日=? AND 競馬場コード=? AND レース番号=?");
  platform::DbStatement runners = race.Prepare(
      "SELECT 血統登録番号, * FROM 馬毎レース情報 WHERE 開催年月日=? AND 競馬場コード=? AND レース番号=? ORDER BY 馬番");
  platform::DbStatement past = race.Prepare(
      "SELECT s.*, r.* FROM 馬毎レース情報 s JOIN レース詳細 r ON r.開催年月日=s.開催年月日 AND r.競馬場コード=s.競馬場コード "
      "AND r.レース番号=s.レース番号 WHERE s.血統登録番号=? AND s.開催年月日<? AND s.データ区分 IN ('7','A','B') "
      "ORDER BY s.開催年月日 DESC LIMIT 5");
  platform::DbStatement um = horse.Prepare("SELECT 繁殖登録番号父, 繁殖登録番号母父, * FROM UM WHERE 血統登録番号=?");
  platform::DbStatement hn = horse.Prepare("SELECT * FROM HN WHERE 繁殖登録番号=?");
  std::int64_t columns = 0;
  const double seconds = bench::TimeEachRace(state, set, [&](const bench::RaceKey& k) {
    const platform::DbValue date(k.date);
    header.Reset();
    header.Bind(1, date);
    header.Bind(2, k.course);
    header.Bind(3, k.number);
    while (header.Step()) columns += header.GetValue(0).AsText().size();
    runners.Reset();
    runners.Bind(1, date);
    runners.Bind(2, k.course);
    runners.Bind(3, k.number);
    while (runners.Step()) {
      const std::int64_t ketto = runners.GetValue(0).AsInt64();
      past.Reset();
      past.Bind(1, ketto);
      past.Bind(2, date);
      while (past.Step()) columns += past.GetValue(0).AsText().size();
      um.Reset();
      um.Bind(1, ketto);
      if (um.Step()) {
        const std::int64_t sire = um.GetValue(0).AsInt64();
        const std::int64_t damSire = um.GetValue(1).AsInt64();
        for (const std::int64_t b : {sire, damSire}) {
          hn.Reset();
          hn.Bind(1, b);
          while (hn.Step()) columns += hn.GetValue(0).AsText().size();
        }
      }
    }
  });
  benchmark::DoNotOptimize(columns);
  ReportRate(state, set, seconds);
}

BENCHMARK(BM_RaceLoad)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RaceLoadDb)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RaceLoadRaw)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
