#include "updater/UnitUpdate.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/UserFolders.h"

#ifndef FENLOW_PRODUCT_CODE
#define FENLOW_PRODUCT_CODE "{6F1B3C2A-0E47-4C55-9B8D-2D7A1F5E8C31}"
#endif

namespace fs = std::filesystem;

namespace updater {

const std::vector<std::string>& ItemFiles(UpdateItem item) {
  static const std::vector<std::string> kPg{kProgramFile};
  static const std::vector<std::string> kNone{};
  static const std::vector<std::string> kFMFList{"Data/JRAFList.csv", "Data/JRAMFList.csv"};
  static const std::vector<std::string> kMasterDB{"db/master.mdb"};
  static const std::vector<std::string> kShukei{"Data/ShukeiKettoJRAF0.csv",  "Data/ShukeiKettoJRAF1.csv",
                                                "Data/ShukeiKettoJRAF2.csv",  "Data/ShukeiKettoJRAMF0.csv",
                                                "Data/ShukeiKettoJRAMF1.csv", "Data/ShukeiKettoJRAMF2.csv"};
  switch (item) {
    case UpdateItem::Pg: return kPg;
    case UpdateItem::Dll: return kNone;
    case UpdateItem::FMFList: return kFMFList;
    case UpdateItem::MasterDB: return kMasterDB;
    case UpdateItem::ShukeiFile: return kShukei;
  }
  return kNone;
}

std::vector<std::string> PresentFiles(const fs::path& package, UpdateItem item) {
  std::vector<std::string> present;
  for (const std::string& file : ItemFiles(item)) {
    std::error_code ec;
    if (fs::is_regular_file(package / file, ec)) present.push_back(file);
  }
  return present;
}

fs::path InstallRecordFile() { return platform::UserConfigFolder() / "uninstall.ini"; }

std::string ProductCode() { return FENLOW_PRODUCT_CODE; }

std::string GetInstallDir(const fs::path& recordFile, std::string_view productCode, std::string_view productName) {
  platform::IniFile record(recordFile);
  if (!record.Load()) return {};
  if (record.ReadString(productCode, "DisplayName", "") != productName) return {};
  std::string location = record.ReadString(productCode, "InstallLocation", "");
  if (location.size() > 1 && (location.back() == '/' || location.back() == '\\')) location.pop_back();
  return location;
}

namespace {

bool Exists(const fs::path& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

// The two names are of one file.
bool SameFile(const fs::path& a, const fs::path& b) {
  struct stat x{}, y{};
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

fs::path Companion(const fs::path& file, const char* suffix) { return file.string() + suffix; }

bool AnyCompanion(const fs::path& file) {
  for (const char* suffix : kDatabaseCompanions) {
    if (Exists(Companion(file, suffix))) return true;
  }
  return false;
}

bool RemoveCompanions(const fs::path& file, std::string* error) {
  for (const char* suffix : kDatabaseCompanions) {
    const fs::path companion = Companion(file, suffix);
    if (::unlink(companion.c_str()) != 0 && errno != ENOENT) {
      if (error) *error = companion.filename().string() + " を削除できません: " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// Removes what an interrupted run left beside the target: the temporaries of its copy
// (".<name>.XXXXXX") and of its backup link (".<name>.bak.XXXXXX"). Errors are skipped: a
// temporary that stays harms nothing, and the program's start removes it later.
void RemoveLeftTemporaries(const fs::path& target) {
  const std::string name = target.filename().string();
  const std::string prefixes[] = {"." + name + ".", "." + name + ".bak."};
  std::error_code ec;
  fs::directory_iterator it(target.parent_path(), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (!platform::IsTemporaryFileName(entry)) continue;
    const bool ours = std::any_of(std::begin(prefixes), std::end(prefixes), [&](const std::string& prefix) {
      return entry.size() == prefix.size() + 6 && entry.compare(0, prefix.size(), prefix) == 0;
    });
    std::error_code kind;
    if (ours && it->is_regular_file(kind) && !it->is_symlink(kind)) ::unlink(it->path().c_str());
  }
}

constexpr const char* kDatabaseInUse =
    "データベースが他のプログラムで使用中のため、更新できません。\r\n"
    "データベースを開いているプログラムを終了させてから、もう一度更新して下さい。";

std::string Unreadable(sqlite3* db, int rc) {
  return std::string("データベースを読み込めないため、更新できません（ファイルが壊れている可能性があります）。\r\n") +
         (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

bool IsBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// Keeps the file about to be replaced as "<target>.bak": a second name of the same file, made
// under a temporary name and renamed, so an old .bak is replaced whole or not at all.
bool KeepBackup(const fs::path& target, std::string* error) {
  const fs::path backup = target.string() + ".bak";
  // A run stopped before its copy has kept this very file already. The rename would then be
  // between two names of one file, which POSIX makes do nothing, and the temporary would stay.
  if (SameFile(target, backup)) return true;
  // A log or journal of the old backup (someone opened it) belongs to it alone: left there it
  // would be applied to the new one.
  if (!RemoveCompanions(backup, error)) return false;
  std::string temp;
  const int fd = platform::CreateFileBeside(backup, temp);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  ::close(fd);
  ::unlink(temp.c_str());
  if (::link(target.c_str(), temp.c_str()) == 0) {
    const bool renamed = ::rename(temp.c_str(), backup.c_str()) == 0;
    const int saved = errno;
    // Gone after a rename, unless the rename found the same file under both names.
    ::unlink(temp.c_str());
    if (renamed) return true;
    if (error) *error = std::strerror(saved);
    return false;
  }
  // A file system without hard links gets a copy.
  return platform::CopyFileAtomically(target, backup, error);
}

// The two files hold the same bytes.
bool SameBytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (!fs::is_regular_file(a, ec) || !fs::is_regular_file(b, ec)) return false;
  if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> bx(1 << 16), by(1 << 16);
  while (x && y) {
    x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
    y.read(by.data(), static_cast<std::streamsize>(by.size()));
    if (x.gcount() != y.gcount() || !std::equal(bx.begin(), bx.begin() + x.gcount(), by.begin())) return false;
  }
  return x.eof() && y.eof();
}

}  // namespace

bool SettleDatabase(const fs::path& target, std::string* error) {
  // Without a log or journal beside it the file is the whole database already; a file that is
  // not there has nothing to settle.
  if (!AnyCompanion(target) || !Exists(target)) return true;
  bool existed[std::size(kDatabaseCompanions)];
  for (std::size_t i = 0; i < std::size(kDatabaseCompanions); ++i) {
    existed[i] = Exists(Companion(target, kDatabaseCompanions[i]));
  }
  sqlite3* db = nullptr;
  const int opened = sqlite3_open_v2(target.c_str(), &db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
  std::string failure;
  if (opened != SQLITE_OK) {
    failure = IsBusy(opened) ? kDatabaseInUse : Unreadable(db, opened);
  } else {
    // Nobody waits: a database another connection writes to is refused at once.
    sqlite3_busy_timeout(db, 0);
    // The first read rolls back a journal left by a stopped writer and tells a file that is no
    // database.
    const int read = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (read != SQLITE_OK) {
      failure = IsBusy(read) ? kDatabaseInUse : Unreadable(db, read);
    } else {
      // TRUNCATE completes only when no other connection reads or writes: its answer is
      // (busy, frames in the log, frames checkpointed), complete when busy is 0 and every frame
      // is in the file. A database in rollback mode answers (0, -1, -1).
      sqlite3_stmt* statement = nullptr;
      int rc = sqlite3_prepare_v2(db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &statement, nullptr);
      if (rc == SQLITE_OK) rc = sqlite3_step(statement);
      if (rc == SQLITE_ROW) {
        const bool complete = sqlite3_column_int(statement, 0) == 0 &&
                              sqlite3_column_int(statement, 1) == sqlite3_column_int(statement, 2);
        if (!complete) failure = kDatabaseInUse;
      } else {
        failure = IsBusy(rc) ? kDatabaseInUse : Unreadable(db, rc);
      }
      sqlite3_finalize(statement);
    }
  }
  if (!failure.empty()) {
    // The closing of a last connection would checkpoint and delete the log: a refusal leaves
    // the files as they were, and so does taking away the companions the opening made (an
    // index of the log, empty of anything but what the opening read).
    if (db != nullptr) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(db);
    for (std::size_t i = 0; i < std::size(kDatabaseCompanions); ++i) {
      if (!existed[i]) ::unlink(Companion(target, kDatabaseCompanions[i]).c_str());
    }
    if (error) *error = failure;
    return false;
  }
  const int closed = sqlite3_close(db);
  if (closed != SQLITE_OK) {
    if (error) *error = Unreadable(nullptr, closed);
    return false;
  }
  // The last connection to close deletes the log. One still there is held open by another
  // connection, which could write to it again at any moment, and whose closing would delete by
  // name the log of whatever file then bears the name.
  if (Exists(Companion(target, "-wal"))) {
    if (error) *error = kDatabaseInUse;
    return false;
  }
  return true;
}

bool ReplaceWithBackup(const fs::path& source, const fs::path& target, std::string* error) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) {
    if (error) *error = ec.message();
    return false;
  }
  RemoveLeftTemporaries(target);
  const bool present = fs::exists(fs::symlink_status(target, ec));
  // The .bak is to hold every write of the database, and the file compared below is to be
  // the whole of it.
  if (present && !SettleDatabase(target, error)) return false;
  // A file already as the package has it stays, and so does its .bak: an update run again
  // after a stop never puts the new file into the backup of the old one.
  if (SameBytes(source, target)) return true;
  if (present && !KeepBackup(target, error)) return false;
  // The companions now hold nothing the kept file lacks (or belong to no file at all); they go
  // before the new file takes the name, so that no stop leaves them beside it.
  if (!RemoveCompanions(target, error)) return false;
  return platform::CopyFileAtomically(source, target, error);
}

}  // namespace updater
