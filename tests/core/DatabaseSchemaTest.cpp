/*
 * Builds each kind of database in memory from the statements the schema module generates, then
 * asks SQLite itself what came out: tables, indexes, column types, defaults and stored rows. The
 * MemoryDb helper runs statements through Exec and reads results through Rows, which turns values
 * into text so that expectations can be plain strings. Some checks also go to the definitions
 * returned by FindTable and FindIndex, which hold details such as width and Jet type. Two cases
 * follow later steps: adding columns to an older table and filling the code tables.
 */
#include "core/DatabaseSchema.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// One in-memory database with the tables of a file kind.
class MemoryDb {
 public:
  MemoryDb() {
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw std::runtime_error("cannot open sqlite");
  }
  // Delegating first means the object already counts as constructed when the statements run, so if
  // one of them throws, the destructor still closes the handle.
  explicit MemoryDb(DatabaseKind kind) : MemoryDb() {
    for (const auto& sql : CreateStatements(kind)) Exec(sql);
  }
  ~MemoryDb() { sqlite3_close(db_); }
  // The object owns its handle; a copy would close the same connection a second time.
  MemoryDb(const MemoryDb&) = delete;
  MemoryDb& operator=(const MemoryDb&) = delete;

  void Exec(const std::string& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    // The message has to be copied before sqlite3_free releases it. On success the pointer stays
    // null, which sqlite3_free accepts.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    if (rc != SQLITE_OK) throw std::runtime_error(message + " in: " + sql);
  }

  // Every row of a query, each column as text ("NULL" for a null).
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
    }
    // Finalizes the statement on each way out, exceptions included. sqlite3_close refuses to close
    // a connection that still has unfinalized statements.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
    std::vector<std::vector<std::string>> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        // SQLite converts numbers to text here, so an integer 11 is compared as "11". The pointer
        // is valid only until the next step or conversion, hence the immediate copy into a string.
        const auto* text = sqlite3_column_text(stmt, i);
        row.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  // The default is kept as the SQL text SQLite reports; a column without one shows up as "NULL",
  // the spelling Rows uses for a null.
  struct ColumnInfo {
    std::string type;
    std::string defaultValue;
  };
  std::map<std::string, ColumnInfo> Columns(const std::string& table) {
    std::map<std::string, ColumnInfo> columns;
    for (const auto& row : Rows("PRAGMA table_info(" + QuoteIdentifier(table) + ")")) {
      columns[row[1]] = {row[2], row[4]};
    }
    return columns;
  }
  // Keeps the declared order of the columns, which the map from Columns loses by sorting on the
  // name.
  std::vector<std::string> ColumnNames(const std::string& table) {
    std::vector<std::string> names;
    for (const auto& row : Rows("PRAGMA table_info(" + QuoteIdentifier(table) + ")")) names.push_back(row[1]);
    return names;
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST(DatabaseSchema, EveryDatabaseIsCreatedWithTheTablesItOwns) {
  const std::map<DatabaseKind, std::set<std::string>> expected = {
      {DatabaseKind::Race, {"レース詳細", "馬毎レース情報", "払戻"}},
      {DatabaseKind::Horse, {"UM", "NU", "HN", "BT", "UM対象", "NU対象"}},
      {DatabaseKind::Master, {"BR", "騎手マスタ"}},
      {DatabaseKind::Code,
       {"コンボ用競馬場コード", "競走種別コード", "競走条件コード", "重量種別コード", "競走記号コード", "グレードコード",
        "馬場状態コード", "天候コード", "トラックコード"}},
  };
  for (const auto& [kind, tables] : expected) {
    MemoryDb db(kind);
    std::set<std::string> made;
    // The comparison is between whole sets, so a surplus table fails as well as a missing one. The
    // type filter leaves out the indexes, which sqlite_master lists too.
    for (const auto& row : db.Rows("SELECT name FROM sqlite_master WHERE type = 'table'")) made.insert(row[0]);
    EXPECT_EQ(made, tables);
    // Every table but the three keyless code tables has its unique "PrimaryKey".
    for (const auto& table : tables) {
      const auto index = db.Rows("SELECT \"unique\" FROM pragma_index_list(" + QuoteIdentifier(table) +
                                 ") WHERE name = '" + SqliteIndexName(table, "PrimaryKey") + "'");
      // The five names listed here expect no index row at all; the remaining tables expect exactly
      // one.
      const bool keyless = table == "重量種別コード" || table == "競走記号コード" || table == "グレードコード" ||
                           table == "馬場状態コード" || table == "天候コード";
      EXPECT_EQ(index.size(), keyless ? 0u : 1u) << table;
      // A failed size check does not stop the test, so the row is only touched when there is one.
      if (!index.empty()) {
        EXPECT_EQ(index[0][0], "1") << table;
      }
    }
  }
}

TEST(DatabaseSchema, RunnersAreKeyedByRaceAndHorseNumberAndOrderedByHorseThenNewestRun) {
  MemoryDb db(DatabaseKind::Race);
  const auto keyColumns = db.Rows("SELECT name, desc FROM pragma_index_xinfo('馬毎レース情報.PrimaryKey') WHERE key = 1");
  EXPECT_EQ(keyColumns, (std::vector<std::vector<std::string>>{
                            {"開催年月日", "0"}, {"競馬場コード", "0"}, {"レース番号", "0"}, {"馬番", "0"}}));
  const auto seiseki = db.Rows("SELECT name, desc FROM pragma_index_xinfo('馬毎レース情報.SeisekiKey') WHERE key = 1");
  EXPECT_EQ(seiseki, (std::vector<std::vector<std::string>>{{"血統登録番号", "0"}, {"開催年月日", "1"}}));

  const IndexDef* index = FindIndex("馬毎レース情報", "SeisekiKey");
  ASSERT_NE(index, nullptr);
  EXPECT_FALSE(index->unique);
  ASSERT_EQ(index->columns.size(), 2u);
  EXPECT_FALSE(index->columns[0].descending);
  EXPECT_TRUE(index->columns[1].descending);
  EXPECT_EQ(FindIndex("馬毎レース情報", "NoSuchKey"), nullptr);
  // The lookup depends on the table as well as the index name: SeisekiKey is found for the runners
  // but not for the payouts.
  EXPECT_EQ(FindIndex("払戻", "SeisekiKey"), nullptr);

  // The past-run read (a horse's runs before a date, newest first) walks the index without
  // sorting.
  const auto plan = db.Rows(
      "EXPLAIN QUERY PLAN SELECT * FROM \"馬毎レース情報\" WHERE \"血統登録番号\" = 1 AND \"開催年月日\" < '2024-01-01' "
      "ORDER BY \"開催年月日\" DESC");
  // The last column of each plan row is its readable detail. Equality on the first index column
  // leaves the entries ordered by date descending, as the query wants them; a separate sort would
  // be reported as a temporary B-tree.
  std::string details;
  for (const auto& row : plan) details += row.back() + "\n";
  EXPECT_NE(details.find("馬毎レース情報.SeisekiKey"), std::string::npos) << details;
  EXPECT_EQ(details.find("TEMP B-TREE"), std::string::npos) << details;
}

TEST(DatabaseSchema, ColumnsCarryTheirKindOfValue) {
  MemoryDb race(DatabaseKind::Race);
  MemoryDb horse(DatabaseKind::Horse);
  const struct {
    MemoryDb* db;
    const char* table;
    const char* column;
    const char* type;
  } cases[] = {
      {&race, "レース詳細", "開催年月日", "TEXT"},      {&race, "レース詳細", "本賞金7", "INTEGER"},
      {&race, "レース詳細", "ラップタイム25", "INTEGER"}, {&race, "レース詳細", "各通過順位4", "TEXT"},
      {&race, "レース詳細", "前３ハロン", "INTEGER"},   {&race, "馬毎レース情報", "負担重量", "REAL"},
      {&race, "馬毎レース情報", "＋＋着差コード", "TEXT"}, {&horse, "HN", "繁殖登録番号", "INTEGER"},
      {&horse, "BT", "系統説明", "TEXT"},               {&horse, "UM", "母父系統更新日", "TEXT"},
  };
  for (const auto& c : cases) {
    const auto columns = c.db->Columns(c.table);
    // Stops before at(), which would throw for a missing column and hide which table and column
    // were meant.
    ASSERT_TRUE(columns.count(c.column)) << c.table << " " << c.column;
    EXPECT_EQ(columns.at(c.column).type, c.type) << c.table << " " << c.column;
  }
  EXPECT_EQ(FindTable("レース詳細")->FindColumn("競走名本題")->width, 60);
  // The definition keeps a finer type than SQLite does: this column is INTEGER in the created
  // table above but Currency here.
  EXPECT_EQ(FindTable("HN")->FindColumn("繁殖登録番号")->type, JetType::Currency);
  EXPECT_EQ(FindTable("馬毎レース情報")->FindColumn("コーナーでの順位4")->type, JetType::Long);
}

TEST(DatabaseSchema, PayoutColumnsAreNumberedWithoutSeparatorAndNeedQuotes) {
  MemoryDb db(DatabaseKind::Race);
  const auto names = db.ColumnNames("払戻");
  const std::set<std::string> all(names.begin(), names.end());
  // 9 race columns, 8 refund flags, 44 refund details and 36 pairs of combination and payout.
  EXPECT_EQ(names.size(), 9u + 8u + 44u + 72u);
  for (const char* name : {"単勝払戻払戻金1", "単勝払戻払戻金3", "複勝払戻払戻金5", "ワイド払戻組番7", "返還馬番情報28",
                           "返還同枠情報8", "3連単払戻払戻金6", "返還フラグ　3連単", "返還フラグ　ワイド"}) {
    EXPECT_TRUE(all.count(name)) << name;
  }
  // Near misses of real names: a number past the last one, a zero although numbering starts at 1,
  // an underscore before the number, and a half-width blank where the real name has a full-width
  // one.
  for (const char* name : {"単勝払戻払戻金4", "単勝払戻払戻金0", "単勝払戻払戻金_1", "返還フラグ 3連単"}) {
    EXPECT_FALSE(all.count(name)) << name;
  }
  EXPECT_EQ(FindTable("払戻")->FindColumn("3連複払戻組番2")->width, 6);

  // A name with a full-width blank and one that begins with a digit read and write as any other.
  db.Exec("INSERT INTO \"払戻\" (\"開催年月日\", \"競馬場コード\", \"レース番号\", \"返還フラグ　3連単\", "
          "\"3連複払戻組番1\", \"3連単払戻払戻金1\") VALUES ('2024-03-09', '06', 11, 1, '010203', 3000000000)");
  // The leading zero of "010203" survives only in a text column; as an integer it would read
  // 10203. The payout 3000000000 is above the signed 32-bit limit of 2147483647 and must come back
  // whole.
  EXPECT_EQ(db.Rows("SELECT \"返還フラグ　3連単\", \"3連複払戻組番1\", \"3連単払戻払戻金1\" FROM \"払戻\""),
            (std::vector<std::vector<std::string>>{{"1", "010203", "3000000000"}}));
  // The key refuses a second payout row of the same race.
  EXPECT_THROW(db.Exec("INSERT INTO \"払戻\" (\"開催年月日\", \"競馬場コード\", \"レース番号\") VALUES "
                       "('2024-03-09', '06', 11)"),
               std::runtime_error);
}

TEST(DatabaseSchema, HorseTablesCarryColourColumnsWithWhiteAndBlackDefaults) {
  MemoryDb db(DatabaseKind::Horse);
  for (const char* table : {"UM", "NU"}) {
    const auto columns = db.Columns(table);
    // 16777215 is 0xFFFFFF, white, and 0 is black. Both tables must agree on these columns, so the
    // same cases run against each.
    const struct {
      const char* column;
      const char* type;
      const char* defaultValue;
    } cases[] = {
        {"父背景色", "INTEGER", "16777215"}, {"父文字色", "INTEGER", "0"},   {"母父背景色", "INTEGER", "16777215"},
        {"母父文字色", "INTEGER", "0"},      {"色の更新区分", "INTEGER", "0"}, {"母父系統ID", "TEXT", "NULL"},
        {"繁殖登録番号父父父", "INTEGER", "NULL"},
    };
    for (const auto& c : cases) {
      ASSERT_TRUE(columns.count(c.column)) << table << " " << c.column;
      EXPECT_EQ(columns.at(c.column).type, c.type) << table << " " << c.column;
      EXPECT_EQ(columns.at(c.column).defaultValue, c.defaultValue) << table << " " << c.column;
    }
    // Only the registration number is given, so the colours read back below can come from nothing
    // but the column defaults.
    db.Exec("INSERT INTO " + QuoteIdentifier(table) + " (\"血統登録番号\") VALUES (2019100001)");
    EXPECT_EQ(db.Rows("SELECT \"父背景色\", \"父文字色\", \"母父背景色\", \"母父文字色\", \"色の更新区分\" FROM " +
                      QuoteIdentifier(table)),
              (std::vector<std::vector<std::string>>{{"16777215", "0", "16777215", "0", "0"}}));
  }
  // Compares names and their order, so a column added to one table alone, or at another position,
  // fails here.
  EXPECT_EQ(db.ColumnNames("UM"), db.ColumnNames("NU"));
}

TEST(DatabaseSchema, AddedColumnsGiveOlderRowsTheirDefaults) {
  // An older horse table: everything before the dam-sire sire-line column.
  const TableDef& um = *FindTable("UM");
  // FindColumn points into the columns vector, so subtracting the start of its storage gives the
  // column's index.
  const auto firstAdded = um.FindColumn("母父系統ID") - um.columns.data();
  std::string create = "CREATE TABLE \"UM\" (";
  // The old table needs only the column names; types and keys play no part in what is checked.
  for (std::ptrdiff_t i = 0; i < firstAdded; ++i) create += (i ? ", " : "") + QuoteIdentifier(um.columns[i].name);
  create += ")";
  MemoryDb db;
  db.Exec(create);
  // The row must exist before the columns are added, since the test is about what such a row shows
  // afterwards.
  db.Exec("INSERT INTO \"UM\" (\"血統登録番号\") VALUES (2019100001)");
  for (std::size_t i = static_cast<std::size_t>(firstAdded); i < um.columns.size(); ++i) {
    db.Exec(AddColumnStatement(um, um.columns[i]));
  }
  EXPECT_EQ(um.columns.size() - static_cast<std::size_t>(firstAdded), 8u);
  EXPECT_EQ(db.Rows("SELECT \"母父系統ID\", \"父背景色\", \"父文字色\", \"母父背景色\", \"母父文字色\", \"色の更新区分\" "
                    "FROM \"UM\""),
            (std::vector<std::vector<std::string>>{{"NULL", "16777215", "0", "16777215", "0", "0"}}));
}

TEST(DatabaseSchema, CodeTablesFillWithTheCodesTheProgramKnows) {
  MemoryDb db(DatabaseKind::Code);
  for (const auto& sql : CodeTableInsertStatements()) db.Exec(sql);

  // The zero for 競走記号コード is deliberate in this list: the table exists but the insert statements
  // leave it empty.
  const struct {
    const char* table;
    std::size_t rows;
  } counts[] = {
      {"トラックコード", 30}, {"馬場状態コード", 4}, {"天候コード", 6}, {"グレードコード", 8},
      {"競走条件コード", 6}, {"競走記号コード", 0},
  };
  for (const auto& c : counts) {
    EXPECT_EQ(db.Rows("SELECT * FROM " + QuoteIdentifier(c.table)).size(), c.rows) << c.table;
  }
  const struct {
    const char* sql;
    const char* text;
  } lookups[] = {
      {"SELECT \"場略名(3文字)\" FROM \"コンボ用競馬場コード\" WHERE \"競馬場コード\" = '44'", "大井"},
      {"SELECT \"場略名(3文字)\" FROM \"コンボ用競馬場コード\" WHERE \"競馬場コード\" = '01'", "札幌"},
      {"SELECT \"略名(8文字)\" FROM \"競走種別コード\" WHERE \"競走種別コード\" = 13", "サラ系３歳上"},
      {"SELECT \"名称\" FROM \"競走条件コード\" WHERE \"競走条件コード\" = 703", "未勝利"},
      {"SELECT \"名称\" FROM \"重量種別コード\" WHERE \"重量種別コード\" = 1", "ハンデ"},
      {"SELECT \"名称\" FROM \"グレードコード\" WHERE \"グレードコード\" = 'A'", "Ｇ１"},
      {"SELECT \"名称\" FROM \"馬場状態コード\" WHERE \"馬場状態コード\" = 2", "稍重"},
      {"SELECT \"名称\" FROM \"天候コード\" WHERE \"天候コード\" = 6", "小雪"},
      {"SELECT \"名称\" FROM \"トラックコード\" WHERE \"トラックコード\" = 12", "芝左外　　"},
  };
  // The expected result is one row with one column, so a code entered twice fails just like a
  // wrong name.
  for (const auto& l : lookups) {
    EXPECT_EQ(db.Rows(l.sql), (std::vector<std::vector<std::string>>{{l.text}})) << l.sql;
  }
  // Ten central racecourses; the statistics' group keys are no racecourses.
  EXPECT_EQ(db.Rows("SELECT COUNT(*) FROM \"コンボ用競馬場コード\" WHERE \"競馬場コード\" <= '10'")[0][0], "10");
  // These codes are text and compare as strings, which gives numeric order as long as they have
  // two characters. The track codes below are compared as numbers.
  EXPECT_TRUE(db.Rows("SELECT * FROM \"コンボ用競馬場コード\" WHERE \"競馬場コード\" BETWEEN '70' AND '74'").empty());
  EXPECT_TRUE(db.Rows("SELECT * FROM \"トラックコード\" WHERE \"トラックコード\" BETWEEN 71 AND 73").empty());
}

TEST(DatabaseSchema, QuoteIdentifierDoublesQuotes) {
  EXPECT_EQ(QuoteIdentifier("返還フラグ　3連単"), "\"返還フラグ　3連単\"");
  // A quote inside the name is doubled so that it does not end the identifier: a"b becomes "a""b".
  EXPECT_EQ(QuoteIdentifier("a\"b"), "\"a\"\"b\"");
}

}  // namespace
