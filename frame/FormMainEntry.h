#pragma once
// The program's start as `main` runs it, for whoever runs the whole program without `main`
// (the end-to-end benchmark): the main window is made and its start-up run; the window is shown
// only by the caller. The data module `dmdKV` and the program folder must be set before.

#include <QWidget>

#include <memory>
#include <string>

struct TStartedProgram {
  std::unique_ptr<QWidget> window;  // the main window; freeing it is the end of the run
  bool started = false;             // the start-up reached its end
  bool terminated = false;          // the start-up ended the program
};

// `firstParameter` as the program's first command-line parameter (empty when there is none).
TStartedProgram StartProgram(const std::string& firstParameter);
