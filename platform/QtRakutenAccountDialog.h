#pragma once
// The practice service's own Rakuten account form: the service's accounts in a list, the one in
// use marked; OK chooses the selected one.

#include <QDialog>

#include <optional>
#include <vector>

#include "platform/PracticeBetting.h"

class QListWidget;
class QPushButton;

namespace platform {

class QtRakutenAccountDialog : public QDialog {
 public:
  QtRakutenAccountDialog(const std::vector<RakutenAccountChoice>& accounts, int current, QWidget* parent = nullptr);

  // The account of the selected row, nothing when no row is selected.
  std::optional<int> Chosen() const;

  QListWidget* lstAccounts;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};

// An account form for PracticeBetting::SetAccountForm that shows the dialog modally over
// `parent` and answers nothing when it is cancelled.
RakutenAccountForm QtRakutenAccountForm(QWidget* parent);

}  // namespace platform
