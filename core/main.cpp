#include <QApplication>

#include <cstdio>

#include "core/ApplicationTitle.h"
#include "core/FormMain.h"
#include "platform/ProgramFolder.h"
#include "platform/QtDialogService.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("fenlow"));
  QApplication::setApplicationDisplayName(QString::fromUtf8(kApplicationTitle));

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

  int rc = 0;
  {
    TfrmMain frmMain;
    frmMain.show();
    rc = QApplication::exec();
  }
  platform::InstallDialogService(nullptr);
  return rc;
}
