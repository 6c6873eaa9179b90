/*
 * Passes the calls of an aggregation run on to the shared progress window and its memo lines to
 * the window's own text box. The pointer to the progress window is tested on each call, so it may
 * appear or go away between calls.
 */
#include "statistics/FormShukeiProgress.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/FormProgress.h"

// Without the shared progress window (a window used on its own) the run shows nothing and is
// never cancelled.

void TShukeiWindowProgress::Start(const std::string& message, bool showBar, bool showCancel) {
  if (frmProgress != nullptr) frmProgress->Start(message, showBar, showCancel);
}

void TShukeiWindowProgress::SetMax(int max) {
  if (frmProgress != nullptr) frmProgress->SetMax(max);
}

void TShukeiWindowProgress::SetPosition(int position) {
  if (frmProgress != nullptr) frmProgress->SetPosition(position);
}

void TShukeiWindowProgress::SetMessage1(const std::string& text) {
  if (frmProgress != nullptr) frmProgress->lblMessage1->setText(QString::fromStdString(text));
}

void TShukeiWindowProgress::SetMessage2(const std::string& text) {
  if (frmProgress != nullptr) frmProgress->SetMessage2(text);
}

void TShukeiWindowProgress::HideCancel() {
  if (frmProgress != nullptr) frmProgress->btnCancel->hide();
}

bool TShukeiWindowProgress::IsCanceled() { return frmProgress != nullptr && frmProgress->IsCanceled(); }

void TShukeiWindowProgress::Close() {
  if (frmProgress != nullptr) frmProgress->close();
}

// Independent of the progress window: lines reach the text box even when there is none, and are
// dropped when the memo is null.
void TShukeiWindowProgress::AddMemo(const std::string& line) {
  if (memo_ != nullptr) memo_->appendPlainText(QString::fromStdString(line));
}
