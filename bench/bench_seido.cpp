// The accuracy run over a generated central set (one year by default) with the own index,
// against the race loads it needs alone (header, entries and five past runs per runner, race by
// race). Prints both times and their ratio.
//
//   FENLOW_SEIDO_BENCH_DIR, FENLOW_SEIDO_BENCH_DAYS  the set (see bench/BenchCentralSet.h)

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "bench/BenchCentralSet.h"
#include "indices/UnitMakeSisuJoken.h"
#include "indices/UnitSeidoRun.h"
#include "platform/ScriptedDialogService.h"
#include "race/ClassRace.h"

namespace {

bench::CentralSet& Set() { return bench::TheCentralSet("FENLOW_SEIDO_BENCH", "seido"); }

std::map<std::string, double> seconds;

void BM_LoadsAlone(benchmark::State& state) {
  const bench::CentralSet& set = Set();
  TRace race(1, 1);
  seconds["loads"] = bench::TimeEachRace(state, set, [&](const bench::RaceKey& k) {
    race.SetRaceReset(k.course, static_cast<std::uint8_t>(k.number), k.date, 1);
    int status = race.LoadRaceInfo();
    status |= race.LoadDenma();
    status |= race.LoadKakoSeiseki(5);
    benchmark::DoNotOptimize(status);
  });
}

void BM_AccuracyRun(benchmark::State& state) {
  const bench::CentralSet& set = Set();
  TSeidoSearch search;
  search.From = set.races.front().date;
  search.To = set.races.back().date;
  TSeidoRunJoken joken;
  joken.OwnSlot = 0;
  TSeidoShukei shukei;
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    TRace race(1, 1);
    const std::vector<TSeidoFoundRace> races = SearchSeidoRaces(set.dm->conRace, search);
    const TSeidoRunResult result = CalcSeido(race, races, joken, shukei, [] { return true; });
    if (result.End != TSeidoRunEnd::Done) state.SkipWithError(result.Message.c_str());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  seconds["run"] = total / static_cast<double>(state.iterations());
  state.counters["used races"] = shukei.UsedRaces();
}

}  // namespace

BENCHMARK(BM_LoadsAlone)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AccuracyRun)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  platform::ScopedScriptedDialogs scripted;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (seconds.count("loads") && seconds.count("run")) {
    std::printf("accuracy run %.3f s, loads alone %.3f s, run / loads %.2f\n", seconds["run"], seconds["loads"],
                seconds["run"] / seconds["loads"]);
  }
  return 0;
}
