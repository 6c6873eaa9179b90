/*
 * Builds a small modal dialog with the application title, a version text and a close button. The
 * constructor makes the widgets and then calls FormCreate; the button and the window's own ways of
 * closing lead to done, where the closing is logged.
 */
#include "core/FormAbout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ApplicationTitle.h"
#include "core/ClassErrorLog.h"

namespace {
constexpr const char* kVersion = "Ver.1.2.3";
}  // namespace

TfrmAbout::TfrmAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName("frmAbout");
  setWindowTitle("バージョン情報");
  setModal(true);

  imgTitle = new QLabel(kApplicationTitle, this);
  imgTitle->setObjectName("imgTitle");
  imgTitle->setAlignment(Qt::AlignCenter);
  imgTitle->setFrameShape(QFrame::Panel);
  imgTitle->setFrameShadow(QFrame::Sunken);
  imgTitle->setMinimumSize(320, 160);
  QFont titleFont = imgTitle->font();
  titleFont.setPixelSize(28);
  titleFont.setBold(true);
  imgTitle->setFont(titleFont);

  lblVersion = new QLabel(this);
  lblVersion->setObjectName("lblVersion");
  lblVersion->setAlignment(Qt::AlignCenter);

  btnOK = new QPushButton("閉じる", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(imgTitle, 1);
  layout->addWidget(lblVersion);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  // Ties the dialog to the size its layout asks for, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(btnOK, &QPushButton::clicked, this, &TfrmAbout::btnOKClick);

  // Must come last: it fills lblVersion and logs under the window title.
  FormCreate();
}

void TfrmAbout::LogLine(const char* text) const {
  // Without a log object the line is dropped.
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(windowTitle().toStdString(), text);
}

void TfrmAbout::FormCreate() {
  LogLine("生成");
  lblVersion->setText(kVersion);
}

void TfrmAbout::FormClose() { LogLine("終了"); }

// For a visible dialog, Qt turns close() into reject(), which calls done.
void TfrmAbout::btnOKClick() { close(); }

// Logs before the base class hides the dialog and sends its signals.
void TfrmAbout::done(int result) {
  FormClose();
  QDialog::done(result);
}
