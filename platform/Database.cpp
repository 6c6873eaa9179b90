/*
 * Manages SQLite connections: opening and closing files, transactions, prepared statements and
 * questions about the schema. The state lives in a DbConnection held by shared pointer, with the
 * handle, the idle statements by SQL text, the cached column lists and a generation number.
 * Statements are taken out by CheckOut and returned through GiveBack, which keeps one for reuse if
 * it still belongs to the current handle. Closing or attaching a handle raises the generation, and
 * that is how leftovers of an older handle are recognised.
 */
#include "platform/Database.h"

#include <atomic>
#include <system_error>

#include "platform/DatabaseInternal.h"

namespace platform {
namespace detail {

void DbConnection::RequireOpen() const {
  if (db == nullptr) {
    throw DbError(file.empty() ? std::string("the database connection is not open")
                               : "the database connection to " + file.string() + " is not open");
  }
}

// With an open handle the text is that of its latest error, so call this before any other SQLite
// call on the connection. Without one, rc alone supplies the text.
void DbConnection::Fail(std::string_view what, int rc) const {
  const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  throw DbError(std::string(what) + " in " + file.string() + ": " + message, rc);
}

// A statement in use is on no idle list, so preparing the same SQL again meanwhile yields a
// second, independent statement. The slot tells GiveBack where to return it; its address must stay
// valid while other SQL texts are added.
sqlite3_stmt* DbConnection::CheckOut(std::string_view sql, Slot** slot) {
  RequireOpen();
  auto it = idle.find(sql);
  if (it == idle.end()) it = idle.emplace(std::string(sql), Slot{}).first;
  *slot = &it->second;
  if (!it->second.empty()) {
    sqlite3_stmt* stmt = it->second.back();
    it->second.pop_back();
    --idleCount;
    return stmt;
  }
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
  if (rc != SQLITE_OK) Fail("cannot prepare the statement \"" + std::string(sql) + "\"", rc);
  const char* end = sql.data() + sql.size();
  // "SELECT 1; " passes, as just blanks and semicolons follow. "SELECT 1; SELECT 2" stops at the
  // second S and is refused below.
  while (tail != nullptr && tail < end && (*tail == ' ' || *tail == ';' || *tail == '\n' ||
                                           *tail == '\r' || *tail == '\t')) {
    ++tail;
  }
  // Empty text or a lone comment compiles without error but gives no statement; finalizing null
  // does nothing.
  if (stmt == nullptr || (tail != nullptr && tail < end)) {
    sqlite3_finalize(stmt);
    throw DbError("Prepare takes exactly one SQL statement, not \"" + std::string(sql) + "\" (" +
                  file.string() + ")");
  }
  return stmt;
}

void DbConnection::GiveBack(sqlite3_stmt* stmt, Slot* slot, std::uint64_t madeIn) noexcept {
  if (stmt == nullptr) return;
  // The generation is compared before the slot is touched: Close clears the idle lists, so the
  // slot pointer of an older statement no longer points to anything.
  if (madeIn != generation || db == nullptr || idleCount >= kMaxIdle) {
    sqlite3_finalize(stmt);
    return;
  }
  // An unreset statement could keep its read transaction open, and a reset alone keeps the bound
  // values, which the next user would inherit.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  slot->push_back(stmt);
  ++idleCount;
}

void DbConnection::Close() noexcept {
  if (db == nullptr) return;
  // Done explicitly because statements still held elsewhere delay the real close, and an open
  // transaction would keep its locks until then.
  if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  for (auto& [sql, slot] : idle) {
    for (sqlite3_stmt* stmt : slot) sqlite3_finalize(stmt);
  }
  idle.clear();
  idleCount = 0;
  columns.clear();
  // Statements still held by their users keep the connection alive until they are
  // finalized; they see the new generation and fail when used.
  sqlite3_close_v2(db);
  db = nullptr;
  openSerial = 0;
  ++generation;
}

// For statements whose rows are of no interest: they are stepped over, and the statement is left
// reset on success and failure alike.
void RunToEnd(const DbConnection& connection, sqlite3_stmt* stmt) {
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) {
    // Copied before the reset, as SQLite's text is valid just until a later call on the
    // connection.
    const std::string message = sqlite3_errmsg(connection.db);
    sqlite3_reset(stmt);
    throw DbError("database error in " + connection.file.string() + ": " + message, rc);
  }
  sqlite3_reset(stmt);
}

}  // namespace detail

Database::Database() : connection_(std::make_shared<detail::DbConnection>()) {}

// Others may still share the connection object, so letting go of the pointer alone might leave the
// file open.
Database::~Database() { connection_->Close(); }

namespace {

// A handle on the connection's file in its mode, checked and set up; the connection itself is
// left as it is.
sqlite3* OpenHandle(const detail::DbConnection& c) {
  const DbOpenMode mode = c.mode;
  const std::string name = c.file.string();
  std::error_code ec;
  if (mode != DbOpenMode::CreateIfMissing && !std::filesystem::exists(c.file, ec)) {
    throw DbError("the database file does not exist: " + name, SQLITE_CANTOPEN);
  }
  // SQLite would take an empty file for a new database and write to it.
  if (mode != DbOpenMode::CreateIfMissing && std::filesystem::is_regular_file(c.file, ec) &&
      std::filesystem::file_size(c.file, ec) == 0 && !ec) {
    throw DbError("the file is not a database: " + name, SQLITE_NOTADB);
  }
  // NOMUTEX leaves out SQLite's own lock on the connection, which relies on its use by one thread
  // at a time. EXRESCODE makes results carry detail in the higher bits, so comparisons with a
  // primary code mask with 0xff: 517 & 0xff is 5, SQLITE_BUSY.
  int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  switch (mode) {
    case DbOpenMode::ReadOnly:
      flags |= SQLITE_OPEN_READONLY;
      break;
    case DbOpenMode::ReadWrite:
      flags |= SQLITE_OPEN_READWRITE;
      break;
    case DbOpenMode::CreateIfMissing:
      flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
      break;
  }
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle that holds the message and must be closed; it is
    // null when SQLite had no memory for one.
    const std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    throw DbError("cannot open the database " + name + ": " + message, rc);
  }
  sqlite3_busy_timeout(db, 0);
  // On failure the handle is closed before the throw, so the caller owns it just when OpenHandle
  // returns. The message is copied first, since it belongs to the handle.
  const auto run = [&](const char* sql, std::string_view what) {
    const int result = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (result == SQLITE_OK) return;
    const std::string message = sqlite3_errmsg(db);
    sqlite3_close_v2(db);
    // SQLite reads the file's header only at the first statement: a file that is not a
    // database fails there.
    if ((result & 0xff) == SQLITE_NOTADB) throw DbError("the file is not a database: " + name, result);
    throw DbError(std::string(what) + " in " + name + ": " + message, result);
  };
  run("SELECT count(*) FROM sqlite_schema", "cannot read the database");
  if (mode != DbOpenMode::ReadOnly) run("PRAGMA journal_mode=WAL", "cannot switch to the WAL journal");
  // Both settings belong to the handle, not the file, so each new handle needs them again.
  run("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF", "cannot set up the connection");
  return db;
}

// The connection lets go of its handle (if any) and takes `db`, as a new opening.
void Attach(detail::DbConnection& c, sqlite3* db) {
  // Close raises the generation if a handle was open, and the increment below does so in any case:
  // from 3 with an open handle it goes to 5, from 3 when closed to 4.
  c.Close();
  c.db = db;
  ++c.generation;
  // Shared by all connections of the process. The first opening gets 1, which leaves 0 to mean
  // closed.
  static std::atomic<std::uint64_t> openings{0};
  c.openSerial = ++openings;
}

}  // namespace

void Database::Open(const std::filesystem::path& file, DbOpenMode mode) {
  detail::DbConnection& c = *connection_;
  c.Close();
  // Set before OpenHandle, which reads both from the connection. If opening fails, the connection
  // stays closed and File() names the file that failed.
  c.file = file;
  c.mode = mode;
  Attach(c, OpenHandle(c));
  // A new handle already has SQLite's default of 1,000 pages, so it is enough to record the value.
  c.journalPages = kUsualJournalPages;
}

void Database::Reopen() {
  detail::DbConnection& c = *connection_;
  if (!c.IsOpen()) return Open(c.file, c.mode);
  // The fresh handle comes first: with the old one still holding the file, the journal's
  // index stays live (nothing is read back), and the old handle, no longer the last, leaves
  // the journal as it is instead of moving it into the file.
  sqlite3* fresh = nullptr;
  try {
    fresh = OpenHandle(c);
  } catch (...) {
    c.Close();
    throw;
  }
  Attach(c, fresh);
  // The limit belongs to the handle, so the fresh one has to be told again.
  sqlite3_wal_autocheckpoint(fresh, c.journalPages);
}

void Database::Close() { connection_->Close(); }

void Database::SetJournalPages(int pages) {
  detail::DbConnection& c = *connection_;
  c.RequireOpen();
  sqlite3_wal_autocheckpoint(c.db, pages);
  c.journalPages = pages;
}

bool Database::IsOpen() const { return connection_->IsOpen(); }

const std::filesystem::path& Database::File() const { return connection_->file; }

std::uint64_t Database::OpenSerial() const { return connection_->openSerial; }

void Database::Execute(std::string_view sql) {
  detail::DbConnection& c = *connection_;
  c.RequireOpen();
  // Cleared before running: when a later statement of the text fails, earlier ones may already
  // have changed the schema.
  c.columns.clear();
  const std::string text(sql);
  char* error = nullptr;
  const int rc = sqlite3_exec(c.db, text.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    // SQLite allocates this message for the caller, so it is copied and then freed before the
    // throw.
    const std::string message = error != nullptr ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    throw DbError("cannot execute \"" + text + "\" in " + c.file.string() + ": " + message, rc);
  }
}

DbStatement Database::Prepare(std::string_view sql) { return PrepareOn(connection_, sql); }

DbStatement Database::PrepareOn(const std::shared_ptr<detail::DbConnection>& connection, std::string_view sql) {
  detail::DbConnection::Slot* slot = nullptr;
  sqlite3_stmt* stmt = connection->CheckOut(sql, &slot);
  return DbStatement(connection, stmt, slot);
}

void Database::BeginTrans() {
  detail::DbConnection& c = *connection_;
  c.RequireOpen();
  // A transaction begun by an active DbReadScope counts too, so BeginTrans throws inside such a
  // scope.
  if (InTransaction()) throw DbError("a transaction is already open on " + c.file.string());
  DbStatement begin = Prepare("BEGIN IMMEDIATE");
  const int rc = sqlite3_step(begin.Handle());
  if (rc == SQLITE_DONE) return;
  if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
    throw DbError("the database " + c.file.string() +
                      " is being written by another connection; the transaction was refused",
                  rc);
  }
  c.Fail("cannot begin a transaction", rc);
}

void Database::CommitTrans() {
  detail::DbConnection& c = *connection_;
  c.RequireOpen();
  if (!InTransaction()) throw DbError("no transaction is open on " + c.file.string());
  DbStatement commit = Prepare("COMMIT");
  // A COMMIT that fails may leave the transaction open; InTransaction then tells whether a
  // rollback is still due.
  const int rc = sqlite3_step(commit.Handle());
  if (rc != SQLITE_DONE) c.Fail("cannot commit the transaction", rc);
}

void Database::RollbackTrans() {
  detail::DbConnection& c = *connection_;
  c.RequireOpen();
  // SQLite rolls back by itself on some errors, such as a full disk. Cleanup code should ask
  // InTransaction first, or this throws.
  if (!InTransaction()) throw DbError("no transaction is open on " + c.file.string());
  DbStatement rollback = Prepare("ROLLBACK");
  const int rc = sqlite3_step(rollback.Handle());
  if (rc != SQLITE_DONE) c.Fail("cannot roll back the transaction", rc);
}

// Failing to begin is no error: the scope stays inactive and the reads run one by one.
DbReadScope::DbReadScope(Database& db) noexcept {
  detail::DbConnection& c = *db.connection_;
  if (c.db == nullptr || sqlite3_get_autocommit(c.db) == 0) return;
  try {
    // Plain BEGIN takes no lock until the first read, and then just a read lock, so a writer on
    // another connection does not get in its way.
    DbStatement begin = db.Prepare("BEGIN");
    // The statement that ends it is taken now, so that the end cannot fail to find one.
    end_ = db.Prepare("COMMIT");
    if (sqlite3_step(begin.Handle()) != SQLITE_DONE) {
      end_ = DbStatement();
      return;
    }
  } catch (const DbError&) {
    end_ = DbStatement();
    return;
  }
  connection_ = db.connection_;
  generation_ = c.generation;
  active_ = true;
}

// active_ is tested first because connection_ is null in an inactive scope. The generation also
// catches a Reopen, after which the handle is open but is not the one the transaction began on.
DbReadScope::~DbReadScope() {
  // A connection closed meanwhile has ended the transaction with it.
  if (!active_ || connection_->generation != generation_ || connection_->db == nullptr) return;
  if (sqlite3_get_autocommit(connection_->db) == 0) {
    // Ending a transaction that wrote nothing only lets go of the snapshot: it cannot be refused.
    if (sqlite3_step(end_.Handle()) != SQLITE_DONE) sqlite3_exec(connection_->db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  sqlite3_reset(end_.Handle());
}

bool Database::InTransaction() const {
  return connection_->db != nullptr && sqlite3_get_autocommit(connection_->db) == 0;
}

bool Database::TableExists(std::string_view table) {
  // A view of that name does not count as a table.
  DbStatement query = Prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
  query.Bind(1, table);
  const bool found = query.Step();
  query.Reset();
  return found;
}

bool Database::ColumnExists(std::string_view table, std::string_view column) {
  for (const DbColumn& c : Columns(table)) {
    // The comparison stops after column.size() letters: asked for "id", a column "idx" passes it
    // and is ruled out by its length, 3 against 2.
    if (sqlite3_strnicmp(c.name.c_str(), column.data(), static_cast<int>(column.size())) == 0 &&
        c.name.size() == column.size()) {
      return true;
    }
  }
  return false;
}

const std::vector<DbColumn>& Database::Columns(std::string_view table) {
  detail::DbConnection& c = *connection_;
  c.RequireOpen();
  if (auto it = c.columns.find(table); it != c.columns.end()) return it->second;
  std::vector<DbColumn> columns;
  {
    DbStatement query = Prepare(
        "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1) ORDER BY cid");
    query.Bind(1, table);
    while (query.Step()) {
      DbColumn column;
      column.name = query.GetText(0);
      column.type = query.GetText(1);
      column.notNull = query.GetInt32(2) != 0;
      // SQLite gives NULL here when there is no DEFAULT clause, while DEFAULT NULL comes as the
      // text "NULL".
      column.hasDefault = !query.IsNull(3);
      column.defaultSql = query.GetText(3);
      column.primaryKeyOrder = query.GetInt32(4);
      columns.push_back(std::move(column));
    }
  }
  // A table that does not exist (yet) is not remembered: it may be created by a statement.
  if (columns.empty()) {
    // Static, so that the returned reference stays valid after the call.
    static const std::vector<DbColumn> kNone;
    return kNone;
  }
  return c.columns.emplace(std::string(table), std::move(columns)).first->second;
}

std::int64_t Database::DataVersion() {
  DbStatement query = Prepare("PRAGMA data_version");
  if (!query.Step()) throw DbError("no data version of " + connection_->file.string());
  return query.GetInt64(0);
}

std::int64_t Database::Changes() const {
  connection_->RequireOpen();
  // SELECT and CREATE TABLE leave this count as it was, so read it directly after the statement it
  // is meant for.
  return sqlite3_changes64(connection_->db);
}

std::int64_t Database::LastInsertRowId() const {
  connection_->RequireOpen();
  return sqlite3_last_insert_rowid(connection_->db);
}

// The connection keeps ownership: callers must not close the handle, nor keep it past Close, Open
// or Reopen.
sqlite3* Database::Handle() const { return connection_->db; }

}  // namespace platform
