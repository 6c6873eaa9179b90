#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <vector>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <random>
#include <string>

namespace platform {
namespace {
bool Fail(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
  return false;
}

// The names only need to differ between tries: O_EXCL keeps a clash from doing harm.
std::uint64_t Seed() {
  const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  try {
    return (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ now;
  } catch (const std::exception&) {
    return now ^ static_cast<std::uint64_t>(getpid());
  }
}
}  // namespace

int CreateFileBeside(const std::filesystem::path& target, std::string& tempPath, unsigned mode) {
  std::optional<mode_t> keep;
  if (mode != 0) {
    keep = static_cast<mode_t>(mode) & 07777;
  } else if (struct stat old{}; stat(target.c_str(), &old) == 0) {
    keep = old.st_mode & 07777;
  }
  // With no mode to keep, the file is created 0666 and the kernel applies the umask, exactly as
  // for any new file. A mode to keep is set on a file created private, before any byte is in it.
  const mode_t createMode = keep ? 0600 : 0666;

  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const std::string prefix = (folder / ("." + target.filename().string() + ".")).string();
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{Seed()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    if (keep && fchmod(fd, *keep) != 0) {
      const int saved = errno;
      close(fd);
      unlink(name.c_str());
      errno = saved;
      return -1;
    }
    tempPath = std::move(name);
    return fd;
  }
  errno = EEXIST;
  return -1;
}

bool IsTemporaryFileName(std::string_view name) {
  constexpr std::size_t kSuffix = 7;  // "." and six characters
  if (name.size() < 1 + 1 + kSuffix || name.front() != '.') return false;
  const std::string_view suffix = name.substr(name.size() - kSuffix);
  if (suffix.front() != '.') return false;
  for (const char c : suffix.substr(1)) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

namespace {

// Calls `visit` with each regular file in `folder` (and, with `recursive`, below it), never
// following a symbolic link; folders that cannot be read are skipped.
template <class Visit>
void ForEachPlainFile(const std::filesystem::path& folder, bool recursive, const Visit& visit) {
  namespace fs = std::filesystem;
  const auto take = [&](const fs::directory_entry& entry) {
    std::error_code ec;
    if (entry.is_symlink(ec) || !entry.is_regular_file(ec)) return;
    visit(entry);
  };
  std::error_code ec;
  if (recursive) {
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) take(*it);
  } else {
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) take(*it);
  }
}

// Removes the file when it is still a regular file not changed since `latest`.
bool RemoveIfQuiet(const std::filesystem::path& path, std::filesystem::file_time_type latest) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(path, ec))) return false;
  const auto changed = fs::last_write_time(path, ec);
  if (ec || changed > latest) return false;
  return fs::remove(path, ec) && !ec;
}

}  // namespace

int RemoveInterruptedTemporaries(const std::filesystem::path& folder, bool recursive, std::chrono::seconds quiet) {
  const auto latest = std::filesystem::file_time_type::clock::now() - quiet;
  int removed = 0;
  ForEachPlainFile(folder, recursive, [&](const std::filesystem::directory_entry& entry) {
    if (IsTemporaryFileName(entry.path().filename().string()) && RemoveIfQuiet(entry.path(), latest)) ++removed;
  });
  return removed;
}

namespace {

// The bytes, all of them, to a descriptor.
bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// The lines, each followed by `lineEnd`, to a descriptor, a batch of pieces per call; a write
// that stops short goes on from the byte where it stopped.
bool WriteAllLines(int fd, const std::vector<std::string>& lines, std::string_view lineEnd) {
  constexpr std::size_t kBatch = std::min<std::size_t>(IOV_MAX, 1024);
  std::vector<iovec> pieces;
  pieces.reserve(std::min(kBatch, lines.size() * 2));
  for (std::size_t next = 0; next < lines.size();) {
    pieces.clear();
    for (; next < lines.size() && pieces.size() + 2 <= kBatch; ++next) {
      const std::string& line = lines[next];
      if (!line.empty()) pieces.push_back({const_cast<char*>(line.data()), line.size()});
      if (!lineEnd.empty()) pieces.push_back({const_cast<char*>(lineEnd.data()), lineEnd.size()});
    }
    std::size_t first = 0;
    while (first < pieces.size()) {
      const ssize_t n = writev(fd, pieces.data() + first, static_cast<int>(pieces.size() - first));
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      auto done = static_cast<std::size_t>(n);
      while (first < pieces.size() && done >= pieces[first].iov_len) done -= pieces[first++].iov_len;
      if (done > 0) {
        pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + done;
        pieces[first].iov_len -= done;
      }
    }
  }
  return true;
}

// Writes a new temporary file beside `path` with `fill`, flushed to disk with `sync`; its path
// in `temp`. On failure nothing is left behind.
template <class Fill>
bool WriteTemporaryBeside(const std::filesystem::path& path, std::string* error, unsigned mode, bool sync,
                          const Fill& fill, std::string& temp) {
  const int fd = CreateFileBeside(path, temp, mode);
  if (fd < 0) return Fail(error, "cannot create a temporary file beside " + path.string());

  auto abandon = [&](const std::string& what) {
    const int saved = errno;
    close(fd);
    unlink(temp.c_str());
    errno = saved;
    return Fail(error, what);
  };

  if (!fill(fd)) return abandon("cannot write " + temp);
  if (sync && fsync(fd) != 0) return abandon("cannot flush " + temp);
  if (close(fd) != 0) {
    const int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    return Fail(error, "cannot close " + temp);
  }
  return true;
}

// Renames the temporary over `path`; on failure the temporary is removed.
bool RenameOver(const std::string& temp, const std::filesystem::path& path, std::string* error) {
  if (rename(temp.c_str(), path.c_str()) == 0) return true;
  const int saved = errno;
  unlink(temp.c_str());
  errno = saved;
  return Fail(error, "cannot replace " + path.string());
}

// Makes the renames in the folder of `path` durable.
void SyncFolderOf(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
}

// Writes a temporary file beside `path` with `fill` and renames it over `path`; with `sync`
// the file and then the rename are flushed to disk.
template <class Fill>
bool ReplaceThroughTemporary(const std::filesystem::path& path, std::string* error, unsigned mode, bool sync,
                             const Fill& fill) {
  std::string temp;
  if (!WriteTemporaryBeside(path, error, mode, sync, fill, temp)) return false;
  if (!RenameOver(temp, path, error)) return false;
  if (sync) SyncFolderOf(path);
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error,
                         unsigned mode) {
  return ReplaceThroughTemporary(path, error, mode, true, [&](int fd) { return WriteAll(fd, bytes); });
}

bool ReplaceFileUnsynced(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  return ReplaceThroughTemporary(path, error, 0, false, [&](int fd) { return WriteAll(fd, bytes); });
}

bool WriteLinesAtomically(const std::filesystem::path& path, const std::vector<std::string>& lines,
                          std::string_view lineEnd, bool sync, std::string* error) {
  return ReplaceThroughTemporary(path, error, 0, sync, [&](int fd) { return WriteAllLines(fd, lines, lineEnd); });
}

bool WriteLinesBeside(const std::filesystem::path& path, const std::vector<std::string>& lines,
                      std::string_view lineEnd, std::string& temp, std::uintmax_t& bytes, std::string* error) {
  bytes = 0;
  return WriteTemporaryBeside(path, error, 0, false,
                              [&](int fd) {
                                if (!WriteAllLines(fd, lines, lineEnd)) return false;
                                const off_t end = lseek(fd, 0, SEEK_CUR);
                                if (end < 0) return false;
                                bytes = static_cast<std::uintmax_t>(end);
                                return true;
                              },
                              temp);
}

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRecordSuffix = ".fileset";
// Not ".broken": that would make the name one of a temporary file, removed at the next start.
constexpr std::string_view kBrokenSuffix = "-broken";
constexpr std::string_view kRecordFirstLine = "fenlow file set 1";
// A record names a handful of files; anything far bigger is no record of this program.
constexpr std::size_t kRecordLimit = 1 << 20;

// One file of a set: the temporary holding its new bytes and the file it replaces.
struct SetEntry {
  fs::path temp;
  fs::path target;
};

// Paths go into the record one pair a line, separated by a tab; the characters that would break
// a line are written as %XX.
std::string EscapePath(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (const char c : path) {
    if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool UnescapePath(std::string_view text, std::string& path) {
  path.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      path += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return !path.empty() && path.find('\0') == std::string::npos;
}

// Whether a record may rename `temp` over `target`: both absolute paths without "." or "..", in
// the same folder, and the temporary named as CreateFileBeside names one for that target. A
// record can thus only finish a write of this kind, never move an arbitrary file anywhere.
bool IsSafeEntry(const SetEntry& entry) {
  for (const fs::path* path : {&entry.temp, &entry.target}) {
    if (!path->is_absolute()) return false;
    for (const fs::path& part : *path) {
      if (part == "." || part == "..") return false;
    }
  }
  if (entry.temp.parent_path() != entry.target.parent_path()) return false;
  const std::string name = entry.target.filename().string();
  const std::string temp = entry.temp.filename().string();
  if (name.empty()) return false;
  const std::string prefix = "." + name + ".";
  return IsTemporaryFileName(temp) && temp.size() == prefix.size() + 6 && temp.compare(0, prefix.size(), prefix) == 0;
}

std::string RecordText(const std::vector<SetEntry>& entries) {
  std::string text = std::string(kRecordFirstLine) + "\n";
  for (const SetEntry& entry : entries) {
    text += EscapePath(entry.temp.string()) + "\t" + EscapePath(entry.target.string()) + "\n";
  }
  text += "end " + std::to_string(entries.size()) + "\n";
  return text;
}

// Reads a record; false with the reason (for the user) when any line of it is not as
// RecordText writes it or names a pair IsSafeEntry refuses: nothing of such a record is used.
bool ParseRecord(std::string_view bytes, std::vector<SetEntry>& entries, std::string& why) {
  entries.clear();
  if (bytes.empty() || bytes.back() != '\n') {
    why = "記録が途中で切れています";
    return false;
  }
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find('\n', start);
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() < 2 || lines.front() != kRecordFirstLine) {
    why = "1 行目が記録の見出しではありません";
    return false;
  }
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::string number = std::to_string(i + 1) + " 行目";
    const std::size_t tab = line.find('\t');
    std::string temp, target;
    if (tab == std::string_view::npos || line.find('\t', tab + 1) != std::string_view::npos ||
        !UnescapePath(line.substr(0, tab), temp) || !UnescapePath(line.substr(tab + 1), target)) {
      why = number + "が読めません";
      return false;
    }
    SetEntry entry{temp, target};
    if (!IsSafeEntry(entry)) {
      why = number + "が、同じフォルダにある一時ファイルとその置き換え先の組ではありません";
      return false;
    }
    entries.push_back(std::move(entry));
  }
  if (lines.back() != "end " + std::to_string(entries.size()) || entries.empty()) {
    why = "最後の行が記録の終わりではありません";
    return false;
  }
  return true;
}

fs::path FolderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// Flushes each folder of the targets to disk once.
void SyncFoldersOf(const std::vector<fs::path>& targets) {
  std::vector<fs::path> done;
  for (const fs::path& target : targets) {
    const fs::path folder = FolderOf(target);
    if (std::find(done.begin(), done.end(), folder) != done.end()) continue;
    done.push_back(folder);
    SyncFolderOf(target);
  }
}

// The record of a set being renamed. Its writer holds a lock on it from before it has its name
// until it is removed: a start-up that finds it held knows the set is still being written (the
// lock goes with the process, so a killed writer's record is free).
class SetRecord {
 public:
  SetRecord() = default;
  SetRecord(const SetRecord&) = delete;
  SetRecord& operator=(const SetRecord&) = delete;
  ~SetRecord() {
    if (fd_ >= 0) close(fd_);
  }

  // Writes the record at `path` as WriteFileAtomically writes (whole or not at all, on disk).
  bool Publish(const fs::path& path, const std::string& text, std::string* error) {
    std::string temp;
    const int fd = CreateFileBeside(path, temp, 0600);
    if (fd < 0) return Fail(error, "cannot create a temporary file beside " + path.string());
    // Without locks on the file system the record is still written: only the program itself,
    // holding its folder, finishes records there.
    flock(fd, LOCK_EX | LOCK_NB);
    if (!WriteAll(fd, text) || fsync(fd) != 0 || rename(temp.c_str(), path.c_str()) != 0) {
      const int saved = errno;
      close(fd);
      unlink(temp.c_str());
      errno = saved;
      return Fail(error, "cannot write the record " + path.string());
    }
    SyncFolderOf(path);
    fd_ = fd;
    path_ = path;
    return true;
  }

  // The set is done with: the record goes. Its removal need not reach the disk before anything
  // else: a record found again names only temporaries that are gone, and is then removed.
  void Remove() {
    if (fd_ < 0) return;
    unlink(path_.c_str());
    close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  fs::path path_;
};

// The absolute paths of a written temporary and its target, for the record: the folder made
// canonical, so that the start-up finds the same files whatever its working folder.
bool RecordEntry(const fs::path& target, const std::string& temp, SetEntry& entry, std::string* error) {
  std::error_code ec;
  const fs::path folder = fs::canonical(fs::absolute(FolderOf(target), ec), ec);
  if (ec) {
    if (error) *error = "cannot resolve the folder of " + target.string() + ": " + ec.message();
    return false;
  }
  entry = {folder / fs::path(temp).filename(), folder / target.filename()};
  if (IsSafeEntry(entry)) return true;
  if (error) *error = "cannot replace " + target.string() + " as part of a set: not a file name";
  return false;
}

}  // namespace

bool WriteFilesAtomically(const std::vector<std::pair<std::filesystem::path, std::string>>& files, std::string* error) {
  std::vector<std::string> temps;
  temps.reserve(files.size());
  const auto removeFrom = [&temps](std::size_t first) {
    for (std::size_t i = first; i < temps.size(); ++i) unlink(temps[i].c_str());
  };
  for (const auto& [path, bytes] : files) {
    std::string temp;
    if (!WriteTemporaryBeside(path, error, 0, true, [&](int fd) { return WriteAll(fd, bytes); }, temp)) {
      removeFrom(0);
      return false;
    }
    temps.push_back(std::move(temp));
  }
  // Every new file is on disk; the record makes the renames one step that a start-up finishes.
  SetRecord record;
  if (files.size() > 1) {
    std::vector<SetEntry> entries(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (!RecordEntry(files[i].first, temps[i], entries[i], error)) {
        removeFrom(0);
        return false;
      }
    }
    const fs::path recordPath =
        FolderOf(entries.front().target) / (entries.front().temp.filename().string() + std::string(kRecordSuffix));
    if (!record.Publish(recordPath, RecordText(entries), error)) {
      removeFrom(0);
      return false;
    }
  }
  std::vector<fs::path> targets;
  for (const auto& file : files) targets.push_back(file.first);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!RenameOver(temps[i], files[i].first, error)) {
      removeFrom(i + 1);
      SyncFoldersOf(targets);
      record.Remove();
      return false;
    }
  }
  SyncFoldersOf(targets);
  record.Remove();
  return true;
}

bool IsFileSetRecordName(std::string_view name) {
  return name.size() > kRecordSuffix.size() && name.substr(name.size() - kRecordSuffix.size()) == kRecordSuffix &&
         IsTemporaryFileName(name.substr(0, name.size() - kRecordSuffix.size()));
}

namespace {

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

// Up to `limit` + 1 bytes from the descriptor, so that a bigger file shows as such.
bool ReadUpTo(int fd, std::size_t limit, std::string& bytes) {
  bytes.clear();
  std::string buffer(64 * 1024, '\0');
  while (bytes.size() <= limit) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return true;
}

std::string ErrnoText() { return std::strerror(errno); }

// Sets a record that cannot be used aside, so that no later start tries it again, and answers
// the sentence that says where it went.
std::string SetAside(const fs::path& record) {
  const fs::path aside = record.string() + std::string(kBrokenSuffix);
  if (rename(record.c_str(), aside.c_str()) == 0) {
    SyncFolderOf(record);
    return "記録は「" + aside.string() + "」として残しました。";
  }
  return "記録を別の名前にできませんでした（" + ErrnoText() + "）。";
}

// Whether `path` lies in `folder` or below it (both absolute, compared part by part).
bool IsWithin(const fs::path& path, const fs::path& folder) {
  auto part = path.begin();
  for (const fs::path& own : folder) {
    if (own.empty()) continue;  // a trailing separator
    if (part == path.end() || *part != own) return false;
    ++part;
  }
  return true;
}

// The folder searched, with its links resolved as the writer resolved those of its records.
fs::path SearchedFolder(const fs::path& folder) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  return ec ? fs::absolute(folder, ec) : resolved;
}

// Finishes the set of one record (see FinishInterruptedFileSets); every file it names must lie
// in `within`.
void FinishRecord(const fs::path& record, const fs::path& within, FileSetRecovery& result) {
  const std::string named = "中断されたファイルの組の記録「" + record.string() + "」";
  const auto refuse = [&](const std::string& why) {
    result.problems.push_back(named + "を使えません（" + why + "）。どのファイルも置き換えていません。" +
                              SetAside(record));
  };
  Descriptor file{open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) {
    if (errno != ENOENT) refuse("開けません: " + ErrnoText());
    return;
  }
  // Held: its writer is still at work (another process on the folder), and finishes it itself.
  if (flock(file.fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return;
  struct stat st{};
  if (fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return refuse("通常のファイルではありません");
  std::string bytes;
  if (!ReadUpTo(file.fd, kRecordLimit, bytes)) return refuse("読めません: " + ErrnoText());
  if (bytes.size() > kRecordLimit) return refuse("記録としては大きすぎます");
  std::vector<SetEntry> entries;
  std::string why;
  if (!ParseRecord(bytes, entries, why)) return refuse(why);
  for (const SetEntry& entry : entries) {
    if (!IsWithin(entry.target, within)) {
      return refuse("「" + entry.target.string() + "」は「" + within.string() + "」の外にあります");
    }
  }
  for (const SetEntry& entry : entries) {
    struct stat temp{};
    if (lstat(entry.temp.c_str(), &temp) == 0 && !S_ISREG(temp.st_mode)) {
      return refuse("「" + entry.temp.string() + "」が通常のファイルではありません");
    }
  }
  // A temporary that is gone was renamed before the kill.
  std::string failed;
  std::vector<fs::path> targets;
  for (const SetEntry& entry : entries) {
    targets.push_back(entry.target);
    if (rename(entry.temp.c_str(), entry.target.c_str()) != 0 && errno != ENOENT) {
      const std::string reason = ErrnoText();
      failed += (failed.empty() ? "" : "、") + entry.target.string() + ": " + reason;
    }
  }
  SyncFoldersOf(targets);
  if (!failed.empty()) {
    result.problems.push_back(named + "の組を最後まで置き換えられませんでした（" + failed + "）。" +
                              SetAside(record));
    return;
  }
  unlink(record.c_str());
  ++result.finished;
}

// The records in `folder` (and below it), in the order of their paths.
std::vector<fs::path> RecordsIn(const fs::path& folder, bool recursive) {
  std::vector<fs::path> records;
  ForEachPlainFile(folder, recursive, [&](const fs::directory_entry& entry) {
    if (IsFileSetRecordName(entry.path().filename().string())) records.push_back(entry.path());
  });
  std::sort(records.begin(), records.end());
  return records;
}

}  // namespace

FileSetRecovery FinishInterruptedFileSets(const std::filesystem::path& folder, bool recursive) {
  FileSetRecovery result;
  const fs::path within = SearchedFolder(folder);
  // Listed first, renamed after: a folder is not changed while it is being read.
  for (const fs::path& record : RecordsIn(folder, recursive)) FinishRecord(record, within, result);
  return result;
}

std::vector<std::string> RecoverInterruptedWrites(const std::filesystem::path& home) {
  // The program folder itself and the folders the program writes below it, and nowhere else.
  static constexpr const char* kFolders[] = {"db",       "Data",       "Log",      "Sokuho",   "Temp",
                                             "SimJoken", "AutoHandle", "ExpJoken", "TohyoLog", "Auto",
                                             "Yoso",     "SISU",       "Accuracy", "Tokei",    "Betting"};
  std::vector<std::pair<fs::path, bool>> folders{{home, false}};
  for (const char* folder : kFolders) folders.emplace_back(home / folder, true);

  // One walk of the folders finds both the records and the temporaries.
  std::vector<fs::path> records, temporaries;
  for (const auto& [folder, recursive] : folders) {
    ForEachPlainFile(folder, recursive, [&](const fs::directory_entry& entry) {
      const std::string name = entry.path().filename().string();
      if (IsFileSetRecordName(name)) {
        records.push_back(entry.path());
      } else if (IsTemporaryFileName(name)) {
        temporaries.push_back(entry.path());
      }
    });
  }
  std::sort(records.begin(), records.end());
  FileSetRecovery recovery;
  const fs::path within = SearchedFolder(home);
  for (const fs::path& record : records) FinishRecord(record, within, recovery);
  // Only now: the temporaries a record needed are in their places, and what is left of them
  // belonged to no finished set. The folder is held, so no other writer's files are among them;
  // the quiet time of RemoveInterruptedTemporaries applies all the same.
  const auto latest = fs::file_time_type::clock::now() - std::chrono::seconds(std::chrono::minutes(2));
  for (const fs::path& temp : temporaries) RemoveIfQuiet(temp, latest);
  return recovery.problems;
}

bool CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                        std::string* error) {
  const int in = OpenDataFile(source);
  if (in < 0) return Fail(error, "cannot open " + source.string());
  const bool copied = ReplaceThroughTemporary(target, error, 0, true, [&](int fd) {
    // In pieces: a file of any size is copied in the same small amount of memory.
    std::string buffer(1 << 20, '\0');
    for (;;) {
      const ssize_t n = read(in, buffer.data(), buffer.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (n == 0) return true;
      if (!WriteAll(fd, std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return false;
    }
  });
  close(in);
  return copied;
}

bool SyncFileSystemOf(const std::filesystem::path& path, std::string* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(error, "cannot open " + path.string());
  const int rc = syncfs(fd);
  const int saved = errno;
  close(fd);
  errno = saved;
  return rc == 0 || Fail(error, "cannot flush the file system of " + path.string());
}

bool AppendFileDurably(const std::filesystem::path& path, std::string_view bytes, bool durable) {
  std::error_code ec;
  const bool isNew = !std::filesystem::exists(path, ec);
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  // fdatasync flushes the bytes and the file's new size, all a later read needs.
  if (ok && (durable || isNew)) ok = fdatasync(fd) == 0;
  ok = close(fd) == 0 && ok;
  // A new file's name is on disk only once its folder is.
  if (ok && isNew) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = dfd >= 0 && fsync(dfd) == 0;
    if (dfd >= 0) close(dfd);
  }
  return ok;
}

bool FlushFileData(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fdatasync(fd) == 0;
  ok = close(fd) == 0 && ok;
  return ok;
}

int OpenDataFile(const std::filesystem::path& path) {
  const auto refuse = [](const struct stat& st) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  };
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) return refuse(st);
  // Not blocking: a FIFO put in the file's place between the two looks must not hold the
  // program until a writer comes.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0) {
    const int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return refuse(st);
  }
  // Reads of a regular file never wait anyway; the flag is cleared for those that look at it.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool TruncateFileDurably(const std::filesystem::path& path, std::uintmax_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  return ok;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes) {
  const int fd = OpenDataFile(path);
  if (fd < 0) return false;
  struct stat st{};
  // The size is a first guess only: the file may grow or shrink while it is read.
  const std::size_t guess = fstat(fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
  bytes.resize(guess + 1);
  std::size_t have = 0;
  for (;;) {
    if (have == bytes.size()) bytes.resize(bytes.size() * 2 + 4096);
    const ssize_t n = read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      close(fd);
      errno = saved;
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  close(fd);
  bytes.resize(have);
  return true;
}

}  // namespace platform
