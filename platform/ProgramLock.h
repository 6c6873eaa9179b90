#pragma once
// One program per program folder: the main program holds "fenlow.lock" in its folder
// exclusively for its whole run (flock: the kernel drops the lock when the process ends, however
// it ends), so a second program on the same folder is refused at once. The updater holds the
// same file while it replaces the folder's files, so no program starts on a half-updated folder
// and no update runs under a started program. Nobody waits: every try answers at once. The
// updater takes the lock exclusively (so that it starts only on a folder nobody holds) and then
// keeps it shared: a refused start tells an update from a running program by whether a shared
// lock is granted.

#include <filesystem>
#include <string>

namespace platform {

// What became of the program's try to hold its folder.
enum class ProgramLockResult {
  Held,         // the program holds the folder for its run
  Running,      // another program runs on the folder
  Updating,     // the updater is replacing the folder's files
  Unavailable,  // the lock file cannot be made or locked
};

class ProgramLock {
 public:
  ProgramLock() = default;
  ~ProgramLock();
  ProgramLock(const ProgramLock&) = delete;
  ProgramLock& operator=(const ProgramLock&) = delete;

  // The main program's lock: exclusive, never waits. Held when it answers Held, until Release or
  // the end of this object; `why` takes the system's reason of Unavailable.
  ProgramLockResult HoldForProgram(const std::filesystem::path& folder, std::string* why = nullptr);
  // The updater's lock: false at once when a program or another update holds the folder (or the
  // file cannot be made); true and held until Release or the end of this object otherwise.
  bool HoldForUpdate(const std::filesystem::path& folder);
  void Release();

 private:
  int fd_ = -1;
};

// The name of the lock file in a program folder.
inline constexpr const char* kProgramLockFile = "fenlow.lock";

// A program (or an update) holds the folder's lock now.
bool IsProgramRunning(const std::filesystem::path& folder);

}  // namespace platform
