/*
 * Builds a dialog's closing row, with cancel already wired to reject.
 */
#include "platform/QtDialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace platform {

OkCancelRow MakeOkCancelRow(QDialog& dialog) {
  // The buttons belong to `dialog` at once; the layout has no parent until the caller places it.
  OkCancelRow r{new QHBoxLayout, new QPushButton(QStringLiteral("OK"), &dialog),
                new QPushButton(QStringLiteral("キャンセル"), &dialog)};
  r.ok->setObjectName(QStringLiteral("btnOK"));
  r.ok->setDefault(true);
  r.cancel->setObjectName(QStringLiteral("btnCancel"));
  r.row->addStretch(1);
  r.row->addWidget(r.ok);
  r.row->addWidget(r.cancel);
  QObject::connect(r.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  return r;
}

}  // namespace platform
