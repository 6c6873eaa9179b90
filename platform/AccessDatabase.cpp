#include "platform/AccessDatabase.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/AccessReaderProtocol.h"

extern char** environ;

namespace platform {

namespace {

namespace ar = access_reader;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The reader beside the running program (an installation, or the build folder for the program
// itself), else in the build folder, where the tests below it find it.
fs::path FindReader(std::string& tried) {
  std::vector<fs::path> places;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) places.push_back(self.parent_path() / ar::kProgramName);
#ifdef FENLOW_BUILD_DIR
  places.push_back(fs::path(FENLOW_BUILD_DIR) / ar::kProgramName);
#endif
  for (const fs::path& place : places) {
    if (fs::is_regular_file(place, ec) && access(place.c_str(), X_OK) == 0) return place;
    tried += (tried.empty() ? "" : ", ") + place.string();
  }
  return {};
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A started reader; one that is still running when this goes is killed, and every one is
// waited for, so that none is left behind as a zombie.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait(true);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void Kill() { kill(pid_, SIGKILL); }
  // True once the reader has ended, its status kept.
  bool Wait(bool block) {
    for (;;) {
      const pid_t r = waitpid(pid_, &status_, block ? 0 : WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        return true;
      }
      if (r == 0) return false;
      if (errno == EINTR) continue;
      // No such child: the program lets the system reap its children, and the status is gone.
      known_ = false;
      pid_ = -1;
      return true;
    }
  }
  // The wait status, unless the system reaped the reader on its own.
  std::optional<int> status() const { return known_ ? std::optional<int>(status_) : std::nullopt; }

 private:
  pid_t pid_;
  int status_ = 0;
  bool known_ = true;
};

struct Reply {
  std::vector<std::string> tables;
  std::vector<AccessDatabase::Row> rows;
  std::optional<ar::Failure> failure;
  std::string failureName;
  int damaged = 0;
  std::string damagedText;
};

std::string SecondsText(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + "秒" : std::to_string(ms) + "ミリ秒";
}

// Runs the reader on the arguments and answers all it wrote, and its exit code when known.
// Throws AccessDatabaseUnreadable when it cannot be started, stays silent past the limit, or ends
// by a signal.
std::string RunReader(const std::vector<std::string>& args, std::chrono::milliseconds silenceLimit,
                      const fs::path& file, std::optional<int>& exitCode) {
  std::string tried;
  const fs::path reader = FindReader(tried);
  if (reader.empty()) throw AccessDatabaseUnreadable("読み取りプログラムがありません : " + tried);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    throw AccessDatabaseUnreadable(std::string("読み取りプログラムを起動できません : ") + std::strerror(errno));
  Fd readEnd(fds[0]), writeEnd(fds[1]);

  // posix_spawn, not fork: the program runs Qt's threads, and only an exec right after the
  // split is safe with them. The reader gets the pipe as its standard output and nothing else.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Descriptors some library opened without close-on-exec stay out of the reader as well.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  // A signal the program ignores or blocks would stay so in the reader; it starts clean.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argStrings{reader.string()};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, reader.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0)
    throw AccessDatabaseUnreadable("読み取りプログラムを起動できません : " + reader.string() + " : " + std::strerror(spawned));
  Child child(pid);
  writeEnd.Reset();

  // Read while the reader runs, so that a large answer never fills the pipe and stalls it.
  const auto silent = [&] {
    child.Kill();
    child.Wait(true);
    return AccessDatabaseUnreadable("読み取りプログラムが応答しません（" + SecondsText(silenceLimit) +
                                    "） : " + file.string());
  };
  std::string answer;
  char chunk[65536];
  auto deadline = Clock::now() + silenceLimit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) throw silent();
    pollfd p{readEnd.get(), POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left, 0x7FFFFFFF)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) continue;
    const ssize_t n = read(readEnd.get(), chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    answer.append(chunk, static_cast<std::size_t>(n));
    deadline = Clock::now() + silenceLimit;
  }
  // The answer is complete or the reader is gone; it still gets the limit to end.
  deadline = Clock::now() + silenceLimit;
  while (!child.Wait(false)) {
    if (Clock::now() >= deadline) throw silent();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  exitCode.reset();
  if (const std::optional<int> status = child.status()) {
    if (WIFSIGNALED(*status))
      throw AccessDatabaseUnreadable("読み取りプログラムが異常終了しました（シグナル " +
                                     std::to_string(WTERMSIG(*status)) + "） : " + file.string());
    exitCode = WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }
  return answer;
}

AccessDatabaseUnreadable BadAnswer(std::optional<int> exitCode, const fs::path& file) {
  return AccessDatabaseUnreadable("読み取りプログラムの応答を読めません（終了コード " +
                                  (exitCode ? std::to_string(*exitCode) : std::string("不明")) + "） : " + file.string());
}

// The records of an answer; throws AccessDatabaseUnreadable unless it is whole and well formed
// and the exit code (when known) says the same. Rows must hold `columns` values each.
Reply Decode(const std::string& answer, std::optional<int> exitCode, std::size_t columns, const fs::path& file) {
  Reply reply;
  bool ended = false;
  std::size_t at = 0;
  while (at < answer.size()) {
    if (ended || answer.size() - at < 5) throw BadAnswer(exitCode, file);
    const char kind = answer[at];
    const std::uint32_t length = ar::ReadU32(answer, at + 1);
    at += 5;
    if (answer.size() - at < length) throw BadAnswer(exitCode, file);
    const std::string_view payload(answer.data() + at, length);
    at += length;
    switch (kind) {
      case ar::kTable:
        reply.tables.emplace_back(payload);
        break;
      case ar::kRow: {
        AccessDatabase::Row row;
        std::size_t p = 0;
        while (p < payload.size()) {
          if (payload.size() - p < 4) throw BadAnswer(exitCode, file);
          const std::uint32_t size = ar::ReadU32(payload, p);
          p += 4;
          if (size == ar::kNullValue) {
            row.emplace_back();
            continue;
          }
          if (payload.size() - p < size) throw BadAnswer(exitCode, file);
          row.emplace_back(std::string(payload.substr(p, size)));
          p += size;
        }
        if (row.size() != columns) throw BadAnswer(exitCode, file);
        reply.rows.push_back(std::move(row));
        break;
      }
      case ar::kDamaged:
        if (payload.size() < 4) throw BadAnswer(exitCode, file);
        reply.damaged = static_cast<int>(ar::ReadU32(payload, 0));
        reply.damagedText = std::string(payload.substr(4));
        break;
      case ar::kError:
        if (payload.empty()) throw BadAnswer(exitCode, file);
        reply.failure = static_cast<ar::Failure>(payload[0]);
        reply.failureName = std::string(payload.substr(1));
        break;
      case ar::kEnd:
        ended = true;
        break;
      default:
        throw BadAnswer(exitCode, file);
    }
  }
  const int expected = reply.failure ? ar::ExitCodeOf(*reply.failure) : ar::kExitAnswered;
  if (!ended || (exitCode && *exitCode != expected)) throw BadAnswer(exitCode, file);
  return reply;
}

// ASCII letters without regard to case, every other byte as it is: how Access (and libmdb)
// compares object names.
bool SameName(const std::string& a, const std::string& b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

bool AccessDatabase::Open(const fs::path& file) {
  Close();
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  try {
    std::optional<int> exitCode;
    const std::string answer = RunReader({ar::kTablesCommand, file.string()}, silenceLimit_, file, exitCode);
    Reply reply = Decode(answer, exitCode, 0, file);
    if (reply.failure) return false;
    tables_ = std::move(reply.tables);
  } catch (const AccessDatabaseUnreadable&) {
    return false;
  }
  file_ = file;
  open_ = true;
  return true;
}

void AccessDatabase::Close() {
  open_ = false;
  file_.clear();
  tables_.clear();
  damagedRows_ = 0;
  damagedRowText_.clear();
}

bool AccessDatabase::HasTable(const std::string& table) {
  return std::any_of(tables_.begin(), tables_.end(), [&](const std::string& t) { return SameName(t, table); });
}

std::vector<AccessDatabase::Row> AccessDatabase::ReadRows(const std::string& table,
                                                         const std::vector<std::string>& columns) {
  if (!open_) throw AccessDatabaseError("データベースが開かれていません");
  damagedRows_ = 0;
  damagedRowText_.clear();
  std::vector<std::string> args{ar::kRowsCommand, file_.string(), table};
  args.insert(args.end(), columns.begin(), columns.end());
  std::optional<int> exitCode;
  const std::string answer = RunReader(args, silenceLimit_, file_, exitCode);
  Reply reply = Decode(answer, exitCode, columns.size(), file_);
  if (reply.failure) {
    switch (*reply.failure) {
      case ar::Failure::kTableMissing:
        throw AccessDatabaseError("テーブルがありません : " + table);
      case ar::Failure::kColumnMissing:
        throw AccessDatabaseError("列がありません : " + table + "." + reply.failureName);
      case ar::Failure::kColumnsUnreadable:
        throw AccessDatabaseUnreadable("列を読めません : " + table + " : " + file_.string());
      case ar::Failure::kNotADatabase:
        break;
    }
    throw AccessDatabaseUnreadable("データベースとして読めません : " + file_.string());
  }
  damagedRows_ = reply.damaged;
  damagedRowText_ = std::move(reply.damagedText);
  return std::move(reply.rows);
}

}  // namespace platform
