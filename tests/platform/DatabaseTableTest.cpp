/*
 * Drives a keyed cursor, DbTable, over a small race table in a temporary database and checks where
 * it stands after each step. The fixture fills the table through plain SQL; the tests then open
 * cursors on the primary key, on a secondary index with a descending date, or on no index, and
 * position them with Seek, SeekAfter, MoveFirst or ForEachAfter before reading fields. Changes go
 * through Append, Edit or Delete, with Post or Cancel ending an edit, and are checked by a second
 * cursor or a statement on the same connection. Expected values rest on the fixture's rows and on
 * the order of their insertion.
 */
#include "platform/DatabaseTable.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/TempDir.h"

using platform::Database;
using platform::DbError;
using platform::DbIndex;
using platform::DbOpenMode;
using platform::DbTable;
using platform::DbValue;

namespace {

using namespace std::chrono;

// The three days must stay in ascending order, since the expected walks depend on which run is
// earlier.
constexpr platform::Date kDay1 = year{2023} / 11 / 5;
constexpr platform::Date kDay2 = year{2023} / 12 / 10;
constexpr platform::Date kDay3 = year{2024} / 1 / 7;

// The columns and directions repeat the index created in SetUp; true marks the date as descending,
// so a horse's newest run comes first.
const DbIndex kSeisekiKey{"SeisekiKey", {{"血統登録番号", false}, {"開催年月日", true}}};

class DatabaseTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(dir / "race.mdb", DbOpenMode::CreateIfMissing);
    // The four key columns are not declared NOT NULL, so SQLite accepts NULL in them, which later
    // tests use. The defaults include two constants and one expression, because a cursor can show
    // constants before the row is posted but the expression only afterwards.
    db.Execute(
        "CREATE TABLE \"馬毎レース情報\" ("
        " \"データ区分\" TEXT DEFAULT '0', \"開催年月日\" DATE, \"競馬場コード\" TEXT, \"レース番号\" INTEGER,"
        " \"馬番\" INTEGER, \"血統登録番号\" INTEGER, \"馬名\" TEXT, \"負担重量\" REAL,"
        " \"父背景色\" INTEGER DEFAULT 16777215, \"計算\" INTEGER DEFAULT (1 + 1),"
        " PRIMARY KEY (\"開催年月日\", \"競馬場コード\", \"レース番号\", \"馬番\"));"
        "CREATE INDEX \"SeisekiKey\" ON \"馬毎レース情報\" (\"血統登録番号\", \"開催年月日\" DESC)");
    // Horse 100 ran on three days, horse 200 on one, horse 50 on one; day 3 race 11 has
    // three runners.
    Add(kDay1, "05", 11, 4, 100, "アルファ");
    Add(kDay2, "06", 9, 1, 100, "アルファ");
    // Runner 2 goes in before runner 1, and horse 200 before horse 50, so insertion order differs
    // from the order of both indexes and a walk in the wrong order shows up.
    Add(kDay3, "05", 11, 2, 100, "アルファ");
    Add(kDay3, "05", 11, 1, 200, "ブラボー");
    Add(kDay3, "05", 11, 3, 50, "チャーリー");
    // A row beyond race 11 lets a walk run past its race without reaching the end; it is also the
    // last row in both index orders.
    Add(kDay3, "05", 12, 1, 300, "デルタ");
  }

  // Columns not named here take their defaults: the weight is NULL and the data division is '0'.
  // Parameters are numbered from 1.
  void Add(platform::Date day, const char* course, int race, int number, int horse, const char* name) {
    auto s = db.Prepare(
        "INSERT INTO \"馬毎レース情報\" (\"開催年月日\", \"競馬場コード\", \"レース番号\", \"馬番\", \"血統登録番号\","
        " \"馬名\") VALUES (?, ?, ?, ?, ?, ?)");
    s.Bind(1, day).Bind(2, course).Bind(3, race).Bind(4, number).Bind(5, horse).Bind(6, name).Run();
  }

  // Gives a row's primary key as text, such as "2023-11-05/05/11/4". A row with a NULL date gives
  // just "?", so such rows can't be told apart by this text alone.
  std::string Where(const DbTable& t) {
    return t.GetDate("開催年月日") == std::nullopt ? "?" : platform::FormatDbDate(*t.GetDate("開催年月日")) + "/" +
                                                              t.GetText("競馬場コード") + "/" + t.GetText("レース番号") +
                                                              "/" + t.GetText("馬番");
  }

  // Declared before db so that it is destroyed after it: the connection goes first, then the
  // directory holding its file.
  TempDir dir;
  Database db;
};

TEST_F(DatabaseTableTest, SeekFindsExactKeysOnly) {
  DbTable t;
  t.Open(db, "馬毎レース情報", DbIndex::PrimaryKey());
  // Opening does not position the cursor; there is no current row until a seek or move succeeds.
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.Index().columns.size(), 4u);
  ASSERT_TRUE(t.Seek({kDay3, "05", 11, 2}));
  EXPECT_EQ(t.GetInt32("血統登録番号"), 100);
  EXPECT_EQ(t.GetText("馬名"), "アルファ");
  EXPECT_EQ(t.GetDate("開催年月日"), kDay3);
  EXPECT_TRUE(t.IsNull("負担重量"));

  // A failed seek does not keep the previous row. The cursor goes to Eof, and reading a field
  // there throws instead of returning old values.
  EXPECT_FALSE(t.Seek({kDay3, "05", 11, 9}));
  EXPECT_TRUE(t.Eof());
  EXPECT_THROW(t.GetText("馬名"), DbError);
  EXPECT_FALSE(t.Seek({kDay3, "5", 11, 2}));  // a text code is matched as text
  // Five values for a four-column index is an error, not a key that isn't found.
  EXPECT_THROW(t.Seek({kDay3, "05", 11, 2, 1}), DbError);

  // A partial key finds the first row of the race in index order.
  ASSERT_TRUE(t.Seek({kDay3, "05", 11}));
  EXPECT_EQ(t.GetInt32("馬番"), 1);
}

TEST_F(DatabaseTableTest, SeekAfterWalksARaceInKeyOrder) {
  DbTable t;
  t.Open(db, "馬毎レース情報", DbIndex::PrimaryKey());
  // The race's first runner is just after (day, course, race, 0).
  std::vector<std::string> seen;
  // SeekAfter lands strictly beyond its key, so runner number 0, lower than those stored, leads to
  // runner 1.
  for (bool ok = t.SeekAfter({kDay3, "05", 11, 0}); ok; ok = t.MoveNext()) {
    // Leaving by break keeps the cursor on the row that failed the test, which is why it still
    // stands on race 12 below.
    if (t.GetInt32("レース番号") != 11) break;
    seen.push_back(t.GetText("馬番"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(t.GetInt32("レース番号"), 12);  // the walk stopped on the next race
  // Race 12 has one runner and is the last row, so this step reaches Eof. Further steps keep
  // returning false, and MoveFirst can start again from there.
  EXPECT_FALSE(t.MoveNext());
  EXPECT_TRUE(t.Eof());
  EXPECT_FALSE(t.MoveNext());

  ASSERT_TRUE(t.MoveFirst());
  EXPECT_EQ(Where(t), "2023-11-05/05/11/4");
}

TEST_F(DatabaseTableTest, SeekAfterOnTheDescendingIndexReadsEarlierRunsNewestFirst) {
  // The second form gives just the index name; Open then has to supply both columns and the
  // descending flag from the database.
  for (const DbIndex& index : {kSeisekiKey, DbIndex{"SeisekiKey", {}}}) {
    DbTable t;
    t.Open(db, "馬毎レース情報", index);
    ASSERT_EQ(t.Index().columns.size(), 2u);
    EXPECT_TRUE(t.Index().columns[1].descending);

    // A run on the race's own date is not an earlier run.
    std::vector<std::string> runs;
    // "After" follows index order, so with a descending date it means earlier: from (100, day 3)
    // come day 2 and day 1. SeekAfter does not stop at the horse's last run, so the loop compares
    // the number itself, and tests ok first because reading at Eof throws.
    for (bool ok = t.SeekAfter({100, kDay3}); ok && t.GetInt32("血統登録番号") == 100; ok = t.MoveNext()) {
      runs.push_back(Where(t));
    }
    EXPECT_EQ(runs, (std::vector<std::string>{"2023-12-10/06/9/1", "2023-11-05/05/11/4"}));
    EXPECT_EQ(t.GetInt32("血統登録番号"), 200);  // the next horse

    // A date later than the horse's runs sorts before them, so the first row found is the newest
    // one.
    ASSERT_TRUE(t.SeekAfter({100, year{2025} / 1 / 1}));
    EXPECT_EQ(t.GetDate("開催年月日"), kDay3);
    ASSERT_TRUE(t.SeekAfter({100, kDay1}));  // no earlier run: the next number
    EXPECT_EQ(t.GetInt32("血統登録番号"), 200);
    // Horse 300 ran on day 3, which sorts before day 1 here, and no higher number follows, so
    // nothing is left.
    EXPECT_FALSE(t.SeekAfter({300, kDay1}));
    // No horse 60 exists; the next number up is 100, entered at its newest run.
    ASSERT_TRUE(t.SeekAfter({60}));
    EXPECT_EQ(t.GetInt32("血統登録番号"), 100);
    EXPECT_EQ(t.GetDate("開催年月日"), kDay3);
  }
}

TEST_F(DatabaseTableTest, RowsOfOneKeyOnAnIndexThatIsNotUniqueAreAllVisited) {
  Add(kDay3, "06", 1, 1, 100, "アルファ");  // a second row with (100, day 3)
  DbTable t;
  t.Open(db, "馬毎レース情報", kSeisekiKey);
  ASSERT_TRUE(t.Seek({100, kDay3}));
  EXPECT_EQ(t.GetText("競馬場コード"), "05");
  // Both rows have the same index key, so stepping by key alone would skip the second or stay on
  // the first.
  ASSERT_TRUE(t.MoveNext());
  EXPECT_EQ(t.GetText("競馬場コード"), "06");
  ASSERT_TRUE(t.MoveNext());
  EXPECT_EQ(t.GetDate("開催年月日"), kDay2);
}

TEST_F(DatabaseTableTest, RowsWithANullKeyColumnKeepTheirPlaceInTheWalk) {
  // An SQL comparison with NULL is never true, so a walk that looked for the next row with plain
  // greater-than tests would lose these rows or get stuck on them.
  db.Execute("INSERT INTO \"馬毎レース情報\" (\"開催年月日\", \"競馬場コード\", \"レース番号\", \"馬番\") VALUES (NULL, '01', 1, 1)");
  db.Execute("INSERT INTO \"馬毎レース情報\" (\"開催年月日\", \"競馬場コード\", \"レース番号\", \"馬番\", \"血統登録番号\") VALUES (NULL, '02', 1, 1, 400)");
  Add(kDay1, "02", 1, 1, 400, "エコー");
  // Sorts behind horse 400's row without a date, so the walk has to find its way on from a NULL
  // key value.
  Add(kDay1, "02", 1, 2, 500, "フォックス");
  DbTable t;
  t.Open(db, "馬毎レース情報", kSeisekiKey);
  std::vector<std::string> order;
  for (bool ok = t.MoveFirst(); ok; ok = t.MoveNext()) order.push_back(t.GetText("血統登録番号") + "/" + t.GetText("開催年月日"));
  // NULL sorts first in ascending and last in descending order.
  EXPECT_EQ(order, (std::vector<std::string>{"/", "50/2024-01-07", "100/2024-01-07", "100/2023-12-10",
                                             "100/2023-11-05", "200/2024-01-07", "300/2024-01-07",
                                             "400/2023-11-05", "400/", "500/2023-11-05"}));
}

TEST_F(DatabaseTableTest, AppendPostsANewRowWithTheColumnDefaults) {
  DbTable t;
  t.Open(db, "馬毎レース情報", DbIndex::PrimaryKey());
  t.Append();
  EXPECT_EQ(t.State(), DbTable::EditState::Insert);
  // The constant defaults can be read before anything is written to the table.
  EXPECT_EQ(t.GetText("データ区分"), "0");
  EXPECT_EQ(t.GetInt32("父背景色"), 16777215);
  t.Set("データ区分", "7");
  t.Set("開催年月日", kDay2);
  t.Set("競馬場コード", std::string("06"));
  t.Set("レース番号", 10);
  t.Set("馬番", 5);
  t.Set("血統登録番号", 2019105432LL);
  t.Set("馬名", "ｴﾌﾌｫｰﾘｱ");
  t.Set("負担重量", 57.5);
  t.Post();
  EXPECT_EQ(t.State(), DbTable::EditState::Browse);
  EXPECT_EQ(t.GetInt32("計算"), 2);  // an expression default, read back after posting

  // A second cursor reads what was stored, not what the first one still holds in its row.
  DbTable check;
  check.Open(db, "馬毎レース情報", DbIndex::PrimaryKey());
  ASSERT_TRUE(check.Seek({kDay2, "06", 10, 5}));
  EXPECT_EQ(check.GetText("データ区分"), "7");
  EXPECT_EQ(check.GetInt64("血統登録番号"), 2019105432LL);
  EXPECT_EQ(check.GetText("馬名"), "ｴﾌﾌｫｰﾘｱ");
  EXPECT_DOUBLE_EQ(check.GetDouble("負担重量"), 57.5);
  EXPECT_EQ(check.GetInt32("父背景色"), 16777215);

  // The new row is current: the walk goes on after it.
  ASSERT_TRUE(t.MoveNext());
  EXPECT_EQ(Where(t), "2024-01-07/05/11/1");

  // A second row through the same cursor starts from the defaults again.
  t.Append();
  EXPECT_EQ(t.GetText("データ区分"), "0");
  EXPECT_TRUE(t.IsNull("馬名"));
  // Cancelling an insert goes back to the row that was current before Append.
  t.Cancel();
  EXPECT_EQ(Where(t), "2024-01-07/05/11/1");
}

TEST_F(DatabaseTableTest, PostOfAnEditWritesOnlyTheChangedColumns) {
  DbTable t;
  t.Open(db, "馬毎レース情報", DbIndex::PrimaryKey());
  // The cursor reads the weight as NULL here. If Post wrote back the whole row as read, that NULL
  // would replace the 55 set by the next statement.
  ASSERT_TRUE(t.Seek({kDay3, "05", 11, 1}));
  // Another writer changes a column after the cursor read the row.
  db.Execute("UPDATE \"馬毎レース情報\" SET \"負担重量\" = 55 WHERE \"血統登録番号\" = 200");
  t.Edit();
  // While an edit is open, a new insert or a seek throws, and the edit stays usable for the Set
  // and Post below.
  EXPECT_THROW(t.Append(), DbError);
  EXPECT_THROW(t.Seek({kDay1}), DbError);
  t.Set("馬名", "ブラボーⅡ");
  t.Set("データ区分", "A");
  t.Post();

  auto s = db.Prepare("SELECT \"馬名\", \"データ区分\", \"負担重量\" FROM \"馬毎レース情報\" WHERE \"血統登録番号\" = 200");
  ASSERT_TRUE(s.Step());
  EXPECT_EQ(s.GetText(0), "ブラボーⅡ");
  EXPECT_EQ(s.GetText(1), "A");
  EXPECT_EQ(s.GetDouble(2), 55.0);  // untouched by the cursor's update
  s.Reset();

  // Cancel drops changes.
  t.Edit();
  t.Set("馬名", "捨てる");
  t.Cancel();
  EXPECT_EQ(t.GetText("馬名"), "ブラボーⅡ");
  EXPECT_THROW(t.Set("馬名", "x"), DbError);  // not editing
}

TEST_F(DatabaseTableTest, DeleteRemovesTheRowAndTheWalkGoesOn) {
  DbTable t;
  t.Open(db, "馬毎レース情報", DbIndex::PrimaryKey());
  ASSERT_TRUE(t.Seek({kDay3, "05", 11, 2}));
  t.Delete();
  // After a delete there is no current row, so a second Delete throws. The cursor still knows its
  // place: further down, MoveNext after deleting runner 1 reaches runner 3, runner 2 being gone
  // already.
  EXPECT_TRUE(t.Eof());
  EXPECT_THROW(t.Delete(), DbError);
  EXPECT_FALSE(t.Seek({kDay3, "05", 11, 2}));
  ASSERT_TRUE(t.Seek({kDay3, "05", 11, 1}));
  t.Delete();
  ASSERT_TRUE(t.MoveNext());
  EXPECT_EQ(t.GetInt32("馬番"), 3);

  // Updating a row someone else deleted fails and says so.
  t.Edit();
  db.Execute("DELETE FROM \"馬毎レース情報\" WHERE \"馬番\" = 3");
  t.Set("馬名", "x");
  // The update finds no row to change. The edit stays open after the exception and Cancel has to
  // end it; with the row gone, the cursor is then at Eof.
  EXPECT_THROW(t.Post(), DbError);
  t.Cancel();
  EXPECT_TRUE(t.Eof());
}

TEST_F(DatabaseTableTest, FailedPostKeepsTheRowForCancel) {
  DbTable t;
  t.Open(db, "馬毎レース情報", DbIndex::PrimaryKey());
  t.Append();
  t.Set("開催年月日", kDay3);
  t.Set("競馬場コード", "05");
  t.Set("レース番号", 11);
  // The key (day 3, "05", 11, 1) belongs to horse 200. The failed Post leaves the cursor in
  // Insert, and since it had no row before Append, Cancel leads to Eof.
  t.Set("馬番", 1);  // taken
  EXPECT_THROW(t.Post(), DbError);
  EXPECT_EQ(t.State(), DbTable::EditState::Insert);
  t.Cancel();
  EXPECT_TRUE(t.Eof());
}

TEST_F(DatabaseTableTest, NamesAreCheckedAndFieldListsAndReadOnlyHold) {
  DbTable t;
  // The quote inside the name would close a quoted identifier. Open throws and the table survives,
  // as the successful opening further down shows.
  EXPECT_THROW(t.Open(db, "馬毎レース情報\"; DROP TABLE \"馬毎レース情報", DbIndex::PrimaryKey()), DbError);
  EXPECT_FALSE(t.IsOpen());
  EXPECT_THROW(t.Open(db, "馬毎レース情報", DbIndex{"NoSuchKey", {}}), DbError);
  EXPECT_THROW(t.Open(db, "馬毎レース情報", DbIndex{"x", {{"馬名\" DESC, \"馬番"}}}), DbError);
  db.Execute("CREATE TABLE w (k INTEGER PRIMARY KEY, v TEXT) WITHOUT ROWID");
  // Such a table has no rowid, and Open refuses it although it has a primary key.
  EXPECT_THROW(t.Open(db, "w", DbIndex::PrimaryKey()), DbError);

  // Only the name is asked for, but the key columns are read as well; other columns throw when
  // read, even though the table has them.
  t.Open(db, "馬毎レース情報", DbIndex::PrimaryKey(), {.fields = {"馬名"}, .readOnly = true});
  ASSERT_TRUE(t.Seek({kDay3, "05", 11, 1}));
  EXPECT_EQ(t.GetText("馬名"), "ブラボー");
  EXPECT_EQ(t.GetInt32("馬番"), 1);  // key columns are always read
  EXPECT_THROW(t.GetInt32("血統登録番号"), DbError);
  EXPECT_THROW(t.GetText("馬名; DROP TABLE x"), DbError);
  EXPECT_THROW(t.Edit(), DbError);
  EXPECT_THROW(t.Append(), DbError);
  EXPECT_EQ(t.GetText(t.FieldIndex("馬名")), "ブラボー");

  // The cursor depends on the connection it was opened on and can't seek once that is closed.
  db.Close();
  EXPECT_THROW(t.Seek({kDay3}), DbError);
}

TEST_F(DatabaseTableTest, NoIndexWalksInInsertionOrder) {
  DbTable t;
  t.Open(db, "馬毎レース情報");
  // Without an index there are no key columns to match a value against.
  EXPECT_THROW(t.Seek({1}), DbError);
  std::vector<int> horses;
  for (bool ok = t.MoveFirst(); ok; ok = t.MoveNext()) horses.push_back(t.GetInt32("血統登録番号"));
  EXPECT_EQ(horses, (std::vector<int>{100, 100, 100, 200, 50, 300}));
  // The index can be changed on an open cursor, and keyed seeks work from then on.
  t.SetIndex(DbIndex::PrimaryKey());
  ASSERT_TRUE(t.Seek({kDay2}));
  EXPECT_EQ(t.GetText("競馬場コード"), "06");
}

// The one-statement walk hands out exactly the rows that SeekAfter and MoveNext reach while the
// key's leading values hold, in the same order: ascending and descending columns, NULL keys,
// several rows of one key, a key shorter than the index.
TEST_F(DatabaseTableTest, ForEachAfterHandsOutTheRowsOfTheSeekAfterWalk) {
  db.Execute("INSERT INTO \"馬毎レース情報\" (\"開催年月日\", \"競馬場コード\", \"レース番号\", \"馬番\", \"血統登録番号\") VALUES (NULL, '02', 1, 1, 100)");
  db.Execute("INSERT INTO \"馬毎レース情報\" (\"開催年月日\", \"競馬場コード\", \"レース番号\", \"馬番\") VALUES (NULL, '01', 1, 1)");
  Add(kDay3, "06", 1, 1, 100, "アルファ");  // a second row with (100, day 3)
  Add(kDay3, "05", 11, 7, 400, "エコー");
  struct Case {
    DbIndex index;
    std::vector<DbValue> key;
  };
  // In each key the last value is the bound to go beyond and those before it must stay equal. So
  // {day 3, "05", 10} covers races 11 and 12 of that day and course, {day 3, "05", 13, 0} covers
  // nothing, and a key of one value fixes nothing and runs to the end of the index.
  const std::vector<Case> cases = {
      {DbIndex::PrimaryKey(), {kDay3, "05", 11, 0}},  {DbIndex::PrimaryKey(), {kDay3, "05", 11, 2}},
      {DbIndex::PrimaryKey(), {kDay3, "05", 10}},     {DbIndex::PrimaryKey(), {kDay3, "05", 13, 0}},
      {DbIndex::PrimaryKey(), {kDay1}},               {DbIndex::PrimaryKey(), {DbValue(), "01", 1, 0}},
      {kSeisekiKey, {100, year{2025} / 1 / 1}},       {kSeisekiKey, {100, kDay3}},
      {kSeisekiKey, {100, DbValue()}},                {kSeisekiKey, {100}},
      {kSeisekiKey, {DbValue()}},                     {kSeisekiKey, {200, kDay1}},
  };
  for (const Case& c : cases) {
    DbTable walked, ranged;
    walked.Open(db, "馬毎レース情報", c.index);
    ranged.Open(db, "馬毎レース情報", c.index);
    const std::size_t fixed = c.key.size() - 1;
    // Repeats by hand the condition under which ForEachAfter goes on; a key of one value makes it
    // true for every row.
    const auto keeps = [&](const DbTable& t) {
      for (std::size_t i = 0; i < fixed; ++i) {
        if (!(t.Value(t.Index().columns[i].name) == c.key[i])) return false;
      }
      return true;
    };
    std::vector<std::string> expected, got;
    for (bool ok = walked.SeekAfter(c.key); ok && keeps(walked); ok = walked.MoveNext()) {
      // The horse number is added because rows with a NULL date all read "?".
      expected.push_back(Where(walked) + "#" + walked.GetText("血統登録番号"));
    }
    const int count = ranged.ForEachAfter(c.key, [&] {
      got.push_back(Where(ranged) + "#" + ranged.GetText("血統登録番号"));
      return true;
    });
    SCOPED_TRACE(c.index.name + " key of " + std::to_string(c.key.size()));
    EXPECT_EQ(got, expected);
    EXPECT_EQ(count, static_cast<int>(got.size()));
    // After handing out rows ForEachAfter stays on one of them, even where the stepped walk has
    // moved beyond the range or to Eof; it ends at Eof only if there were none.
    EXPECT_EQ(ranged.Eof(), got.empty());
  }
}

TEST_F(DatabaseTableTest, ForEachAfterStopsWhereAskedAndTheCursorGoesOnFromThere) {
  DbTable t;
  t.Open(db, "馬毎レース情報", DbIndex::PrimaryKey());
  std::vector<std::string> seen;
  // The row for which the callback returns false counts too and stays current: runners 1 and 2
  // give 2, and MoveNext then goes to runner 3.
  EXPECT_EQ(t.ForEachAfter({kDay3, "05", 11, 0}, [&] {
    seen.push_back(t.GetText("馬番"));
    return seen.size() < 2;
  }), 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));
  ASSERT_TRUE(t.MoveNext());
  EXPECT_EQ(Where(t), "2024-01-07/05/11/3");

  // A failure inside the walk leaves no statement running: the next walk starts afresh.
  EXPECT_THROW(t.ForEachAfter({kDay3, "05", 11, 0}, [&]() -> bool { throw DbError("stop"); }), DbError);
  seen.clear();
  t.ForEachAfter({kDay3, "05", 11, 0}, [&] {
    seen.push_back(t.GetText("馬番"));
    return true;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_THROW(t.ForEachAfter({kDay3, "05", 11, 1, 1}, [] { return true; }), DbError);
}

// A name is found by its text wherever it lies: a buffer reused for another name of the same
// length, a name in other letter case and a cursor opened again on another table.
TEST_F(DatabaseTableTest, FieldNamesAreFoundByTheirTextWhereverTheyLie) {
  DbTable t;
  t.Open(db, "馬毎レース情報", DbIndex::PrimaryKey());
  char name[] = "馬名";
  EXPECT_EQ(t.FieldName(t.FieldIndex(name)), "馬名");
  // Puts another name of equal length at the same address, so a lookup that remembered just the
  // pointer or the length would still answer with the old column.
  std::memcpy(name, "馬番", sizeof name);
  EXPECT_EQ(t.FieldName(t.FieldIndex(name)), "馬番");
  char latin[] = "rowkey";
  db.Execute("CREATE TABLE \"T\" (\"a\" INTEGER, \"RowKey\" INTEGER)");
  t.Open(db, "T");
  // Letter case is ignored: "rowkey" finds "RowKey", at index 1 because fields count from 0. The
  // repeated call must give the same answer.
  EXPECT_EQ(t.FieldIndex(latin), 1);
  EXPECT_EQ(t.FieldIndex(latin), 1);
  std::memcpy(latin, "RowKey", sizeof latin);
  EXPECT_EQ(t.FieldIndex(latin), 1);
  t.Open(db, "馬毎レース情報", DbIndex::PrimaryKey());
  // Opening another table must drop what was found for the previous one; this buffer has not
  // changed, but its name is no column here.
  EXPECT_THROW(t.FieldIndex(latin), DbError);
  EXPECT_EQ(t.FieldName(t.FieldIndex(name)), "馬番");
}

// Names as the payout and race tables have them: a leading digit, a full-width blank, digits at
// the end.
TEST(DatabaseTableNamesTest, JapaneseIdentifiersAreQuoted) {
  EXPECT_EQ(platform::QuoteIdentifier("2歳"), "\"2歳\"");
  // A quote inside a name is doubled, so it stays part of the name.
  EXPECT_EQ(platform::QuoteIdentifier("a\"b"), "\"a\"\"b\"");
  EXPECT_THROW(platform::QuoteIdentifier(""), DbError);

  TempDir dir;
  Database db;
  db.Open(dir / "race.mdb", DbOpenMode::CreateIfMissing);
  const std::vector<std::string> names = {"2歳", "本賞金1", "返還フラグ　3連複", "3連単払戻金1"};
  std::string ddl = "CREATE TABLE " + platform::QuoteIdentifier("払戻") + " (";
  for (const auto& name : names) ddl += platform::QuoteIdentifier(name) + " INTEGER, ";
  // Ends the column list, in which each name left a trailing comma. A single INTEGER key column is
  // SQLite's rowid itself, so this primary key has no separate index behind it.
  ddl += "PRIMARY KEY (" + platform::QuoteIdentifier("2歳") + "))";
  db.Execute(ddl);
  EXPECT_TRUE(db.ColumnExists("払戻", "返還フラグ　3連複"));
  EXPECT_FALSE(db.ColumnExists("払戻", "返還フラグ 3連複"));  // an ASCII blank is another name

  DbTable t;
  t.Open(db, "払戻", DbIndex::PrimaryKey());
  t.Append();
  std::int64_t value = 1;
  // The columns get 1 to 4 thousand million in turn; the last two exceed the 32-bit maximum of
  // 2,147,483,647, hence the 64-bit reads below.
  for (const auto& name : names) t.Set(name, value++ * 1'000'000'000);
  t.Post();
  // The posted row is still current, so it can be edited without a seek.
  t.Edit();
  t.Set("返還フラグ　3連複", 7);
  t.Post();
  ASSERT_TRUE(t.Seek({1'000'000'000}));
  EXPECT_EQ(t.GetInt64("本賞金1"), 2'000'000'000);
  EXPECT_EQ(t.GetInt64("返還フラグ　3連複"), 7);
  EXPECT_EQ(t.GetInt64("3連単払戻金1"), 4'000'000'000);
  EXPECT_THROW(t.GetInt64("返還フラグ 3連複"), DbError);
}

}  // namespace
