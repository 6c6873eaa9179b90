#pragma once
// The raw side of the import benchmarks (bench_import and the end-to-end driver): the least
// code a careful engineer would write for the import's work on the same input, in the same run.
//
//   RawStoredFiles  every stored file read whole and cut into records at line ends; the odds and
//                   mining records appended plainly to their day files, one file per kind and
//                   race date, each stored file's lines of a day file in one write.
//   RawRowCopier    the very rows the import left in its databases inserted into fresh
//                   databases of the same schema (made before the timers) by one prepared INSERT
//                   per table with bound values, committing every CommitKensuJV rows, WAL and
//                   synchronous=NORMAL with the bulk read's journal size. The rows are read from the import's databases one commit
//                   interval at a time outside the timer, so that memory stays flat in the years.
//   RawSync         one sync of the file system at the end.
//
// The raw side converts no field (its rows are made already), merges no day-file line and looks
// nothing up: it is a lower limit of what the same rows and files cost. Only the sections in
// RawTimer count.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Database.h"

namespace rawimport {

namespace fs = std::filesystem;

// Wall and CPU seconds of the timed sections.
class RawTimer {
 public:
  template <class Work>
  void Time(const Work& work) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = Cpu();
    work();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu += Cpu() - c0;
  }
  static double Cpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  }
  double seconds = 0;
  double cpu = 0;
};

inline bool IsDayKind(std::string_view kind) {
  static const std::set<std::string_view> kinds = {"O1", "O2", "O3", "O4", "O5", "O6", "DM", "TM"};
  return kinds.count(kind) > 0;
}

struct RawInput {
  std::int64_t records = 0;
  std::int64_t bytes = 0;
};

// Reads and cuts `files` in their order; the day files go below `dayRoot` as
// <kind>/<yyyy>/<mmdd>.DAT. A day file's line is its record as read, so the records of a day
// file that follow each other in a stored file go to it in one write, straight from the buffer
// they were read into. Throws std::runtime_error.
inline RawInput RawStoredFiles(const std::vector<fs::path>& files, const fs::path& dayRoot) {
  RawInput in;
  std::string text;
  std::set<fs::path> folders;
  std::string openPath;  // the day file open for appending
  int fd = -1;
  std::string spanPath;  // the day file of the records text[spanStart, spanEnd)
  std::size_t spanStart = 0, spanEnd = 0;
  const auto writeSpan = [&] {
    if (spanEnd == spanStart) return;
    if (spanPath != openPath) {
      if (fd >= 0) ::close(fd);
      const fs::path folder = fs::path(spanPath).parent_path();
      if (folders.insert(folder).second) fs::create_directories(folder);
      fd = ::open(spanPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (fd < 0) throw std::runtime_error("cannot open " + spanPath);
      openPath = spanPath;
    }
    const std::size_t size = spanEnd - spanStart;
    if (::write(fd, text.data() + spanStart, size) != static_cast<ssize_t>(size))
      throw std::runtime_error("cannot write " + spanPath);
    spanStart = spanEnd;
  };
  std::string path;
  for (const fs::path& file : files) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) throw std::runtime_error("cannot open " + file.string());
    text.resize(static_cast<std::size_t>(fs::file_size(file)));
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    in.bytes += static_cast<std::int64_t>(text.size());
    spanStart = spanEnd = 0;
    for (std::size_t at = 0; at < text.size();) {
      const char* end = static_cast<const char*>(std::memchr(text.data() + at, '\n', text.size() - at));
      const std::size_t next = end != nullptr ? static_cast<std::size_t>(end - text.data()) + 1 : text.size();
      const std::string_view record(text.data() + at, next - at);
      ++in.records;
      if (record.size() >= 20 && IsDayKind(record.substr(0, 2))) {
        const std::string_view ymd = record.substr(11, 8);
        path = (dayRoot / std::string(record.substr(0, 2)) / std::string(ymd.substr(0, 4))).string();
        path += '/';
        path += ymd.substr(4, 4);
        path += ".DAT";
        if (path != spanPath || at != spanEnd) {
          writeSpan();
          spanPath = path;
          spanStart = at;
        }
        spanEnd = next;
      }
      at = next;
    }
    writeSpan();
  }
  if (fd >= 0 && ::close(fd) != 0) throw std::runtime_error("cannot close " + openPath);
  return in;
}

// The stored files of `dataKinds` below `stored`, in the link's order: by time stamp, then
// data kind, then name.
inline std::vector<fs::path> StoredFilesOf(const fs::path& stored, const std::vector<std::string>& dataKinds) {
  std::vector<std::pair<std::string, fs::path>> files;
  for (const std::string& kind : dataKinds) {
    if (!fs::is_directory(stored / kind)) continue;
    for (const auto& entry : fs::directory_iterator(stored / kind)) {
      const std::string name = entry.path().filename().string();
      files.emplace_back(name.substr(0, 14) + kind + name, entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<fs::path> paths;
  for (auto& f : files) paths.push_back(std::move(f.second));
  return paths;
}

inline void Check(int rc, sqlite3* db, const std::string& what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(what + ": " + (db != nullptr ? sqlite3_errmsg(db) : "?"));
}

// Copies the rows of one database of the import into a fresh database of the same kind.
class RawRowCopier {
 public:
  // `target` must exist with the schema (CreateDatabaseFile); opening both is not timed.
  RawRowCopier(const fs::path& source, const fs::path& target) {
    Check(sqlite3_open_v2(source.c_str(), &source_, SQLITE_OPEN_READONLY, nullptr), source_, "open " + source.string());
    Check(sqlite3_open(target.c_str(), &target_), target_, "open " + target.string());
    Exec(target_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF");
    // The journal size the import's bulk read uses.
    sqlite3_wal_autocheckpoint(target_, platform::Database::kBulkJournalPages);
  }
  ~RawRowCopier() {
    sqlite3_close(source_);
    sqlite3_close(target_);
  }
  RawRowCopier(const RawRowCopier&) = delete;
  RawRowCopier& operator=(const RawRowCopier&) = delete;

  // Every row of every table; answers the rows.
  std::int64_t Copy(int commitEvery, RawTimer& timer) {
    std::vector<std::string> names;
    sqlite3_stmt* list = nullptr;
    Check(sqlite3_prepare_v2(source_, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1, &list,
                             nullptr),
          source_, "list");
    while (sqlite3_step(list) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);

    // A new database may come with rows of its own (the sire lines): the import's rows hold them.
    for (const std::string& name : names) Exec(target_, "DELETE FROM \"" + name + "\"");

    std::int64_t rows = 0;
    int since = 0;
    timer.Time([&] { Exec(target_, "BEGIN IMMEDIATE"); });
    std::vector<std::vector<sqlite3_value*>> chunk;
    for (const std::string& name : names) {
      sqlite3_stmt* select = nullptr;
      Check(sqlite3_prepare_v2(source_, ("SELECT * FROM \"" + name + "\" ORDER BY rowid").c_str(), -1, &select, nullptr),
            source_, "select " + name);
      const int columns = sqlite3_column_count(select);
      std::string insert = "INSERT INTO \"" + name + "\" (";
      std::string values;
      for (int c = 0; c < columns; ++c) {
        insert += std::string(c ? ", \"" : "\"") + sqlite3_column_name(select, c) + "\"";
        values += c ? ", ?" : "?";
      }
      insert += ") VALUES (" + values + ")";
      sqlite3_stmt* statement = nullptr;
      for (bool done = false; !done;) {
        // One commit interval of rows, read outside the timer.
        while (static_cast<int>(chunk.size()) < commitEvery) {
          const int rc = sqlite3_step(select);
          if (rc != SQLITE_ROW) {
            Check(rc, source_, "select " + name);
            done = true;
            break;
          }
          std::vector<sqlite3_value*> row(static_cast<std::size_t>(columns));
          for (int c = 0; c < columns; ++c) row[static_cast<std::size_t>(c)] = sqlite3_value_dup(sqlite3_column_value(select, c));
          chunk.push_back(std::move(row));
        }
        if (chunk.empty()) break;
        timer.Time([&] {
          if (statement == nullptr) Check(sqlite3_prepare_v2(target_, insert.c_str(), -1, &statement, nullptr), target_, insert);
          for (const auto& row : chunk) {
            for (std::size_t c = 0; c < row.size(); ++c) sqlite3_bind_value(statement, static_cast<int>(c + 1), row[c]);
            Check(sqlite3_step(statement), target_, "insert into " + name);
            sqlite3_reset(statement);
            if (++since == commitEvery) {
              since = 0;
              Exec(target_, "COMMIT; BEGIN IMMEDIATE");
            }
          }
        });
        rows += static_cast<std::int64_t>(chunk.size());
        for (auto& row : chunk)
          for (sqlite3_value* v : row) sqlite3_value_free(v);
        chunk.clear();
      }
      sqlite3_finalize(select);
      timer.Time([&] { sqlite3_finalize(statement); });
    }
    timer.Time([&] { Exec(target_, "COMMIT"); });
    return rows;
  }

  // Closes the new database, with the checkpoint of its journal that a close makes.
  void Finish(RawTimer& timer) {
    timer.Time([&] { sqlite3_close(target_); });
    target_ = nullptr;
  }

 private:
  static void Exec(sqlite3* db, const std::string& sql) {
    Check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql);
  }
  sqlite3* source_ = nullptr;
  sqlite3* target_ = nullptr;
};

// One sync of everything written to the file system of `path`.
inline void RawSync(const fs::path& path) {
  std::string error;
  if (!platform::SyncFileSystemOf(path, &error)) throw std::runtime_error(error);
}

}  // namespace rawimport
