#pragma once
// Whether the main program is running on a program folder: the program holds a shared lock on
// "fenlow.lock" in its folder for its whole run (flock: the kernel drops it when the process
// ends, however it ends). The updater takes the lock exclusively while it replaces the files,
// so no program starts on a half-updated folder and no update runs under a started program.

#include <filesystem>

namespace platform {

class ProgramLock {
 public:
  ProgramLock() = default;
  ~ProgramLock();
  ProgramLock(const ProgramLock&) = delete;
  ProgramLock& operator=(const ProgramLock&) = delete;

  // The main program's lock: waits while an update holds the folder. False when the lock file
  // cannot be made (the program then runs without it).
  bool HoldShared(const std::filesystem::path& folder);
  // The updater's lock: false at once when a program holds the folder (or the file cannot be
  // made); true and held until Release or the end of this object otherwise.
  bool TryHoldExclusive(const std::filesystem::path& folder);
  void Release();

 private:
  int fd_ = -1;
};

// The name of the lock file in a program folder.
inline constexpr const char* kProgramLockFile = "fenlow.lock";

// A program holds the folder's lock now.
bool IsProgramRunning(const std::filesystem::path& folder);

}  // namespace platform
