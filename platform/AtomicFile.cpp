#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace platform {
namespace {
bool Fail(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
  return false;
}
}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error,
                         unsigned mode) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::string tmpl = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(tmpl.data());
  if (fd < 0) return Fail(error, "cannot create a temporary file beside " + path.string());

  auto abandon = [&](const std::string& what) {
    const int saved = errno;
    close(fd);
    unlink(tmpl.c_str());
    errno = saved;
    return Fail(error, what);
  };

  // mkstemp makes the file 0600; give it the mode asked for, or what an ordinary new file gets.
  mode_t finalMode = static_cast<mode_t>(mode);
  if (finalMode == 0) {
    struct stat old{};
    if (stat(path.c_str(), &old) == 0) {
      finalMode = old.st_mode & 07777;
    } else {
      const mode_t mask = umask(0);
      umask(mask);
      finalMode = 0666 & ~mask;
    }
  }
  if (fchmod(fd, finalMode) != 0) return abandon("cannot set the mode of " + tmpl);

  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon("cannot write " + tmpl);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (fsync(fd) != 0) return abandon("cannot flush " + tmpl);
  if (close(fd) != 0) {
    const int saved = errno;
    unlink(tmpl.c_str());
    errno = saved;
    return Fail(error, "cannot close " + tmpl);
  }
  if (rename(tmpl.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    unlink(tmpl.c_str());
    errno = saved;
    return Fail(error, "cannot replace " + path.string());
  }
  // Make the rename itself durable.
  const int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace platform
