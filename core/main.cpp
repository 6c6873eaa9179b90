#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "core/ApplicationTitle.h"
#include "core/DataModuleKV.h"
#include "core/FormMainEntry.h"
#include "core/FormMainEvents.h"
#include "platform/ProgramFolder.h"
#include "platform/QtDialogService.h"
#include "platform/QtUiFont.h"

int main(int argc, char* argv[]) {
  TFenlowApplication app(argc, argv);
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

  int rc = 0;
  {
    // The data module first, the main window second: the window's start-up connects the
    // module's databases.
    TdmdKV dataModule;
    dmdKV = &dataModule;
    {
      TStartedProgram program = StartProgram(arguments.empty() ? std::string() : arguments.front());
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
