#include "platform/AtomicFile.h"

#include <fcntl.h>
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

int RemoveInterruptedTemporaries(const std::filesystem::path& folder, bool recursive, std::chrono::seconds quiet) {
  namespace fs = std::filesystem;
  int removed = 0;
  const auto latest = fs::file_time_type::clock::now() - quiet;
  const auto visit = [&](const fs::directory_entry& entry) {
    std::error_code ec;
    if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) return;
    if (!IsTemporaryFileName(entry.path().filename().string())) return;
    const auto changed = entry.last_write_time(ec);
    if (ec || changed > latest) return;
    if (fs::remove(entry.path(), ec) && !ec) ++removed;
  };
  std::error_code ec;
  if (recursive) {
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) visit(*it);
  } else {
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) visit(*it);
  }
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
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!RenameOver(temps[i], files[i].first, error)) {
      removeFrom(i + 1);
      return false;
    }
  }
  for (const auto& file : files) SyncFolderOf(file.first);
  return true;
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

bool AppendFileDurably(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code ec;
  const bool isNew = !std::filesystem::exists(path, ec);
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  // A new file's name is on disk only once its folder is.
  if (ok && isNew) ok = SyncFileSystemOf(path.parent_path());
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
