#include <QApplication>

#include <clocale>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/ApplicationTitle.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "frame/FormMainEntry.h"
#include "frame/FormMainEvents.h"
#include "frame/FormMainExports.h"
#include "indices/FormBaoExport.h"
#include "indices/FormSisuExport.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/CoreDumps.h"
#include "platform/PlatformIni.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramLock.h"
#include "platform/QtDialogService.h"
#include "platform/QtUiFont.h"
#include "platform/UserFolders.h"

namespace {

// A kill in the middle of a write leaves its temporary files behind, and one in the middle of a
// set of files (the aggregation files of one run) a record of the set. The next start finishes
// the sets first and only then removes the temporaries (the other order would take those a
// record still needs), in the folders the program writes and nowhere else; all before anything
// reads a file of the folder. The unattended export starts come through here as well, and the
// updater runs the same step on the folder before it replaces anything.
void RecoverProgramFolder(const std::filesystem::path& home) {
  const std::vector<std::string> problems = platform::RecoverInterruptedWrites(home);
  platform::RemoveInterruptedTemporaries(platform::UserConfigFolder(), false);
  if (problems.empty()) return;
  // Reported once: the record each problem names is set aside and not tried again.
  for (const std::string& problem : problems) std::fprintf(stderr, "fenlow: %s\n", problem.c_str());
  try {
    std::error_code ec;
    std::filesystem::create_directories(home / "Log", ec);
    TErrorLog log(home);
    for (const std::string& problem : problems) {
      log.WriteErrorQuiet(-999, "メインフォーム - 起動処理", problem, "");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fenlow: %s\n", e.what());
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  // Before anything reads a password or a betting code: no core file may hold them in clear.
  platform::KeepSecretsOutOfCoreDumps();
  TFenlowApplication app(argc, argv);
  // Qt has set the C library's locale from the environment: numbers keep "." as their decimal
  // point whatever the user's locale says, in files and on the screens alike.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QStringLiteral("fenlow"));
  QApplication::setApplicationDisplayName(QString::fromUtf8(kApplicationTitle));
  platform::UseJapaneseUiFont();

  platform::QtDialogService dialogs;
  platform::InstallDialogService(&dialogs);

  // Everything the program keeps beside itself lives in the program folder; without it nothing
  // can start.
  try {
    platform::SetProgramFolder(platform::ResolveProgramFolder(argc, argv));
  } catch (const platform::ProgramFolderError& e) {
    std::fprintf(stderr, "fenlow: %s\n", e.what());
    platform::ShowError(e.what());
    platform::InstallDialogService(nullptr);
    return 1;
  }
  // Qt has taken its own options out of argv; the rest, less --home, are the program's.
  const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  const std::string firstParameter = arguments.empty() ? std::string() : arguments.front();
  // The demo can be watched from a racing day's morning: its platform.ini starts the clock there
  // (before the lock, so that a refused start logs on the day the running program does).
  if (int hour = 0, minute = 0; platform::PlatformIni::Current().DemoClockStart(hour, minute)) {
    platform::Clock::StartAt(platform::StartOf(platform::Clock::Today()) + std::chrono::hours(hour) +
                             std::chrono::minutes(minute));
  }
  // One program per folder, for the whole run: a second start on the folder, or a start while an
  // update replaces its files, is refused here, before it changes anything in the folder.
  platform::ProgramLock running;
  if (!HoldProgramFolder(running, platform::ProgramFolder(), firstParameter)) {
    platform::InstallDialogService(nullptr);
    return 1;
  }
  RecoverProgramFolder(platform::ProgramFolder());

  // The unattended exports of the command line run in their windows.
  AutoSisuExportRunner = RunAutoSisuExport;
  AutoBaoExportRunner = RunAutoBaoExport;

  int rc = 0;
  {
    // The data module first, the main window second: the window's start-up connects the
    // module's databases.
    TdmdKV dataModule;
    dmdKV = &dataModule;
    {
      TStartedProgram program = StartProgram(firstParameter);
      // A start-up that ended the program leaves the window unshown.
      if (program.started && !program.terminated) {
        program.window->show();
        rc = QApplication::exec();
      }
    }
    dmdKV = nullptr;
  }
  platform::InstallDialogService(nullptr);
  return rc;
}
