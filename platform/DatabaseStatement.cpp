/*
 * Runs one prepared SQLite statement: values are bound to its parameters, Step or Run drives it,
 * and the getters read the row it stands on. The handle is borrowed from the connection's idle
 * statements and goes back through Release, on destruction or when another statement is moved in.
 * Members that use the handle go through Check first, which compares the generation noted at
 * construction with the connection's, so that a handle is not touched after its connection was
 * closed. BindValue and ReadColumn carry values between DbValue and SQLite, for the table cursor
 * as well.
 */
#include "platform/DatabaseStatement.h"

#include <utility>

#include "platform/DatabaseInternal.h"

namespace platform {
namespace detail {

int BindValue(sqlite3_stmt* stmt, int index, const DbValue& value, void (*lifetime)(void*)) {
  switch (value.type()) {
    case DbValue::Type::Null:
      return sqlite3_bind_null(stmt, index);
    case DbValue::Type::Integer:
      return sqlite3_bind_int64(stmt, index, value.IntegerValue());
    case DbValue::Type::Real:
      return sqlite3_bind_double(stmt, index, value.RealValue());
    case DbValue::Type::Text: {
      const std::string& text = value.TextValue();
      // The length is passed, so zero bytes inside the text are kept. data() is not null even for
      // an empty string, which therefore binds as '' and not as NULL.
      return sqlite3_bind_text64(stmt, index, text.data(), text.size(), lifetime, SQLITE_UTF8);
    }
  }
  return SQLITE_MISUSE;
}

void ReadColumn(sqlite3_stmt* stmt, int column, DbValue& out) {
  // The stored type is asked for before the value is read, because SQLite leaves it undefined once
  // a read has converted the column.
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      out.SetInteger(sqlite3_column_int64(stmt, column));
      break;
    case SQLITE_FLOAT:
      out.SetReal(sqlite3_column_double(stmt, column));
      break;
    case SQLITE_NULL:
      out.SetNull();
      break;
    default: {  // text, and a blob read as its bytes
      // SQLite returns a null pointer for a blob of length zero, hence the "" below. The pointer
      // is fetched before the size, the order SQLite asks for.
      const auto* text = static_cast<const char*>(sqlite3_column_blob(stmt, column));
      const int size = sqlite3_column_bytes(stmt, column);
      out.SetText(std::string_view(text != nullptr ? text : "", static_cast<std::size_t>(size)));
      break;
    }
  }
}

}  // namespace detail

// generation_ is read through the member connection_, since the parameter has been moved from by
// then. This relies on connection_ being declared before generation_.
DbStatement::DbStatement(std::shared_ptr<detail::DbConnection> connection, sqlite3_stmt* stmt,
                         std::vector<sqlite3_stmt*>* slot)
    : connection_(std::move(connection)), stmt_(stmt), slot_(slot), generation_(connection_->generation) {}

// The source is left with a null stmt_, so its destructor gives nothing back and the handle
// returns to the cache once.
DbStatement::DbStatement(DbStatement&& other) noexcept
    : connection_(std::move(other.connection_)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      slot_(std::exchange(other.slot_, nullptr)),
      generation_(other.generation_) {}

DbStatement& DbStatement::operator=(DbStatement&& other) noexcept {
  if (this != &other) {
    // The statement held so far goes back to its own connection before connection_ is overwritten.
    // Without the self-test above, a self-move would give away the statement it should keep.
    Release();
    connection_ = std::move(other.connection_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    slot_ = std::exchange(other.slot_, nullptr);
    generation_ = other.generation_;
  }
  return *this;
}

DbStatement::~DbStatement() { Release(); }

void DbStatement::Release() noexcept {
  // GiveBack runs before connection_ is dropped, as this may be the last owner of the connection
  // object. A second Release finds stmt_ null and does nothing.
  if (stmt_ != nullptr) connection_->GiveBack(stmt_, slot_, generation_);
  stmt_ = nullptr;
  slot_ = nullptr;
  connection_.reset();
}

void DbStatement::Check() const {
  // Tested first because a default-made or moved-from statement has no connection to look at.
  if (stmt_ == nullptr) throw DbError("the statement was not prepared");
  if (connection_->generation != generation_) {
    throw DbError("the statement's database connection to " + connection_->file.string() + " was closed");
  }
}

void DbStatement::CheckColumn(int column) const {
  Check();
  // sqlite3_data_count is 0 while no row is ready, so a getter called before the first Step or
  // after the last row throws here.
  if (column < 0 || column >= sqlite3_data_count(stmt_)) {
    throw DbError("no column " + std::to_string(column) + " in the current row of \"" +
                  std::string(sqlite3_sql(stmt_)) + "\"");
  }
}

DbStatement& DbStatement::Bind(int index, const DbValue& value) {
  Check();
  // SQLite takes its own copy of the text: the value may be a temporary that is gone before Step
  // runs.
  const int rc = detail::BindValue(stmt_, index, value, SQLITE_TRANSIENT);
  if (rc == SQLITE_RANGE) {
    throw DbError("no parameter " + std::to_string(index) + " in \"" + std::string(sqlite3_sql(stmt_)) + "\"", rc);
  }
  if (rc != SQLITE_OK) connection_->Fail("cannot bind parameter " + std::to_string(index), rc);
  return *this;
}

DbStatement& DbStatement::Bind(std::string_view name, const DbValue& value) {
  return Bind(ParameterIndex(name), value);
}

DbStatement& DbStatement::ClearBindings() {
  Check();
  sqlite3_clear_bindings(stmt_);
  return *this;
}

int DbStatement::ParameterCount() const {
  Check();
  return sqlite3_bind_parameter_count(stmt_);
}

int DbStatement::ParameterIndex(std::string_view name) const {
  Check();
  std::string key(name);
  int index = 0;
  // A name with its prefix is looked up as it stands; index 0 means not found, since SQLite
  // numbers parameters from 1.
  if (!key.empty() && (key[0] == ':' || key[0] == '@' || key[0] == '$')) {
    index = sqlite3_bind_parameter_index(stmt_, key.c_str());
  } else {
    // The prefixes are tried in this order, so "id" finds ":id" before "@id" when the SQL has
    // both.
    for (const char prefix : {':', '@', '$'}) {
      index = sqlite3_bind_parameter_index(stmt_, (prefix + key).c_str());
      if (index != 0) break;
    }
  }
  if (index == 0) {
    throw DbError("no parameter \"" + key + "\" in \"" + std::string(sqlite3_sql(stmt_)) + "\"");
  }
  return index;
}

bool DbStatement::Step() {
  Check();
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) {
    sqlite3_reset(stmt_);
    return false;
  }
  // The message is copied before the reset, because a later SQLite call may overwrite the
  // connection's error text.
  const std::string message = sqlite3_errmsg(connection_->db);
  sqlite3_reset(stmt_);
  throw DbError("database error in " + connection_->file.string() + ": " + message, rc);
}

std::int64_t DbStatement::Run() {
  Check();
  detail::RunToEnd(*connection_, stmt_);
  // The count belongs to the connection, not the statement, so it is read before anything else
  // runs there.
  return sqlite3_changes64(connection_->db);
}

void DbStatement::Reset() {
  Check();
  sqlite3_reset(stmt_);
}

int DbStatement::ColumnCount() const {
  Check();
  return sqlite3_column_count(stmt_);
}

std::string DbStatement::ColumnName(int column) const {
  Check();
  // Names belong to the prepared statement, so this works without a current row; SQLite answers
  // null for a number out of range.
  const char* name = sqlite3_column_name(stmt_, column);
  if (name == nullptr) throw DbError("no column " + std::to_string(column));
  return name;
}

bool DbStatement::IsNull(int column) const {
  CheckColumn(column);
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

DbValue DbStatement::GetValue(int column) const {
  CheckColumn(column);
  DbValue value;
  detail::ReadColumn(stmt_, column, value);
  return value;
}

std::int32_t DbStatement::GetInt32(int column) const { return CheckedInt32(GetInt64(column)); }

std::int64_t DbStatement::GetInt64(int column) const {
  CheckColumn(column);
  // An integer is read directly; other types take the way through DbValue, which converts or
  // throws.
  if (sqlite3_column_type(stmt_, column) == SQLITE_INTEGER) return sqlite3_column_int64(stmt_, column);
  return GetValue(column).AsInt64();
}

double DbStatement::GetDouble(int column) const {
  CheckColumn(column);
  if (sqlite3_column_type(stmt_, column) == SQLITE_FLOAT) return sqlite3_column_double(stmt_, column);
  return GetValue(column).AsDouble();
}

std::string DbStatement::GetText(int column) const { return GetValue(column).AsText(); }

std::optional<Date> DbStatement::GetDate(int column) const { return GetValue(column).AsDate(); }

std::optional<DateTime> DbStatement::GetDateTime(int column) const { return GetValue(column).AsDateTime(); }

}  // namespace platform
