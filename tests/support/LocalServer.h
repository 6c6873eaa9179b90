#pragma once
// A server program started by a test on 127.0.0.1: the program prints its port (or a word of
// its own when it cannot serve) as its first line of output and ends when its standard input
// closes. The wait for that line is bounded; the process is killed and reaped when the object
// goes, and the kernel kills it too should the test process die first.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class LocalServer {
 public:
  explicit LocalServer(std::vector<std::string> argv,
                       std::chrono::milliseconds startLimit = std::chrono::seconds(20)) {
    int toChild[2];
    int fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
      close(toChild[0]);
      close(toChild[1]);
      throw std::runtime_error("pipe");
    }
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(toChild[0], STDIN_FILENO);
      dup2(fromChild[1], STDOUT_FILENO);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    input_ = toChild[1];
    output_ = fromChild[0];
    if (pid_ < 0) {
      Stop();
      throw std::runtime_error("fork");
    }
    firstLine_ = ReadFirstLine(startLimit);
  }
  ~LocalServer() { Stop(); }
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  // The first line the program printed; empty when it printed none in time or ended.
  const std::string& FirstLine() const { return firstLine_; }
  // The first line as a port number; 0 when it is none.
  int Port() const {
    if (firstLine_.empty() || firstLine_.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoi(firstLine_);
  }

 private:
  std::string ReadFirstLine(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string line;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd fd{output_, POLLIN, 0};
      const int ready = poll(&fd, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return {};
      char c;
      const ssize_t got = read(output_, &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return {};
      if (c == '\n') return line;
      line += c;
    }
  }

  void Stop() {
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
    input_ = output_ = -1;
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
    }
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string firstLine_;
};

// A proxy set for the machine must not carry the tests' fetches to their local servers.
inline void KeepProxiesOffLocalhost() {
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
}

// A port on which nothing listens: taken from the system and given back at once.
inline int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

#ifdef FENLOW_TEST_DATA
// The tests' web server (tests/data/http_test_server.py) with its routes, or with `options`
// ("--tls DIR", "--folder DIR"); proxies are kept off 127.0.0.1 for the test process.
class TestWebServer : public LocalServer {
 public:
  explicit TestWebServer(std::vector<std::string> options = {}) : LocalServer(Command(std::move(options))) {}

  // http://127.0.0.1:<port><route>
  std::string Url(const std::string& route) const { return "http://127.0.0.1:" + std::to_string(Port()) + route; }

 private:
  static std::vector<std::string> Command(std::vector<std::string> options) {
    KeepProxiesOffLocalhost();
    std::vector<std::string> argv{"python3", std::string(FENLOW_TEST_DATA) + "/http_test_server.py"};
    argv.insert(argv.end(), options.begin(), options.end());
    return argv;
  }
};

// The tests' SMTP server (tests/data/smtp_test_server.py) writing the messages it accepts to
// `out`, with `options` ("--tls DIR", "--auth USER:PASS", "--refuse N").
class TestSmtpServer : public LocalServer {
 public:
  TestSmtpServer(const std::filesystem::path& out, std::vector<std::string> options)
      : LocalServer(Command(out, std::move(options))) {}

 private:
  static std::vector<std::string> Command(const std::filesystem::path& out, std::vector<std::string> options) {
    KeepProxiesOffLocalhost();
    std::vector<std::string> argv{"python3", std::string(FENLOW_TEST_DATA) + "/smtp_test_server.py", "--out",
                                  out.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    return argv;
  }
};

// The tests' FTP server (tests/data/ftp_test_server.py): one user USER:PASS whose home is
// `root`, with `options` ("--read-only").
class TestFtpServer : public LocalServer {
 public:
  TestFtpServer(const std::filesystem::path& root, const std::string& auth, std::vector<std::string> options = {})
      : LocalServer(Command(root, auth, std::move(options))) {}

 private:
  static std::vector<std::string> Command(const std::filesystem::path& root, const std::string& auth,
                                          std::vector<std::string> options) {
    KeepProxiesOffLocalhost();
    std::vector<std::string> argv{"python3", std::string(FENLOW_TEST_DATA) + "/ftp_test_server.py", "--root",
                                  root.string(), "--auth", auth};
    argv.insert(argv.end(), options.begin(), options.end());
    return argv;
  }
};
#endif
