/*
 * Shows the link's current settings in a fixed-size modal dialog and hands the edited values back
 * to the link on OK. The constructor fills the fields from the link, accept() saves them and keeps
 * the outcome, and ShowDataLinkSettings turns that outcome into its return code. The link is held
 * by reference and must outlive the dialog.
 */
#include "platform/QtDataLinkDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

#include "platform/DialogService.h"

namespace platform {

QtDataLinkDialog::QtDataLinkDialog(DataLink& link, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      link_(link) {
  setObjectName("dlgDataLinkSettings");
  setWindowTitle(link.Flavour() == DataLinkFlavour::Central ? "データリンク設定（中央競馬）"
                                                            : "データリンク設定（地方競馬）");
  setModal(true);

  versionLabel = new QLabel(QString::fromStdString(link.Version()), this);
  versionLabel->setObjectName("versionLabel");

  savePathEdit = new QLineEdit(QString::fromStdString(link.SavePath().string()), this);
  savePathEdit->setObjectName("savePathEdit");
  savePathEdit->setMinimumWidth(360);

  statusStepEdit = new QSpinBox(this);
  statusStepEdit->setObjectName("statusStepEdit");
  // Set before the value, since a spin box clamps what it is given to its present range, 0 to 99
  // by default.
  statusStepEdit->setRange(0, INT_MAX);
  statusStepEdit->setValue(link.StatusStep());

  buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("buttons");
  // Qt's own captions are English without a translation loaded.
  buttons->button(QDialogButtonBox::Cancel)->setText("キャンセル");

  auto* form = new QFormLayout;
  form->addRow("バージョン：", versionLabel);
  form->addRow("保存先フォルダ：", savePathEdit);
  // 0 is not a count: the first status call downloads every file.
  form->addRow("ステータス毎のファイル数（0 = 一括）：", statusStepEdit);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(buttons, &QDialogButtonBox::accepted, this, &QtDataLinkDialog::accept);
  // Cancel skips accept(), so nothing is saved and saveResult_ stays kLinkOk.
  connect(buttons, &QDialogButtonBox::rejected, this, &QtDataLinkDialog::reject);
}

void QtDataLinkDialog::accept() {
  // The outcome is stored before the dialog closes, because the caller reads it once exec() has
  // returned.
  saveResult_ = link_.SaveSettings(savePathEdit->text().toStdString(), statusStepEdit->value());
  // The user pressed OK believing the settings saved: a save that failed must be said.
  if (saveResult_ != kLinkOk) ShowError(kSaveFailedMessage);
  QDialog::accept();
}

int ShowDataLinkSettings(DataLink& link, QWidget* parent) {
  QtDataLinkDialog dialog(link, parent);
  dialog.exec();
  // Any failure code of the save is reported as kLinkBadParameter.
  return dialog.SaveResult() == kLinkOk ? kLinkOk : kLinkBadParameter;
}

}  // namespace platform
