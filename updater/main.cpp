// fenlow-maintenance: brings an installation of the program up to date from the update package
// it is started from (the folder of its own program file).

#include <QApplication>

#include <clocale>
#include <filesystem>

#include "platform/QtDialogService.h"
#include "platform/QtUiFont.h"
#include "updater/FormMain.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QStringLiteral("fenlow-maintenance"));
  QApplication::setApplicationDisplayName(QString::fromUtf8("ソフトなどの更新"));
  platform::UseJapaneseUiFont();
  platform::QtDialogService dialogs;
  platform::InstallDialogService(&dialogs);
  int rc = 0;
  {
    TfrmMain frmMain(std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()));
    frmMain.show();
    rc = QApplication::exec();
  }
  platform::InstallDialogService(nullptr);
  return rc;
}
