#pragma once
// The program's start as `main` runs it, for whoever runs the whole program without `main`
// (the end-to-end benchmark): the main window is made and its start-up run; the window is shown
// only by the caller. The data module `dmdKV` and the program folder must be set before.

#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>

namespace platform {
class ProgramLock;
}

struct TStartedProgram {
  std::unique_ptr<QWidget> window;  // the main window; freeing it is the end of the run
  bool started = false;             // the start-up reached its end
  bool terminated = false;          // the start-up ended the program
};

// `firstParameter` as the program's first command-line parameter (empty when there is none).
TStartedProgram StartProgram(const std::string& firstParameter);

// One program per program folder: `lock` takes `folder` for the program's run, before anything
// in the folder is changed. False when the start is refused (another program runs on the folder,
// an update replaces its files, or the lock file cannot be used), after saying so: in one error
// box, or for an unattended start (`firstParameter` "autose" or "autobe") on standard error and
// in the day's error log, with no box.
bool HoldProgramFolder(platform::ProgramLock& lock, const std::filesystem::path& folder,
                       const std::string& firstParameter);
