#include "platform/ProgramLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

int OpenLockFile(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / kProgramLockFile;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // A lock file another user made is locked through a descriptor for reading just as well.
  if (fd < 0 && errno == EACCES) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  return fd;
}

// One try, never waiting: false with errno EWOULDBLOCK when another holder is in the way.
bool TryLock(int fd, int operation) {
  int rc;
  do {
    rc = ::flock(fd, operation | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

}  // namespace

ProgramLock::~ProgramLock() { Release(); }

void ProgramLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor drops the lock
  fd_ = -1;
}

ProgramLockResult ProgramLock::HoldForProgram(const std::filesystem::path& folder, std::string* why) {
  Release();
  const auto unavailable = [why](int error) {
    if (why != nullptr) *why = std::strerror(error);
    return ProgramLockResult::Unavailable;
  };
  const int fd = OpenLockFile(folder);
  if (fd < 0) return unavailable(errno);
  if (TryLock(fd, LOCK_EX)) {
    fd_ = fd;
    return ProgramLockResult::Held;
  }
  if (errno != EWOULDBLOCK) {
    const int error = errno;
    ::close(fd);
    return unavailable(error);
  }
  // A program holds the folder exclusively, an update shared.
  ProgramLockResult result = ProgramLockResult::Running;
  if (TryLock(fd, LOCK_SH)) {
    // Shared with an update, or the holder ended between the two tries: then it is ours.
    if (TryLock(fd, LOCK_EX)) {
      fd_ = fd;
      return ProgramLockResult::Held;
    }
    result = ProgramLockResult::Updating;
  }
  ::close(fd);
  return result;
}

bool ProgramLock::HoldForUpdate(const std::filesystem::path& folder) {
  Release();
  const int fd = OpenLockFile(folder);
  if (fd < 0) return false;
  // Exclusive first: nobody holds the folder. Then shared, for a refused start to see an update;
  // a program that takes the folder between the two (flock changes a lock by dropping it first)
  // makes this one fail.
  if (!TryLock(fd, LOCK_EX) || !TryLock(fd, LOCK_SH)) {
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
  const bool held = !TryLock(fd, LOCK_EX) && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

}  // namespace platform
