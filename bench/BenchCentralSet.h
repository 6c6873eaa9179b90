#pragma once
// A generated central set installed as a program folder with its databases, made once and kept
// between runs: the benchmarks of the race load, the race card and the simulation stand on it.
// As a user's installation after 自動集計保存, it holds the aggregation files of all three
// methods made from the set itself, and the index day files of every kind the generator writes.
//
//   <prefix>_DIR   folder of the set (default bench-data/<name>-<days> under the working folder)
//   <prefix>_DAYS  race days of the set (default 96: one year of three meetings a day)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "import/ClassTablesJV.h"
#include "platform/AtomicFile.h"
#include "platform/DataLink.h"
#include "platform/PlatformIni.h"
#include "platform/ProgramFolder.h"
#include "bench/BenchStatistics.h"
#include "statistics/ClassShukeiAll.h"
#include "tests/support/ImportStored.h"
#include "tests/support/TestInstallation.h"
#include "tools/Generator.h"

namespace bench {

struct RaceKey {
  platform::Date date;
  std::string course;
  int number;
};

struct CentralSet {
  std::filesystem::path dir;
  std::unique_ptr<TConfig> config;
  std::unique_ptr<TErrorLog> log;
  std::unique_ptr<TdmdKV> dm;
  std::vector<RaceKey> races;  // every race of the set in date, course and number order
};

// The central aggregation files of the three methods over the whole set, as the aggregation
// window saves them.
inline void WriteShukeiFiles() {
  QuietProgress progress;
  std::filesystem::create_directories(ShukeiKettoFile(*Config, "JRA", "F", 0).parent_path());
  for (int method = 0; method <= 2; ++method) {
    TShukeiAll shukei;
    shukei.Run(WholeSetCondition(method), progress);
    SaveShukeiKetto(ShukeiKettoFile(*Config, "JRA", "F", method), shukei.KettoF());
    SaveShukeiKetto(ShukeiKettoFile(*Config, "JRA", "MF", method), shukei.KettoMF());
    SaveShukeiKeito(ShukeiKeitoFile(*Config, true, method), shukei.KeitoF());
  }
}

// Opens the set (generating and importing it the first time) and sets the globals `Config`,
// `ErrorLog` and `dmdKV` to it.
inline void OpenCentralSet(CentralSet& set, const std::string& prefix, const std::string& name) {
  namespace fs = std::filesystem;
  const char* dirVar = std::getenv((prefix + "_DIR").c_str());
  const char* daysVar = std::getenv((prefix + "_DAYS").c_str());
  const int days = daysVar != nullptr ? std::atoi(daysVar) : 96;
  set.dir = fs::absolute(dirVar != nullptr ? fs::path(dirVar) : fs::path("bench-data") / (name + "-" + std::to_string(days)));
  const fs::path program = set.dir / "program";
  const bool fresh = !fs::exists(set.dir / "ready");
  if (fresh) {
    fs::remove_all(set.dir);
    gen::GeneratorOptions o;
    o.root = set.dir / "links";
    o.seed = 11;
    o.days = days;
    o.centralCourses = 3;
    o.local = false;
    o.live = false;
    o.variations = false;
    o.indexDataDir = program / "Data";
    gen::Generator(o).Run();
  }
  MakeTestInstallation(program, set.config, set.log, set.dm);
  if (fresh) {
    const fs::path root = gen::Generator::CentralRoot(set.dir / "links");
    {
      TJVTables store;
      stored_import::ImportFolder(store, root, true);
    }
    TJVTables store;
    store.SetKeitoInfo();
    stored_import::ImportFolder(store, root, false);
    platform::WriteFileAtomically(set.dir / "ready", "1");
  }
  if (!fs::exists(set.dir / "shukei-ready")) {
    WriteShukeiFiles();
    platform::WriteFileAtomically(set.dir / "shukei-ready", "1");
  }
  platform::DbStatement keys = set.dm->conRace.Prepare(
      "SELECT 開催年月日, 競馬場コード, レース番号 FROM レース詳細 ORDER BY 開催年月日, 競馬場コード, レース番号");
  while (keys.Step()) {
    set.races.push_back({*keys.GetValue(0).AsDate(), keys.GetValue(1).AsText(), static_cast<int>(keys.GetValue(2).AsInt64())});
  }
}

// The set's data links as the program finds them at start: the program folder's platform.ini
// names the central link's root relative to the folder, as the demo's does, and the link
// counts as installed when the root is there.
inline void PresentDataLinks(const CentralSet& set) {
  const std::filesystem::path program = set.dir / "program";
  platform::WriteFileAtomically(program / platform::PlatformIni::kFileName, "[JVLink]\r\nRoot=../links/jv\r\n");
  platform::SetProgramFolder(program);
  platform::PlatformIni ini(program);
  ini.Load();
  Config->JVLinkInstalled = platform::DataLink::IsInstalled(ini.JVLinkRoot());
}

// The one set of a benchmark program, opened at the first call: every call names the same set.
inline CentralSet& TheCentralSet(const std::string& prefix, const std::string& name) {
  static CentralSet set = [&] {
    CentralSet s;
    OpenCentralSet(s, prefix, name);
    return s;
  }();
  return set;
}

// At most `limit` races of the set spread evenly over it (every race of a smaller set), so that
// a benchmark of one race at a time stays minutes long on a ten-year set.
inline std::vector<RaceKey> SpreadRaces(const CentralSet& set, std::size_t limit) {
  if (limit == 0 || set.races.size() <= limit) return set.races;
  const std::size_t step = (set.races.size() + limit - 1) / limit;
  std::vector<RaceKey> spread;
  for (std::size_t i = 0; i < set.races.size(); i += step) spread.push_back(set.races[i]);
  return spread;
}

// Times `one` on every race of `races`, a pass each iteration of `state`, and reports of the
// last pass the races and the median and 99th percentile of one race's milliseconds. Answers
// the seconds of the last pass.
template <typename One>
double TimeEachRace(benchmark::State& state, const std::vector<RaceKey>& races, One&& one) {
  std::vector<double> ms;
  double seconds = 0;
  for (auto _ : state) {
    ms.clear();
    const auto begin = std::chrono::steady_clock::now();
    for (const RaceKey& k : races) {
      const auto t0 = std::chrono::steady_clock::now();
      one(k);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["races"] = static_cast<double>(ms.size());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  }
  return seconds;
}

// Times `one` on every race of the set (see above).
template <typename One>
double TimeEachRace(benchmark::State& state, const CentralSet& set, One&& one) {
  return TimeEachRace(state, set.races, std::forward<One>(one));
}

}  // namespace bench
