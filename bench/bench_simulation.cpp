// The simulation engine over a generated central period: 馬連 box of the first three favourites
// (popularity 1 to 3 in the first two slots), 100 yen, 計のみ; once as the engine alone and once
// with the 集計 tab's collection, as the window runs it. Reported: races per second, seconds per
// run and peak memory (max RSS).
//
// Each run is followed in the same iteration by the raw side (bench/RawSimulation.h: one query
// and the odds day files read plainly), which must find the same races, bets and payouts; its
// seconds and the engine's time over it are reported beside the engine's figures.
//
//   FENLOW_SIM_BENCH_DAYS  race days of the set (default 96, one year of three meetings a day)
//   FENLOW_SIM_BENCH_DIR   folder for the set (kept between runs)

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>

#include "bench/BenchCentralSet.h"
#include "bench/RawSimulation.h"
#include "core/ClassConfig.h"
#include "core/DataModuleKV.h"
#include "platform/DatabaseValue.h"
#include "simulation/ClassSimulationRun.h"

namespace {

// `statistics`: the 集計 tab collects the run (a no-op collector here), as in the window, so
// that every load of a race is made.
void RunUmarenBox(benchmark::State& state, bool statistics) {
  const bench::CentralSet& set = bench::TheCentralSet("FENLOW_SIM_BENCH", "sim");
  const std::string raceDb = set.dm->conRace.File().string();
  const std::string jraDir = Config->DatabaseDir + "JRA/";
  const std::string ruleDate = platform::DbValue(Config->WakurenRuleDate).TextValue();
  TSimulationJoken joken;
  _SimJokenRec& j = joken.Joken;
  j.SimJokenBabaJotai1 = j.SimJokenBabaJotai2 = j.SimJokenBabaJotai3 = j.SimJokenBabaJotai4 = true;
  j.SimJokenKakeshikiIndex = 3;  // 馬連
  j.SimJokenUma1TanshoNinki1 = "1", j.SimJokenUma1TanshoNinki2 = "3";
  j.SimJokenUma2TanshoNinki1 = "1", j.SimJokenUma2TanshoNinki2 = "3";
  j.SimJokenHaibunKingaku = "100";
  j.SimJokenShukeiTanniIndex = 0;
  TSimPeriod period{platform::Date{std::chrono::year{1986}, std::chrono::month{1}, std::chrono::day{1}},
                    platform::Date{std::chrono::year{2100}, std::chrono::month{12}, std::chrono::day{31}}};
  platform::Grid grid;
  int races = 0, simulated = 0, bets = 0;
  std::int64_t payout = 0;
  double seconds = 0, rawSeconds = 0;
  for (auto _ : state) {
    TSimulationRun run(j, grid);
    run.Codes = ResolveSimListCodes(j);
    run.Use = ComputeSimUseFlags(j);
    int count = 0;
    run.OnStart = [&](int n) { count = n; };
    int collected = 0;
    if (statistics) run.OnShukeiTaisho = [&](int, int, bool, std::int32_t, std::int32_t) { ++collected; };
    const auto t0 = std::chrono::steady_clock::now();
    const int status = run.Run(period);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (status != TSimulationRun::kFinished) state.SkipWithError("run failed");
    races = count;
    simulated = run.SimulatableRaces();
    bets = run.RunFigures().Points;
    payout = run.RunFigures().Payout;
    benchmark::DoNotOptimize(collected);

    const auto r0 = std::chrono::steady_clock::now();
    const rawsim::Figures raw = rawsim::RawUmarenBox(raceDb, jraDir, ruleDate);
    rawSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - r0).count();
    if (raw.races != races || raw.simulatable != simulated || raw.points != bets ||
        raw.purchase != run.RunFigures().Purchase || raw.payout != payout) {
      state.SkipWithError(("the raw side disagrees: races " + std::to_string(raw.races) + "/" + std::to_string(races) +
                           ", simulated " + std::to_string(raw.simulatable) + "/" + std::to_string(simulated) +
                           ", bets " + std::to_string(raw.points) + "/" + std::to_string(bets) + ", payout " +
                           std::to_string(raw.payout) + "/" + std::to_string(payout))
                              .c_str());
    }
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["races"] = races;
  state.counters["simulated"] = simulated;
  state.counters["bets"] = bets;
  state.counters["races_per_s"] = races / seconds;
  state.counters["seconds"] = seconds;
  state.counters["payout"] = static_cast<double>(payout);
  state.counters["raw_seconds"] = rawSeconds;
  state.counters[statistics ? "with_collection_to_raw" : "engine_to_raw"] = seconds / rawSeconds;
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

void BM_SimulationUmarenBox(benchmark::State& state) { RunUmarenBox(state, false); }
void BM_SimulationUmarenBoxShukei(benchmark::State& state) { RunUmarenBox(state, true); }

BENCHMARK(BM_SimulationUmarenBox)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SimulationUmarenBoxShukei)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
