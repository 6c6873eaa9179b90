/*
 * Lists accounts for a modal choice and turns the selected row back into an account number. The
 * constructor stores each number in its row, Chosen reads it from the current row, and the form
 * function ties the two together: every call builds a fresh dialog, runs it and hands on the
 * number when OK closed it.
 */
#include "platform/QtRakutenAccountDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

QtRakutenAccountDialog::QtRakutenAccountDialog(const std::vector<RakutenAccountChoice>& accounts, int current,
                                               QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("frmRakutenAccount"));
  setWindowTitle(QStringLiteral("楽天アカウント（練習用）"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("使用する楽天アカウントを選択して下さい"), this));
  lstAccounts = new QListWidget(this);
  lstAccounts->setObjectName(QStringLiteral("lstAccounts"));
  for (const RakutenAccountChoice& a : accounts) {
    auto* item = new QListWidgetItem(QStringLiteral("楽天%1  %2").arg(a.number).arg(QString::fromStdString(a.id)));
    // The number travels as item data, so Chosen need not parse it out of the label.
    item->setData(Qt::UserRole, a.number);
    lstAccounts->addItem(item);
    if (a.number == current) lstAccounts->setCurrentItem(item);
  }
  layout->addWidget(lstAccounts);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  // Set by hand, because the rows were filled before the signal below is connected; OK starts
  // disabled when no account has the number `current`.
  btnOK->setEnabled(lstAccounts->currentItem() != nullptr);
  connect(lstAccounts, &QListWidget::currentItemChanged, this,
          [this](QListWidgetItem* item) { btnOK->setEnabled(item != nullptr); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<int> QtRakutenAccountDialog::Chosen() const {
  const QListWidgetItem* item = lstAccounts->currentItem();
  if (item == nullptr) return std::nullopt;
  return item->data(Qt::UserRole).toInt();
}

RakutenAccountForm QtRakutenAccountForm(QWidget* parent) {
  // The returned function can outlive the parent; once that widget is destroyed the guarded
  // pointer is null and the dialog opens without a parent.
  QPointer<QWidget> owner(parent);
  return [owner](const std::vector<RakutenAccountChoice>& accounts, int current) -> std::optional<int> {
    QtRakutenAccountDialog dialog(accounts, current, owner.data());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Chosen();
  };
}

}  // namespace platform
