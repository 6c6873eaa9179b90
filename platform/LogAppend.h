#pragma once
// Appending to a log file (the error log, the program log): each entry goes to the file with one
// write as it is made, so a crash of the program keeps every entry written before it. The file
// is flushed to disk at most once a second and when the appender ends: a log entry is no record
// of progress that something else counts as done, and a sync per entry cost more than the work
// being logged.

#include <chrono>
#include <filesystem>
#include <string_view>

namespace platform {

class LogAppend {
 public:
  static constexpr std::chrono::milliseconds kSyncInterval{1000};

  explicit LogAppend(std::filesystem::path path);
  // Flushes to disk what was appended since the last flush.
  ~LogAppend();
  LogAppend(const LogAppend&) = delete;
  LogAppend& operator=(const LogAppend&) = delete;

  // Appends the bytes with one write (a file made here is readable by the user only); false when
  // they could not be written whole (no folder yet, a full disk), in which case the file is as
  // before. Flushes to disk when the last flush is a second old or more.
  bool Append(std::string_view bytes);
  // Flushes to disk now; false when that failed.
  bool Sync();

  const std::filesystem::path& Path() const { return path_; }

 private:
  bool Open();

  std::filesystem::path path_;
  int fd_ = -1;
  bool unsynced_ = false;
  bool newName_ = false;  // the file was made here and its folder not yet flushed
  std::chrono::steady_clock::time_point lastSync_{};
};

}  // namespace platform
