// The race switch of the race card, headless: from a click on a race (the screen settings kept,
// then RaceChange) to the filled views, for every race of a generated central set, in the real
// window. Reported: the median and 99th percentile of one switch (goal: under 30 ms and 60 ms).
//
// The raw side does the same work with the least code: the same race-model loads, then the
// same texts written into plain vectors of strings instead of the window's grids; the ratio
// window / raw shows what the window adds.
//
//   FENLOW_DENMA_BENCH_DIR  folder for the set and its databases (kept between runs; default
//                           bench-data/denma-<days> under the working folder)
//   FENLOW_DENMA_BENCH_DAYS race days of the set (default 96, one year of three meetings a day)

#include <benchmark/benchmark.h>

#include <QApplication>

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
#include "core/UnitGeneral.h"
#include "import/ClassTablesJV.h"
#include "platform/AtomicFile.h"
#include "race/ClassRace.h"
#include "racecard/FormDenma.h"
#include "racecard/UnitDenma.h"
#include "tools/Generator.h"

namespace {

namespace fs = std::filesystem;

struct RaceKey {
  platform::Date date;
  std::string course;
  int number;
};

struct Installation {
  std::unique_ptr<TConfig> config;
  std::unique_ptr<TErrorLog> log;
  std::unique_ptr<TdmdKV> dm;
  std::vector<RaceKey> races;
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
    const char* dirEnv = std::getenv("FENLOW_DENMA_BENCH_DIR");
    const char* daysEnv = std::getenv("FENLOW_DENMA_BENCH_DAYS");
    const int days = daysEnv != nullptr ? std::atoi(daysEnv) : 96;
    const fs::path dir =
        fs::absolute(dirEnv != nullptr ? fs::path(dirEnv) : fs::path("bench-data") / ("denma-" + std::to_string(days)));
    const fs::path program = dir / "program";
    const bool fresh = !fs::exists(dir / "ready");
    if (fresh) {
      fs::remove_all(dir);
      fs::create_directories(program / "Log");
      gen::GeneratorOptions o;
      o.root = dir / "links";
      o.seed = 11;
      o.days = days;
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
    platform::DbStatement keys = i.dm->conRace.Prepare(
        "SELECT 開催年月日, 競馬場コード, レース番号 FROM レース詳細 ORDER BY 開催年月日, 競馬場コード, レース番号");
    while (keys.Step()) {
      i.races.push_back({*keys.GetValue(0).AsDate(), keys.GetValue(1).AsText(), static_cast<int>(keys.GetValue(2).AsInt64())});
    }
    // The switch the user sees: live data and odds are not fetched from a link here.
    Config->AutoSokuhoDataGet = false;
    Config->AutoSokuhoOddsGet = false;
    return i;
  }();
  return in;
}

void Report(benchmark::State& state, std::vector<double>& ms) {
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return;
  state.counters["races"] = static_cast<double>(ms.size());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

template <typename Switch>
void Measure(benchmark::State& state, Switch one) {
  Installation& in = Setup();
  std::vector<double> ms;
  for (auto _ : state) {
    ms.clear();
    for (const RaceKey& k : in.races) {
      const auto t0 = std::chrono::steady_clock::now();
      one(k);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
  }
  Report(state, ms);
}

void BM_DenmaRaceSwitch(benchmark::State& state) {
  Setup();
  TfrmDenma form;
  form.Race = std::make_unique<TRace>(0, 0);
  form.resize(1500, 900);
  form.show();
  Measure(state, [&](const RaceKey& k) {
    form.SaveScreenSettings();
    form.RaceChange(k.course, k.number, k.date);
    QCoreApplication::processEvents();  // the views repaint from their stores
  });
}

// The same loads, the same texts into plain cells.
void BM_DenmaRaceSwitchRaw(benchmark::State& state) {
  Setup();
  TRace race(0, 0);
  std::vector<std::vector<std::string>> card, zenso, fmf;
  Measure(state, [&](const RaceKey& k) {
    race.SetRace(k.course, static_cast<std::uint8_t>(k.number), k.date);
    race.LoadRaceInfo();
    race.LoadDenma();
    race.LoadKakoSeiseki(5);
    race.LoadSokuhoTenkoBaba();
    race.LoadSokuhoUma();
    race.LoadBakenOddsJRA(1);
    race.LoadUmaInfoJRA();
    race.LoadHanshokuInfo();
    race.LoadMiningTime();
    race.LoadMiningTaisen();
    race.LoadGaibuSisu();
    race.LoadSisuFWS();
    race.LoadOddsJRA();
    const int n = race.EntryCount();
    card.assign(static_cast<std::size_t>(n + 1), std::vector<std::string>(22));
    zenso.assign(static_cast<std::size_t>(n + 1), std::vector<std::string>(5));
    fmf.assign(static_cast<std::size_t>(n + 1), std::vector<std::string>(9));
    for (int h = 1; h <= n; ++h) {
      const _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
      auto& c = card[static_cast<std::size_t>(h)];
      c[1] = std::to_string(m.Wakuban);
      c[2] = std::to_string(h);
      c[8] = m.Bamei;
      c[9] = m.SeireiText;
      c[10] = m.KishuName;
      c[11] = FutanText(m.Futan);
      c[12] = m.ChokyoshiName;
      c[13] = std::to_string(m.Bataiju);
      c[14] = m.ZogenText;
      c[15] = std::to_string(m.Ninki);
      c[16] = OddsText(race.OddsTansho(h).Odds);
      c[17] = OddsText(race.OddsFukusho(h).Odds);
      c[18] = m.HahaName;
      c[19] = m.SeisanshaName;
      c[20] = m.SeisanshaCode;
      for (std::size_t r = 0; r < 5 && r < m.Kako.size(); ++r) zenso[static_cast<std::size_t>(h)][r] = ZensoText(m.Kako[r]);
      auto& f = fmf[static_cast<std::size_t>(h)];
      f[0] = std::to_string(m.Chakujun);
      f[1] = m.ChichiName;
      f[2] = std::to_string(m.ChichiSeinen);
      f[3] = CountryToName(m.ChichiSanchi);
      f[4] = m.KeitoName;
      f[5] = m.HahaChichiName;
      f[6] = std::to_string(m.HahaChichiSeinen);
      f[7] = CountryToName(m.HahaChichiSanchi);
      f[8] = m.BoKeitoName;
    }
    benchmark::DoNotOptimize(card.data());
    benchmark::DoNotOptimize(zenso.data());
    benchmark::DoNotOptimize(fmf.data());
  });
}

BENCHMARK(BM_DenmaRaceSwitch)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenmaRaceSwitchRaw)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
