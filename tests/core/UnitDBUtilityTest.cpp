#include "core/UnitDBUtility.h"

#include <fstream>
#include <memory>
#include <string>
#include <gtest/gtest.h>

#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Database.h"
#include "platform/DatabaseTable.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/TempDir.h"
#include "tests/support/DatabaseProbes.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& file) {
  std::string bytes;
  EXPECT_TRUE(platform::ReadWholeFile(file, bytes)) << file;
  return bytes;
}

std::int64_t RowCount(const fs::path& file, const std::string& table) {
  platform::Database db;
  db.Open(file);
  platform::DbStatement count = db.Prepare("SELECT count(*) FROM " + platform::QuoteIdentifier(table));
  count.Step();
  return count.GetInt64(0);
}

// Nothing of a temporary file is left beside the database.
void ExpectNoTemporaryFiles(const fs::path& file) {
  // The suffix goes straight onto the full name, giving for example horse.mdb0 and horse.mdb0-wal.
  // Only number 0 is checked, which fits tests where that name was free from the start.
  for (const char* suffix : {"0", "0-wal", "0-shm", "0-journal"}) {
    EXPECT_FALSE(fs::exists(file.string() + suffix)) << suffix;
  }
}

class UnitDBUtility : public ::testing::Test {
 protected:
  // This only builds the path. A test that writes a file here directly has to create the db folder
  // first, while CreateDatabaseFile makes it itself.
  fs::path Db(const std::string& name) const { return tmp_.path() / "db" / name; }

  platform::ScopedScriptedDialogs dialogs_;
  TempDir tmp_;
};

struct CompactCase {
  DatabaseKind kind;
  const char* file;
};

class CompactEach : public UnitDBUtility, public ::testing::WithParamInterface<CompactCase> {};

TEST_P(CompactEach, DropsTheFreePagesAndKeepsEveryRow) {
  const fs::path file = Db(GetParam().file);
  CreateDatabaseFile(file, GetParam().kind);
  const std::string& first = DatabaseTables(GetParam().kind).front().name;
  {
    // The inner block ends this connection before compaction; one still open would turn the result
    // into -900, as the HeldOpen case shows.
    platform::Database db;
    db.Open(file);
    db.Execute("INSERT INTO " + platform::QuoteIdentifier(first) + " DEFAULT VALUES");
  }
  AddFreePages(file);
  const std::int64_t rows = RowCount(file, first);
  // Without free pages beforehand, the zero expected after compaction would prove nothing.
  ASSERT_GT(FreePages(file), 0);

  std::string reason;
  EXPECT_EQ(CompactJetDatabase(file.string(), &reason), 0) << reason;
  EXPECT_EQ(PragmaText(file, "integrity_check"), "ok");
  EXPECT_EQ(FreePages(file), 0);
  EXPECT_EQ(RowCount(file, first), rows);
  ExpectNoTemporaryFiles(file);
}

INSTANTIATE_TEST_SUITE_P(Files, CompactEach,
                         ::testing::Values(CompactCase{DatabaseKind::Horse, "horse.mdb"},
                                           CompactCase{DatabaseKind::Race, "race.mdb"},
                                           CompactCase{DatabaseKind::Master, "master.mdb"},
                                           CompactCase{DatabaseKind::Code, "code.mdb"}));

TEST_F(UnitDBUtility, TemporaryNameIsTheFirstFreeNumber) {
  const fs::path file = Db("horse.mdb");
  fs::create_directories(file.parent_path());
  EXPECT_EQ(TemporaryDatabaseName(file), Db("horse.mdb0"));
  std::ofstream(Db("horse.mdb0")) << "someone's file";
  EXPECT_EQ(TemporaryDatabaseName(file), Db("horse.mdb1"));
  // A stale journal of a name would be applied to a new database of that name.
  std::ofstream(Db("horse.mdb1-wal")) << "stale";
  // The link's target does not exist, so a plain existence check, which follows links, would call
  // horse.mdb2 free. With 0 taken, 1 blocked by its -wal file and 2 by the link, the answer is 3.
  fs::create_symlink(tmp_.path() / "nowhere" / "x", Db("horse.mdb2"));
  EXPECT_EQ(TemporaryDatabaseName(file), Db("horse.mdb3"));
}

TEST_F(UnitDBUtility, CompactionPassesOverATakenTemporaryName) {
  const fs::path file = Db("horse.mdb");
  CreateDatabaseFile(file, DatabaseKind::Horse);
  AddFreePages(file);
  std::ofstream(Db("horse.mdb0")) << "someone's file";

  // Between the copy and the rename the program lets messages through: look at the folder then.
  bool usedMdb1 = false;
  // The flag latches because messages may be let through more than once, and a later look, after
  // the rename, would no longer find the file.
  dialogs_->SetOnProcessMessages([&] { usedMdb1 = usedMdb1 || fs::exists(Db("horse.mdb1")); });
  EXPECT_EQ(CompactJetDatabase(file.string()), 0);
  EXPECT_TRUE(usedMdb1);
  EXPECT_FALSE(fs::exists(Db("horse.mdb1")));
  EXPECT_EQ(Bytes(Db("horse.mdb0")), "someone's file");
  EXPECT_EQ(FreePages(file), 0);
}

enum class Fault { HeldOpen, NotADatabase, Missing };

class CompactFailure : public UnitDBUtility, public ::testing::WithParamInterface<Fault> {};

TEST_P(CompactFailure, LeavesTheFileAsItWasAndNoTemporaryFile) {
  const fs::path file = Db("race.mdb");
  std::unique_ptr<platform::Database> other;
  switch (GetParam()) {
    case Fault::HeldOpen:
      CreateDatabaseFile(file, DatabaseKind::Race);
      AddFreePages(file);
      // Declared outside the switch, this connection stays open through the compaction and the
      // checks that follow.
      other = std::make_unique<platform::Database>();
      other->Open(file);
      break;
    case Fault::NotADatabase:
      fs::create_directories(file.parent_path());
      std::ofstream(file) << std::string(4096, 'x');
      break;
    case Fault::Missing:
      break;
  }
  // A missing file counts as empty bytes both here and in the comparison after the call.
  const std::string before = fs::exists(file) ? Bytes(file) : std::string();

  std::string reason;
  EXPECT_EQ(CompactJetDatabase(file.string(), &reason), -900);
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(fs::exists(file) ? Bytes(file) : std::string(), before);
  ExpectNoTemporaryFiles(file);
  // Only HeldOpen sets this pointer. The other two cases have no valid database to query; here the
  // remaining free pages show that the file was not compacted.
  if (other) {
    EXPECT_GT(FreePages(file), 0);
    EXPECT_EQ(PragmaText(file, "integrity_check"), "ok");
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, CompactFailure,
                         ::testing::Values(Fault::HeldOpen, Fault::NotADatabase, Fault::Missing));

TEST_F(UnitDBUtility, CreatedFileReplacesNothingHalfMade) {
  // The folder is made on the way; a failure leaves neither the file nor a temporary one.
  const fs::path file = Db("master.mdb");
  CreateDatabaseFile(file, DatabaseKind::Master);
  EXPECT_EQ(PragmaText(file, "integrity_check"), "ok");
  // SQLite stores WAL mode in the file itself, so a connection opened later still reports it.
  EXPECT_EQ(PragmaText(file, "journal_mode"), "wal");
  ExpectNoTemporaryFiles(file);

  const fs::path blocked = tmp_.path() / "file" / "horse.mdb";
  // A regular file takes the place of the parent folder, so the folder cannot be made.
  std::ofstream(tmp_.path() / "file") << "a file where the folder should be";
  EXPECT_ANY_THROW(CreateDatabaseFile(blocked, DatabaseKind::Horse));
}

class UpgradeRefusal : public UnitDBUtility {
 protected:
  void SetUp() override {
    fs::create_directories(tmp_.path() / "Log");
    log_ = std::make_unique<TErrorLog>(tmp_.path());
    log_->SetShowDialog(0);
    ErrorLog = log_.get();
    dmdKV = &dm_;
  }
  // The globals are cleared before the members they point to are destroyed.
  void TearDown() override {
    dmdKV = nullptr;
    ErrorLog = nullptr;
  }
  // Closes the log before reading it back, taking the path first because the object is gone
  // afterwards. It can be called once per test, after the last action that logs, since log_ is
  // null from then on. The Shift-JIS text becomes UTF-8 to match the literals in the tests.
  std::string LogText() {
    const fs::path path = log_->GetLogFileName();
    ErrorLog = nullptr;
    log_.reset();
    return platform::SjisToUtf8(Bytes(path));
  }

  // Members of the derived class are destroyed before those of the base, so the log and the
  // database connection go before the temporary folder.
  std::unique_ptr<TErrorLog> log_;
  TdmdKV dm_;
};

TEST_F(UpgradeRefusal, MissingFileWritesItsEntryAndAnswers999) {
  EXPECT_EQ(AddMFKeitoColumns(Db("horse.mdb").string(), "UM"), -999);
  EXPECT_FALSE(dm_.conHorse.IsOpen());
  const std::string text = LogText();
  EXPECT_NE(text.find("エラー : -999"), std::string::npos) << text;
  EXPECT_NE(text.find("処理 : 競走馬マスタへの項目追加処理"), std::string::npos) << text;
  EXPECT_NE(text.find("内容 : 指定されたデータベースファイルが見つかりませんでした。"), std::string::npos) << text;
  EXPECT_NE(text.find(Db("horse.mdb").string()), std::string::npos) << text;
}

TEST_F(UpgradeRefusal, OnlyTheHorseTablesAreUpgraded) {
  const fs::path file = Db("horse.mdb");
  CreateDatabaseFile(file, DatabaseKind::Horse);
  // SQLite raises schema_version with every schema change, so an equal value afterwards shows that
  // no column was added.
  const std::string version = PragmaText(file, "schema_version");
  EXPECT_EQ(AddColorColumns(file.string(), "HN"), -999);
  // The quote in this name would end a quoted identifier early; the name is refused like any other
  // unknown table.
  EXPECT_EQ(AddColorColumns(file.string(), "UM\" ADD x INTEGER; --"), -999);
  EXPECT_EQ(PragmaText(file, "schema_version"), version);
  // The connection is left on the file for its next user.
  EXPECT_TRUE(dm_.conHorse.IsOpen());
  EXPECT_EQ(dm_.conHorse.File(), file);
  EXPECT_NE(LogText().find("処理 : 競走馬マスタへの項目追加処理"), std::string::npos);
}

}  // namespace

// A plain cursor finds the schema's named indexes, which carry their table's name in the file.
// A file of an earlier version, without the jockey index, gets it and keeps its rows; a file that
// has it already is left alone.
TEST(UnitDBUtilitySchemaIndexes, AFileOfAnEarlierVersionGetsTheMissingIndexes) {
  TempDir dir;
  const fs::path file = dir / "race.mdb";
  CreateDatabaseFile(file, DatabaseKind::Race);
  platform::Database db;
  db.Open(file);
  // The dot belongs to the index name. Unquoted, SQLite would read the part before it as a schema
  // name.
  db.Execute("DROP INDEX \"馬毎レース情報.KisyuKey\"");
  // The row goes in while the index is absent, so the lookup below finds it only if the rebuilt
  // index covers existing rows.
  db.Execute("INSERT INTO 馬毎レース情報 (開催年月日, 競馬場コード, レース番号, 馬番, 騎手コード) VALUES ('2024-03-05', '05', 1, 1, 7)");
  const auto indexCount = [&db] {
    auto q = db.Prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = '馬毎レース情報.KisyuKey'");
    // -1 stands for a query without a row, distinct from the real counts 0 and 1.
    return q.Step() ? q.GetInt32(0) : -1;
  };
  ASSERT_EQ(indexCount(), 0);
  EXPECT_EQ(AddMissingIndexes(db, DatabaseKind::Race), 0);
  EXPECT_EQ(indexCount(), 1);
  EXPECT_EQ(AddMissingIndexes(db, DatabaseKind::Race), 0);
  // INDEXED BY makes SQLite reject the statement if that index cannot be used, so this tests more
  // than its entry in sqlite_master.
  auto rows = db.Prepare("SELECT 騎手コード FROM 馬毎レース情報 INDEXED BY \"馬毎レース情報.KisyuKey\" WHERE 騎手コード = 7");
  ASSERT_TRUE(rows.Step());
  EXPECT_EQ(rows.GetInt32(0), 7);
}

TEST(UnitDBUtilitySchemaIndexes, APlainCursorSeeksOnTheNamedIndexesOfANewFile) {
  TempDir dir;
  const fs::path file = dir / "race.mdb";
  CreateDatabaseFile(file, DatabaseKind::Race);
  platform::Database db;
  db.Open(file);
  platform::DbTable runners;
  runners.Open(db, "馬毎レース情報", platform::DbIndex::PrimaryKey());
  EXPECT_EQ(runners.Index().columns.size(), 4u);
  // Only the short name is given, with no columns; the two columns checked next are filled in by
  // the cursor.
  runners.SetIndex(platform::DbIndex{"SeisekiKey", {}});
  ASSERT_EQ(runners.Index().columns.size(), 2u);
  EXPECT_EQ(runners.Index().columns[0].name, "血統登録番号");
  EXPECT_TRUE(runners.Index().columns[1].descending);
}
