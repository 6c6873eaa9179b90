#include "platform/Database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "tests/support/TempDir.h"

using platform::Database;
using platform::DbError;
using platform::DbOpenMode;
using platform::DbValue;
using platform::MakeDateTime;

namespace {

using namespace std::chrono;

std::string Pragma(Database& db, const std::string& name) {
  auto s = db.Prepare("PRAGMA " + name);
  EXPECT_TRUE(s.Step());
  return s.GetText(0);
}

std::int64_t Count(Database& db, const std::string& table) {
  auto s = db.Prepare("SELECT count(*) FROM " + platform::QuoteIdentifier(table));
  EXPECT_TRUE(s.Step());
  return s.GetInt64(0);
}

// The message names the file, so that the error box tells the user which database failed.
template <typename F>
DbError Thrown(F&& f) {
  try {
    f();
  } catch (const DbError& e) {
    return e;
  }
  ADD_FAILURE() << "no DbError";
  return DbError("");
}

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(dir / "race.mdb", DbOpenMode::CreateIfMissing);
    db.Execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER, x REAL, d DATE)");
  }
  TempDir dir;
  Database db;
};

TEST(DatabaseOpenTest, CreatesAFileInWalModeWithTheConnectionSettings) {
  TempDir dir;
  Database db;
  EXPECT_FALSE(db.IsOpen());
  db.Open(dir / "horse.mdb", DbOpenMode::CreateIfMissing);
  EXPECT_TRUE(db.IsOpen());
  EXPECT_EQ(db.File(), dir / "horse.mdb");
  EXPECT_TRUE(std::filesystem::exists(dir / "horse.mdb"));
  EXPECT_EQ(Pragma(db, "journal_mode"), "wal");
  EXPECT_EQ(Pragma(db, "synchronous"), "1");  // NORMAL
  EXPECT_EQ(Pragma(db, "foreign_keys"), "0");
  db.Close();
  EXPECT_FALSE(db.IsOpen());
  EXPECT_EQ(db.File(), dir / "horse.mdb");
}

TEST(DatabaseOpenTest, MissingFileIsAnErrorNamingItAndIsNotCreated) {
  TempDir dir;
  for (const DbOpenMode mode : {DbOpenMode::ReadWrite, DbOpenMode::ReadOnly}) {
    Database db;
    const DbError e = Thrown([&] { db.Open(dir / "master.mdb", mode); });
    EXPECT_NE(std::string(e.what()).find((dir / "master.mdb").string()), std::string::npos) << e.what();
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(dir / "master.mdb"));
  }
}

TEST(DatabaseOpenTest, FileThatIsNotADatabaseGivesAClearError) {
  TempDir dir;
  // An Access file's first bytes, and plain text.
  const std::string jet = std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20) + std::string(4000, '\x5a');
  for (const std::string& bytes : {jet, std::string(2000, 'x'), std::string()}) {
    std::ofstream(dir / "code.mdb", std::ios::binary | std::ios::trunc) << bytes;
    for (const DbOpenMode mode : {DbOpenMode::ReadWrite, DbOpenMode::ReadOnly}) {
      Database db;
      const DbError e = Thrown([&] { db.Open(dir / "code.mdb", mode); });
      const std::string message = e.what();
      EXPECT_NE(message.find("not a database"), std::string::npos) << message;
      EXPECT_NE(message.find((dir / "code.mdb").string()), std::string::npos) << message;
      EXPECT_FALSE(db.IsOpen());
    }
  }
}

TEST_F(DatabaseTest, ReadOnlyConnectionReadsButDoesNotWrite) {
  db.Execute("INSERT INTO t (name) VALUES ('a')");
  Database reader;
  reader.Open(db.File(), DbOpenMode::ReadOnly);
  EXPECT_EQ(Count(reader, "t"), 1);
  EXPECT_THROW(reader.Execute("INSERT INTO t (name) VALUES ('b')"), DbError);
  EXPECT_THROW(reader.Prepare("DELETE FROM t").Run(), DbError);
  EXPECT_EQ(Count(db, "t"), 1);
}

TEST_F(DatabaseTest, ValuesRoundTripThroughBoundParameters) {
  const std::int64_t big = 5'000'000'000;  // above 2^31, like money and breeding numbers
  const platform::Date leap = year{2024} / 2 / 29;
  auto insert = db.Prepare("INSERT INTO t (id, name, n, x, d) VALUES (?, :name, @n, $x, ?5)");
  insert.Bind(1, 1).Bind(":name", "サクラバクシンオー　").Bind("n", big).Bind("$x", 57.5).Bind(5, leap);
  EXPECT_EQ(insert.Run(), 1);
  insert.Bind(1, 2).Bind("name", nullptr).Bind("n", -7).Bind("x", nullptr).Bind(5, MakeDateTime(2024, 2, 29, 15, 30, 5));
  insert.Run();
  insert.Bind(1, 3).Bind("name", "").Bind("n", 0).Bind("x", 0.0).Bind(5, MakeDateTime(2024, 2, 29));
  insert.Run();

  auto read = db.Prepare("SELECT name, n, x, d, typeof(d) FROM t WHERE id = ?");
  read.Bind(1, 1);
  ASSERT_TRUE(read.Step());
  EXPECT_EQ(read.GetText(0), "サクラバクシンオー　");
  EXPECT_EQ(read.GetInt64(1), big);
  EXPECT_THROW(read.GetInt32(1), DbError);
  EXPECT_DOUBLE_EQ(read.GetDouble(2), 57.5);
  EXPECT_EQ(read.GetText(3), "2024-02-29");
  EXPECT_EQ(read.GetDate(3), leap);
  EXPECT_EQ(read.GetText(4), "text");
  EXPECT_FALSE(read.Step());

  read.Bind(1, 2);
  ASSERT_TRUE(read.Step());
  EXPECT_TRUE(read.IsNull(0));
  EXPECT_EQ(read.GetText(0), "");
  EXPECT_EQ(read.GetInt32(1), -7);
  EXPECT_TRUE(read.IsNull(2));
  EXPECT_EQ(read.GetDouble(2), 0.0);
  EXPECT_EQ(read.GetText(3), "2024-02-29 15:30:05");
  EXPECT_EQ(read.GetDateTime(3), MakeDateTime(2024, 2, 29, 15, 30, 5));
  EXPECT_EQ(read.GetDate(3), leap);
  read.Reset();

  // Midnight is the date itself, so a date key and a midnight date-time are one value.
  read.Bind(1, 3);
  ASSERT_TRUE(read.Step());
  EXPECT_FALSE(read.IsNull(0));
  EXPECT_EQ(read.GetText(3), "2024-02-29");
  EXPECT_EQ(read.GetDateTime(3), MakeDateTime(2024, 2, 29));
  read.Reset();

  // A text that is not a number or not a date is refused, not read as 0.
  auto text = db.Prepare("SELECT 'abc', NULL");
  ASSERT_TRUE(text.Step());
  EXPECT_THROW(text.GetInt64(0), DbError);
  EXPECT_THROW(text.GetDate(0), DbError);
  EXPECT_EQ(text.GetDate(1), std::nullopt);
}

TEST_F(DatabaseTest, StatementMisuseThrows) {
  EXPECT_THROW(db.Prepare("SELEC 1"), DbError);
  EXPECT_THROW(db.Prepare("SELECT 1; SELECT 2"), DbError);
  EXPECT_NO_THROW(db.Prepare("SELECT 1;  \n"));
  auto s = db.Prepare("SELECT :a");
  EXPECT_THROW(s.Bind(":b", 1), DbError);
  EXPECT_THROW(s.Bind(2, 1), DbError);
  EXPECT_THROW(s.GetInt32(0), DbError);  // no row yet
  EXPECT_THROW(platform::DbStatement().Step(), DbError);
}

TEST_F(DatabaseTest, FinishedStatementsAreReusedAndBusyOnesAreNot) {
  const std::string sql = "SELECT ?1";
  sqlite3_stmt* first = nullptr;
  {
    auto s = db.Prepare(sql);
    s.Bind(1, 5);
    ASSERT_TRUE(s.Step());
    first = s.Handle();
    auto other = db.Prepare(sql);  // the first is in use: a second statement
    EXPECT_NE(other.Handle(), first);
  }
  auto again = db.Prepare(sql);
  EXPECT_EQ(again.Handle(), first);
  // Given back reset and cleared: the old binding is gone.
  ASSERT_TRUE(again.Step());
  EXPECT_TRUE(again.IsNull(0));
}

TEST_F(DatabaseTest, CommitKeepsAndRollbackDrops) {
  db.BeginTrans();
  EXPECT_TRUE(db.InTransaction());
  EXPECT_THROW(db.BeginTrans(), DbError);
  db.Execute("INSERT INTO t (name) VALUES ('kept')");
  db.CommitTrans();
  EXPECT_FALSE(db.InTransaction());
  db.BeginTrans();
  db.Execute("INSERT INTO t (name) VALUES ('dropped')");
  EXPECT_EQ(db.Changes(), 1);
  db.RollbackTrans();
  EXPECT_EQ(Count(db, "t"), 1);
  EXPECT_THROW(db.CommitTrans(), DbError);
  EXPECT_THROW(db.RollbackTrans(), DbError);

  // Closing with a transaction open rolls it back.
  db.BeginTrans();
  db.Execute("INSERT INTO t (name) VALUES ('lost')");
  db.Close();
  db.Open(dir / "race.mdb");
  EXPECT_EQ(Count(db, "t"), 1);
}

// A connection opened again in the middle of a bulk run keeps its journal as it is (neither
// moved into the file nor read back); a plain close of the last connection moves it. Nothing
// committed is lost, an open transaction is rolled back, and the old handle's statements fail.
TEST_F(DatabaseTest, ReopenLeavesTheJournalAndLosesNothing) {
  const std::filesystem::path wal = dir / "race.mdb-wal";
  db.BeginTrans();
  db.Execute("INSERT INTO t (name) VALUES ('kept')");
  db.CommitTrans();
  const std::uintmax_t journal = std::filesystem::file_size(wal);
  ASSERT_GT(journal, 0u);
  {
    platform::DbStatement old = db.Prepare("SELECT count(*) FROM t");
    const std::uint64_t serial = db.OpenSerial();
    db.SetJournalPages(Database::kBulkJournalPages);
    db.BeginTrans();
    db.Execute("INSERT INTO t (name) VALUES ('lost')");
    db.Reopen();
    EXPECT_EQ(Pragma(db, "wal_autocheckpoint"), std::to_string(Database::kBulkJournalPages));
    EXPECT_TRUE(db.IsOpen());
    EXPECT_FALSE(db.InTransaction());
    EXPECT_NE(db.OpenSerial(), serial);
    EXPECT_THROW(old.Step(), DbError);
    EXPECT_EQ(std::filesystem::file_size(wal), journal);
  }
  EXPECT_EQ(Count(db, "t"), 1);
  EXPECT_EQ(Pragma(db, "journal_mode"), "wal");

  db.Close();
  EXPECT_FALSE(std::filesystem::exists(wal));
  db.Open(dir / "race.mdb");
  EXPECT_EQ(Pragma(db, "wal_autocheckpoint"), std::to_string(Database::kUsualJournalPages));
  db.Close();
  db.Reopen();  // closed: opened again
  EXPECT_EQ(Count(db, "t"), 1);
  std::filesystem::remove(dir / "race.mdb");
  EXPECT_THROW(db.Reopen(), DbError);  // the file is gone: the connection ends closed
  EXPECT_FALSE(db.IsOpen());
}

// The two writers of one file on the UI thread: the second is refused at once while the first
// holds its transaction, and its readers see only what was committed.
TEST_F(DatabaseTest, SecondWriterIsRefusedAtOnceAndReadersSeeCommittedRows) {
  Database live;
  live.Open(db.File());
  db.Execute("INSERT INTO t (name) VALUES ('before')");

  db.BeginTrans();
  db.Execute("INSERT INTO t (name) VALUES ('pending')");

  const DbError refused = Thrown([&] { live.BeginTrans(); });
  EXPECT_TRUE(refused.IsBusy());
  EXPECT_NE(std::string(refused.what()).find(db.File().string()), std::string::npos) << refused.what();
  EXPECT_FALSE(live.InTransaction());
  const DbError write = Thrown([&] { live.Prepare("INSERT INTO t (name) VALUES ('x')").Run(); });
  EXPECT_TRUE(write.IsBusy());

  EXPECT_EQ(Count(live, "t"), 1);  // the reader is not blocked and sees committed rows only
  db.CommitTrans();
  EXPECT_EQ(Count(live, "t"), 2);

  live.BeginTrans();  // free again
  live.RollbackTrans();
}

// A read scope reads one snapshot and lets go of it when it ends: another connection's commit
// is seen by the first read after the scope, never inside it, and a writer is never held up.
TEST_F(DatabaseTest, ReadScopeSnapshotEndsWithIt) {
  Database other;
  other.Open(dir / "race.mdb");
  other.Execute("INSERT INTO t (name) VALUES ('a')");
  {
    platform::DbReadScope scope(db);
    EXPECT_TRUE(scope.Active());
    EXPECT_EQ(Count(db, "t"), 1);
    other.BeginTrans();
    other.Execute("INSERT INTO t (name) VALUES ('b')");
    other.CommitTrans();
    EXPECT_EQ(Count(db, "t"), 1);
  }
  EXPECT_FALSE(db.InTransaction());
  EXPECT_EQ(Count(db, "t"), 2);
  // The connection can write again at once.
  db.BeginTrans();
  db.CommitTrans();
}

// Inside the connection's own transaction the scope does nothing: it neither ends the
// transaction nor hides its rows. A connection closed under the scope ends it quietly.
TEST_F(DatabaseTest, ReadScopeLeavesTransactionsAndClosedConnections) {
  db.BeginTrans();
  db.Execute("INSERT INTO t (name) VALUES ('a')");
  {
    platform::DbReadScope scope(db);
    EXPECT_FALSE(scope.Active());
    EXPECT_EQ(Count(db, "t"), 1);
  }
  EXPECT_TRUE(db.InTransaction());
  db.RollbackTrans();
  {
    platform::DbReadScope scope(db);
    EXPECT_TRUE(scope.Active());
    db.Close();
  }
  db.Open(dir / "race.mdb");
  EXPECT_EQ(Count(db, "t"), 0);
  Database closed;
  platform::DbReadScope none(closed);
  EXPECT_FALSE(none.Active());
}

TEST_F(DatabaseTest, SchemaQuestions) {
  EXPECT_TRUE(db.TableExists("t"));
  EXPECT_TRUE(db.TableExists("T"));
  EXPECT_FALSE(db.TableExists("UM"));
  EXPECT_TRUE(db.ColumnExists("t", "NAME"));
  EXPECT_FALSE(db.ColumnExists("t", "母父系統ID"));
  EXPECT_FALSE(db.ColumnExists("UM", "name"));
  EXPECT_EQ(db.Columns("t").size(), 5u);
  EXPECT_EQ(db.Columns("t")[0].primaryKeyOrder, 1);

  db.Execute("ALTER TABLE t ADD " + platform::QuoteIdentifier("父背景色") + " INTEGER DEFAULT 16777215");
  EXPECT_TRUE(db.ColumnExists("t", "父背景色"));
  const platform::DbColumn& added = db.Columns("t").back();
  EXPECT_TRUE(added.hasDefault);
  EXPECT_EQ(added.defaultSql, "16777215");
  EXPECT_NE(db.Handle(), nullptr);
}

TEST_F(DatabaseTest, StatementsOutlivingTheirConnectionFailCleanly) {
  auto s = db.Prepare("SELECT count(*) FROM t");
  db.Close();
  EXPECT_THROW(s.Step(), DbError);
  EXPECT_THROW(db.Prepare("SELECT 1"), DbError);
  db.Open(dir / "race.mdb");
  EXPECT_THROW(s.Step(), DbError);  // a statement of the closed connection, not of the new one
  auto orphan = std::make_unique<Database>();
  orphan->Open(dir / "race.mdb");
  auto kept = orphan->Prepare("SELECT 1");
  orphan.reset();
  EXPECT_THROW(kept.Step(), DbError);
}

TEST(DatabaseValueTest, IsoDates) {
  using platform::FormatDbDateTime;
  using platform::ParseDbDate;
  using platform::ParseDbDateTime;
  EXPECT_EQ(platform::FormatDbDate(year{1980} / 1 / 1), "1980-01-01");
  EXPECT_EQ(FormatDbDateTime(MakeDateTime(2023, 12, 31, 23, 59, 59)), "2023-12-31 23:59:59");
  EXPECT_EQ(FormatDbDateTime(MakeDateTime(2023, 12, 31, 0, 0, 0, 250)), "2023-12-31 00:00:00.250");
  EXPECT_EQ(ParseDbDateTime("2023-12-31 00:00:00.250"), MakeDateTime(2023, 12, 31, 0, 0, 0, 250));
  EXPECT_EQ(ParseDbDateTime("2023-12-31T08:05:00"), MakeDateTime(2023, 12, 31, 8, 5));
  EXPECT_THROW(platform::FormatDbDate(year{2023} / 2 / 29), DbError);
  for (const char* bad : {"2023-02-29", "2024-1-01", "20240101", "2024-01-01 24:00:00", "2024-01-01 10:00",
                          "2024-01-01 10:00:00.", "2024-01-01x", ""}) {
    EXPECT_EQ(ParseDbDate(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(DbValue("1980-01-01").AsDate(), year{1980} / 1 / 1);
  EXPECT_THROW(DbValue(19800101).AsDate(), DbError);
}

TEST(DatabaseValueTest, NumbersConvertOrRefuse) {
  EXPECT_EQ(DbValue(" 42 ").AsInt32(), 42);
  EXPECT_EQ(DbValue("-42").AsInt64(), -42);
  EXPECT_EQ(DbValue(2.9).AsInt64(), 2);
  EXPECT_EQ(DbValue(nullptr).AsInt64(), 0);
  EXPECT_EQ(DbValue(2147483648LL).AsInt64(), 2147483648LL);
  EXPECT_THROW(DbValue(2147483648LL).AsInt32(), DbError);
  EXPECT_THROW(DbValue("12 3").AsInt64(), DbError);
  EXPECT_THROW(DbValue("").AsDouble(), DbError);
  EXPECT_THROW(DbValue(1e300).AsInt64(), DbError);
  EXPECT_THROW(DbValue(~0ULL), DbError);
  EXPECT_EQ(DbValue(57.5).AsText(), "57.5");
  EXPECT_EQ(DbValue(57.0).AsText(), "57");
  EXPECT_EQ(DbValue(true).AsInt64(), 1);
}

}  // namespace
