// fenlow-access-reader: reads another program's Access (Jet) file with mdbtools' libmdb on behalf
// of platform::AccessDatabase, one command per run:
//
//   fenlow-access-reader tables FILE               the names of the catalog's tables
//   fenlow-access-reader rows FILE TABLE COLUMN... every row of the table, those columns
//
// libmdb trusts the file: one damaged byte can make it read through a null pointer. In a process
// of its own that ends this run, not the program. The answer goes to standard output in the form
// platform/AccessReaderProtocol.h describes.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
// glib before mdbtools.h, which includes it inside its extern "C" block, where glib's C++ parts
// do not compile.
#include <glib.h>
#include <mdbtools.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AccessReaderProtocol.h"

namespace ar = platform::access_reader;

namespace {

constexpr const char* kDateFormat = "%Y/%m/%d %H:%M:%S";

// The answer, written to the descriptor that was standard output at the start. Descriptor 1
// itself then points at /dev/null, so that nothing libmdb prints can mix into the answer.
class Answer {
 public:
  explicit Answer(int fd) : fd_(fd) {}

  void Add(char kind, std::string_view payload) {
    ar::AppendRecord(buffer_, kind, payload);
    // In pieces, so that a long table keeps the reader's silence clock from running out.
    if (buffer_.size() >= kFlushAt) Flush();
  }

  void Flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
      const ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // Nobody is reading any more; the rest of the answer has no one to go to.
      if (n <= 0) _exit(1);
      done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kFlushAt = 64 * 1024;
  int fd_;
  std::string buffer_;
};

// libmdb refuses a damaged row by printing one "warning: ..." line to stderr and skipping it;
// the caller sees nothing else. Standard error therefore goes into a memory file that is read
// back after every fetch, and those lines are counted.
class RefusedRows {
 public:
  bool Start() {
    fd_ = memfd_create("fenlow-access-reader-stderr", MFD_CLOEXEC);
    return fd_ >= 0 && dup2(fd_, STDERR_FILENO) >= 0;
  }

  // Takes in what libmdb printed since the last call.
  void Collect() {
    char chunk[4096];
    off_t at = 0;
    for (;;) {
      const ssize_t n = pread(fd_, chunk, sizeof chunk, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      pending_.append(chunk, static_cast<std::size_t>(n));
      at += n;
    }
    // Descriptor 2 shares the file's offset: back to the start, so that a file with thousands of
    // damaged rows does not grow the memory file with them.
    if (at > 0 && ftruncate(fd_, 0) == 0) lseek(fd_, 0, SEEK_SET);
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1))
      Take(std::string_view(pending_).substr(0, end));
  }

  // Forgets what came so far: the catalog is read with the same fetches as any table, and its
  // complaints are not the table's.
  void Clear() {
    Collect();
    count_ = 0;
    first_.clear();
  }

  int count() const { return count_; }
  const std::string& first() const { return first_; }

 private:
  // The lines mdb_read_row and mdb_crack_row print when they give a row up. Others (a usage map
  // that points at a wrong page, a slower scan) leave every row in.
  static bool RefusesRow(std::string_view line) {
    if (line.substr(0, 8) != "warning:") return false;
    for (const char* mark : {"mdb_crack_row", "mdb_find_row", "row_size"})
      if (line.find(mark) != std::string_view::npos) return true;
    return false;
  }

  void Take(std::string_view line) {
    if (!RefusesRow(line)) return;
    if (count_++ == 0) first_ = std::string(line);
  }

  int fd_ = -1;
  std::string pending_;
  int count_ = 0;
  std::string first_;
};

struct MdbCloser {
  void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableCloser {
  void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using MdbPtr = std::unique_ptr<MdbHandle, MdbCloser>;
using TablePtr = std::unique_ptr<MdbTableDef, TableCloser>;

int Fail(Answer& answer, ar::Failure failure, const std::string& name) {
  std::string payload(1, static_cast<char>(failure));
  payload += name;
  answer.Add(ar::kError, payload);
  answer.Add(ar::kEnd, {});
  answer.Flush();
  return ar::ExitCodeOf(failure);
}

// The file opened as the program has always read it, with its catalog; null when it is no
// database libmdb can read.
MdbPtr OpenDatabase(const char* file) {
  MdbPtr mdb(mdb_open(file, MDB_NOFLAGS));
  if (mdb == nullptr) return nullptr;
  mdb_set_date_fmt(mdb.get(), kDateFormat);
  mdb_set_shortdate_fmt(mdb.get(), kDateFormat);
  if (mdb_read_catalog(mdb.get(), MDB_TABLE) == nullptr) return nullptr;
  return mdb;
}

int ListTables(MdbHandle* mdb, Answer& answer) {
  for (unsigned int i = 0; mdb->catalog != nullptr && i < mdb->catalog->len; ++i) {
    const auto* entry = static_cast<const MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (entry->object_type == MDB_TABLE) answer.Add(ar::kTable, entry->object_name);
  }
  answer.Add(ar::kEnd, {});
  answer.Flush();
  return ar::kExitAnswered;
}

int ReadRows(MdbHandle* mdb, const std::string& tableName, const std::vector<std::string>& columns, Answer& answer,
             RefusedRows& refused) {
  TablePtr table(mdb_read_table_by_name(mdb, const_cast<gchar*>(tableName.c_str()), MDB_TABLE));
  if (table == nullptr) return Fail(answer, ar::Failure::kTableMissing, tableName);
  if (mdb_read_columns(table.get()) == nullptr) return Fail(answer, ar::Failure::kColumnsUnreadable, tableName);
  std::vector<std::string> buffers(columns.size(), std::string(MDB_BIND_SIZE, '\0'));
  std::vector<int> lengths(columns.size(), 0);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (mdb_bind_column_by_name(table.get(), const_cast<gchar*>(columns[i].c_str()), buffers[i].data(), &lengths[i]) < 0)
      return Fail(answer, ar::Failure::kColumnMissing, columns[i]);
  }
  mdb_rewind_table(table.get());
  refused.Clear();
  std::string payload;
  for (;;) {
    const bool fetched = mdb_fetch_row(table.get()) != 0;
    refused.Collect();
    if (!fetched) break;
    payload.clear();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // libmdb binds a null and an empty value alike: no characters. Both read as null.
      std::optional<std::string> value;
      if (lengths[i] > 0) value = std::string(buffers[i].data(), strnlen(buffers[i].data(), buffers[i].size()));
      ar::AppendValue(payload, value);
    }
    answer.Add(ar::kRow, payload);
  }
  if (refused.count() > 0) {
    std::string damaged;
    ar::AppendU32(damaged, static_cast<std::uint32_t>(refused.count()));
    damaged += refused.first();
    answer.Add(ar::kDamaged, damaged);
  }
  answer.Add(ar::kEnd, {});
  answer.Flush();
  return ar::kExitAnswered;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return ar::kExitUsage;
  const std::string command = argv[1];
  const bool tables = command == ar::kTablesCommand;
  if (!tables && (command != ar::kRowsCommand || argc < 4)) return ar::kExitUsage;

  const int answerFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (answerFd < 0 || devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0) return 1;
  RefusedRows refused;
  if (!refused.Start()) return 1;
  Answer answer(answerFd);

  const char* file = argv[2];
  MdbPtr mdb = OpenDatabase(file);
  if (mdb == nullptr) return Fail(answer, ar::Failure::kNotADatabase, file);
  if (tables) return ListTables(mdb.get(), answer);
  return ReadRows(mdb.get(), argv[3], std::vector<std::string>(argv + 4, argv + argc), answer, refused);
}
