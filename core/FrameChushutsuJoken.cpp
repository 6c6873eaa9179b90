/*
 * Reads two boxes as an odds range, vets what is typed and tests odds against it. An event filter
 * catches the focus leaving a box and clears a value below 1 after a warning; CheckOddsRange
 * compares the boxes with each other. The boxes hold the only copy of the limits, so each test
 * reads them afresh.
 */
#include "core/FrameChushutsuJoken.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "core/FormKeyFilter.h"
#include "core/ProcessFormats.h"
#include "core/RightEdit.h"
#include "core/UnitKeyFilter.h"
#include "platform/DialogService.h"

namespace {

constexpr int kOddsMaxLength = 6;
// The largest whole number of six digits, so a lower limit typed in digits cannot exceed an empty
// upper box.
constexpr double kNoUpperLimit = 999999;

// The number of a box; nothing for an empty box or text that is not a number.
std::optional<double> NumberOf(const TRightEdit* edit) {
  const std::string text = edit->text().trimmed().toStdString();
  return TryStrToFloat(text);
}

// Odds compared as money is: fixed point with four decimals.
std::int64_t Fixed4(double value) { return std::llround(value * 10000.0); }

}  // namespace

TfraChushutsuJoken::TfraChushutsuJoken(QWidget* parent) : QFrame(parent) {
  setObjectName("fraChushutsuJoken");
  edtOdds1 = new TRightEdit(this);
  edtOdds1->setObjectName("edtOdds1");
  edtOdds2 = new TRightEdit(this);
  edtOdds2->setObjectName("edtOdds2");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  for (TRightEdit* edit : {edtOdds1, edtOdds2}) {
    edit->setMaxLength(kOddsMaxLength);
    InstallKeyFilter(edit, PermitFloatOnly);
    edit->installEventFilter(this);
  }
  layout->addWidget(edtOdds1);
  layout->addWidget(new QLabel("倍～", this));
  layout->addWidget(edtOdds2);
  layout->addWidget(new QLabel("倍", this));
}

void TfraChushutsuJoken::Clear() {
  edtOdds1->clear();
  edtOdds2->clear();
}

int TfraChushutsuJoken::CheckOddsRange() {
  const double lower = NumberOf(edtOdds1).value_or(0);
  const double upper = NumberOf(edtOdds2).value_or(kNoUpperLimit);
  if (lower > upper) {
    platform::ShowWarning("オッズの範囲指定が不正です");
    edtOdds1->setFocus();
    return -900;
  }
  return 0;
}

bool TfraChushutsuJoken::IsOddsInRange(double odds) const {
  // Whole numbers make the limits exact and inclusive: 3.0 becomes 30000 and passes an upper limit
  // of 3.0. Odds of 0.00004 round to 0 and are refused.
  const std::int64_t value = Fixed4(odds);
  if (value == 0) return false;
  if (value < Fixed4(NumberOf(edtOdds1).value_or(0))) return false;
  const std::optional<double> upper = NumberOf(edtOdds2);
  return !upper || value <= Fixed4(*upper);
}

void TfraChushutsuJoken::CheckOddsValue(TRightEdit* edit) {
  if (checking_ || edit->text().isEmpty()) return;
  // Text that is no number counts as 0 and is refused, as 0.9 is; 1 itself passes.
  if (NumberOf(edit).value_or(0) >= 1) return;
  // The flag covers both the warning and setFocus, since either can take the focus from a box and
  // bring eventFilter back here.
  checking_ = true;
  platform::ShowWarning("オッズの値が不正です");
  edit->clear();
  edit->setFocus();
  checking_ = false;
}

void TfraChushutsuJoken::edtOdds1Exit() { CheckOddsValue(edtOdds1); }

void TfraChushutsuJoken::edtOdds2Exit() { CheckOddsValue(edtOdds2); }

bool TfraChushutsuJoken::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    // Switching to another window or opening a menu does not leave the box.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      if (watched == edtOdds1) edtOdds1Exit();
      if (watched == edtOdds2) edtOdds2Exit();
    }
  }
  // The base class returns false, so the box still handles its own focus loss.
  return QFrame::eventFilter(watched, event);
}
