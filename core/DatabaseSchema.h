#pragma once
// The tables of the four database files: races, runners and payouts (race.mdb), horses,
// breeding horses, sire lines and the runner work tables (horse.mdb), breeders and jockeys
// (master.mdb) and the code tables (code.mdb).
//
// The schema is plain data: every table with its columns in their stored order, each column
// with the kind of value the program keeps in it, and the indexes the program seeks on. From it
// come the SQLite statements that make an empty database and the rows that fill the code
// tables. The import, the race model and the screens find columns and indexes here instead of
// spelling out types of their own.
//
// In SQLite every identifier is quoted with "...": most names are Japanese, the refund flags
// hold a full-width blank (U+3000) and two payout families begin with a digit. Index names are
// one namespace per database file, so an index is stored as "<table>.<name>" ("馬毎レース情報.
// SeisekiKey"); FindIndex still answers for the short name the program seeks with.
//
// Value kinds in SQLite: text and memo are TEXT; byte, short, long and currency are INTEGER
// (64-bit in SQLite, so breeding registration numbers beyond 32 bits and yen amounts are kept
// exactly; no currency value here has a fraction); double is REAL; a date is TEXT in ISO form,
// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class DatabaseKind { Race, Horse, Master, Code };

// The column types the files were designed with. The type tells later code which kind of value
// a column holds and, for text, how many characters it was made for (SQLite does not cut).
enum class JetType { Text, Memo, Byte, Short, Long, Currency, Double, Date };

struct ColumnDef {
  std::string name;
  JetType type = JetType::Text;
  int width = 0;                             // characters of a text column, else 0
  std::optional<std::int64_t> defaultValue;  // only the colour columns of UM and NU have one
};

struct IndexColumn {
  std::string name;
  bool descending = false;
};

struct IndexDef {
  std::string name;  // as the program seeks it: "PrimaryKey", "SeisekiKey"
  std::vector<IndexColumn> columns;
  bool unique = false;  // true for "PrimaryKey"
};

struct TableDef {
  std::string name;
  DatabaseKind database = DatabaseKind::Race;
  std::vector<ColumnDef> columns;  // in stored order
  std::vector<IndexDef> indexes;   // "PrimaryKey" first where the table has one

  const ColumnDef* FindColumn(std::string_view column) const;  // nullptr when absent
  const IndexDef* FindIndex(std::string_view index) const;     // nullptr when absent
  const IndexDef* PrimaryKey() const;                          // nullptr for keyless code tables
};

inline constexpr std::string_view kPrimaryKeyIndex = "PrimaryKey";
inline constexpr std::string_view kSeisekiKeyIndex = "SeisekiKey";

// The tables of one database file, in a fixed order.
const std::vector<TableDef>& DatabaseTables(DatabaseKind database);
// A table of any database by its name (the names do not repeat across files); nullptr when
// there is none.
const TableDef* FindTable(std::string_view table);
// The columns and directions of an index by table and the name the program seeks with;
// nullptr when there is none.
const IndexDef* FindIndex(std::string_view table, std::string_view index);

// "text" -> "\"text\"", a double quote inside doubled.
std::string QuoteIdentifier(std::string_view name);
// The name an index has in SQLite: "<table>.<index>".
std::string SqliteIndexName(std::string_view table, std::string_view index);
// "TEXT", "INTEGER" or "REAL".
std::string_view SqliteTypeOf(JetType type);

// CREATE TABLE for every table of the database, then CREATE UNIQUE INDEX for each "PrimaryKey"
// and CREATE INDEX for the other indexes, each statement without a closing semicolon.
std::vector<std::string> CreateStatements(DatabaseKind database);
// The CREATE INDEX statements of the database's tables; with `ifNotExists` they leave an index
// that a file has already as it is (the upgrade of files made by an earlier version).
std::vector<std::string> CreateIndexStatements(DatabaseKind database, bool ifNotExists);
// ALTER TABLE ... ADD COLUMN with the column's type and default, for upgrading an older file.
std::string AddColumnStatement(const TableDef& table, const ColumnDef& column);

// ---- Code tables --------------------------------------------------------------------------
// code.mdb is filled once when it is made and only read afterwards. Each code table has a code
// column named like the table (コンボ用競馬場コード: 競馬場コード) and one text column
// (名称, or 場略名(3文字), 略名(8文字)).

struct CodeRow {
  std::string table;
  std::string code;  // decimal digits for a numeric code column, else the code text
  std::string text;
};

// The codes and texts the program knows, table by table in code order. 競走記号コード has no
// texts in the program and stays empty.
std::vector<CodeRow> CodeTableRows();
// One INSERT per row of CodeTableRows, values as literals (numbers bare, texts in '...').
std::vector<std::string> CodeTableInsertStatements();
