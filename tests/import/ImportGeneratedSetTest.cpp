// A generated data set through both record stores, file by file in the import window's calling
// order: row counts and chosen cells against the generator's manifest, a second import that
// changes nothing, and an interrupted import that ends where an uninterrupted one does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/UnitDBUtility.h"
#include "import/ClassTablesJV.h"
#include "import/ClassTablesNV.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/ScriptedDialogService.h"
#include "tests/import/TablesTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestInstallation.h"
#include "tools/Generator.h"

namespace {

namespace fs = std::filesystem;
using tables_test::Digits;
using tables_test::GeneratedSet;
using tables_test::KeyOf;
using tables_test::Number;
using tables_test::RecordsOf;

// ---- The driver: what the import window will do with the stored files of a link root -------

struct StoredFile {
  std::string stamp, dataSpec, name;
  fs::path path;
  bool operator<(const StoredFile& o) const { return std::tie(stamp, dataSpec, name) < std::tie(o.stamp, o.dataSpec, o.name); }
};

std::vector<StoredFile> StoredFiles(const fs::path& root) {
  std::vector<StoredFile> files;
  for (const auto& dataSpec : fs::directory_iterator(root / "stored")) {
    for (const auto& file : fs::directory_iterator(dataSpec.path())) {
      const std::string name = file.path().filename().string();
      files.push_back({name.substr(0, 14), dataSpec.path().filename().string(), name, file.path()});
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct ImportOutcome {
  std::vector<std::string> failures;  // file and record of every -900
  std::size_t reflected = 0;          // records handed to the store
  bool stopped = false;               // ended by the record limit
};

// Feeds every stored file of `root` to `store`. With `limit` set, stops before the limit-th
// record as a cancelled import does: the open transaction is rolled back.
// `data kinds` limits the files to those data kinds when not empty.
ImportOutcome ImportRoot(TTablesCommon& store, const fs::path& root, std::size_t limit = SIZE_MAX,
                         const std::set<std::string>& dataKinds = {}) {
  ImportOutcome out;
  for (const StoredFile& file : StoredFiles(root)) {
    if (!dataKinds.empty() && !dataKinds.count(file.dataSpec)) continue;
    const std::vector<std::string> records = RecordsOf(file.path);
    if (records.empty()) continue;
    const std::string kind = records.front().substr(0, 2);
    const int opened = store.OpenTables(kind);
    if (opened == kTablesNotHandled) continue;
    if (opened != kTablesOk) {
      out.failures.push_back(file.name + ": OpenTables " + std::to_string(opened));
      return out;
    }
    int sinceCommit = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (out.reflected == limit) {
        store.CloseTables(kind, false);
        out.stopped = true;
        return out;
      }
      ++out.reflected;
      const int status = store.ReflectRecord(records[i]);
      if (status == kTablesNotHandled) break;
      if (status == kTablesStoredNewer) continue;
      if (status != kTablesOk) {
        out.failures.push_back(file.name + " record " + std::to_string(i + 1) + ": " + std::to_string(status));
        store.CloseTables(kind, false);
        return out;
      }
      if (++sinceCommit == Config->CommitKensuJV) {
        sinceCommit = 0;
        if (store.CloseTables(kind, true) != kTablesOk || store.OpenTables(kind) != kTablesOk) {
          out.failures.push_back(file.name + ": commit after record " + std::to_string(i + 1));
          return out;
        }
      }
    }
    if (store.CloseTables(kind, true) != kTablesOk) {
      out.failures.push_back(file.name + ": CloseTables");
      return out;
    }
  }
  return out;
}

// ---- A program folder with its databases, set as the globals the stores use ----------------

class ProgramFolder {
 public:
  explicit ProgramFolder(std::uint16_t commitInterval) {
    MakeTestInstallation(dir_.path(), config_, log_, dm_);
    config_->CommitKensuJV = commitInterval;
  }
  ~ProgramFolder() {
    dm_.reset();
    dmdKV = nullptr;
    ErrorLog = nullptr;
    Config = nullptr;
  }
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  TdmdKV& dm() { return *dm_; }
  fs::path Db(const std::string& name) const { return fs::path(config_->DatabaseDir + name); }

  // Both areas, central first, each through a store made as the import window makes it. The
  // limit counts the records of all sessions together. With `breedingFirst` the central
  // breeding data (BLDN) come in a session of their own before the rest, so that the rest
  // finds their sire lines when its store is made.
  std::vector<std::string> ImportBoth(const fs::path& root, std::size_t limit = SIZE_MAX, bool breedingFirst = false) {
    struct Session {
      bool central;
      std::set<std::string> dataKinds;
    };
    std::vector<Session> sessions;
    if (breedingFirst) {
      sessions = {{true, {"BLDN"}}, {true, {"DIFN", "RACE", "MING", "YSCH"}}, {false, {}}};
    } else {
      sessions = {{true, {}}, {false, {}}};
    }
    std::vector<std::string> failures;
    reflected_ = 0;
    for (const Session& session : sessions) {
      std::unique_ptr<TTablesCommon> store;
      if (session.central) store = std::make_unique<TJVTables>();
      else store = std::make_unique<TNVTables>();
      if (Config->KeitoUpdateWhenInsert) store->SetKeitoInfo();
      const fs::path area = session.central ? gen::Generator::CentralRoot(root) : gen::Generator::LocalRoot(root);
      const ImportOutcome o =
          ImportRoot(*store, area, limit == SIZE_MAX ? limit : limit - reflected_, session.dataKinds);
      reflected_ += o.reflected;
      failures.insert(failures.end(), o.failures.begin(), o.failures.end());
      if (o.stopped || !failures.empty()) break;
    }
    return failures;
  }
  // Records handed to the stores by the last ImportBoth.
  std::size_t Reflected() const { return reflected_; }

  // Every row of every table of the three record databases, in key order, one line a row.
  std::string Dump() { return tables_test::DumpRecordDatabases(*dm_); }

  std::int64_t Count(platform::Database& db, const std::string& table) { return tables_test::RowCount(db, table); }

  std::string LogText() const {
    std::string bytes;
    if (!log_ || !platform::ReadWholeFile(log_->GetLogFileName(), bytes)) return {};
    return platform::SjisToUtf8(bytes);
  }

 private:
  TempDir dir_;
  std::unique_ptr<TConfig> config_;
  std::unique_ptr<TErrorLog> log_;
  std::unique_ptr<TdmdKV> dm_;
  std::size_t reflected_ = 0;
};

// ---- What the manifest says the tables should hold -----------------------------------------

struct Rule {
  std::string ignored;  // data kinds the store passes over
  bool zeroKettoIgnored = false;
};

// Rows of `kind` after an import of the area: the distinct keys the main files deliver with a
// data kind that makes a row, then the variations that append or delete.
std::int64_t ExpectedRows(const gen::Manifest& m, const std::string& area, const std::string& kind, const Rule& rule) {
  const fs::path root = m.Root(area);
  std::set<std::string> variationFiles;
  for (const auto& v : m.variations)
    if (v.area == area) variationFiles.insert(v.file);
  std::set<std::string> keys;
  for (const auto& f : m.files) {
    if (f.area != area || f.path.rfind("stored/", 0) != 0 || variationFiles.count(f.path)) continue;
    for (const std::string& r : RecordsOf(root / f.path)) {
      if (r.compare(0, 2, kind) != 0) continue;
      const char dk = r[2];
      if (dk == '0' || dk == '9' || rule.ignored.find(dk) != std::string::npos) continue;
      if (rule.zeroKettoIgnored && kind == "SE" && Number(r, 31, 10) == "0") continue;
      keys.insert(KeyOf(kind, r));
    }
  }
  auto n = static_cast<std::int64_t>(keys.size());
  for (const auto& v : m.variations) {
    if (v.area != area || v.kind != kind || (v.expect != "append" && v.expect != "delete")) continue;
    std::int64_t matching = 0;
    for (const std::string& r : RecordsOf(root / v.file)) {
      if (r.compare(0, 2, kind) != 0 || r[2] != v.dataKind) continue;
      const std::string key = KeyOf(kind, r);
      if (key == v.key || (kind == "SE" && v.key.find('-') == std::string::npos && key.rfind(v.key + "-", 0) == 0))
        ++matching;
    }
    n += v.expect == "append" ? matching : -matching;
  }
  return n;
}

// The value a field has after the import: the last variation of that key that the store
// applies, when it names the field, else the base value.
std::string AfterVariations(const gen::Manifest& m, const std::string& area, const std::string& kind,
                            const std::string& key, const std::string& field, std::string base) {
  std::vector<const gen::ManifestVariation*> applied;
  for (const auto& v : m.variations) {
    if (v.area == area && v.kind == kind && v.key == key && v.expect == "replace") applied.push_back(&v);
  }
  std::stable_sort(applied.begin(), applied.end(), [](auto* a, auto* b) {
    return fs::path(a->file).filename().string().substr(0, 14) < fs::path(b->file).filename().string().substr(0, 14);
  });
  if (applied.empty() || applied.back()->detail.rfind(field + "=", 0) != 0) return base;
  return applied.back()->detail.substr(field.size() + 1);
}

std::string Text(platform::Database& db, const std::string& sql, const std::vector<platform::DbValue>& params) {
  platform::DbStatement s = db.Prepare(sql);
  int i = 1;
  for (const auto& p : params) s.Bind(i++, p);
  if (!s.Step()) return "<no row>";
  std::string value = s.IsNull(0) ? "<null>" : s.GetText(0);
  s.Reset();
  return value;
}

// Where two dumps part, for the failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const std::size_t line = a.rfind('\n', i) == std::string::npos ? 0 : a.rfind('\n', i) + 1;
  std::size_t tableAt = a.rfind("## ", i);
  const std::string table = tableAt == std::string::npos ? "" : a.substr(tableAt, a.find('\n', tableAt) - tableAt);
  return table + "\n  expected: " + a.substr(line, a.find('\n', i) - line) + "\n  actual:   " +
         b.substr(line, b.find('\n', i) - line);
}

std::string IsoDate(const std::string& yyyymmdd) {
  return yyyymmdd.substr(0, 4) + "-" + yyyymmdd.substr(4, 2) + "-" + yyyymmdd.substr(6, 2);
}

// ---- The fixture: one small data set for all tests -----------------------------------------

class ImportGeneratedSet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    set_ = new GeneratedSet("fenlow-set", 11, [](gen::GeneratorOptions& o) { o.live = false; });
  }
  static void TearDownTestSuite() {
    delete set_;
    set_ = nullptr;
  }
  void SetUp() override { platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 12, 22, 12)); }
  void TearDown() override { platform::Clock::ReleaseForTest(); }

  static const fs::path& Root() { return set_->dir.path(); }
  static const gen::Manifest& M() { return set_->manifest; }

  // An odd interval, so that commits fall inside files and not only at their ends.
  static constexpr std::uint16_t kCommit = 97;

  platform::ScopedScriptedDialogs dialogs_;
  static GeneratedSet* set_;
};

GeneratedSet* ImportGeneratedSet::set_ = nullptr;

TEST_F(ImportGeneratedSet, RowCountsFollowTheManifest) {
  ProgramFolder program(kCommit);
  const auto failures = program.ImportBoth(Root());
  ASSERT_TRUE(failures.empty()) << failures.front() << "\n" << program.LogText();

  TdmdKV& dm = program.dm();
  const Rule centralRace{"1B", true}, localRace{"1", false}, none{"", false};
  const struct {
    const char* table;
    const char* kind;
    platform::Database* db;
    Rule central, local;
    bool localToo;
  } tables[] = {
      {"レース詳細", "RA", &dm.conRace, centralRace, localRace, true},
      {"馬毎レース情報", "SE", &dm.conRace, {"1B", true}, none, true},
      {"払戻", "HR", &dm.conRace, none, none, true},
      {"騎手マスタ", "KS", &dm.conMaster, none, none, true},
      {"UM", "UM", &dm.conHorse, none, none, false},
      {"HN", "HN", &dm.conHorse, none, none, false},
      {"BT", "BT", &dm.conHorse, none, none, false},
      {"BR", "BR", &dm.conMaster, none, none, false},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(t.table);
    std::int64_t want = ExpectedRows(M(), "central", t.kind, t.central);
    if (t.localToo) want += ExpectedRows(M(), "local", t.kind, t.local);
    EXPECT_GT(want, 0);
    EXPECT_EQ(program.Count(*t.db, t.table), want);
  }
  EXPECT_EQ(program.Count(dm.conHorse, "NU"), ExpectedRows(M(), "local", "NU", none));
}

TEST_F(ImportGeneratedSet, ChosenCellsFollowTheManifest) {
  ProgramFolder program(kCommit);
  const auto failures = program.ImportBoth(Root());
  ASSERT_TRUE(failures.empty()) << failures.front() << "\n" << program.LogText();
  TdmdKV& dm = program.dm();

  for (const std::string area : {"central", "local"}) {
    SCOPED_TRACE(area);
    const std::string key = M().Cell(area, "race.key");
    ASSERT_FALSE(key.empty());
    const std::vector<platform::DbValue> raceKey = {IsoDate(M().Cell(area, "race.date")), M().Cell(area, "race.course"),
                                                    std::stoi(M().Cell(area, "race.number"))};
    const std::string where = " WHERE 開催年月日 = ?1 AND 競馬場コード = ?2 AND レース番号 = ?3";
    const std::string name = AfterVariations(M(), area, "RA", key, "競走名本題", M().Cell(area, "race.name"));
    EXPECT_EQ(name.rfind(M().Cell(area, "race.name"), 0), 0u) << name;
    EXPECT_EQ(Text(dm.conRace, "SELECT 競走名本題 FROM レース詳細" + where, raceKey), name);
    EXPECT_EQ(Text(dm.conRace, "SELECT 距離 FROM レース詳細" + where, raceKey), M().Cell(area, "race.distance"));
  }

  const std::int64_t ketto = std::stoll(M().Cell("central", "horse.ketto"));
  EXPECT_EQ(Text(dm.conHorse, "SELECT 馬名 FROM UM WHERE 血統登録番号 = ?1", {ketto}), M().Cell("central", "horse.name"));
  EXPECT_EQ(Text(dm.conHorse, "SELECT 繁殖登録番号父 FROM UM WHERE 血統登録番号 = ?1", {ketto}),
            M().Cell("central", "horse.sire"));
  EXPECT_EQ(Text(dm.conHorse, "SELECT 馬名父 FROM UM WHERE 血統登録番号 = ?1", {ketto}),
            M().Cell("central", "horse.sireName"));
  const std::string owner = AfterVariations(M(), "central", "UM", std::to_string(ketto), "馬主名法人格無", "");
  EXPECT_EQ(Text(dm.conHorse, "SELECT 馬主名法人格無 FROM UM WHERE 血統登録番号 = ?1", {ketto}), owner);

  // Deleted rows are gone.
  EXPECT_EQ(Text(dm.conHorse, "SELECT 馬名 FROM UM WHERE 血統登録番号 = ?1", {std::stoll(M().Cell("central", "deleted.horse"))}),
            "<no row>");
  EXPECT_EQ(Text(dm.conMaster, "SELECT 騎手名 FROM 騎手マスタ WHERE 騎手コード = ?1",
                 {std::stoll(M().Cell("central", "deleted.jockey"))}),
            "<no row>");
}

// The store reads the sire lines of BT once, when it is made: the horses take their lines from
// the breeding data of an earlier import.
TEST_F(ImportGeneratedSet, HorsesTakeTheLinesOfAnEarlierBreedingImport) {
  ProgramFolder program(kCommit);
  {
    TJVTables breeding;
    breeding.SetKeitoInfo();
    const ImportOutcome o = ImportRoot(breeding, gen::Generator::CentralRoot(Root()), SIZE_MAX, {"BLDN"});
    ASSERT_TRUE(o.failures.empty()) << o.failures.front() << "\n" << program.LogText();
  }
  TJVTables rest;
  rest.SetKeitoInfo();
  const ImportOutcome o = ImportRoot(rest, gen::Generator::CentralRoot(Root()), SIZE_MAX, {"DIFN", "RACE"});
  ASSERT_TRUE(o.failures.empty()) << o.failures.front() << "\n" << program.LogText();

  TdmdKV& dm = program.dm();
  for (const std::string horse : {"horse", "horse.chain", "horse.ownLine", "horse.breakZero"}) {
    SCOPED_TRACE(horse);
    const std::int64_t ketto = std::stoll(M().Cell("central", horse + ".ketto"));
    const std::string line = M().Cell("central", horse + ".line.id");
    EXPECT_EQ(Text(dm.conHorse, "SELECT 系統ID FROM UM WHERE 血統登録番号 = ?1", {ketto}), line.empty() ? "<null>" : line);
    EXPECT_EQ(Text(dm.conHorse, "SELECT 母父系統ID FROM UM WHERE 血統登録番号 = ?1", {ketto}),
              M().Cell("central", horse + ".mfline.id"));
  }
}

TEST_F(ImportGeneratedSet, ASecondImportChangesNothing) {
  ProgramFolder program(kCommit);
  auto failures = program.ImportBoth(Root());
  ASSERT_TRUE(failures.empty()) << failures.front() << "\n" << program.LogText();
  const std::string once = program.Dump();
  failures = program.ImportBoth(Root());
  ASSERT_TRUE(failures.empty()) << failures.front() << "\n" << program.LogText();
  const std::string twice = program.Dump();
  EXPECT_GT(once.size(), 100000u);
  EXPECT_TRUE(once == twice) << "the second import changed the database: " << FirstDifference(once, twice);
}

// The stops: inside the first file (the sire lines, before anything is committed for good),
// inside the horses, in the middle of the race files, and in the local area. The sire lines are
// read once per store, so a run that stops after them would give the resumed run lines the
// uninterrupted run did not have: those stops come with the breeding data in a session of
// their own, as a store made after them sees them in both runs.
TEST_F(ImportGeneratedSet, AnInterruptedImportRunAgainEndsAsAnUninterruptedOne) {
  for (const bool breedingFirst : {false, true}) {
    std::string whole;
    std::size_t records = 0;
    {
      ProgramFolder program(kCommit);
      const auto failures = program.ImportBoth(Root(), SIZE_MAX, breedingFirst);
      ASSERT_TRUE(failures.empty()) << failures.front();
      whole = program.Dump();
      records = program.Reflected();
    }
    const std::vector<std::size_t> stops =
        breedingFirst ? std::vector<std::size_t>{std::size_t{1500}, records / 2, records - 300}
                      : std::vector<std::size_t>{std::size_t{30}};
    for (const std::size_t stop : stops) {
      SCOPED_TRACE("stopped after " + std::to_string(stop) + " records" + (breedingFirst ? ", breeding first" : ""));
      ProgramFolder program(kCommit);
      auto failures = program.ImportBoth(Root(), stop, breedingFirst);
      ASSERT_TRUE(failures.empty()) << failures.front();
      EXPECT_FALSE(program.Dump() == whole) << "the stop came too late to interrupt anything";
      failures = program.ImportBoth(Root(), SIZE_MAX, breedingFirst);
      ASSERT_TRUE(failures.empty()) << failures.front();
      const std::string resumed = program.Dump();
      EXPECT_TRUE(resumed == whole) << "the resumed import ended elsewhere: " << FirstDifference(whole, resumed);
    }
  }
}

}  // namespace
