#pragma once
// A prepared SQL statement of a database connection (platform/Database.h), with bound
// parameters and typed column getters.
//
// Statements come from Database::Prepare, which keeps finished statements in a per-connection
// cache: preparing the same SQL text again, as a loop does on every turn, takes the cached
// statement instead of compiling it anew. A statement goes back to the cache, reset and with
// its parameters cleared, when its DbStatement is destroyed.
//
// Every value from outside the program is bound as a parameter; SQL text is the program's own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DatabaseValue.h"

struct sqlite3_stmt;

namespace platform {

namespace detail {
struct DbConnection;
}

class DbStatement {
 public:
  DbStatement() noexcept = default;
  DbStatement(DbStatement&& other) noexcept;
  DbStatement& operator=(DbStatement&& other) noexcept;
  DbStatement(const DbStatement&) = delete;
  DbStatement& operator=(const DbStatement&) = delete;
  ~DbStatement();

  // False for a default-made or moved-from statement.
  bool IsValid() const { return stmt_ != nullptr; }

  // Parameters: positional ones are numbered from 1 as SQLite numbers them ("?" counts up,
  // "?NNN" is number NNN); named ones (":name", "@name", "$name") are given by their name, with
  // or without the prefix. Binding an unknown parameter throws DbError. Bindings stay until
  // they are replaced or cleared, also across Reset.
  DbStatement& Bind(int index, const DbValue& value);
  DbStatement& Bind(std::string_view name, const DbValue& value);
  DbStatement& Bind(const char* name, const DbValue& value) { return Bind(std::string_view(name), value); }
  DbStatement& ClearBindings();
  int ParameterCount() const;
  int ParameterIndex(std::string_view name) const;  // throws DbError when there is none

  // Runs the statement to its next row: true when a row is ready for the getters, false when
  // the statement is done (it is then reset, which also ends its read of the database).
  bool Step();
  // Runs the statement to its end (INSERT, UPDATE, DELETE, DDL); answers the number of rows it
  // changed.
  std::int64_t Run();
  // Back to the start without running to the end; the bindings stay.
  void Reset();

  // Columns of the current row, numbered from 0.
  int ColumnCount() const;
  std::string ColumnName(int column) const;
  bool IsNull(int column) const;
  // The conversions of DbValue (platform/DatabaseValue.h): NULL reads as 0, "" or nullopt, a
  // value that does not convert throws DbError.
  std::int32_t GetInt32(int column) const;
  std::int64_t GetInt64(int column) const;
  double GetDouble(int column) const;
  std::string GetText(int column) const;
  std::optional<Date> GetDate(int column) const;
  std::optional<DateTime> GetDateTime(int column) const;
  DbValue GetValue(int column) const;

  // The SQLite statement, for what this class does not offer.
  sqlite3_stmt* Handle() const { return stmt_; }

 private:
  friend class Database;
  friend class DbTable;
  DbStatement(std::shared_ptr<detail::DbConnection> connection, sqlite3_stmt* stmt,
              std::vector<sqlite3_stmt*>* slot);
  void Check() const;
  void CheckColumn(int column) const;
  void Release() noexcept;

  std::shared_ptr<detail::DbConnection> connection_;
  sqlite3_stmt* stmt_ = nullptr;
  std::vector<sqlite3_stmt*>* slot_ = nullptr;  // where the cache keeps it when done
  std::uint64_t generation_ = 0;
};

}  // namespace platform
