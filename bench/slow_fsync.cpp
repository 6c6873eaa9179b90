// A disk whose every sync is slower: preloaded into a benchmark (LD_PRELOAD), it makes each
// fsync, fdatasync and syncfs wait FENLOW_SLOW_FSYNC_MS milliseconds (default 5, a busy disk)
// before the real call, and counts the calls, so that a benchmark shows what each sync on its
// path costs the user. A benchmark finds the count through fenlow_slow_fsync_calls().

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

std::atomic<long> g_calls{0};

long DelayMs() {
  static const long ms = [] {
    const char* text = std::getenv("FENLOW_SLOW_FSYNC_MS");
    return text != nullptr ? std::atol(text) : 5L;
  }();
  return ms;
}

void Wait() {
  g_calls.fetch_add(1, std::memory_order_relaxed);
  const long ms = DelayMs();
  if (ms <= 0) return;
  timespec t{ms / 1000, (ms % 1000) * 1'000'000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

long fenlow_slow_fsync_calls() { return g_calls.load(std::memory_order_relaxed); }

int fsync(int fd) {
  static const auto real = Next<int (*)(int)>("fsync");
  const int saved = errno;
  Wait();
  errno = saved;
  return real(fd);
}

int fdatasync(int fd) {
  static const auto real = Next<int (*)(int)>("fdatasync");
  const int saved = errno;
  Wait();
  errno = saved;
  return real(fd);
}

int syncfs(int fd) {
  static const auto real = Next<int (*)(int)>("syncfs");
  const int saved = errno;
  Wait();
  errno = saved;
  return real(fd);
}

}  // extern "C"
