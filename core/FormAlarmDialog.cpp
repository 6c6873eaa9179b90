#include "core/FormAlarmDialog.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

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
  // No layout: callers resize the dialog and its buttons themselves before showing it.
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
  FitMessages();
}

// The labels are designed for short lines; a longer text, or one with a line break, would be
// cut off. The dialog grows (never shrinks) so that both messages show whole, and the buttons
// move below them; a caller that resizes afterwards still has the last word.
void TfrmAlarmDialog::FitMessages() {
  const int designed = kClientWidth - 32;
  const int textWidth = std::max({designed, lblMsg1->sizeHint().width(), lblMsg2->sizeHint().width()});
  const int height1 = std::max(20, lblMsg1->sizeHint().height());
  const int height2 = std::max(20, lblMsg2->sizeHint().height());
  lblMsg1->setGeometry(16, 16, textWidth, height1);
  const int top2 = std::max(44, 16 + height1 + 8);
  lblMsg2->setGeometry(16, top2, textWidth, height2);
  const int buttonsTop = std::max(88, top2 + height2 + 16);
  const int shift = (textWidth - designed) / 2;
  btnOK->move(88 + shift, buttonsTop);
  btnCancel->move(184 + shift, buttonsTop);
  resize(std::max(width(), textWidth + 32), std::max(height(), buttonsTop + btnOK->height() + 15));
}

// The close box and Escape come here; they answer Cancel, never Qt's 0.
void TfrmAlarmDialog::reject() { done(mrCancel); }
