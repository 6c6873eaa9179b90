#pragma once
// A FIFO put where a data file is expected, and a timeout-safe way to run a reader on it: a
// reader that waits on the FIFO is released by opening and closing its other end, so that a
// failing test ends instead of hanging.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

inline bool MakeFifo(const std::filesystem::path& path) { return mkfifo(path.c_str(), 0600) == 0; }

// Runs `read`; answers whether it returned within a few seconds without a writer on the FIFO.
inline bool ReturnsWithoutWriter(const std::filesystem::path& fifo, const std::function<void()>& read) {
  auto done = std::async(std::launch::async, read);
  if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
    done.get();
    return true;
  }
  // Release the reader: a writer that comes and goes gives it an end of file.
  for (int i = 0; i < 50 && done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready; ++i) {
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) close(fd);
  }
  done.wait();
  return false;
}
