/*
 * Builds the frame window around a central MDI area and publishes it through the global `frmMain`
 * from construction to destruction.
 */
#include "core/FormMain.h"

#include <QAction>
#include <QMdiArea>

#include "core/ApplicationTitle.h"

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent),
      actBroadcastConfigChange(new QAction(QString::fromUtf8("設定変更の即時反映"), this)),
      actBroadcastDataImport(new QAction(this)),
      mdiArea_(new QMdiArea(this)) {
  frmMain = this;
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QString::fromUtf8(kApplicationTitle));
  setCentralWidget(mdiArea_);
  resize(1024, 768);
}

TfrmMain::~TfrmMain() {
  // Leaves the pointer alone when a later window has taken it over.
  if (frmMain == this) frmMain = nullptr;
}
