#include "frame/FormMainEntry.h"

#include "frame/FormMain.h"

TStartedProgram StartProgram(const std::string& firstParameter) {
  auto window = std::make_unique<TfrmMain>();
  window->FormCreate(firstParameter);
  TStartedProgram program;
  program.started = window->Started();
  program.terminated = window->Terminated();
  program.window = std::move(window);
  return program;
}
