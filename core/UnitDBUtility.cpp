#include "core/UnitDBUtility.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "platform/Database.h"
#include "platform/DialogService.h"

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 3> kJournalSuffixes = {"-wal", "-shm", "-journal"};

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
  return fs::path(file.string() + std::string(suffix));
}

bool NameTaken(const fs::path& name) {
  std::error_code ec;
  // A dangling link counts as taken: the name is somebody's, not ours to write through.
  return fs::symlink_status(name, ec).type() != fs::file_type::not_found;
}

// Removes a file this module made and whatever journal files SQLite left beside it.
void RemoveDatabaseFiles(const fs::path& file) noexcept {
  std::error_code ec;
  fs::remove(file, ec);
  for (std::string_view suffix : kJournalSuffixes) fs::remove(WithSuffix(file, suffix), ec);
}

// Flushes a file or a folder to disk, so that a rename that follows never makes a name point at
// data still in the cache only.
void Sync(const fs::path& path, bool folder) {
  const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
  const int rc = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (rc != 0) throw std::system_error(error, std::generic_category(), "cannot flush " + path.string());
}

// After a rename: the new name is in place either way, so a folder that cannot be flushed is
// no reason to report a failure.
void SyncFolderOf(const fs::path& file) noexcept {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  try {
    Sync(folder, true);
  } catch (const std::exception&) {
  }
}

constexpr std::string_view kUpgradeProcess = "競走馬マスタへの項目追加処理";

const std::vector<std::string>& MFKeitoColumns() {
  static const std::vector<std::string> columns = {"母父系統ID", "母父系統名", "母父系統更新日"};
  return columns;
}

const std::vector<std::string>& ColorColumns() {
  static const std::vector<std::string> columns = {"父背景色", "父文字色", "母父背景色", "母父文字色",
                                                   "色の更新区分"};
  return columns;
}

void WriteUpgradeError(const std::string& content, const std::string& detail) {
  if (ErrorLog != nullptr) ErrorLog->WriteError(-999, std::string(kUpgradeProcess), content, detail);
}

// The upgrade of one column group: the horse connection is pointed at DbFile, every column of
// the group that the table lacks is added with its type and default, and with `fillDefaults`
// the rows get the default of each added column.
int AddColumns(const std::string& DbFile, const std::string& TableName, const std::vector<std::string>& columns,
               bool fillDefaults) {
  const fs::path file(DbFile);
  std::error_code ec;
  const bool fileExists = fs::exists(file, ec);
  int answer = 0;
  try {
    if (dmdKV == nullptr) throw std::logic_error("the data module does not exist");
    platform::Database& connection = dmdKV->conHorse;
    if (fileExists) {
      connection.Close();
      connection.Open(file);
    } else {
      WriteUpgradeError("指定されたデータベースファイルが見つかりませんでした。", DbFile);
    }
    platform::ProcessMessages();

    // The table name becomes part of the SQL: only the two horse tables are upgraded.
    if (TableName != "UM" && TableName != "NU") {
      throw std::invalid_argument("no column upgrade for the table " + TableName);
    }
    const TableDef& table = *FindTable(TableName);
    std::vector<const ColumnDef*> added;
    for (const std::string& name : columns) {
      const ColumnDef& column = *table.FindColumn(name);
      if (connection.ColumnExists(TableName, name)) continue;
      connection.Execute(AddColumnStatement(table, column));
      added.push_back(&column);
    }
    if (fillDefaults) {
      for (const ColumnDef* column : added) {
        connection.Execute("UPDATE " + QuoteIdentifier(table.name) + " SET " + QuoteIdentifier(column->name) +
                           " = " + std::to_string(column->defaultValue.value_or(0)));
      }
    }
    platform::ProcessMessages();
  } catch (const std::exception& e) {
    WriteUpgradeError(e.what(), "");
    answer = -999;
  }

  // The statements ran on a connection of their own file; it is left pointed at that file, as
  // the next user of the horse tables expects to find it connected.
  if (dmdKV != nullptr) {
    dmdKV->conHorse.Close();
    if (fileExists) {
      try {
        dmdKV->conHorse.Open(file);
      } catch (const std::exception&) {
        // The next user of the connection finds it closed and reports that itself.
      }
    }
  }
  return answer;
}

}  // namespace

void CreateDatabaseFile(const fs::path& file, DatabaseKind database) {
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  const fs::path temporary = TemporaryDatabaseName(file);
  try {
    {
      platform::Database db;
      db.Open(temporary, platform::DbOpenMode::CreateIfMissing);
      db.BeginTrans();
      for (const std::string& sql : CreateStatements(database)) db.Execute(sql);
      if (database == DatabaseKind::Code) {
        for (const std::string& sql : CodeTableInsertStatements()) db.Execute(sql);
      }
      db.CommitTrans();
    }  // the last connection folds the write-ahead log into the file and removes it
    Sync(temporary, false);
    fs::rename(temporary, file);
    SyncFolderOf(file);
  } catch (...) {
    RemoveDatabaseFiles(temporary);
    throw;
  }
}

fs::path TemporaryDatabaseName(const fs::path& file) {
  for (unsigned long n = 0;; ++n) {
    const fs::path name = WithSuffix(file, std::to_string(n));
    bool taken = NameTaken(name);
    for (std::string_view suffix : kJournalSuffixes) taken = taken || NameTaken(WithSuffix(name, suffix));
    if (!taken) return name;
  }
}

int AddMFKeitoColumns(const std::string& DbFile, const std::string& TableName) {
  return AddColumns(DbFile, TableName, MFKeitoColumns(), false);
}

int AddColorColumns(const std::string& DbFile, const std::string& TableName) {
  return AddColumns(DbFile, TableName, ColorColumns(), true);
}

int AddMissingIndexes(platform::Database& db, DatabaseKind database) {
  try {
    db.BeginTrans();
    try {
      for (const std::string& sql : CreateIndexStatements(database, true)) db.Execute(sql);
      db.CommitTrans();
    } catch (...) {
      db.RollbackTrans();
      throw;
    }
    return 0;
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "データベースの索引追加処理", e.what(), db.File().string());
    return -999;
  }
}

int CompactJetDatabase(const std::string& DbFile, std::string* reason) {
  const fs::path file(DbFile);
  fs::path temporary;
  bool madeTemporary = false;
  try {
    temporary = TemporaryDatabaseName(file);
    {
      platform::Database source;
      source.Open(file);
      platform::DbStatement vacuum = source.Prepare("VACUUM INTO ?1");
      vacuum.Bind(1, temporary.string());
      madeTemporary = true;
      vacuum.Run();
    }  // closing the last connection folds the write-ahead log into the file and removes it
    platform::ProcessMessages();

    // A log still there means another connection has the file open: a file renamed under it
    // would meet that connection's log, which belongs to the old file.
    std::error_code ec;
    if (fs::exists(WithSuffix(file, "-wal"), ec)) {
      throw std::runtime_error("the database " + DbFile + " is still open elsewhere");
    }
    Sync(temporary, false);
    fs::rename(temporary, file);
    madeTemporary = false;
    SyncFolderOf(file);
    platform::ProcessMessages();
    platform::ProcessMessages();
    return 0;
  } catch (const std::exception& e) {
    if (madeTemporary) RemoveDatabaseFiles(temporary);
    if (reason != nullptr) *reason = e.what();
    return -900;
  }
}
