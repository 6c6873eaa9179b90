#pragma once
// Direct access to one table through an index: the program's stand-in for an ADO recordset
// opened on a table with an index set. The cursor seeks rows by key, walks them in index
// order and edits them through a row buffer, without any SQL of its caller.
//
//   DbTable runners;
//   runners.Open(race, "馬毎レース情報", DbIndex::PrimaryKey());
//   if (runners.Seek({date, "05", 11, 3})) { runners.Edit(); runners.Set("馬名", name); runners.Post(); }
//   else { runners.Append(); runners.Set("開催年月日", date); ...; runners.Post(); }
//
// Rows are found by their row id, so the table must be an ordinary SQLite table (not WITHOUT
// ROWID). Table and column names come from the program; the cursor checks them against the
// table's own column list and quotes them in every statement it makes; every value is a bound
// parameter. The statements are prepared once per cursor and kept while it is open, so a
// loop of seeks and posts compiles no SQL after its first turn.
//
// Between calls the cursor holds no statement open, so it never pins a read of the database:
// other connections' commits are seen by the next call, and WAL checkpoints are never held up.
// Moving on from the current row is a fresh index search from that row's key.

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Database.h"

namespace platform {

struct DbIndexColumn {
  std::string name;
  bool descending = false;
};

// The order a cursor walks and seeks in. Either a name alone, looked up in the table:
// "PrimaryKey" is the table's key columns (its PRIMARY KEY, or else an SQLite index named
// "PrimaryKey" on it), any other name an SQLite index of that name on the table; or a name with
// the columns and their directions given, which need no SQLite index of that name (an index
// with those columns makes the walk fast):
//   DbIndex{"SeisekiKey", {{"血統登録番号"}, {"開催年月日", true}}}
// An index with neither name nor columns is "no index": the cursor walks in row-id (insertion)
// order and cannot seek.
struct DbIndex {
  std::string name;
  std::vector<DbIndexColumn> columns;

  static DbIndex PrimaryKey() { return {"PrimaryKey", {}}; }
  bool IsNone() const { return name.empty() && columns.empty(); }
};

// A field of a cursor, by column name or by its number (DbTable::FieldIndex, stable while the
// cursor is open). Numbers save the name lookup in the tightest loops.
class DbField {
 public:
  DbField(int index) : index_(index) {}
  DbField(std::string_view name) : name_(name) {}
  DbField(const char* name) : name_(name) {}
  DbField(const std::string& name) : name_(name) {}

 private:
  friend class DbTable;
  int index_ = -1;
  std::string_view name_;
};

class DbTable {
 public:
  enum class EditState { Browse, Edit, Insert };

  struct Options {
    // The columns the cursor reads; empty for all. The index's columns are always read.
    // Reading or writing another column throws.
    std::vector<std::string> fields;
    // Refuses Append, Edit and Delete.
    bool readOnly = false;
  };

  DbTable();
  ~DbTable();
  DbTable(const DbTable&) = delete;
  DbTable& operator=(const DbTable&) = delete;
  DbTable(DbTable&&) noexcept;
  DbTable& operator=(DbTable&&) noexcept;

  // Opens the cursor on an open connection (closing what it had open). Throws DbError for a
  // table that does not exist, unknown fields or index columns, or a table without row ids.
  // No row is current after opening.
  void Open(Database& db, std::string_view table, const DbIndex& index = {});
  void Open(Database& db, std::string_view table, const DbIndex& index, const Options& options);
  // Closes; a row being edited or appended is dropped unposted.
  void Close();
  bool IsOpen() const;
  const std::string& TableName() const { return table_; }
  // A number for the opening in hand that no other opening of a cursor in this process has
  // had; 0 after Close. Field numbers found under one opening hold while it lasts.
  std::uint64_t OpenSerial() const { return openSerial_; }

  // Selects another index; no row is current afterwards.
  void SetIndex(const DbIndex& index);
  // The index in use, with its columns resolved.
  const DbIndex& Index() const { return index_; }

  // Positioning, only while no row is being edited. Key values are given for the first
  // index columns (all of them or fewer), in index order, as the column stores them (dates
  // as Date, see platform/DatabaseValue.h).
  //
  // Seek: the first row, in index order, whose first key columns equal the values. False
  // when there is none: then no row is current (Eof).
  bool Seek(std::initializer_list<DbValue> key) { return Seek(std::span<const DbValue>(key.begin(), key.size())); }
  bool Seek(std::span<const DbValue> key);
  // SeekAfter: the first row whose first key columns come after the values in index order
  // (strictly: rows equal to the values are passed over). For the index
  // (血統登録番号, 開催年月日 descending), SeekAfter({n, d}) is number n's newest row before d,
  // or the first row of the next number.
  bool SeekAfter(std::initializer_list<DbValue> key) { return SeekAfter(std::span<const DbValue>(key.begin(), key.size())); }
  bool SeekAfter(std::span<const DbValue> key);
  // The walk of SeekAfter(key) and the MoveNexts after it, for as long as the rows keep the
  // first key.size() - 1 values of the key, with one statement for the whole walk instead of
  // one search per row: `row` is called with each row current, in index order, and stops the
  // walk by answering false. `row` reads the cursor and does not move it. The statement is
  // reset before this returns (also when `row` throws), so between calls the cursor still holds
  // none open. Afterwards the last row handed out is current, and MoveNext goes on after it;
  // with none, no row is current. Answers the number of rows handed out.
  int ForEachAfter(std::span<const DbValue> key, const std::function<bool()>& row);
  int ForEachAfter(std::initializer_list<DbValue> key, const std::function<bool()>& row) {
    return ForEachAfter(std::span<const DbValue>(key.begin(), key.size()), row);
  }
  // The first row in index order.
  bool MoveFirst();
  // The row after the current one (or after a row just deleted) in index order; false at the
  // end, where no row is current.
  bool MoveNext();
  // No current row (after a failed seek, past the end, after Delete, or before any seek).
  bool Eof() const { return !hasRow_ && state_ == EditState::Browse; }

  // Fields, by name or number. A number is the column's place in the table (0-based).
  int FieldCount() const { return static_cast<int>(columns_.size()); }
  const std::string& FieldName(int index) const;
  // Throws DbError for a name that is not a column of the table (names compare exactly, or
  // else ASCII letters ignoring case, as SQLite does).
  int FieldIndex(std::string_view name) const;
  bool HasField(std::string_view name) const;

  // Reading the current row (or the row being edited or appended): the conversions of DbValue
  // (NULL reads as 0, "" or nullopt). Throws DbError when there is no current row.
  bool IsNull(DbField field) const { return Value(field).IsNull(); }
  std::int32_t GetInt32(DbField field) const { return Value(field).AsInt32(); }
  std::int64_t GetInt64(DbField field) const { return Value(field).AsInt64(); }
  double GetDouble(DbField field) const { return Value(field).AsDouble(); }
  std::string GetText(DbField field) const { return Value(field).AsText(); }
  std::optional<Date> GetDate(DbField field) const { return Value(field).AsDate(); }
  std::optional<DateTime> GetDateTime(DbField field) const { return Value(field).AsDateTime(); }
  const DbValue& Value(DbField field) const;

  // Writing, only between Append or Edit and Post. Only the columns set are written by Post.
  template <std::integral T>
  void Set(DbField field, T value) {
    Slot(field).SetInteger(DbValue(value).IntegerValue());
  }
  void Set(DbField field, double value) { Slot(field).SetReal(value); }
  void Set(DbField field, std::string_view text) { Slot(field).SetText(text); }
  void Set(DbField field, const char* text) { Slot(field).SetText(text); }
  void Set(DbField field, const std::string& text) { Slot(field).SetText(text); }
  void Set(DbField field, const Date& date);
  void Set(DbField field, const DateTime& time);
  void Set(DbField field, std::nullptr_t) { Slot(field).SetNull(); }
  void SetNull(DbField field) { Slot(field).SetNull(); }
  // Sets the field to a text built in place: the buffer handed out holds the field's old text
  // and keeps its capacity from row to row, so a writer that converts straight into it
  // allocates nothing. Valid until the next call on the cursor.
  std::string& SetTextInPlace(DbField field) { return Slot(field).SetTextInPlace(); }
  void SetValue(DbField field, const DbValue& value) { Slot(field) = value; }

  // Append: a new row in the buffer, holding the columns' default values (columns without a
  // literal DEFAULT read NULL until posted). Edit: the current row. Post: writes the row,
  // INSERT or UPDATE of only the columns set, and makes it the current row; an UPDATE of a row
  // that is gone throws. Post without Append or Edit does nothing. Cancel: drops the changes,
  // the current row is the one before. Delete: removes the current row; then no row is
  // current, and MoveNext goes on after it. A failed Post leaves the row in the buffer.
  void Append();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  EditState State() const { return state_; }

 private:
  struct Column {
    std::string name;
    std::string quoted;
    DbValue defaultValue;
    bool defaultKnown = true;  // a literal default (or none); else the engine's expression
    int primaryKeyOrder = 0;
    bool loaded = false;       // read by the cursor, and so readable and writable
  };
  struct MaskHash {
    std::size_t operator()(const std::vector<std::uint64_t>& mask) const noexcept;
  };
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  enum Op : int;

  void CheckOpen() const;
  [[noreturn]] void NotOpen() const;
  [[noreturn]] void NoFieldNumber(int index) const;
  [[noreturn]] void CannotSet(int field) const;
  void CheckBrowse(const char* what) const;
  void CheckWritable(const char* what) const;
  int Resolve(const DbField& field) const;
  DbValue& Slot(const DbField& field);
  void ResolveIndex(const DbIndex& index);
  void ChooseLoadedColumns();
  void ForgetStatements();
  void ForgetRow();
  DbStatement& Statement(std::string_view sql, DbStatement& holder);
  DbStatement& ScanStatement(int level, Op op, bool wholeRange = false);
  void BindScan(sqlite3_stmt* stmt, int level, Op op, std::span<const DbValue> values, std::int64_t rowid);
  bool RunScan(int level, Op op, std::span<const DbValue> values, std::int64_t rowid = 0);
  void CheckSeekKey(std::span<const DbValue> key) const;
  bool WalkAfter(int fromLevel, std::span<const DbValue> values);
  void LoadRow(sqlite3_stmt* stmt);
  void Reload();
  [[noreturn]] void Fail(const std::string& what, int rc = 0) const;

  std::shared_ptr<detail::DbConnection> connection_;
  std::uint64_t generation_ = 0;
  std::uint64_t openSerial_ = 0;
  std::string table_;
  std::string quotedTable_;
  Options options_;
  std::vector<Column> columns_;
  std::unordered_map<std::string, int, NameHash, std::equal_to<>> byName_;
  mutable int nextGuess_ = 0;
  // Names looked up lately, by where their text lies: loaders name their fields with the same
  // literals row after row. A hit is confirmed by comparing the name itself.
  struct RecentName {
    const char* data = nullptr;
    std::size_t size = 0;
    int index = 0;
  };
  mutable std::array<RecentName, 64> recentNames_{};
  bool reloadAfterInsert_ = false;

  DbIndex index_;
  std::vector<int> keyColumns_;
  std::vector<bool> keyDescending_;
  bool unique_ = false;
  std::vector<int> loadedColumns_;
  std::string selectHead_;

  std::vector<DbValue> row_;
  std::vector<std::uint64_t> changed_;
  std::vector<std::uint64_t> dirty_;   // differ from the defaults (reset by Append)
  std::vector<std::uint64_t> loadedMask_;
  EditState state_ = EditState::Browse;
  bool hasRow_ = false;
  std::int64_t rowId_ = 0;

  bool hasPosition_ = false;
  std::vector<DbValue> positionKey_;
  std::int64_t positionRowId_ = 0;

  std::unordered_map<int, DbStatement> scans_;
  std::unordered_map<std::vector<std::uint64_t>, DbStatement, MaskHash> inserts_;
  std::unordered_map<std::vector<std::uint64_t>, DbStatement, MaskHash> updates_;
  DbStatement delete_;
  DbStatement reload_;
};

}  // namespace platform
