#pragma once
// The row most dialogs close with: "OK" as the default button and "キャンセル" beside it, both
// pushed to the right.

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace platform {

struct OkCancelRow {
  QHBoxLayout* row;
  QPushButton* ok;      // btnOK, the default button
  QPushButton* cancel;  // btnCancel, rejects the dialog
};

// Made in `dialog`; the caller places the row and connects OK to its own handler.
OkCancelRow MakeOkCancelRow(QDialog& dialog);

}  // namespace platform
