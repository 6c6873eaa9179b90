// The simulation engine over a generated central period: 馬連 box of the first three favourites
// (popularity 1 to 3 in the first two slots), 100 yen, 計のみ; once as the engine alone and once
// with the 集計 tab's collection, as the window runs it. Reported: races per second, seconds per
// run and peak memory (max RSS).
//
//   FENLOW_SIM_BENCH_DAYS  race days of the set (default 96, one year of three meetings a day)
//   FENLOW_SIM_BENCH_DIR   folder for the set (kept between runs)

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/DatabaseSchema.h"
#include "core/UnitDBUtility.h"
#include "import/ClassTablesJV.h"
#include "platform/AtomicFile.h"
#include "simulation/ClassSimulationRun.h"
#include "tools/Generator.h"

namespace {

namespace fs = std::filesystem;

struct Installation {
  std::unique_ptr<TConfig> config;
  std::unique_ptr<TErrorLog> log;
  std::unique_ptr<TdmdKV> dm;
};

void ImportFolder(TTablesCommon& store, const fs::path& root, bool breeding) {
  std::vector<fs::path> files;
  for (const auto& kind : fs::directory_iterator(root / "stored")) {
    if ((kind.path().filename() == "BLDN") != breeding) continue;
    for (const auto& file : fs::directory_iterator(kind.path())) files.push_back(file.path());
  }
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  for (const fs::path& path : files) {
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes) || bytes.size() < 2) continue;
    const std::string kind = bytes.substr(0, 2);
    if (store.OpenTables(kind) != kTablesOk) continue;
    for (std::size_t start = 0; start < bytes.size();) {
      std::size_t end = bytes.find("\r\n", start);
      end = end == std::string::npos ? bytes.size() : end + 2;
      if (store.ReflectRecord(std::string_view(bytes).substr(start, end - start)) == kTablesNotHandled) break;
      start = end;
    }
    store.CloseTables(kind, true);
  }
}

Installation& Setup() {
  static Installation in = [] {
    Installation i;
    const char* days = std::getenv("FENLOW_SIM_BENCH_DAYS");
    const int dayCount = days != nullptr ? std::atoi(days) : 96;
    const char* dirEnv = std::getenv("FENLOW_SIM_BENCH_DIR");
    const fs::path dir = fs::absolute(dirEnv != nullptr ? fs::path(dirEnv) : fs::path("bench-data") / ("sim-" + std::to_string(dayCount)));
    const fs::path program = dir / "program";
    const bool fresh = !fs::exists(dir / "ready");
    if (fresh) {
      fs::remove_all(dir);
      fs::create_directories(program / "Log");
      gen::GeneratorOptions o;
      o.root = dir / "links";
      o.seed = 11;
      o.days = dayCount;
      o.centralCourses = 3;
      o.local = false;
      o.live = false;
      o.variations = false;
      gen::Generator(o).Run();
    }
    i.config = std::make_unique<TConfig>(program, program / "user");
    Config = i.config.get();
    i.log = std::make_unique<TErrorLog>(program);
    i.log->SetShowDialog(0);
    ErrorLog = i.log.get();
    i.dm = std::make_unique<TdmdKV>();
    dmdKV = i.dm.get();
    const auto db = [&](const std::string& name) { return fs::path(Config->DatabaseDir + name); };
    const std::pair<DatabaseKind, std::string> files[] = {{DatabaseKind::Horse, Config->HorseDbFile},
                                                          {DatabaseKind::Race, Config->RaceDbFile},
                                                          {DatabaseKind::Master, Config->MasterDbFile},
                                                          {DatabaseKind::Code, Config->CodeDbFile}};
    for (const auto& [kind, name] : files)
      if (!fs::exists(db(name))) CreateDatabaseFile(db(name), kind);
    i.dm->conHorse.Open(db(Config->HorseDbFile));
    i.dm->conRace.Open(db(Config->RaceDbFile));
    i.dm->conSokuhoRace.Open(db(Config->RaceDbFile));
    i.dm->conMaster.Open(db(Config->MasterDbFile));
    i.dm->conCode.Open(db(Config->CodeDbFile));
    if (fresh) {
      const fs::path root = gen::Generator::CentralRoot(dir / "links");
      {
        TJVTables store;
        ImportFolder(store, root, true);
      }
      TJVTables store;
      store.SetKeitoInfo();
      ImportFolder(store, root, false);
      platform::WriteFileAtomically(dir / "ready", "1");
    }
    return i;
  }();
  return in;
}

// `statistics`: the 集計 tab collects the run (a no-op collector here), as in the window, so
// that every load of a race is made.
void RunUmarenBox(benchmark::State& state, bool statistics) {
  Setup();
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
  double seconds = 0;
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
    benchmark::DoNotOptimize(run.RunFigures().Payout);
    benchmark::DoNotOptimize(collected);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["races"] = races;
  state.counters["simulated"] = simulated;
  state.counters["bets"] = bets;
  state.counters["races_per_s"] = races / seconds;
  state.counters["seconds"] = seconds;
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

void BM_SimulationUmarenBox(benchmark::State& state) { RunUmarenBox(state, false); }
void BM_SimulationUmarenBoxShukei(benchmark::State& state) { RunUmarenBox(state, true); }

BENCHMARK(BM_SimulationUmarenBox)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SimulationUmarenBoxShukei)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
