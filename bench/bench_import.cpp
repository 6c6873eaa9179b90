// A year of central racing (about 3,500 races and 48,000 runners, with the stored odds and
// mining data of every race day) imported through the central link and record store as the
// import window does, against the raw limit of the same work, in the same run:
//
//   import  the link serves the stored files (already downloaded: the copy into its cache is
//           not timed); each record goes to the store in the window's order, committing every
//           Config->CommitKensuJV records and at each file's end; the run ends with the sync of
//           the commit point (SyncToDisk).
//   raw     the least work on the same input (bench/RawImport.h): each stored file read and
//           cut into records by plain code; the very rows and columns the import left in the
//           databases inserted by one prepared INSERT per table with bound values into fresh
//           databases of the same schema, committing every Config->CommitKensuJV rows, WAL
//           journal and synchronous=NORMAL; the odds and mining records written plainly into
//           their day files, one file per kind and race date; one sync at the end.
//
// The databases are created outside both timers, and the raw side reads the import's rows
// outside its timer. raw_to_import is the raw seconds over the import seconds: 1 would be an
// import doing no more than the raw work.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/RawImport.h"
#include "core/ClassConfig.h"
#include "core/DataModuleKV.h"
#include "core/UnitDBUtility.h"
#include "import/ClassTablesJV.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/DataLink.h"
#include "tools/Generator.h"

namespace {

namespace fs = std::filesystem;

fs::path MakeTemp(const char* prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

struct Generated {
  fs::path root;
};

const Generated& Set() {
  static const Generated set = [] {
    Generated g;
    g.root = MakeTemp("fenlow-bench-import");
    gen::GeneratorOptions o;
    o.root = g.root;
    o.seed = 7;
    o.races = 3500;
    o.local = false;
    o.banei = false;
    o.live = false;
    o.variations = false;
    gen::Generator(o).Run();
    return g;
  }();
  return set;
}

fs::path CentralRoot() { return gen::Generator::CentralRoot(Set().root); }

// A program folder with fresh databases, set as the globals the store uses, and a link whose
// cache already holds every stored file.
struct Program {
  fs::path home = MakeTemp("fenlow-bench-home");
  std::unique_ptr<TConfig> config;
  std::unique_ptr<TdmdKV> dm;
  Program() {
    fs::create_directories(home / "Log");
    config = std::make_unique<TConfig>(home, home / "user");
    Config = config.get();
    for (const auto& [kind, name] : {std::pair{DatabaseKind::Horse, Config->HorseDbFile},
                                     std::pair{DatabaseKind::Race, Config->RaceDbFile},
                                     std::pair{DatabaseKind::Master, Config->MasterDbFile},
                                     std::pair{DatabaseKind::Code, Config->CodeDbFile}})
      CreateDatabaseFile(Db(name), kind);
    dm = std::make_unique<TdmdKV>();
    dmdKV = dm.get();
    dm->conHorse.Open(Db(Config->HorseDbFile));
    dm->conRace.Open(Db(Config->RaceDbFile));
    dm->conSokuhoRace.Open(Db(Config->RaceDbFile));
    dm->conMaster.Open(Db(Config->MasterDbFile));
    dm->conCode.Open(Db(Config->CodeDbFile));
  }
  ~Program() {
    dm.reset();
    dmdKV = nullptr;
    Config = nullptr;
    std::error_code ec;
    fs::remove_all(home, ec);
  }
  fs::path Db(const std::string& name) const { return fs::path(config->DatabaseDir + name); }
};

constexpr const char* kDataSpecs = "RACEDIFNBLDNMING";

// Opens the link on every stored file of the set-up's data kinds and lets it "download" them.
int OpenLink(platform::DataLink& link) {
  link.Init("UNKNOWN");
  int readCount = 0, downloadCount = 0;
  std::string last;
  if (link.Open(kDataSpecs, "19860101000000", 3, readCount, downloadCount, last) != 0)
    throw std::runtime_error("the link did not open");
  for (int status = 0; status < downloadCount;) {
    status = link.Status();
    if (status < 0) throw std::runtime_error("the link did not download");
  }
  return readCount;
}

// (a) The import, in the window's calling order. Answers the records handed to the store.
std::size_t Import(platform::DataLink& link) {
  TJVTables store;
  if (Config->KeitoUpdateWhenInsert) store.SetKeitoInfo();
  // The window's bulk read lets the journals grow as far.
  for (platform::Database* c : {&dmdKV->conHorse, &dmdKV->conRace, &dmdKV->conMaster})
    c->SetJournalPages(platform::Database::kBulkJournalPages);
  std::size_t n = 0;
  std::string record, fileName, openKind;
  int since = 0;
  for (;;) {
    const int r = link.Read(record, fileName);
    if (r == 0) break;
    if (r == platform::kLinkNoData) {
      if (!openKind.empty() && store.CloseTables(openKind, true) != kTablesOk) throw std::runtime_error("close");
      openKind.clear();
      continue;
    }
    if (r < 0) throw std::runtime_error("read " + std::to_string(r));
    const std::string kind = record.substr(0, 2);
    if (openKind.empty()) {
      const int opened = store.OpenTables(kind);
      if (opened == kTablesNotHandled) {
        link.Skip();
        continue;
      }
      if (opened != kTablesOk) throw std::runtime_error("OpenTables " + kind);
      openKind = kind;
      since = 0;
    }
    ++n;
    const int status = store.ReflectRecordOf(record);
    if (status == kTablesStoredNewer) continue;
    if (status != kTablesOk) throw std::runtime_error("ReflectRecord " + kind + " " + std::to_string(status));
    if (++since >= Config->CommitKensuJV) {
      since = 0;
      if (store.CloseTables(kind, true) != kTablesOk || store.OpenTables(kind) != kTablesOk)
        throw std::runtime_error("commit " + kind);
    }
  }
  if (store.SyncToDisk() != kTablesOk) throw std::runtime_error("sync");
  return n;
}

void BM_ImportYear(benchmark::State& state) {
  const fs::path root = CentralRoot();
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 12, 22, 12));
  double importSeconds = 0, rawSeconds = 0;
  std::size_t importRecords = 0, rawRecords = 0;
  for (auto _ : state) {
    Program program;
    const int commit = Config->CommitKensuJV;
    platform::DataLink link(platform::DataLinkFlavour::Central, root);
    OpenLink(link);  // the download, untimed
    link.Close();
    OpenLink(link);
    const auto start = std::chrono::steady_clock::now();
    importRecords += Import(link);
    importSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    link.Close();

    // The raw side, while the import's databases are there to give their rows.
    const fs::path home = MakeTemp("fenlow-bench-raw");
    std::vector<std::unique_ptr<rawimport::RawRowCopier>> copiers;
    for (const auto& [kind, name] : {std::pair{DatabaseKind::Horse, Config->HorseDbFile},
                                     std::pair{DatabaseKind::Race, Config->RaceDbFile},
                                     std::pair{DatabaseKind::Master, Config->MasterDbFile}}) {
      CreateDatabaseFile(home / name, kind);
      copiers.push_back(std::make_unique<rawimport::RawRowCopier>(program.Db(name), home / name));
    }
    const std::vector<fs::path> files = rawimport::StoredFilesOf(root / "stored", {"RACE", "DIFN", "BLDN", "MING"});
    rawimport::RawTimer timer;
    timer.Time([&] { rawRecords += static_cast<std::size_t>(rawimport::RawStoredFiles(files, home / "JRA").records); });
    rawimport::RawTimer untimed;  // the import closes no database inside its timer either
    for (auto& copier : copiers) {
      copier->Copy(commit, timer);
      copier->Finish(untimed);
    }
    timer.Time([&] { rawimport::RawSync(home); });
    rawSeconds += timer.seconds;
    copiers.clear();
    std::error_code ec;
    fs::remove_all(home, ec);
  }
  platform::Clock::ReleaseForTest();
  const double n = static_cast<double>(state.iterations());
  state.counters["records"] = static_cast<double>(importRecords) / n;
  state.counters["raw_records"] = static_cast<double>(rawRecords) / n;
  state.counters["import_s"] = importSeconds / n;
  state.counters["raw_s"] = rawSeconds / n;
  state.counters["import_rec_per_s"] = importRecords / importSeconds;
  state.counters["raw_to_import"] = rawSeconds / importSeconds;
}

BENCHMARK(BM_ImportYear)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(Set().root, ec);
  return 0;
}
