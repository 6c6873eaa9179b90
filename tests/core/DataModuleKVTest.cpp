/*
 * Checks how the database files are created, opened and upgraded at start-up, and what the user is
 * told when that fails. ConnectDatabases takes no arguments, so the fixture installs a
 * configuration, a log and a data module in the globals Config, ErrorLog and dmdKV before each
 * test. The tests prepare the database folder as fresh, old or damaged, run ConnectDatabases, and
 * then look at the module's connections, the files on disk, the recorded boxes and the log text.
 */
#include "core/DataModuleKV.h"

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DatabaseSchema.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& file) {
  std::string bytes;
  EXPECT_TRUE(platform::ReadWholeFile(file, bytes)) << file;
  return bytes;
}

std::int64_t Scalar(platform::Database& db, const std::string& sql) {
  platform::DbStatement statement = db.Prepare(sql);
  EXPECT_TRUE(statement.Step()) << sql;
  return statement.GetInt64(0);
}

// The columns an old horse file lacks. MakeOldHorseFile leaves them out by name and the upgrade
// test expects each of them back in both UM and NU.
const std::set<std::string> kUpgradeColumns = {"母父系統ID", "母父系統名", "母父系統更新日", "父背景色",
                                               "父文字色",   "母父背景色", "母父文字色",     "色の更新区分"};

class DataModuleKVTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp_.path() / "Log");
    config_ = std::make_unique<TConfig>(tmp_.path(), tmp_.path() / "user");
    Config = config_.get();
    log_ = std::make_unique<TErrorLog>(tmp_.path());
    // With the flag off, errors written to the log raise no box, so the boxes counted in these
    // tests come from elsewhere.
    log_->SetShowDialog(0);
    ErrorLog = log_.get();
    dm_ = std::make_unique<TdmdKV>();
    dmdKV = dm_.get();
  }
  // The globals are cleared while the objects still exist; the members are destroyed only
  // afterwards, so no global is left pointing at a destroyed object.
  void TearDown() override {
    dmdKV = nullptr;
    ErrorLog = nullptr;
    Config = nullptr;
  }

  // DatabaseDir ends in a slash, so the name is simply appended. Db("") is therefore the folder
  // with its slash, and its parent_path is the folder itself.
  fs::path Db(const std::string& name) const { return fs::path(Config->DatabaseDir + name); }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : dialogs_->boxes()) texts.push_back(box.text);
    return texts;
  }
  // Ends the log in order to read it: ErrorLog is null afterwards, so call this once and as the
  // last step of a test. The path has to be fetched before the log is destroyed.
  std::string LogText() {
    const fs::path path = log_->GetLogFileName();
    ErrorLog = nullptr;
    log_.reset();
    return platform::SjisToUtf8(Bytes(path));
  }
  std::vector<platform::Database*> Connections() {
    return {&dm_->conHorse, &dm_->conRace, &dm_->conSokuhoRace, &dm_->conMaster, &dm_->conCode};
  }

  // Members are destroyed from the bottom up: the data module goes first, then the log and the
  // configuration, then the folder their files are in.
  platform::ScopedScriptedDialogs dialogs_;
  TempDir tmp_;
  std::unique_ptr<TConfig> config_;
  std::unique_ptr<TErrorLog> log_;
  std::unique_ptr<TdmdKV> dm_;
};

TEST_F(DataModuleKVTest, EverythingStartsClosed) {
  for (platform::Database* connection : Connections()) EXPECT_FALSE(connection->IsOpen());
  EXPECT_FALSE(dm_->tblRA.IsOpen());
  EXPECT_EQ(dm_->conBaoZ.DataSource, "BaoZ.MDB");
  // Nothing has been connected yet, so there is no race file to open and the call throws.
  EXPECT_THROW(dm_->OpenRaceConnection(), platform::DbError);
}

TEST_F(DataModuleKVTest, FreshInstallationMakesTheFourFilesWithEveryTable) {
  ConnectDatabases();
  EXPECT_TRUE(dialogs_->boxes().empty());

  const std::pair<DatabaseKind, platform::Database*> files[] = {{DatabaseKind::Horse, &dm_->conHorse},
                                                                {DatabaseKind::Race, &dm_->conRace},
                                                                {DatabaseKind::Master, &dm_->conMaster},
                                                                {DatabaseKind::Code, &dm_->conCode}};
  // conSokuhoRace is missing from this list because it is a second connection to race.mdb, as the
  // File checks below show.
  for (const auto& [kind, connection] : files) {
    ASSERT_TRUE(connection->IsOpen());
    for (const TableDef& table : DatabaseTables(kind)) {
      // Columns are compared by position as well as by name, so their order in the schema matters
      // too.
      const auto& columns = connection->Columns(table.name);
      ASSERT_EQ(columns.size(), table.columns.size()) << table.name;
      for (std::size_t i = 0; i < columns.size(); ++i) EXPECT_EQ(columns[i].name, table.columns[i].name);
    }
  }
  EXPECT_EQ(dm_->conRace.File(), Db("race.mdb"));
  EXPECT_EQ(dm_->conSokuhoRace.File(), Db("race.mdb"));
  // The nine code tables are counted together, and the sum must equal the number of rows in the
  // built-in list.
  EXPECT_EQ(Scalar(dm_->conCode, "SELECT count(*) FROM \"トラックコード\"") +
                Scalar(dm_->conCode, "SELECT count(*) FROM \"コンボ用競馬場コード\"") +
                Scalar(dm_->conCode, "SELECT count(*) FROM \"競走種別コード\"") +
                Scalar(dm_->conCode, "SELECT count(*) FROM \"競走条件コード\"") +
                Scalar(dm_->conCode, "SELECT count(*) FROM \"重量種別コード\"") +
                Scalar(dm_->conCode, "SELECT count(*) FROM \"競走記号コード\"") +
                Scalar(dm_->conCode, "SELECT count(*) FROM \"グレードコード\"") +
                Scalar(dm_->conCode, "SELECT count(*) FROM \"馬場状態コード\"") +
                Scalar(dm_->conCode, "SELECT count(*) FROM \"天候コード\""),
            static_cast<std::int64_t>(CodeTableRows().size()));

  // Every cursor of the module fits its table: its fields and its index exist.
  TdmdKV& d = *dm_;
  for (TKVTable* table :
       {&d.tblRA, &d.tblSE, &d.tblHR, &d.tblUM, &d.tblUMTaisho, &d.tblNU, &d.tblNUTaisho, &d.tblHN, &d.tblBT,
        &d.tblBR, &d.tblKS, &d.tblSokuhoRA, &d.tblSokuhoSE, &d.tblSokuhoHR, &d.tblRefRace, &d.tblRefSeiseki,
        &d.tblRefDenma, &d.tblRefDenmaSim, &d.tblRefHaraimodoshi, &d.tblRefUM, &d.tblRefNU, &d.tblRefHN,
        &d.tblRefBR, &d.tblKeibajoCombo, &d.tblShubetsu, &d.tblJoken, &d.tblJuryo, &d.tblKigo, &d.tblGrade,
        &d.tblBaba, &d.tblWeather, &d.tblTrack}) {
    EXPECT_NO_THROW(table->Open()) << table->Table();
    EXPECT_TRUE(table->IsOpen()) << table->Table();
  }
  d.tblRefSeiseki.SetIndexName("SeisekiKey");
  // Column 0 is the leading part of the key; the date comes second and runs from newest to oldest.
  EXPECT_EQ(d.tblRefSeiseki.Index().columns.at(1).name, "開催年月日");
  EXPECT_TRUE(d.tblRefSeiseki.Index().columns.at(1).descending);
  EXPECT_THROW(d.tblRefSeiseki.SetIndexName("NoSuchKey"), platform::DbError);
  // The refused name above must leave the earlier choice of index in place.
  EXPECT_EQ(d.tblRefSeiseki.IndexName(), "SeisekiKey");
  EXPECT_THROW(d.tblRefRace.Append(), platform::DbError);
  // Finding a racecourse by its key shows that the code rows are not only counted but can be
  // looked up.
  ASSERT_TRUE(d.tblKeibajoCombo.Seek({"05"}));
  EXPECT_FALSE(d.tblKeibajoCombo.GetText("場略名(3文字)").empty());

  // A second start finds the files and makes nothing.
  const std::string code = Bytes(Db("code.mdb"));
  // The assignment destroys the first module, so dmdKV has to be pointed at the new one before
  // ConnectDatabases runs again.
  dm_ = std::make_unique<TdmdKV>();
  dmdKV = dm_.get();
  ConnectDatabases();
  EXPECT_TRUE(dialogs_->boxes().empty());
  // An identical file means that the second start did not insert the code rows again.
  EXPECT_EQ(Bytes(Db("code.mdb")), code);
  EXPECT_NE(LogText().find("[メインフォーム] DB設定"), std::string::npos);
}

// Both connections write to race.mdb. While one holds a transaction, the other must get a busy
// error at once, and it can begin its own as soon as the first has ended.
TEST_F(DataModuleKVTest, TheTwoRaceWritersRefuseEachOthersTransaction) {
  ConnectDatabases();
  dm_->conRace.BeginTrans();
  try {
    dm_->conSokuhoRace.BeginTrans();
    ADD_FAILURE() << "the live writer joined or waited";
  } catch (const platform::DbError& e) {
    EXPECT_TRUE(e.IsBusy());
  }
  dm_->conRace.RollbackTrans();
  EXPECT_NO_THROW(dm_->conSokuhoRace.BeginTrans());
  dm_->conSokuhoRace.RollbackTrans();
}

TEST_F(DataModuleKVTest, RaceConnectionClosesAndOpensAgainOnItsFile) {
  ConnectDatabases();
  dm_->tblRefRace.Open();
  dm_->CloseRaceConnection();
  EXPECT_FALSE(dm_->conRace.IsOpen());
  // Closing the connection closes the cursors on it as well, while the live connection to the same
  // file stays open.
  EXPECT_FALSE(dm_->tblRefRace.IsOpen());
  EXPECT_TRUE(dm_->conSokuhoRace.IsOpen());
  dm_->OpenRaceConnection();
  EXPECT_TRUE(dm_->conRace.IsOpen());
  EXPECT_EQ(dm_->conRace.File(), Db("race.mdb"));
  dm_->tblRefRace.Open();
  EXPECT_TRUE(dm_->tblRefRace.IsOpen());
}

// horse.mdb as older installations have it: UM without any of the upgrade columns, NU with
// 父背景色 already there and a colour set in it.
void MakeOldHorseFile(const fs::path& file) {
  fs::create_directories(file.parent_path());
  platform::Database db;
  db.Open(file, platform::DbOpenMode::CreateIfMissing);
  // The old layout is derived from today's schema by leaving columns out, so columns added to the
  // schema later appear in this file too unless they are listed in kUpgradeColumns.
  for (const TableDef& table : DatabaseTables(DatabaseKind::Horse)) {
    std::string sql = "CREATE TABLE " + QuoteIdentifier(table.name) + " (";
    bool first = true;
    for (const ColumnDef& column : table.columns) {
      // NU keeps 父背景色 so that the upgrade meets a table in which only some of the columns are
      // missing.
      const bool keep = !kUpgradeColumns.contains(column.name) || (table.name == "NU" && column.name == "父背景色");
      if (!keep) continue;
      sql += (first ? "" : ", ") + QuoteIdentifier(column.name) + " " + std::string(SqliteTypeOf(column.type));
      if (column.defaultValue) sql += " DEFAULT " + std::to_string(*column.defaultValue);
      // Cleared only after a column was really written, so skipped columns leave no stray comma.
      first = false;
    }
    db.Execute(sql + ")");
  }
  db.Execute(
      "INSERT INTO UM (\"血統登録番号\", \"馬名\") VALUES (1, 'イチ'), (2, 'ニ'); "
      "INSERT INTO NU (\"血統登録番号\", \"馬名\", \"父背景色\") VALUES (3, 'サン', 255)");
}

TEST_F(DataModuleKVTest, OldHorseFileGetsExactlyTheMissingColumnsWithTheirDefaults) {
  const fs::path horse = Db("horse.mdb");
  MakeOldHorseFile(horse);
  ConnectDatabases();
  EXPECT_TRUE(dialogs_->boxes().empty());
  ASSERT_TRUE(dm_->conHorse.IsOpen());
  platform::Database& db = dm_->conHorse;

  for (const char* table : {"UM", "NU"}) {
    const TableDef& def = *FindTable(table);
    for (const std::string& name : kUpgradeColumns) {
      ASSERT_TRUE(db.ColumnExists(table, name)) << table << " " << name;
      const ColumnDef& column = *def.FindColumn(name);
      for (const platform::DbColumn& found : db.Columns(table)) {
        if (found.name != name) continue;
        EXPECT_EQ(found.type, SqliteTypeOf(column.type)) << table << " " << name;
        // Columns without a default in the schema must not gain one through the upgrade.
        EXPECT_EQ(found.hasDefault, column.defaultValue.has_value()) << table << " " << name;
        // The database reports a default as SQL text, so the number is compared in its written
        // form, such as "16777215".
        if (column.defaultValue) {
          EXPECT_EQ(found.defaultSql, std::to_string(*column.defaultValue));
        }
      }
    }
    // All upgrade columns are present by now, so an equal count rules out extra columns.
    EXPECT_EQ(db.Columns(table).size(), def.columns.size()) << table;
  }

  struct Expected {
    int number;
    std::int64_t fatherBack;
  };
  // Rows 1 and 2 are in UM and get the default 16777215, which is white (FFFFFF); row 3 is in NU
  // and already had 255.
  for (const Expected& row : {Expected{1, 16777215}, Expected{2, 16777215}, Expected{3, 255}}) {
    // One bound number serves both halves of the union. Each number exists in only one of the
    // tables, so a single Step fetches the row.
    platform::DbStatement read = db.Prepare(
        "SELECT \"父背景色\", \"父文字色\", \"母父背景色\", \"母父文字色\", \"色の更新区分\", \"母父系統ID\" "
        "FROM UM WHERE \"血統登録番号\" = ?1 UNION ALL "
        "SELECT \"父背景色\", \"父文字色\", \"母父背景色\", \"母父文字色\", \"色の更新区分\", \"母父系統ID\" "
        "FROM NU WHERE \"血統登録番号\" = ?1");
    read.Bind(1, row.number);
    ASSERT_TRUE(read.Step()) << row.number;
    EXPECT_EQ(read.GetInt64(0), row.fatherBack) << row.number;  // a colour already set stays
    EXPECT_EQ(read.GetInt64(1), 0);
    EXPECT_EQ(read.GetInt64(2), 16777215);
    EXPECT_EQ(read.GetInt64(3), 0);
    EXPECT_EQ(read.GetInt64(4), 0);
    // SQLite gives 0 for a NULL read as an integer, so the check for 0 alone would not show that
    // the default was filled in.
    EXPECT_FALSE(read.IsNull(4));
    // This column has no default, so rows that existed before the upgrade hold NULL in it.
    EXPECT_TRUE(read.IsNull(5));
  }

  // A second start changes no table and no value.
  db.Execute("UPDATE UM SET \"父背景色\" = 123 WHERE \"血統登録番号\" = 1");
  // SQLite raises this counter with every change to the schema, so an equal value after the second
  // start means no table was altered. The colour 123 differs from the default, so it would show if
  // defaults were filled in again.
  const std::int64_t version = Scalar(db, "PRAGMA schema_version");
  ConnectDatabases();
  EXPECT_EQ(Scalar(dm_->conHorse, "PRAGMA schema_version"), version);
  EXPECT_EQ(Scalar(dm_->conHorse, "SELECT \"父背景色\" FROM UM WHERE \"血統登録番号\" = 1"), 123);
  EXPECT_TRUE(dialogs_->boxes().empty());
  // Kept to the end, because LogText closes the log.
  EXPECT_EQ(LogText().find("エラー"), std::string::npos);
}

TEST_F(DataModuleKVTest, FileThatIsNoDatabaseIsNamedAndStartUpGoesOn) {
  fs::create_directories(Db("").parent_path());
  // The file must not be empty: SQLite takes a file of zero bytes for a new database and would
  // open it.
  const std::string junk(4096, 'x');
  std::ofstream(Db("master.mdb"), std::ios::binary) << junk;

  ConnectDatabases();
  ASSERT_EQ(BoxTexts().size(), 1u);
  // rfind with position 0 can only match at the very start, so this checks the beginning of the
  // text and leaves the rest of the message open.
  EXPECT_EQ(BoxTexts()[0].rfind("データベースファイルを開けません ： Master\r\n" + Db("master.mdb").string() + "\r\n\r\n", 0), 0u)
      << BoxTexts()[0];
  EXPECT_EQ(dialogs_->boxes().at(0).icon, platform::MsgIcon::Error);
  EXPECT_FALSE(dm_->conMaster.IsOpen());
  // One bad file must not keep the other databases from opening.
  EXPECT_TRUE(dm_->conHorse.IsOpen());
  EXPECT_TRUE(dm_->conRace.IsOpen());
  EXPECT_TRUE(dm_->conSokuhoRace.IsOpen());
  EXPECT_TRUE(dm_->conCode.IsOpen());
  // The file the user had there is left byte for byte and is not replaced by a new database.
  EXPECT_EQ(Bytes(Db("master.mdb")), junk);
}

TEST_F(DataModuleKVTest, FileThatCannotBeMadeShowsTheMissingFileBox) {
  // A file where the database folder should be.
  std::ofstream(tmp_.path() / "db") << "not a folder";
  // A plain file named db blocks the folder, so none of the four databases can be created in it.
  EXPECT_FALSE(ConnectDatabases());
  // One fault, one box naming every database it touched, with what the user can do.
  ASSERT_EQ(BoxTexts().size(), 1u);
  // Four lines for five connections: the two on race.mdb share one file and are named once.
  EXPECT_EQ(BoxTexts()[0].rfind("指定されたデータベースファイルが存在しません ： Horse\r\n"
                                "指定されたデータベースファイルが存在しません ： Race\r\n"
                                "指定されたデータベースファイルが存在しません ： Master\r\n"
                                "指定されたデータベースファイルが存在しません ： Code\r\n\r\n", 0),
            0u)
      << BoxTexts()[0];
  EXPECT_NE(BoxTexts()[0].find("ソフトを再起動してください"), std::string::npos);
  for (platform::Database* connection : Connections()) EXPECT_FALSE(connection->IsOpen());
}

}  // namespace
