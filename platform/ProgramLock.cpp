#include "platform/ProgramLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

int OpenLockFile(const std::filesystem::path& folder) {
  return ::open((folder / kProgramLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}

}  // namespace

ProgramLock::~ProgramLock() { Release(); }

void ProgramLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor drops the lock
  fd_ = -1;
}

bool ProgramLock::HoldShared(const std::filesystem::path& folder) {
  Release();
  const int fd = OpenLockFile(folder);
  if (fd < 0) return false;
  int rc;
  do {
    rc = ::flock(fd, LOCK_SH);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool ProgramLock::TryHoldExclusive(const std::filesystem::path& folder) {
  Release();
  const int fd = OpenLockFile(folder);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool IsProgramRunning(const std::filesystem::path& folder) {
  // Without a lock file no program has run on the folder since it was made.
  const int fd = ::open((folder / kProgramLockFile).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

}  // namespace platform
