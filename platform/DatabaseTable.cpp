/*
 * Walks and edits the rows of one table as a cursor. Open reads the columns and resolves an index
 * into key columns; a seek or move then runs a query that loads one row into row_ and notes its
 * key and row id as the position, from which MoveNext looks for what comes after. Edit or Append
 * make the buffer writable, and Post writes the changed columns or Cancel drops them. Bit masks
 * with one bit per column record which columns are loaded, changed since the edit began, or
 * possibly away from their default. Statements are prepared on first use and kept until the cursor
 * closes or its column list changes.
 */
#include "platform/DatabaseTable.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>

#include "platform/DatabaseInternal.h"

namespace platform {

// What a scan statement asks of the column it ranges over (the row id at the level past the
// last key column).
enum DbTable::Op : int {
  // The numbers matter: ScanStatement indexes its condition texts by them and adds 8 for a whole
  // range, so they start at 0, keep this order and stay below 8.
  kAll,      // no condition: every row of the equal prefix
  kGreater,  // >
  kLess,     // <
  kNotNull,  // IS NOT NULL: after NULL in ascending order
  kIsNull,   // IS NULL: NULLs, which come after every value in descending order
};

namespace {

// Folds A to Z only; other bytes, such as those of UTF-8 letters, must match exactly. SQLite
// compares identifiers the same way.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Column i lives in word i / 64 at bit i % 64: column 70 is bit 6 of word 1. The mask must already
// be long enough for i.
void SetBit(std::vector<std::uint64_t>& mask, int i) { mask[static_cast<std::size_t>(i) >> 6] |= 1ULL << (i & 63); }

bool TestBit(const std::vector<std::uint64_t>& mask, int i) {
  return (mask[static_cast<std::size_t>(i) >> 6] >> (i & 63)) & 1U;
}

bool Empty(const std::vector<std::uint64_t>& mask) {
  for (const std::uint64_t word : mask) {
    if (word != 0) return false;
  }
  return true;
}

void Clear(std::vector<std::uint64_t>& mask) { std::fill(mask.begin(), mask.end(), 0); }

// Calls f(i) for every set bit, in increasing order.
template <typename F>
void ForEachBit(const std::vector<std::uint64_t>& mask, F&& f) {
  for (std::size_t w = 0; w < mask.size(); ++w) {
    std::uint64_t word = mask[w];
    while (word != 0) {
      const int bit = std::countr_zero(word);
      f(static_cast<int>(w * 64) + bit);
      // Clears the lowest set bit, 1100 becoming 1000 in binary, so the loop turns once per set
      // bit and not once per column.
      word &= word - 1;
    }
  }
}

// The value of a DEFAULT clause when it is a literal: a number, a quoted text, NULL, TRUE or
// FALSE, possibly in parentheses. Anything else is an expression the engine evaluates.
bool LiteralDefault(std::string_view sql, DbValue& value) {
  while (sql.size() >= 2 && sql.front() == '(' && sql.back() == ')') sql = sql.substr(1, sql.size() - 2);
  // The stripping above does not pair the parentheses: "(1)+(2)" becomes "1)+(2", which fits no
  // literal form below and so still counts as an expression.
  if (sql.empty()) return false;
  if (sql.size() >= 2 && sql.front() == '\'' && sql.back() == '\'') {
    std::string text;
    for (std::size_t i = 1; i + 1 < sql.size(); ++i) {
      // A quote inside the text must be doubled: 'it''s' gives it's. A single one ends the literal
      // early, as in 'a' || 'b', so the whole is an expression.
      if (sql[i] == '\'') {
        if (i + 2 >= sql.size() || sql[i + 1] != '\'') return false;
        ++i;
      }
      text += sql[i];
    }
    value = DbValue(std::move(text));
    return true;
  }
  if (EqualsIgnoringAsciiCase(sql, "null")) {
    value = DbValue();
    return true;
  }
  if (EqualsIgnoringAsciiCase(sql, "true") || EqualsIgnoringAsciiCase(sql, "false")) {
    value = DbValue(EqualsIgnoringAsciiCase(sql, "true") ? 1 : 0);
    return true;
  }
  // std::from_chars does not accept a leading plus sign, so it is taken off first.
  std::string_view digits = sql;
  if (digits.front() == '+') digits.remove_prefix(1);
  std::int64_t integer = 0;
  // The number must use up the whole text: "5 + 1" stops after the 5 and is refused. An integer
  // too large for 64 bits fails here and is tried as a real next.
  if (auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), integer);
      ec == std::errc() && end == digits.data() + digits.size()) {
    value = DbValue(integer);
    return true;
  }
  double real = 0;
  if (auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), real);
      ec == std::errc() && end == digits.data() + digits.size()) {
    value = DbValue(real);
    return true;
  }
  return false;
}

}  // namespace

// Each word is mixed into the running hash before the multiplication, so the position of a word
// counts as well as its bits.
std::size_t DbTable::MaskHash::operator()(const std::vector<std::uint64_t>& mask) const noexcept {
  std::size_t h = mask.size();
  for (const std::uint64_t word : mask) h = (h ^ word) * 0x9E3779B97F4A7C15ULL;
  return h;
}

DbTable::DbTable() = default;
DbTable::~DbTable() = default;
DbTable::DbTable(DbTable&&) noexcept = default;
DbTable& DbTable::operator=(DbTable&&) noexcept = default;

// Also works on a cursor without a connection; the message then leaves out the file.
void DbTable::Fail(const std::string& what, int rc) const {
  const std::string file = connection_ ? connection_->file.string() : std::string();
  throw DbError(what + " (table " + table_ + (file.empty() ? "" : " in " + file) + ")", rc);
}

// The checks of every field access: the failures are kept out of line, so that the passing
// case is a few compares the compiler can put where it is used.
void DbTable::CheckOpen() const {
  if (!connection_ || connection_->generation != generation_) [[unlikely]] NotOpen();
}

void DbTable::NotOpen() const {
  // Tells a cursor that was never opened, or was closed itself, from one whose connection was
  // closed under it. The latter still holds the connection object and can name the file.
  if (!connection_) throw DbError("the table cursor is not open");
  Fail("the table's database connection was closed");
}

void DbTable::CheckBrowse(const char* what) const {
  CheckOpen();
  if (state_ != EditState::Browse) Fail(std::string("cannot ") + what + " while a row is being edited");
}

void DbTable::CheckWritable(const char* what) const {
  CheckBrowse(what);
  if (options_.readOnly) Fail(std::string("cannot ") + what + ": the table is opened read-only");
}

void DbTable::Open(Database& db, std::string_view table, const DbIndex& index) {
  Open(db, table, index, Options{});
}

void DbTable::Open(Database& db, std::string_view table, const DbIndex& index, const Options& options) {
  // Opening again starts from a closed cursor, so statements and row state of the former table do
  // not carry over.
  Close();
  connection_ = db.connection_;
  connection_->RequireOpen();
  generation_ = connection_->generation;
  table_ = std::string(table);
  try {
    const std::vector<DbColumn>& columns = db.Columns(table);
    if (columns.empty()) Fail("no such table");
    quotedTable_ = QuoteIdentifier(table);
    // Rows are addressed by row id: a table without one cannot be used.
    try {
      // Preparing is enough: SQLite resolves the name rowid while compiling, and the statement is
      // never stepped.
      db.Prepare("SELECT rowid FROM " + quotedTable_ + " LIMIT 0");
    } catch (const DbError& e) {
      Fail(std::string("the table has no row ids, which the cursor needs (") + e.what() + ")", e.Code());
    }
    options_ = options;
    columns_.clear();
    byName_.clear();
    reloadAfterInsert_ = false;
    for (const DbColumn& c : columns) {
      Column column;
      column.name = c.name;
      column.quoted = QuoteIdentifier(c.name);
      column.primaryKeyOrder = c.primaryKeyOrder;
      if (c.hasDefault) column.defaultKnown = LiteralDefault(c.defaultSql, column.defaultValue);
      // One column whose default is not a literal is enough to make Post consider reading an
      // inserted row back.
      if (!column.defaultKnown) reloadAfterInsert_ = true;
      byName_.emplace(c.name, static_cast<int>(columns_.size()));
      columns_.push_back(std::move(column));
    }
    // Rounded up to whole words: 64 columns take one word, 65 take two.
    const std::size_t words = (columns_.size() + 63) / 64;
    changed_.assign(words, 0);
    dirty_.assign(words, 0);
    loadedMask_.assign(words, 0);
    row_.assign(columns_.size(), DbValue());
    // The buffer starts with the defaults and dirty_ all clear. Append relies on this rule: a slot
    // whose dirty bit is clear holds its column's default.
    for (std::size_t i = 0; i < columns_.size(); ++i) row_[i] = columns_[i].defaultValue;
    // Called only for its exception, so that an unknown field name fails before the index is
    // resolved.
    for (const std::string& name : options_.fields) FieldIndex(name);
    ResolveIndex(index);
    static std::atomic<std::uint64_t> openings{0};
    // The counter is shared by the cursors of the process and raised before use, so the first
    // opening gets 1 and 0 stays free for closed.
    openSerial_ = ++openings;
  } catch (...) {
    // A failure half way leaves a closed cursor, not one with some of its columns.
    Close();
    throw;
  }
}

void DbTable::Close() {
  ForgetStatements();
  connection_.reset();
  openSerial_ = 0;
  columns_.clear();
  byName_.clear();
  row_.clear();
  index_ = DbIndex{};
  keyColumns_.clear();
  keyDescending_.clear();
  loadedColumns_.clear();
  state_ = EditState::Browse;
  hasRow_ = false;
  hasPosition_ = false;
}

bool DbTable::IsOpen() const { return connection_ && connection_->generation == generation_; }

// Emptying a map or assigning an empty statement destroys or releases the statements held, which
// hands them back to the connection.
void DbTable::ForgetStatements() {
  scans_.clear();
  inserts_.clear();
  updates_.clear();
  delete_ = DbStatement();
  reload_ = DbStatement();
}

// Leaves row_ and dirty_ alone: the buffer still holds old values, and dirty_ must go on saying so
// for the next Append.
void DbTable::ForgetRow() {
  state_ = EditState::Browse;
  hasRow_ = false;
  hasPosition_ = false;
  Clear(changed_);
}

void DbTable::SetIndex(const DbIndex& index) {
  CheckBrowse("change the index");
  ResolveIndex(index);
}

// Takes one of four ways: columns given by the caller, no index at all, the primary key, or an
// SQLite index by name. The members are assigned only after every lookup has succeeded, so a
// failed SetIndex keeps the former index, row and position.
void DbTable::ResolveIndex(const DbIndex& index) {
  DbIndex resolved{index.name, {}};
  bool unique = false;
  const auto primaryKey = [&] {
    std::vector<std::pair<int, int>> order;  // key order, column
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (columns_[i].primaryKeyOrder > 0) order.emplace_back(columns_[i].primaryKeyOrder, static_cast<int>(i));
    }
    // Key order can differ from table order: PRIMARY KEY (b, a) on columns a, b collects (2, 0)
    // and (1, 1), which sort to b, a.
    std::sort(order.begin(), order.end());
    std::vector<DbIndexColumn> key;
    for (const auto& [place, column] : order) key.push_back({columns_[column].name, false});
    return key;
  };
  // The columns and directions of the table's SQLite index `name` (the key's own index when
  // `name` is empty); false when there is none.
  const auto sqliteIndex = [&](const std::string& name) {
    std::string found;
    {
      DbStatement list = Database::PrepareOn(connection_, "SELECT name, \"unique\", origin FROM pragma_index_list(?1)");
      list.Bind(1, table_);
      while (list.Step()) {
        const std::string indexName = list.GetText(0);
        // Index names are unique per database file, so the program's schema gives each the
        // name "<table>.<name>"; both spellings find it.
        if (name.empty() ? list.GetText(2) == "pk"
                         : EqualsIgnoringAsciiCase(indexName, name) ||
                               EqualsIgnoringAsciiCase(indexName, table_ + "." + name)) {
          found = indexName;
          unique = list.GetInt32(1) != 0;
        }
      }
    }
    if (found.empty()) return false;
    // The condition key = 1 leaves out the extra columns SQLite stores at the end of an index. The
    // row id is one of those, so a negative cid among the rest means an expression.
    DbStatement info = Database::PrepareOn(
        connection_, "SELECT name, \"desc\", cid FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno");
    info.Bind(1, found);
    while (info.Step()) {
      if (info.GetInt32(2) < 0) Fail("the index " + found + " holds an expression, which the cursor cannot walk");
      resolved.columns.push_back({info.GetText(0), info.GetInt32(1) != 0});
    }
    return true;
  };

  if (!index.columns.empty()) {
    resolved.columns = index.columns;
    const std::vector<DbIndexColumn> key = primaryKey();
    // Columns given by the caller count as unique only when they are the primary key, in its order
    // and ascending. Being too careful here costs MoveNext one more query; wrongly claiming
    // uniqueness would make it skip rows with equal keys.
    unique = key.size() == index.columns.size();
    for (std::size_t i = 0; unique && i < key.size(); ++i) {
      unique = FieldIndex(key[i].name) == FieldIndex(index.columns[i].name) && !index.columns[i].descending;
    }
  } else if (index.name.empty()) {
    // No index: row-id order.
  } else if (EqualsIgnoringAsciiCase(index.name, "PrimaryKey")) {
    // SQLite makes no separate index for an INTEGER PRIMARY KEY, so the lookup finds none and the
    // key comes from the column list. A table with no primary key may still have an index that is
    // itself called PrimaryKey.
    if (!sqliteIndex("")) {
      resolved.columns = primaryKey();  // INTEGER PRIMARY KEY: the row id itself
      unique = !resolved.columns.empty();
      if (resolved.columns.empty() && !sqliteIndex(index.name)) Fail("the table has no primary key");
    }
  } else if (!sqliteIndex(index.name)) {
    Fail("no index " + index.name + " on the table");
  }

  std::vector<int> keyColumns;
  std::vector<bool> descending;
  // Each name is replaced by the table's own spelling, so that index_ reads the same whatever case
  // the caller wrote. A name that is no column throws here.
  for (const DbIndexColumn& c : resolved.columns) {
    keyColumns.push_back(FieldIndex(c.name));
    descending.push_back(c.descending);
    resolved.columns[keyColumns.size() - 1].name = columns_[keyColumns.back()].name;
  }
  index_ = std::move(resolved);
  keyColumns_ = std::move(keyColumns);
  keyDescending_ = std::move(descending);
  unique_ = unique;
  // Sized now because LoadRow and Post write its elements by number.
  positionKey_.assign(keyColumns_.size(), DbValue());
  // Needs the new keyColumns_, which must be among the loaded columns.
  ChooseLoadedColumns();
  // A position is a key of the former index and means nothing in the new one; the caller has to
  // seek or move first again.
  ForgetRow();
}

void DbTable::ChooseLoadedColumns() {
  Clear(loadedMask_);
  if (options_.fields.empty()) {
    for (std::size_t i = 0; i < columns_.size(); ++i) SetBit(loadedMask_, static_cast<int>(i));
  } else {
    for (const std::string& name : options_.fields) SetBit(loadedMask_, FieldIndex(name));
    // The key columns are read even when not asked for, since LoadRow takes the position from
    // them. With columns a, b, c, d, fields {d} and key {b}, the bits 1 and 3 are set and the
    // query reads rowid, b, d.
    for (const int key : keyColumns_) SetBit(loadedMask_, key);
  }
  loadedColumns_.clear();
  selectHead_ = "SELECT rowid";
  ForEachBit(loadedMask_, [&](int i) {
    // Keeps the result columns and the table's columns in step: result column j + 1 belongs to
    // loadedColumns_[j], after the row id at 0.
    loadedColumns_.push_back(i);
    selectHead_ += ", " + columns_[i].quoted;
  });
  selectHead_ += " FROM " + quotedTable_;
  for (std::size_t i = 0; i < columns_.size(); ++i) columns_[i].loaded = TestBit(loadedMask_, static_cast<int>(i));
  // The statements read the old column list.
  scans_.clear();
  reload_ = DbStatement();
}

const std::string& DbTable::FieldName(int index) const {
  CheckOpen();
  if (index < 0 || index >= FieldCount()) Fail("no field number " + std::to_string(index));
  return columns_[static_cast<std::size_t>(index)].name;
}

int DbTable::FieldIndex(std::string_view name) const {
  // The import sets a row's columns in table order: try the column after the last one first.
  if (nextGuess_ < static_cast<int>(columns_.size()) && columns_[static_cast<std::size_t>(nextGuess_)].name == name) {
    return nextGuess_++;
  }
  // The slot is picked by the address of the name's characters, because a string literal at a call
  // site has the same address each time.
  RecentName& recent = recentNames_[(reinterpret_cast<std::uintptr_t>(name.data()) >> 3) % recentNames_.size()];
  // A matching address proves nothing by itself: the memory may hold another name by now, or the
  // cursor another table. The text is therefore compared again before the remembered index is
  // used.
  if (recent.data == name.data() && recent.size == name.size() &&
      recent.index < static_cast<int>(columns_.size()) && columns_[static_cast<std::size_t>(recent.index)].name == name) {
    nextGuess_ = recent.index + 1;
    return recent.index;
  }
  int found = -1;
  if (auto it = byName_.find(name); it != byName_.end()) {
    found = it->second;
  } else {
    // The slow way, for a name spelled in another case than the table's; the result is remembered
    // below for the next call.
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (EqualsIgnoringAsciiCase(columns_[i].name, name)) found = static_cast<int>(i);
    }
  }
  if (found < 0) Fail("no field " + std::string(name));
  nextGuess_ = found + 1;
  recent = {name.data(), name.size(), found};
  return found;
}

// Answers without throwing, and finds nothing on a closed cursor, whose columns have been cleared.
bool DbTable::HasField(std::string_view name) const {
  if (byName_.count(name) != 0) return true;
  for (const Column& c : columns_) {
    if (EqualsIgnoringAsciiCase(c.name, name)) return true;
  }
  return false;
}

int DbTable::Resolve(const DbField& field) const {
  CheckOpen();
  // A field given by number is only checked for its range; a negative number means that it was
  // given by name.
  if (field.index_ >= 0) {
    if (field.index_ >= FieldCount()) [[unlikely]] NoFieldNumber(field.index_);
    return field.index_;
  }
  return FieldIndex(field.name_);
}

void DbTable::NoFieldNumber(int index) const { Fail("no field number " + std::to_string(index)); }

void DbTable::CannotSet(int i) const {
  // Slot comes here for two reasons, told apart by the state: no edit is under way, or the column
  // is outside the loaded ones.
  if (state_ == EditState::Browse) {
    Fail("cannot set " + columns_[static_cast<std::size_t>(i)].name + ": no row is being edited or appended");
  }
  Fail("the field " + columns_[static_cast<std::size_t>(i)].name + " is not read by this cursor");
}

const DbValue& DbTable::Value(DbField field) const {
  const int i = Resolve(field);
  // While a row is being appended there may be no current row, yet the values set so far can be
  // read, so both conditions are tested.
  if (!hasRow_ && state_ == EditState::Browse) Fail("no current row");
  // The slot of a column that is not loaded does not hold the table's value, so it is refused
  // rather than returned.
  if (!columns_[static_cast<std::size_t>(i)].loaded) Fail("the field " + columns_[static_cast<std::size_t>(i)].name + " is not read by this cursor");
  return row_[static_cast<std::size_t>(i)];
}

// Gives out the slot for writing. The column counts as changed from here on, even when the same
// value is written again: Post will include it, and the next Append will put its default back.
DbValue& DbTable::Slot(const DbField& field) {
  const int i = Resolve(field);
  if (state_ == EditState::Browse || !columns_[static_cast<std::size_t>(i)].loaded) [[unlikely]] CannotSet(i);
  SetBit(changed_, i);
  SetBit(dirty_, i);
  return row_[static_cast<std::size_t>(i)];
}

void DbTable::Set(DbField field, const Date& date) { Slot(field).SetText(FormatDbDate(date)); }
void DbTable::Set(DbField field, const DateTime& time) { Slot(field).SetText(FormatDbDateTime(time)); }

DbStatement& DbTable::Statement(std::string_view sql, DbStatement& holder) {
  // The SQL counts only while the holder is empty, so a holder must get the same text each time.
  // ChooseLoadedColumns empties reload_ for this reason when the column list changes.
  if (!holder.IsValid()) holder = Database::PrepareOn(connection_, sql);
  return holder;
}

DbStatement& DbTable::ScanStatement(int level, Op op, bool wholeRange) {
  // Packs the three choices into one number: level 2, kLess and a whole range give 32 + 2 + 8 =
  // 42. The operation fits below 8, so different choices do not collide.
  const int key = level * 16 + op + (wholeRange ? 8 : 0);
  if (auto it = scans_.find(key); it != scans_.end()) return it->second;
  // Level L (1..K) ranges over key column L on the equal prefix of columns 1..L-1; level K+1
  // ranges over the row id within one full key; level 0 is the whole table.
  const int k = static_cast<int>(keyColumns_.size());
  // With ascending key columns a, b, level 2 and kGreater give WHERE a IS ?1 AND b > ?2 ORDER BY
  // b, rowid LIMIT 1. Level 3 gives WHERE a IS ?1 AND b IS ?2 AND rowid > ?3 ORDER BY rowid LIMIT
  // 1.
  std::string sql = selectHead_;
  std::string where;
  // The prefix is compared with IS, not =, because a NULL in the key must match rows that hold
  // NULL there.
  for (int i = 0; i + 1 < level; ++i) {
    where += (where.empty() ? " WHERE " : " AND ") + columns_[keyColumns_[i]].quoted + " IS ?" + std::to_string(i + 1);
  }
  if (level >= 1 && op != kAll) {
    const std::string target = level <= k ? columns_[keyColumns_[level - 1]].quoted : std::string("rowid");
    const std::string p = "?" + std::to_string(level);
    static const char* const kConditions[] = {"", " > ", " < ", " IS NOT NULL", " IS NULL"};
    // A whole walk down a descending column goes on past the smaller values to the NULLs.
    const bool nullsToo = wholeRange && op == kLess;
    where += (where.empty() ? " WHERE " : " AND ") + std::string(nullsToo ? "(" : "") + target + kConditions[op];
    if (op == kGreater || op == kLess) where += p;
    // The parentheses keep the OR within the prefix: a IS ?1 AND b < ?2 OR b IS NULL would also
    // take rows with another a.
    if (nullsToo) where += " OR " + target + " IS NULL)";
  }
  std::string order;
  // Columns of the equal prefix are left out of the order, as they are the same in every row
  // found; the row id comes last and settles ties.
  for (int i = std::max(level - 1, 0); i < k; ++i) {
    order += columns_[keyColumns_[i]].quoted + (keyDescending_[i] ? " DESC, " : ", ");
  }
  sql += where + " ORDER BY " + order + (wholeRange ? "rowid" : "rowid LIMIT 1");
  return scans_.emplace(key, Database::PrepareOn(connection_, sql)).first->second;
}

// Must number the parameters as ScanStatement wrote them: the prefix takes 1 to level - 1 and the
// compared value takes level. Text is bound without a copy, so the values must stay unchanged
// until the last step of the scan.
void DbTable::BindScan(sqlite3_stmt* stmt, int level, Op op, std::span<const DbValue> values, std::int64_t rowid) {
  const int k = static_cast<int>(keyColumns_.size());
  for (int i = 0; i + 1 < level; ++i) detail::BindValue(stmt, i + 1, values[static_cast<std::size_t>(i)], SQLITE_STATIC);
  if (op == kGreater || op == kLess) {
    if (level <= k) {
      detail::BindValue(stmt, level, values[static_cast<std::size_t>(level - 1)], SQLITE_STATIC);
    } else {
      sqlite3_bind_int64(stmt, level, rowid);
    }
  }
}

bool DbTable::RunScan(int level, Op op, std::span<const DbValue> values, std::int64_t rowid) {
  DbStatement& statement = ScanStatement(level, op);
  sqlite3_stmt* stmt = statement.Handle();
  BindScan(stmt, level, op, values, rowid);
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    try {
      // MoveNext passes positionKey_ as the bound values and LoadRow overwrites it, so the
      // statement is not stepped again before its parameters are bound anew.
      LoadRow(stmt);
    } catch (...) {
      // The statement stays in the cache, so it is reset on this way out too; otherwise it would
      // keep its read of the database open.
      sqlite3_reset(stmt);
      throw;
    }
    sqlite3_reset(stmt);
    return true;
  }
  // Copied before the reset, which may change the connection's error text.
  const std::string message = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(connection_->db);
  sqlite3_reset(stmt);
  if (rc != SQLITE_DONE) Fail("cannot read: " + message, rc);
  return false;
}

// Finds the next row by trying the innermost key column first and then going outward. After the
// key (1, 5) on ascending a, b it asks for a = 1 with b > 5, and if there is none for a > 1.
// Starting at a lower level passes over the whole group that shares the shorter key.
bool DbTable::WalkAfter(int fromLevel, std::span<const DbValue> values) {
  // NULL sorts before every value: first in ascending, last in descending order.
  for (int level = fromLevel; level >= 1; --level) {
    const bool null = values[static_cast<std::size_t>(level - 1)].IsNull();
    if (keyDescending_[static_cast<std::size_t>(level - 1)]) {
      // The smaller values come first and the NULLs after them, each with a query of its own. When
      // the key is NULL already, nothing follows at this level and the walk goes on outward.
      if (!null && (RunScan(level, kLess, values) || RunScan(level, kIsNull, values))) return true;
    } else if (RunScan(level, null ? kNotNull : kGreater, values)) {
      return true;
    }
  }
  return false;
}

void DbTable::LoadRow(sqlite3_stmt* stmt) {
  rowId_ = sqlite3_column_int64(stmt, 0);
  for (std::size_t j = 0; j < loadedColumns_.size(); ++j) {
    detail::ReadColumn(stmt, static_cast<int>(j + 1), row_[static_cast<std::size_t>(loadedColumns_[j])]);
  }
  hasRow_ = true;
  Clear(changed_);
  // The loaded slots now hold the row's values instead of defaults, so the next Append has to
  // reset them.
  for (std::size_t w = 0; w < dirty_.size(); ++w) dirty_[w] |= loadedMask_[w];
  // The key is copied because Set may change row_ afterwards, while MoveNext must start from the
  // row as it was read.
  for (std::size_t i = 0; i < keyColumns_.size(); ++i) positionKey_[i] = row_[static_cast<std::size_t>(keyColumns_[i])];
  positionRowId_ = rowId_;
  hasPosition_ = true;
}

void DbTable::CheckSeekKey(std::span<const DbValue> key) const {
  CheckBrowse("seek");
  const int k = static_cast<int>(keyColumns_.size());
  if (k == 0) Fail("cannot seek without an index");
  // A key may cover just the leading columns: an index of three takes one to three values. The
  // callers rely on this bound when they index the values and directions by level.
  if (key.empty() || static_cast<int>(key.size()) > k) {
    Fail("a seek on " + index_.name + " takes 1 to " + std::to_string(k) + " key values, not " + std::to_string(key.size()));
  }
}

bool DbTable::Seek(std::span<const DbValue> key) {
  CheckSeekKey(key);
  // Done before the query, so a seek that finds nothing leaves neither a row nor a position, and
  // MoveNext then answers false.
  ForgetRow();
  // One level past the key with no condition there: only the equal prefix remains. On an index a,
  // b the key (1) finds the first row with a = 1, in the order of b.
  return RunScan(static_cast<int>(key.size()) + 1, kAll, key);
}

bool DbTable::SeekAfter(std::span<const DbValue> key) {
  CheckSeekKey(key);
  ForgetRow();
  return WalkAfter(static_cast<int>(key.size()), key);
}

// Reads a whole range with one statement, where MoveNext would run a query per row. It stays
// within the prefix: the key (1, 5) visits rows with a = 1 and b > 5 but not those with a = 2,
// unlike SeekAfter. The callback must not close the cursor, change its index or start the same
// walk on it, because the running statement is the cached one. The key must stay unchanged
// throughout.
int DbTable::ForEachAfter(std::span<const DbValue> key, const std::function<bool()>& row) {
  CheckSeekKey(key);
  ForgetRow();
  const int level = static_cast<int>(key.size());
  const bool null = key.back().IsNull();
  // As in WalkAfter: NULL comes first in ascending order, and nothing comes after it in
  // descending order.
  Op op = null ? kNotNull : kGreater;
  if (keyDescending_[static_cast<std::size_t>(level - 1)]) {
    if (null) return 0;
    op = kLess;
  }
  sqlite3_stmt* stmt = ScanStatement(level, op, true).Handle();
  BindScan(stmt, level, op, key, 0);
  int rows = 0;
  try {
    for (;;) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) Fail(std::string("cannot read: ") + sqlite3_errmsg(connection_->db), rc);
      LoadRow(stmt);
      // Counted before the callback, so the row at which it asks to stop is included. That row
      // stays current, and MoveNext can go on from it.
      ++rows;
      if (!row()) break;
    }
  } catch (...) {
    sqlite3_reset(stmt);
    throw;
  }
  sqlite3_reset(stmt);
  return rows;
}

bool DbTable::MoveFirst() {
  CheckBrowse("move");
  ForgetRow();
  return RunScan(0, kAll, {});
}

bool DbTable::MoveNext() {
  CheckBrowse("move");
  if (!hasPosition_) return false;
  // The former row stops being current even if nothing follows.
  hasRow_ = false;
  const int k = static_cast<int>(keyColumns_.size());
  // Rows of the same full key come in row-id order; a unique index has none.
  if (!unique_ && RunScan(k + 1, kGreater, positionKey_, positionRowId_)) return true;
  // Without an index k is 0: the row-id query above does the whole walk, and this call has no
  // level to try.
  if (WalkAfter(k, positionKey_)) return true;
  // At the end the position is dropped, so further calls answer false without running a query.
  hasPosition_ = false;
  return false;
}

void DbTable::Append() {
  CheckWritable("append");
  // Only slots that may differ from their default are reset, which spares a wide table the work
  // for columns that were not touched.
  ForEachBit(dirty_, [&](int i) {
    // Most columns have no default: NULL keeps the slot's text buffer without copying.
    const DbValue& defaultValue = columns_[static_cast<std::size_t>(i)].defaultValue;
    DbValue& slot = row_[static_cast<std::size_t>(i)];
    if (defaultValue.IsNull()) {
      slot.SetNull();
    } else {
      slot = defaultValue;
    }
  });
  Clear(dirty_);
  Clear(changed_);
  // hasRow_ and rowId_ still describe the former current row, which Cancel reads again.
  state_ = EditState::Insert;
}

void DbTable::Edit() {
  CheckWritable("edit");
  // Post finds the row to update by rowId_, which means something only with a current row.
  if (!hasRow_) Fail("cannot edit: no current row");
  Clear(changed_);
  state_ = EditState::Edit;
}

void DbTable::Post() {
  CheckOpen();
  if (state_ == EditState::Browse) return;
  const bool inserting = state_ == EditState::Insert;
  // An edit in which nothing was set writes nothing; an UPDATE with an empty SET list would not be
  // valid SQL. An append without values does go on, as it still makes a row.
  if (!inserting && Empty(changed_)) {
    state_ = EditState::Browse;
    return;
  }
  auto& cache = inserting ? inserts_ : updates_;
  // The set of changed columns decides the whole SQL text, so rows that set the same columns share
  // one statement.
  auto it = cache.find(changed_);
  if (it == cache.end()) {
    std::string sql;
    if (inserting && Empty(changed_)) {
      // SQL does not allow an empty column list, hence the separate form.
      sql = "INSERT INTO " + quotedTable_ + " DEFAULT VALUES";
    } else if (inserting) {
      std::string names, values;
      int n = 0;
      ForEachBit(changed_, [&](int i) {
        names += (n == 0 ? "" : ", ") + columns_[static_cast<std::size_t>(i)].quoted;
        values += (n == 0 ? "?" : ", ?") + std::to_string(n + 1);
        ++n;
      });
      // Columns that were not set are left out, so that the engine fills in their defaults.
      sql = "INSERT INTO " + quotedTable_ + " (" + names + ") VALUES (" + values + ")";
    } else {
      std::string sets;
      int n = 0;
      ForEachBit(changed_, [&](int i) {
        sets += (n == 0 ? "" : ", ") + columns_[static_cast<std::size_t>(i)].quoted + " = ?" + std::to_string(n + 1);
        ++n;
      });
      // The row id takes the number after the last value: with columns b and d changed, b = ?1, d
      // = ?2 and rowid = ?3.
      sql = "UPDATE " + quotedTable_ + " SET " + sets + " WHERE rowid = ?" + std::to_string(n + 1);
    }
    it = cache.emplace(changed_, Database::PrepareOn(connection_, sql)).first;
  }
  sqlite3_stmt* stmt = it->second.Handle();
  int n = 0;
  // ForEachBit goes through the mask in the same order as when the text was built, so the numbers
  // match. The values are bound without a copy, and row_ stays as it is until the reset.
  ForEachBit(changed_, [&](int i) { detail::BindValue(stmt, ++n, row_[static_cast<std::size_t>(i)], SQLITE_STATIC); });
  if (!inserting) sqlite3_bind_int64(stmt, n + 1, rowId_);
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE) {
    const std::string message = sqlite3_errmsg(connection_->db);
    sqlite3_reset(stmt);
    // state_ is still Insert or Edit here, so the caller can correct the values and post again, or
    // cancel.
    Fail(std::string(inserting ? "cannot append the row: " : "cannot update the row: ") + message, rc);
  }
  sqlite3_reset(stmt);
  if (inserting) {
    rowId_ = sqlite3_last_insert_rowid(connection_->db);
  } else if (sqlite3_changes64(connection_->db) == 0) {
    Fail("cannot update the row: it is no longer in the table");
  }
  state_ = EditState::Browse;
  hasRow_ = true;
  bool defaultsUnknown = false;
  // A row is read back only if a loaded column was left to a default that is not known here. This
  // must be settled before changed_ is cleared below.
  if (inserting && reloadAfterInsert_) {
    for (std::size_t i = 0; i < columns_.size() && !defaultsUnknown; ++i) {
      defaultsUnknown = !columns_[i].defaultKnown && columns_[i].loaded && !TestBit(changed_, static_cast<int>(i));
    }
  }
  Clear(changed_);
  if (defaultsUnknown) {
    // Reading the row also sets the position, so the lines after the return are not needed.
    Reload();
    return;
  }
  // The position follows the posted row: when an edit changed its key, MoveNext goes on from the
  // new place.
  for (std::size_t i = 0; i < keyColumns_.size(); ++i) positionKey_[i] = row_[static_cast<std::size_t>(keyColumns_[i])];
  positionRowId_ = rowId_;
  hasPosition_ = true;
}

void DbTable::Reload() {
  DbStatement& statement = Statement(selectHead_ + " WHERE rowid = ?1", reload_);
  sqlite3_stmt* stmt = statement.Handle();
  sqlite3_bind_int64(stmt, 1, rowId_);
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    LoadRow(stmt);
  } else {
    // The row has been deleted meanwhile. The position is kept, so MoveNext can still go on from
    // there.
    hasRow_ = false;
  }
  const std::string message = rc == SQLITE_ROW || rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(connection_->db);
  sqlite3_reset(stmt);
  if (!message.empty()) Fail("cannot read: " + message, rc);
}

void DbTable::Cancel() {
  CheckOpen();
  if (state_ == EditState::Browse) return;
  state_ = EditState::Browse;
  Clear(changed_);
  // The buffer holds the dropped changes: read the current row again.
  ForEachBit(dirty_, [&](int i) { row_[static_cast<std::size_t>(i)] = columns_[static_cast<std::size_t>(i)].defaultValue; });
  Clear(dirty_);
  // Comes last, because it fills the buffer and sets the dirty bits anew. After an append with no
  // current row before it, the buffer just keeps the defaults.
  if (hasRow_) Reload();
}

void DbTable::Delete() {
  CheckWritable("delete");
  if (!hasRow_) Fail("cannot delete: no current row");
  DbStatement& statement = Statement("DELETE FROM " + quotedTable_ + " WHERE rowid = ?1", delete_);
  sqlite3_stmt* stmt = statement.Handle();
  sqlite3_bind_int64(stmt, 1, rowId_);
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE) {
    const std::string message = sqlite3_errmsg(connection_->db);
    sqlite3_reset(stmt);
    Fail("cannot delete the row: " + message, rc);
  }
  sqlite3_reset(stmt);
  // Only the row is dropped, not the position: MoveNext goes to the row after the deleted one,
  // while a second Delete throws.
  hasRow_ = false;
}

}  // namespace platform
