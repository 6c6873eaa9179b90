#pragma once
// The state of one open database file, shared by the connection object and the statements and
// cursors made on it, so that these may outlive Close (they then fail when used). Internal to
// the database layer: include platform/Database.h instead.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Database.h"

namespace platform::detail {

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct DbConnection {
  sqlite3* db = nullptr;
  std::filesystem::path file;
  DbOpenMode mode = DbOpenMode::ReadWrite;  // of the last Open
  int journalPages = Database::kUsualJournalPages;  // of the handle in hand; Reopen keeps it
  // Counts up at every Open and Close: a statement or cursor made under another value belongs
  // to a connection that was closed.
  std::uint64_t generation = 0;
  // The opening in hand, unique in the process (0 while closed): tells a connection opened
  // again, perhaps on another file, from the one a cache was filled from.
  std::uint64_t openSerial = 0;

  // Finished statements by their SQL text. The map's nodes stay put, so a statement in use
  // keeps a pointer to its slot for its return.
  using Slot = std::vector<sqlite3_stmt*>;
  std::unordered_map<std::string, Slot, StringHash, std::equal_to<>> idle;
  std::size_t idleCount = 0;
  static constexpr std::size_t kMaxIdle = 512;

  std::unordered_map<std::string, std::vector<DbColumn>, StringHash, std::equal_to<>> columns;

  DbConnection() = default;
  DbConnection(const DbConnection&) = delete;
  DbConnection& operator=(const DbConnection&) = delete;
  ~DbConnection() { Close(); }

  bool IsOpen() const { return db != nullptr; }
  // Throws DbError naming the file when the connection is closed.
  void RequireOpen() const;
  // Throws DbError: `what`, the file, and SQLite's message for `rc`.
  [[noreturn]] void Fail(std::string_view what, int rc) const;

  // A statement for the SQL, from the idle ones or newly prepared; *slot receives the place to
  // give it back to.
  sqlite3_stmt* CheckOut(std::string_view sql, Slot** slot);
  // Resets, clears and keeps the statement for its SQL, or finalizes it when the connection
  // was closed since (generation differs) or enough are kept already.
  void GiveBack(sqlite3_stmt* stmt, Slot* slot, std::uint64_t madeIn) noexcept;

  void Close() noexcept;
};

// Runs a statement of this connection to its end; throws DbError on failure.
void RunToEnd(const DbConnection& connection, sqlite3_stmt* stmt);

// Binds one value; `lifetime` is SQLITE_STATIC when the value outlives the statement's run,
// SQLITE_TRANSIENT otherwise. Answers SQLite's result code.
int BindValue(sqlite3_stmt* stmt, int index, const DbValue& value, void (*lifetime)(void*));
// Reads one column of the current row into `out`, reusing its text buffer.
void ReadColumn(sqlite3_stmt* stmt, int column, DbValue& out);

}  // namespace platform::detail
