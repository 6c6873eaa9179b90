#pragma once
// A connection to one database file: the program's stand-in for an ADO connection to an
// Access database. The files are SQLite 3; each connection opens its file with
//   - the WAL journal, so that readers never wait for a writer and see only committed rows;
//   - synchronous=NORMAL (a committed transaction survives a crash of the program; a power
//     loss may lose the last transactions, never the file);
//   - foreign keys off (the racing tables have none);
//   - no waiting on locks: all database work runs on the one UI thread, so a connection
//     that finds another connection writing cannot wait for it to finish. It is refused at
//     once with a DbError whose IsBusy() is true (see BeginTrans).
//
// Statements: Execute for fixed SQL (DDL), Prepare for everything else, with bound
// parameters (platform/DatabaseStatement.h). Direct, keyed table access is DbTable
// (platform/DatabaseTable.h). Values and dates: platform/DatabaseValue.h.
//
// Statements and cursors may outlive Close() or the Database object: they then fail with
// DbError when used and let go of the file when they are destroyed.
//
// Not thread-safe: one connection belongs to one thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DatabaseStatement.h"
#include "platform/DatabaseValue.h"

struct sqlite3;

namespace platform {

enum class DbOpenMode {
  ReadWrite,        // an existing database file, read and written
  ReadOnly,         // an existing database file, only read (writes fail)
  CreateIfMissing,  // as ReadWrite; a missing file is created as an empty database
};

// A column as the table declares it.
struct DbColumn {
  std::string name;
  std::string type;                // the declared type, as written in CREATE TABLE
  bool notNull = false;
  bool hasDefault = false;         // DEFAULT clause present
  std::string defaultSql;          // its expression as SQL text ("0", "'x'", "16777215")
  int primaryKeyOrder = 0;         // 1, 2, ... for the key columns in key order; 0 otherwise
};

class Database {
 public:
  Database();
  ~Database();  // closes; an open transaction is rolled back
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens the file (closing whatever this connection had open). Throws DbError naming the
  // file when it does not exist (unless created), cannot be opened, or is not a database.
  void Open(const std::filesystem::path& file, DbOpenMode mode = DbOpenMode::ReadWrite);
  // Closes; an open transaction is rolled back. Closing a closed connection does nothing.
  void Close();
  // Opens the same file again with a fresh handle (opens it when closed); an open transaction
  // is rolled back, statements and cursors of the old handle fail when used. Unlike Close and
  // Open, the write-ahead journal stays as it is: it is neither moved into the file nor read
  // back, and the fresh handle keeps the journal size (SetJournalPages). On failure the
  // connection is closed.
  void Reopen();
  // How many pages the write-ahead journal may reach before a commit moves it into the file
  // (SQLite's usual 1,000, or kBulkJournalPages while a bulk import writes).
  void SetJournalPages(int pages);
  static constexpr int kUsualJournalPages = 1000;
  // A bulk import commits every few hundred records; with the usual size most of the journal's
  // flushes to disk would move the same pages into the file again and again.
  static constexpr int kBulkJournalPages = 10000;
  bool IsOpen() const;
  // The file last opened (kept after Close).
  const std::filesystem::path& File() const;
  // A number for the opening in hand that no other opening in this process has had, of this
  // connection or another; 0 while closed. Whoever keeps what it read from the database can
  // tell by it that the connection has been opened again (perhaps on another file) since.
  std::uint64_t OpenSerial() const;

  // Runs fixed SQL of the program, one statement or several separated by ";" (CREATE TABLE,
  // ALTER TABLE, CREATE INDEX, a fixed UPDATE). Never for text from outside: it takes no
  // parameters. Clears the cached column lists, as the schema may have changed.
  void Execute(std::string_view sql);

  // One statement with parameters, from the connection's statement cache when the same SQL
  // text was prepared before and is not in use. Throws DbError for SQL that does not compile
  // or holds more than one statement.
  DbStatement Prepare(std::string_view sql);

  // Transactions, as ADO names them. One at a time per connection: BeginTrans inside a
  // transaction throws. BeginTrans takes the database's write lock at once (BEGIN
  // IMMEDIATE); when another connection to the same file holds it, BeginTrans throws a
  // DbError with IsBusy() true without waiting: the caller reports it, it never joins or
  // waits for the other's transaction. CommitTrans and RollbackTrans without a transaction
  // throw.
  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  bool InTransaction() const;

  // Schema questions (names compare as SQLite compares them: ASCII letters ignore case).
  bool TableExists(std::string_view table);
  bool ColumnExists(std::string_view table, std::string_view column);
  // The table's columns in declaration order (empty for a table that does not exist), read
  // once and cached until Execute or Close; the reference is valid until then.
  const std::vector<DbColumn>& Columns(std::string_view table);

  // SQLite's data version of the file as this connection sees it: it differs from the value of
  // an earlier call when another connection (of this process or another) has committed a change
  // since; this connection's own commits leave it as it is. Throws DbError when closed.
  std::int64_t DataVersion();

  // Rows changed by the last INSERT, UPDATE or DELETE of this connection.
  std::int64_t Changes() const;
  // The row id of the last INSERT of this connection.
  std::int64_t LastInsertRowId() const;

  // The SQLite connection, for the backup API and other work this class does not offer;
  // nullptr when closed.
  sqlite3* Handle() const;

 private:
  friend class DbTable;
  friend class DbReadScope;
  static DbStatement PrepareOn(const std::shared_ptr<detail::DbConnection>& connection, std::string_view sql);
  std::shared_ptr<detail::DbConnection> connection_;
};

// One read transaction over a burst of reads (a race's load seeks a few hundred times): outside
// a transaction every statement run takes and drops the file's locks and checks its size on its
// own, which costs more than the seek. Inside the scope the reads take them once and see one
// snapshot. A connection that is in a transaction already (the import's) or closed is left as
// it is. The scope ends its transaction when it goes, so between bursts nothing pins a read of
// the database. Nothing may begin or end a transaction of the connection while the scope
// lasts; the scope is for code that only reads.
class DbReadScope {
 public:
  explicit DbReadScope(Database& db) noexcept;
  ~DbReadScope();
  DbReadScope(const DbReadScope&) = delete;
  DbReadScope& operator=(const DbReadScope&) = delete;
  // Whether the scope began a transaction of its own (and so ends it).
  bool Active() const { return active_; }

 private:
  std::shared_ptr<detail::DbConnection> connection_;
  std::uint64_t generation_ = 0;
  DbStatement end_;
  bool active_ = false;
};

}  // namespace platform
