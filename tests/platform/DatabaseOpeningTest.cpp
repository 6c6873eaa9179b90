// The marks by which a user of the database layer tells that what it read may be out of date:
// the opening serials of connections and cursors, and the data version of a file; and texts
// built in a cursor's row buffer.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/Database.h"
#include "platform/DatabaseTable.h"
#include "tests/support/TempDir.h"

using platform::Database;
using platform::DbIndex;
using platform::DbOpenMode;
using platform::DbTable;

namespace {

class DatabaseOpeningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(dir / "horse.mdb", DbOpenMode::CreateIfMissing);
    db.Execute("CREATE TABLE \"HN\" (\"繁殖登録番号\" INTEGER PRIMARY KEY, \"馬名\" TEXT, \"産地名\" TEXT)");
  }

  TempDir dir;
  Database db;
};

TEST_F(DatabaseOpeningTest, EveryOpeningOfAConnectionHasASerialOfItsOwn) {
  std::set<std::uint64_t> seen{db.OpenSerial()};
  EXPECT_NE(db.OpenSerial(), 0U);
  Database other;
  EXPECT_EQ(other.OpenSerial(), 0U);
  other.Open(dir / "horse.mdb");
  EXPECT_TRUE(seen.insert(other.OpenSerial()).second);
  db.Close();
  EXPECT_EQ(db.OpenSerial(), 0U);
  db.Open(dir / "horse.mdb");
  EXPECT_TRUE(seen.insert(db.OpenSerial()).second);
  // A failed opening leaves the connection closed, without a serial.
  EXPECT_THROW(db.Open(dir / "missing.mdb"), platform::DbError);
  EXPECT_EQ(db.OpenSerial(), 0U);
}

TEST_F(DatabaseOpeningTest, DataVersionMovesOnlyForOtherConnectionsCommits) {
  const std::int64_t first = db.DataVersion();
  db.Execute("INSERT INTO HN VALUES (1, 'ア', 'イ')");
  EXPECT_EQ(db.DataVersion(), first);

  Database other;
  other.Open(dir / "horse.mdb");
  const std::int64_t otherFirst = other.DataVersion();
  other.Execute("INSERT INTO HN VALUES (2, 'ウ', 'エ')");
  const std::int64_t second = db.DataVersion();
  EXPECT_NE(second, first);
  EXPECT_EQ(other.DataVersion(), otherFirst);
  // Nothing committed by the other meanwhile: the same again.
  EXPECT_EQ(db.DataVersion(), second);
  db.Close();
  EXPECT_THROW(db.DataVersion(), platform::DbError);
}

TEST_F(DatabaseOpeningTest, EveryOpeningOfACursorHasASerialOfItsOwn) {
  DbTable table;
  EXPECT_EQ(table.OpenSerial(), 0U);
  table.Open(db, "HN", DbIndex::PrimaryKey());
  const std::uint64_t first = table.OpenSerial();
  EXPECT_NE(first, 0U);
  DbTable other;
  other.Open(db, "HN", DbIndex::PrimaryKey());
  EXPECT_NE(other.OpenSerial(), first);
  table.Close();
  EXPECT_EQ(table.OpenSerial(), 0U);
  table.Open(db, "HN", DbIndex::PrimaryKey());
  EXPECT_NE(table.OpenSerial(), first);
  EXPECT_NE(table.OpenSerial(), other.OpenSerial());
  // A failed opening leaves it closed.
  EXPECT_THROW(table.Open(db, "no such table"), platform::DbError);
  EXPECT_EQ(table.OpenSerial(), 0U);
}

TEST_F(DatabaseOpeningTest, ATextBuiltInPlaceIsStoredAndOnlyWhatIsSetIsWritten) {
  db.Execute("INSERT INTO HN VALUES (1, 'もとの名前', 'もとの産地')");
  DbTable table;
  table.Open(db, "HN", DbIndex::PrimaryKey());
  ASSERT_TRUE(table.Seek({1}));
  table.Edit();
  std::string& name = table.SetTextInPlace("馬名");
  EXPECT_EQ(name, "もとの名前");  // the buffer holds the old text until it is replaced
  name = "新しい名前";
  table.Post();
  EXPECT_EQ(table.GetText("馬名"), "新しい名前");

  table.Append();
  table.Set("繁殖登録番号", 2);
  table.SetTextInPlace("馬名").assign("二頭目");
  table.Post();

  platform::DbStatement rows = db.Prepare("SELECT 馬名, 産地名 FROM HN ORDER BY 繁殖登録番号");
  ASSERT_TRUE(rows.Step());
  EXPECT_EQ(rows.GetText(0), "新しい名前");
  EXPECT_EQ(rows.GetText(1), "もとの産地");
  ASSERT_TRUE(rows.Step());
  EXPECT_EQ(rows.GetText(0), "二頭目");
  EXPECT_TRUE(rows.IsNull(1));
  // Outside an edit there is nothing to build the text in.
  EXPECT_THROW(table.SetTextInPlace("馬名"), platform::DbError);
}

}  // namespace
