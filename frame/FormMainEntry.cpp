/*
 * Takes the lock on the program folder and builds the main window, in two calls that the caller
 * puts in order. HoldProgramFolder turns a refused lock into one text and sends it to a box, or to
 * standard error and the log. StartProgram runs the window's start-up and hands the window back
 * with the two flags read from it.
 */
#include "frame/FormMainEntry.h"

#include <cstdio>
#include <exception>
#include <system_error>

#include "core/ClassErrorLog.h"
#include "frame/FormMain.h"
#include "platform/DialogService.h"
#include "platform/ProgramLock.h"

TStartedProgram StartProgram(const std::string& firstParameter) {
  auto window = std::make_unique<TfrmMain>();
  window->FormCreate(firstParameter);
  TStartedProgram program;
  // Both flags are read while `window` still owns the form; after the move below it is null.
  program.started = window->Started();
  program.terminated = window->Terminated();
  program.window = std::move(window);
  return program;
}

namespace {

std::string RefusalText(platform::ProgramLockResult result, const std::filesystem::path& folder,
                        const std::string& why) {
  const std::string named = "プログラムフォルダ「" + folder.string() + "」";
  switch (result) {
    case platform::ProgramLockResult::Running:
      return named + "のフェンロウは既に起動しています。\r\n同じフォルダでは一つしか起動できません。";
    case platform::ProgramLockResult::Updating:
      return named + "はアップデート中です。\r\nアップデートが終わってから起動して下さい。";
    // Falls through to the lock file text, the only one that uses `why`.
    case platform::ProgramLockResult::Unavailable:
    case platform::ProgramLockResult::Held:
      break;
  }
  return named + "のロックファイル「" + platform::kProgramLockFile + "」を使えません（" + why +
         "）。\r\n二重起動を防げないため、起動できません。";
}

// Standard error takes the box's lines with plain line ends.
std::string StandardErrorLines(std::string text) {
  // Only the CR of each pair goes: "a\r\nb" becomes "a\nb", and the search resumes just past the
  // LF now at `at`.
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1)) {
    text.erase(at, 1);
  }
  return text;
}

}  // namespace

bool HoldProgramFolder(platform::ProgramLock& lock, const std::filesystem::path& folder,
                       const std::string& firstParameter) {
  std::string why;
  const platform::ProgramLockResult result = lock.HoldForProgram(folder, &why);
  if (result == platform::ProgramLockResult::Held) return true;
  const std::string text = RefusalText(result, folder, why);
  if (firstParameter != "autose" && firstParameter != "autobe") {
    platform::ShowError(text);
    return false;
  }
  // An unattended start has nobody to close a box: the refusal goes where its starter looks.
  std::fprintf(stderr, "fenlow: %s\n", StandardErrorLines(text).c_str());
  // The refusal is already on standard error, so a failing log adds a line there and the answer
  // stays false.
  try {
    std::error_code ec;
    std::filesystem::create_directories(folder / "Log", ec);
    TErrorLog log(folder);
    log.WriteErrorQuiet(-999, "メインフォーム - 起動処理", text, "起動パラメータ : " + firstParameter);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fenlow: %s\n", e.what());
  }
  return false;
}
