// The custom-index export over a generated central period (every race, blood index alone, the
// summary-index and TARGET day files written) against its raw side: the race loads the run needs
// (header, runners, lineage) for the same races, nothing else. Reported: races, seconds, the
// loads' share and peak memory (max RSS). Compare FENLOW_SISU_BENCH_DAYS=96 (one year) with 960.
//
//   FENLOW_SISU_BENCH_DAYS  race days of the set (default 96, one year of three meetings a day)
//   FENLOW_SISU_BENCH_DIR   folder for the set (kept between runs)

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

#include "bench/BenchCentralSet.h"
#include "indices/ClassSisuExport.h"

namespace {

const platform::Date kFirst{std::chrono::year{1986}, std::chrono::month{1}, std::chrono::day{1}};
const platform::Date kLast{std::chrono::year{2100}, std::chrono::month{12}, std::chrono::day{31}};

void Report(benchmark::State& state, int races, double seconds) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["races"] = races;
  state.counters["seconds"] = seconds;
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_SisuExport(benchmark::State& state) {
  const bench::CentralSet& set = bench::TheCentralSet("FENLOW_SISU_BENCH", "sisu");
  TExportJoken joken;
  joken.Rec.ExpJokenJRAFlagIndex = 0;
  joken.Rec.ExpJokenKeisuF = "40";
  joken.Rec.ExpJokenKeisuMF = "20";
  joken.Rec.ExpJokenRatioKettoSisu = "100";
  joken.Rec.ExpJokenDestTGT = true;
  double seconds = 0;
  int races = 0;
  for (auto _ : state) {
    TSisuExport run(Config->ProgramDir);
    run.Joken = joken.Rec;
    run.OnStart = [&](int n) { races = n; };
    const auto t0 = std::chrono::steady_clock::now();
    if (run.Run(kFirst, kLast) != TSisuExport::kDone) state.SkipWithError("run failed");
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["loads_s"] = std::chrono::duration<double>(run.StageTimes()[2] + run.StageTimes()[3] +
                                                              run.StageTimes()[4]).count();
  }
  Report(state, races, seconds);
  benchmark::DoNotOptimize(set.races.size());
}

// The raw side: the three loads of every race, as a careful engineer would call them.
void BM_SisuExportRaceLoadsAlone(benchmark::State& state) {
  const bench::CentralSet& set = bench::TheCentralSet("FENLOW_SISU_BENCH", "sisu");
  double seconds = 0;
  for (auto _ : state) {
    TRace race(1, 0);
    const auto t0 = std::chrono::steady_clock::now();
    for (const bench::RaceKey& k : set.races) {
      race.SetRaceReset(k.course, static_cast<std::uint8_t>(k.number), k.date, 0);
      if (race.LoadRaceInfo() != 0 || race.LoadDenmaLite() != 0) state.SkipWithError("load failed");
      race.LoadUmaInfoJRA();
      benchmark::DoNotOptimize(race.Member[1].ChichiHanshoku);
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  Report(state, static_cast<int>(set.races.size()), seconds);
}

}  // namespace

BENCHMARK(BM_SisuExport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_SisuExportRaceLoadsAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_MAIN();
