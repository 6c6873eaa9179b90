#include "core/FormAlarmDialog.h"

#include <QLabel>
#include <QPushButton>

TfrmAlarmDialog* frmAlarmDialog = nullptr;

namespace {
constexpr int kClientWidth = 346;
constexpr int kClientHeight = 128;
}  // namespace

TfrmAlarmDialog::TfrmAlarmDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmAlarmDialog"));
  setModal(true);
  // No layout, and the labels do not size themselves: the client area keeps its designed size
  // whatever the texts, and only a caller changes it (the dialog and its buttons) before showing
  // it. A text longer than its label is cut off at the label's edge.
  resize(kClientWidth, kClientHeight);

  lblMsg1 = new QLabel(this);
  lblMsg1->setObjectName(QStringLiteral("lblMsg1"));
  lblMsg1->setGeometry(16, 16, kClientWidth - 32, 20);
  lblMsg2 = new QLabel(this);
  lblMsg2->setObjectName(QStringLiteral("lblMsg2"));
  lblMsg2->setGeometry(16, 44, kClientWidth - 32, 20);

  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setGeometry(88, 88, 75, 25);
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOk); });

  btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(184, 88, 75, 25);
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TfrmAlarmDialog::SetMessages(const std::string& caption, const std::string& line1,
                                  const std::string& line2, const std::string& okCaption) {
  setWindowTitle(QString::fromStdString(caption));
  lblMsg1->setText(QString::fromStdString(line1));
  lblMsg2->setText(QString::fromStdString(line2));
  btnOK->setText(QString::fromStdString(okCaption));
}

// The close box and Escape come here; they answer Cancel, never Qt's 0.
void TfrmAlarmDialog::reject() { done(mrCancel); }
