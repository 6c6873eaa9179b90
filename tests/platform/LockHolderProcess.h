#pragma once
// A second process on a program folder, for the tests of one program per folder: a forked child
// takes the folder's lock with the program's (or the updater's) own call, reports what it got,
// and keeps the lock until the test lets it go or kills it (the kernel drops the lock however the
// child ends).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/ProgramLock.h"

class LockHolderProcess {
 public:
  enum class As { Program, Update };

  // Returns once the child has reported: "Held", "Running", "Updating" or "Unavailable" for a
  // program; "Held" or "Refused" for an update.
  explicit LockHolderProcess(const std::filesystem::path& folder, As as = As::Program) {
    int report[2];
    int hold[2];
    if (::pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (::pipe2(hold, O_CLOEXEC) != 0) {
      ::close(report[0]);
      ::close(report[1]);
      throw std::runtime_error("pipe");
    }
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      // A process of its own: nothing of the test's descriptors, its locks among them, as a
      // program started anew has nothing of them.
      const unsigned low = static_cast<unsigned>(std::min(report[1], hold[0]));
      const unsigned high = static_cast<unsigned>(std::max(report[1], hold[0]));
      if (low > 3) ::close_range(3, low - 1, 0);
      if (high > low + 1) ::close_range(low + 1, high - 1, 0);
      ::close_range(high + 1, ~0U, 0);
      platform::ProgramLock lock;
      const char* answer = as == As::Update ? (lock.HoldForUpdate(folder) ? "Held" : "Refused")
                                            : Name(lock.HoldForProgram(folder));
      const std::string line = std::string(answer) + "\n";
      if (::write(report[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(2);
      ::close(report[1]);
      // Kept until the test writes its byte, or every copy of the other end is gone.
      char c;
      while (::read(hold[0], &c, 1) < 0 && errno == EINTR) {
      }
      ::_exit(0);
    }
    ::close(report[1]);
    ::close(hold[0]);
    hold_ = hold[1];
    answer_ = ReadLine(report[0]);
    ::close(report[0]);
  }
  ~LockHolderProcess() { Release(); }
  LockHolderProcess(const LockHolderProcess&) = delete;
  LockHolderProcess& operator=(const LockHolderProcess&) = delete;

  const std::string& answer() const { return answer_; }

  // The child ends by itself, as a program that is closed.
  void Release() {
    if (pid_ <= 0) return;
    const char c = 'x';
    (void)!::write(hold_, &c, 1);
    End();
  }
  // The child is killed, as a program that crashed.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    End();
  }

  static const char* Name(platform::ProgramLockResult result) {
    switch (result) {
      case platform::ProgramLockResult::Held:
        return "Held";
      case platform::ProgramLockResult::Running:
        return "Running";
      case platform::ProgramLockResult::Updating:
        return "Updating";
      case platform::ProgramLockResult::Unavailable:
        return "Unavailable";
    }
    return "?";
  }

 private:
  // The child's one line, or "" when it says nothing within ten seconds.
  static std::string ReadLine(int fd) {
    std::string line;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 10'000) <= 0) return {};
      char c;
      const ssize_t n = ::read(fd, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || c == '\n') return line;
      line += c;
    }
  }

  void End() {
    ::close(hold_);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int hold_ = -1;
  std::string answer_;
};
