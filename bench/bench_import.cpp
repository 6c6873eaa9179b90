// A year of central racing (about 3,500 races, 48,000 runners) imported file by file through the
// central record store as the import window does, against the same rows written by bare
// prepared INSERT statements into fresh databases of the same schema, in the same journal mode
// and with the same commit interval. Reported as records per second for both and their ratio.
//
// The bare side cuts the key columns from their real positions and every other column from a
// field of its width taken in turn along the record, converted as the column's type asks: the
// same kind and amount of cutting and converting, not the exact layout.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "core/ClassConfig.h"
#include "core/DataModuleKV.h"
#include "core/UnitDBUtility.h"
#include "import/ClassTablesJV.h"
#include "import/RecordField.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/DatabaseValue.h"
#include "tools/Generator.h"

namespace {

namespace fs = std::filesystem;

fs::path MakeTemp(const char* prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

// The record kinds measured and the table each goes to.
const std::map<std::string, std::pair<std::string, DatabaseKind>> kTables = {
    {"RA", {"レース詳細", DatabaseKind::Race}}, {"SE", {"馬毎レース情報", DatabaseKind::Race}},
    {"HR", {"払戻", DatabaseKind::Race}},       {"UM", {"UM", DatabaseKind::Horse}},
    {"HN", {"HN", DatabaseKind::Horse}},        {"BT", {"BT", DatabaseKind::Horse}},
    {"KS", {"騎手マスタ", DatabaseKind::Master}}, {"BR", {"BR", DatabaseKind::Master}}};

struct FileRecords {
  std::string kind;
  std::vector<std::string> records;
};

// The stored files of the measured kinds, in time-stamp, data-kind and name order, read into memory.
std::vector<FileRecords> LoadFiles(const fs::path& root) {
  std::vector<std::tuple<std::string, std::string, std::string, fs::path>> files;
  for (const auto& dataSpec : fs::directory_iterator(root / "stored"))
    for (const auto& file : fs::directory_iterator(dataSpec.path())) {
      const std::string name = file.path().filename().string();
      files.emplace_back(name.substr(0, 14), dataSpec.path().filename().string(), name, file.path());
    }
  std::sort(files.begin(), files.end());
  std::vector<FileRecords> out;
  for (const auto& f : files) {
    std::string bytes;
    if (!platform::ReadWholeFile(std::get<3>(f), bytes) || bytes.size() < 2) continue;
    FileRecords fr{bytes.substr(0, 2), {}};
    if (!kTables.count(fr.kind)) continue;
    for (std::size_t start = 0; start < bytes.size();) {
      std::size_t end = bytes.find("\r\n", start);
      end = end == std::string::npos ? bytes.size() : end + 2;
      fr.records.push_back(bytes.substr(start, end - start));
      start = end;
    }
    out.push_back(std::move(fr));
  }
  return out;
}

struct Generated {
  fs::path root;
  std::vector<FileRecords> files;
  std::size_t records = 0;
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
    o.oddsDays = 2;
    o.variations = false;
    gen::Generator(o).Run();
    g.files = LoadFiles(gen::Generator::CentralRoot(g.root));
    for (const auto& f : g.files) g.records += f.records.size();
    return g;
  }();
  return set;
}

// A program folder with fresh databases, set as the globals the store uses.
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

// (a) Through the store, in the import window's calling order. Answers the records reflected.
std::size_t ImportThroughStore(const Generated& set) {
  TJVTables store;
  if (Config->KeitoUpdateWhenInsert) store.SetKeitoInfo();
  std::size_t n = 0;
  for (const FileRecords& file : set.files) {
    if (store.OpenTables(file.kind) != kTablesOk) throw std::runtime_error("OpenTables " + file.kind);
    int since = 0;
    for (const std::string& r : file.records) {
      ++n;
      const int status = store.ReflectRecord(r);
      if (status == kTablesNotHandled) break;
      if (status == kTablesStoredNewer) continue;
      if (status != kTablesOk) throw std::runtime_error("ReflectRecord " + file.kind + " " + std::to_string(status));
      if (++since == Config->CommitKensuJV) {
        since = 0;
        if (store.CloseTables(file.kind, true) != kTablesOk || store.OpenTables(file.kind) != kTablesOk)
          throw std::runtime_error("commit " + file.kind);
      }
    }
    if (store.CloseTables(file.kind, true) != kTablesOk) throw std::runtime_error("CloseTables " + file.kind);
  }
  return n;
}

// (b) Bare statements: one INSERT OR REPLACE per table naming every column.
struct Column {
  std::string name;
  char type;  // 'T' text, 'I' integer, 'D' date, 'R' real
  std::size_t first = 0, last = 0;
};

struct BareTable {
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  std::vector<Column> columns;
};

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Positions of the key columns; the rest in turn along the record. A key column that a kind
// carries elsewhere than its own master record is taken from there: indexed columns must get
// the same values, in the same order, as the store gives them, or the index costs differ.
void Place(const std::string& kind, Column& c, std::size_t& at, std::size_t length) {
  static const std::map<std::pair<std::string, std::string>, std::pair<std::size_t, std::size_t>> ofKind = {
      {{"SE", "血統登録番号"}, {31, 40}}, {{"SE", "騎手コード"}, {297, 301}},
      {{"UM", "生産者コード"}, {883, 890}}, {{"HN", "血統登録番号"}, {30, 39}}};
  static const std::map<std::string, std::pair<std::size_t, std::size_t>> keys = {
      {"開催年月日", {12, 19}}, {"競馬場コード", {20, 21}}, {"レース番号", {26, 27}}, {"馬番", {29, 30}},
      {"血統登録番号", {12, 21}}, {"繁殖登録番号", {12, 21}}, {"騎手コード", {12, 16}}, {"生産者コード", {12, 19}}};
  if (auto k = ofKind.find({kind, c.name}); k != ofKind.end()) {
    c.first = k->second.first;
    c.last = k->second.second;
    return;
  }
  if (auto k = keys.find(c.name); k != keys.end()) {
    c.first = k->second.first;
    c.last = k->second.second;
    return;
  }
  const std::size_t width = c.type == 'D' ? 8 : c.type == 'T' ? 20 : 4;
  if (at + width > length - 2) at = 1;
  c.first = at;
  c.last = at + width - 1;
  at += width;
}

std::size_t InsertBare(const Generated& set, const fs::path& home, int commitEvery) {
  std::map<std::string, BareTable> tables;
  std::map<DatabaseKind, sqlite3*> dbs;
  fs::create_directories(home);
  for (const auto& [kind, target] : kTables) {
    const DatabaseKind dk = target.second;
    if (!dbs.count(dk)) {
      const fs::path file = home / ("bare" + std::to_string(static_cast<int>(dk)) + ".db");
      CreateDatabaseFile(file, dk);
      sqlite3* db = nullptr;
      Check(sqlite3_open(file.c_str(), &db), db, "open");
      Check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF", nullptr,
                         nullptr, nullptr),
            db, "pragma");
      dbs[dk] = db;
    }
    BareTable t;
    t.db = dbs[dk];
    sqlite3_stmt* info = nullptr;
    Check(sqlite3_prepare_v2(t.db, ("PRAGMA table_info(\"" + target.first + "\")").c_str(), -1, &info, nullptr), t.db,
          "table_info");
    std::size_t at = 28;
    std::size_t recordLength = 0;
    for (const auto& f : set.files)
      if (f.kind == kind && !f.records.empty()) recordLength = f.records.front().size();
    while (sqlite3_step(info) == SQLITE_ROW) {
      Column c;
      c.name = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
      std::string type = reinterpret_cast<const char*>(sqlite3_column_text(info, 2));
      std::transform(type.begin(), type.end(), type.begin(), ::toupper);
      c.type = type.find("DATE") != std::string::npos   ? 'D'
               : type.find("CHAR") != std::string::npos || type.find("TEXT") != std::string::npos ? 'T'
               : type.find("REAL") != std::string::npos || type.find("DOUB") != std::string::npos ? 'R'
                                                                                                  : 'I';
      if (recordLength > 0) Place(kind, c, at, recordLength);
      t.columns.push_back(c);
    }
    sqlite3_finalize(info);
    std::string sql = "INSERT OR REPLACE INTO \"" + target.first + "\" (", values;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      sql += (i ? ", \"" : "\"") + t.columns[i].name + "\"";
      values += i ? ", ?" : "?";
    }
    sql += ") VALUES (" + values + ")";
    Check(sqlite3_prepare_v2(t.db, sql.c_str(), -1, &t.insert, nullptr), t.db, "prepare");
    tables[kind] = t;
  }

  // A runner's horse goes into UM対象 once, as the store enters it, in horse.mdb's transaction.
  sqlite3* horses = dbs[DatabaseKind::Horse];
  sqlite3_stmt* taisho = nullptr;
  Check(sqlite3_prepare_v2(horses, "INSERT OR IGNORE INTO \"UM対象\" (\"血統登録番号\", \"馬名\") VALUES (?, ?)", -1,
                           &taisho, nullptr),
        horses, "prepare");

  std::size_t n = 0;
  for (const FileRecords& file : set.files) {
    BareTable& t = tables[file.kind];
    const bool runners = file.kind == "SE";
    Check(sqlite3_exec(t.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), t.db, "begin");
    if (runners) Check(sqlite3_exec(horses, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), horses, "begin");
    int since = 0;
    for (const std::string& r : file.records) {
      ++n;
      if (runners) {
        const std::int64_t ketto = FieldBigNumber(r, 31, 40).value;
        if (ketto != 0) {
          const auto name = FieldTrimmedWide(r, 41, 76);
          sqlite3_bind_int64(taisho, 1, ketto);
          sqlite3_bind_text(taisho, 2, name.value.data(), static_cast<int>(name.value.size()), SQLITE_TRANSIENT);
          Check(sqlite3_step(taisho), horses, "insert");
          sqlite3_reset(taisho);
        }
      }
      int i = 1;
      for (const Column& c : t.columns) {
        switch (c.type) {
          case 'T': {
            const auto v = FieldTrimmedWide(r, c.first, c.last);
            sqlite3_bind_text(t.insert, i, v.value.data(), static_cast<int>(v.value.size()), SQLITE_TRANSIENT);
            break;
          }
          case 'D': {
            const auto v = FieldDate(r, c.first, c.last);
            if (v.value) {
              const std::string iso = platform::FormatDbDate(*v.value);
              sqlite3_bind_text(t.insert, i, iso.data(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
            } else {
              sqlite3_bind_null(t.insert, i);
            }
            break;
          }
          case 'R':
            sqlite3_bind_double(t.insert, i, FieldNumber(r, c.first, c.last).value / 10.0);
            break;
          default:
            sqlite3_bind_int64(t.insert, i, FieldBigNumber(r, c.first, c.last).value);
        }
        ++i;
      }
      Check(sqlite3_step(t.insert), t.db, "insert");
      sqlite3_reset(t.insert);
      if (++since == commitEvery) {
        since = 0;
        Check(sqlite3_exec(t.db, "COMMIT; BEGIN IMMEDIATE", nullptr, nullptr, nullptr), t.db, "commit");
        if (runners) Check(sqlite3_exec(horses, "COMMIT; BEGIN IMMEDIATE", nullptr, nullptr, nullptr), horses, "commit");
      }
    }
    Check(sqlite3_exec(t.db, "COMMIT", nullptr, nullptr, nullptr), t.db, "commit");
    if (runners) Check(sqlite3_exec(horses, "COMMIT", nullptr, nullptr, nullptr), horses, "commit");
  }
  sqlite3_finalize(taisho);
  for (auto& [kind, t] : tables) sqlite3_finalize(t.insert);
  for (auto& [kind, db] : dbs) sqlite3_close(db);
  return n;
}

void BM_ImportYear(benchmark::State& state) {
  const Generated& set = Set();
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 12, 22, 12));
  double storeSeconds = 0, bareSeconds = 0;
  std::size_t storeRecords = 0, bareRecords = 0;
  for (auto _ : state) {
    {
      Program program;
      const auto start = std::chrono::steady_clock::now();
      storeRecords += ImportThroughStore(set);
      storeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    {
      const fs::path home = MakeTemp("fenlow-bench-bare");
      Program settings;  // the commit interval the store used
      const int commit = Config->CommitKensuJV;
      const auto start = std::chrono::steady_clock::now();
      bareRecords += InsertBare(set, home, commit);
      bareSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::error_code ec;
      fs::remove_all(home, ec);
    }
  }
  platform::Clock::ReleaseForTest();
  std::error_code ec;
  fs::remove_all(set.root, ec);
  const double storeRate = storeRecords / storeSeconds, bareRate = bareRecords / bareSeconds;
  state.counters["records"] = static_cast<double>(set.records);
  state.counters["store_rec_per_s"] = storeRate;
  state.counters["bare_rec_per_s"] = bareRate;
  state.counters["store_to_bare"] = storeRate / bareRate;
}

BENCHMARK(BM_ImportYear)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
