#include <QApplication>

#include "core/ApplicationTitle.h"
#include "core/FormMain.h"
#include "platform/QtDialogService.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("fenlow"));
  QApplication::setApplicationDisplayName(QString::fromUtf8(kApplicationTitle));

  platform::QtDialogService dialogs;
  platform::InstallDialogService(&dialogs);

  int rc = 0;
  {
    TfrmMain frmMain;
    frmMain.show();
    rc = QApplication::exec();
  }
  platform::InstallDialogService(nullptr);
  return rc;
}
