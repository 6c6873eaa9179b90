#include "core/FormMain.h"

#include <QMdiArea>

#include "core/ApplicationTitle.h"

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent), mdiArea_(new QMdiArea(this)) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QString::fromUtf8(kApplicationTitle));
  setCentralWidget(mdiArea_);
  resize(1024, 768);
}
