// A year of central racing (about 3,500 races and 48,000 runners, with the stored odds and
// mining data of every race day) imported through the central link and record store as the
// import window does, against the raw limit of the same work, in the same run:
//
//   import  the link serves the stored files (already downloaded: the copy into its cache is
//           not timed); each record goes to the store in the window's order, committing every
//           Config->CommitKensuJV records and at each file's end; the run ends with the sync of
//           the commit point (SyncToDisk).
//   raw     each stored file read and cut into records by plain code; the very rows and columns
//           the import left in the databases (read back from them outside the timers) inserted
//           by one prepared INSERT per table with bound values, committing every
//           Config->CommitKensuJV rows, WAL journal and synchronous=NORMAL; the odds and mining
//           records written plainly into their day files, one file per kind and race date; one
//           sync at the end.
//
// The raw side converts no field (its rows are made already), merges no day-file line and looks
// nothing up: it is a lower limit of what the same rows and files cost. The databases are
// created outside both timers. raw_to_import is the raw seconds over the import seconds: 1
// would be an import doing no more than the raw work.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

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
    const int status = store.ReflectRecord(record);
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

// (b) The raw work. Rows of one table as the import left them.
struct TableRows {
  std::string insert;
  std::vector<std::vector<sqlite3_value*>> rows;
};

struct DatabaseRows {
  fs::path file;  // the file name in the raw side's folder
  DatabaseKind kind;
  std::vector<TableRows> tables;
};

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Every row of every table of a database file, values copied out.
DatabaseRows ReadRows(const fs::path& file, DatabaseKind kind) {
  DatabaseRows out{file.filename(), kind, {}};
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
  std::vector<std::string> names;
  sqlite3_stmt* list = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1, &list, nullptr),
        db, "list");
  while (sqlite3_step(list) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
  sqlite3_finalize(list);
  for (const std::string& name : names) {
    sqlite3_stmt* select = nullptr;
    Check(sqlite3_prepare_v2(db, ("SELECT * FROM \"" + name + "\" ORDER BY rowid").c_str(), -1, &select, nullptr), db,
          "select");
    TableRows t;
    const int columns = sqlite3_column_count(select);
    std::string values;
    t.insert = "INSERT OR REPLACE INTO \"" + name + "\" (";
    for (int c = 0; c < columns; ++c) {
      t.insert += std::string(c ? ", \"" : "\"") + sqlite3_column_name(select, c) + "\"";
      values += c ? ", ?" : "?";
    }
    t.insert += ") VALUES (" + values + ")";
    while (sqlite3_step(select) == SQLITE_ROW) {
      std::vector<sqlite3_value*> row;
      for (int c = 0; c < columns; ++c) row.push_back(sqlite3_value_dup(sqlite3_column_value(select, c)));
      t.rows.push_back(std::move(row));
    }
    sqlite3_finalize(select);
    if (!t.rows.empty()) out.tables.push_back(std::move(t));
  }
  sqlite3_close(db);
  return out;
}

void FreeRows(std::vector<DatabaseRows>& dbs) {
  for (auto& d : dbs)
    for (auto& t : d.tables)
      for (auto& row : t.rows)
        for (sqlite3_value* v : row) sqlite3_value_free(v);
  dbs.clear();
}

bool IsDayKind(std::string_view kind) {
  return kind == "O1" || kind == "O2" || kind == "O3" || kind == "O4" || kind == "O5" || kind == "O6" ||
         kind == "DM" || kind == "TM";
}

// Reads and cuts every stored file, writes the day files, inserts the rows. Answers the records cut.
std::size_t RawWork(const fs::path& root, const std::vector<DatabaseRows>& dbs, const fs::path& home, int commitEvery) {
  std::size_t records = 0;
  // The stored files, in the link's order.
  std::vector<std::tuple<std::string, std::string, std::string, fs::path>> files;
  for (const auto& dataSpec : fs::directory_iterator(root / "stored"))
    for (const auto& file : fs::directory_iterator(dataSpec.path())) {
      const std::string name = file.path().filename().string();
      files.emplace_back(name.substr(0, 14), dataSpec.path().filename().string(), name, file.path());
    }
  std::sort(files.begin(), files.end());
  std::string bytes;
  std::map<fs::path, std::string> dayFiles;  // of the file in hand
  for (const auto& f : files) {
    if (!platform::ReadWholeFile(std::get<3>(f), bytes)) throw std::runtime_error("read");
    for (std::size_t start = 0; start < bytes.size();) {
      std::size_t end = bytes.find("\r\n", start);
      const std::size_t next = end == std::string::npos ? bytes.size() : end + 2;
      if (end == std::string::npos) end = bytes.size();
      const std::string_view record(bytes.data() + start, end - start);
      ++records;
      if (record.size() > 19 && IsDayKind(record.substr(0, 2))) {
        const std::string_view ymd = record.substr(11, 8);
        std::string& day = dayFiles[home / "JRA" / std::string(record.substr(0, 2)) / std::string(ymd.substr(0, 4)) /
                                    (std::string(ymd.substr(4, 4)) + ".DAT")];
        day.append(record);
        day += "\r\n";
      }
      start = next;
    }
    for (const auto& [path, text] : dayFiles) {
      fs::create_directories(path.parent_path());
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ::close(fd) != 0)
        throw std::runtime_error("day file");
    }
    dayFiles.clear();
  }

  for (const DatabaseRows& d : dbs) {
    sqlite3* db = nullptr;
    Check(sqlite3_open((home / d.file).c_str(), &db), db, "open");
    Check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF", nullptr,
                       nullptr, nullptr),
          db, "pragma");
    Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
    int since = 0;
    for (const TableRows& t : d.tables) {
      sqlite3_stmt* insert = nullptr;
      Check(sqlite3_prepare_v2(db, t.insert.c_str(), -1, &insert, nullptr), db, "prepare");
      for (const auto& row : t.rows) {
        for (std::size_t c = 0; c < row.size(); ++c) sqlite3_bind_value(insert, static_cast<int>(c + 1), row[c]);
        Check(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
        if (++since == commitEvery) {
          since = 0;
          Check(sqlite3_exec(db, "COMMIT; BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "commit");
        }
      }
      sqlite3_finalize(insert);
    }
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
  }
  if (!platform::SyncFileSystemOf(home)) throw std::runtime_error("sync");
  return records;
}

void BM_ImportYear(benchmark::State& state) {
  const fs::path root = CentralRoot();
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 12, 22, 12));
  double importSeconds = 0, rawSeconds = 0;
  std::size_t importRecords = 0, rawRecords = 0;
  for (auto _ : state) {
    std::vector<DatabaseRows> rows;
    int commit = 0;
    {
      Program program;
      commit = Config->CommitKensuJV;
      platform::DataLink link(platform::DataLinkFlavour::Central, root);
      OpenLink(link);  // the download, untimed
      link.Close();
      OpenLink(link);
      const auto start = std::chrono::steady_clock::now();
      importRecords += Import(link);
      importSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      link.Close();
      for (const auto& [kind, name] : {std::pair{DatabaseKind::Horse, Config->HorseDbFile},
                                       std::pair{DatabaseKind::Race, Config->RaceDbFile},
                                       std::pair{DatabaseKind::Master, Config->MasterDbFile}})
        rows.push_back(ReadRows(program.Db(name), kind));
    }
    {
      const fs::path home = MakeTemp("fenlow-bench-raw");
      for (const DatabaseRows& d : rows) CreateDatabaseFile(home / d.file, d.kind);
      const auto start = std::chrono::steady_clock::now();
      rawRecords += RawWork(root, rows, home, commit);
      rawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::error_code ec;
      fs::remove_all(home, ec);
    }
    FreeRows(rows);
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
