#include "platform/LogAppend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

LogAppend::LogAppend(std::filesystem::path path) : path_(std::move(path)) {}

LogAppend::~LogAppend() {
  if (fd_ < 0) return;
  if (unsynced_) Sync();
  close(fd_);
}

bool LogAppend::Open() {
  if (fd_ >= 0) return true;
  struct stat st{};
  const bool existed = stat(path_.c_str(), &st) == 0;
  fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return false;
  newName_ = !existed;
  return true;
}

bool LogAppend::Append(std::string_view bytes) {
  if (!Open()) return false;
  struct stat st{};
  const off_t before = fstat(fd_, &st) == 0 ? st.st_size : -1;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A part of the entry would be read as a damaged line: the file goes back to what it was.
      if (before >= 0 && done > 0) {
        const int cut = ftruncate(fd_, before);
        static_cast<void>(cut);  // nothing more can be done for the file than this
      }
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  unsynced_ = true;
  if (std::chrono::steady_clock::now() - lastSync_ >= kSyncInterval) Sync();
  return true;
}

bool LogAppend::Sync() {
  if (fd_ < 0) return true;
  lastSync_ = std::chrono::steady_clock::now();
  bool ok = fsync(fd_) == 0;
  if (ok && newName_) {
    // A new file's name is on disk only once its folder is.
    const int dir = open(path_.parent_path().empty() ? "." : path_.parent_path().c_str(), O_RDONLY | O_CLOEXEC);
    ok = dir >= 0 && fsync(dir) == 0;
    if (dir >= 0) close(dir);
    if (ok) newName_ = false;
  }
  if (ok) unsynced_ = false;
  return ok;
}

}  // namespace platform
