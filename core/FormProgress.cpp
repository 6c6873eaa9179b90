/*
 * Puts up a small fixed-size window for a long run and keeps the mouse cursor in step with it.
 * Start clears the cancel flag, resets the bar, picks which controls show and, with a cancel
 * button, starts a timer; the caller then feeds the bar and the second message. Showing the window
 * records its screen rectangle, and the timer compares the pointer with it to choose between arrow
 * and hourglass. Two flags remember which cursor is held, so closing or destroying the window
 * gives back just that one.
 */
#include "core/FormProgress.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include "platform/DialogService.h"

TfrmProgress* frmProgress = nullptr;

namespace {
constexpr int kClientWidth = 284;
constexpr int kClientHeight = 135;
constexpr int kMessageTopWithControls = 28;
constexpr int kMessageTopAlone = 52;
constexpr int kTimerIntervalMs = 500;
}  // namespace

TfrmProgress::TfrmProgress(QWidget* owner) : QWidget(owner, Qt::Tool) {
  setObjectName(QStringLiteral("frmProgress"));
  setWindowTitle(QStringLiteral("処理中"));
  setFixedSize(kClientWidth, kClientHeight);

  lblMessage1 = new QLabel(QStringLiteral("しばらくお待ち下さい"), this);
  lblMessage1->setObjectName(QStringLiteral("lblMessage1"));
  lblMessage1->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  QFont big = lblMessage1->font();
  big.setBold(true);
  big.setPixelSize(16);
  lblMessage1->setFont(big);
  lblMessage1->setGeometry(0, kMessageTopAlone, kClientWidth, 22);

  lblMessage2 = new QLabel(this);
  lblMessage2->setObjectName(QStringLiteral("lblMessage2"));
  lblMessage2->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  lblMessage2->setGeometry(0, 78, kClientWidth, 16);
  lblMessage2->setVisible(false);

  prbProgressBar = new QProgressBar(this);
  prbProgressBar->setObjectName(QStringLiteral("prbProgressBar"));
  prbProgressBar->setTextVisible(false);
  prbProgressBar->setRange(0, 100);
  prbProgressBar->setValue(0);
  prbProgressBar->setGeometry(16, 56, kClientWidth - 32, 17);

  btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry((kClientWidth - 75) / 2, 100, 75, 25);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmProgress::btnCancelClick);

  timProgress = new QTimer(this);
  timProgress->setObjectName(QStringLiteral("timProgress"));
  timProgress->setInterval(kTimerIntervalMs);
  connect(timProgress, &QTimer::timeout, this, &TfrmProgress::timProgressTimer);
}

TfrmProgress::~TfrmProgress() {
  ReleaseCursor();
  // Only the published instance clears the global; destroying another one leaves the pointer
  // alone.
  if (frmProgress == this) frmProgress = nullptr;
}

void TfrmProgress::Start(const std::string& message, bool showBar, bool showCancel) {
  canceled_ = false;
  lblMessage1->setText(QString::fromStdString(message));
  prbProgressBar->setValue(prbProgressBar->minimum());
  prbProgressBar->setVisible(showBar);
  btnCancel->setVisible(showCancel);

  // The bar starts at 56 and the message is 22 high: from 28 it ends at 50, clear of the bar,
  // while from 52 it would run into it.
  lblMessage1->move(lblMessage1->x(), (showBar || showCancel) ? kMessageTopWithControls : kMessageTopAlone);

  // Centring comes before show(), because showEvent records the rectangle that the timer tests. A
  // window already on screen is not moved.
  if (!isVisible()) CentreOnOwner();
  show();
  if (showCancel) {
    timProgress->start();
  } else {
    timProgress->stop();
  }
}

// The bar becomes visible here even if Start hid it. A maximum of 0 gives Qt's busy indicator
// instead of a share done.
void TfrmProgress::SetMax(int max) {
  prbProgressBar->setRange(0, max);
  prbProgressBar->setValue(0);
  prbProgressBar->setVisible(true);
}

void TfrmProgress::SetPosition(int position) {
  prbProgressBar->setValue(position);
  // The operation holds the thread; paint now rather than at the next message pump.
  prbProgressBar->repaint();
}

// QProgressBar ignores a value outside its range: at 95 of 100, a step of 10 leaves the bar at 95.
void TfrmProgress::StepBy(int delta) { prbProgressBar->setValue(prbProgressBar->value() + delta); }

void TfrmProgress::SetMessage2(const std::string& text) {
  lblMessage2->setText(QString::fromStdString(text));
  lblMessage2->setVisible(true);
}

void TfrmProgress::btnCancelClick() { canceled_ = true; }

void TfrmProgress::timProgressTimer() {
  try {
    // The pointer and the stored edges are both in global screen coordinates, so they compare
    // directly.
    const QPoint p = QCursor::pos();
    const bool inside = p.x() >= left_ && p.x() <= right_ && p.y() >= top_ && p.y() <= bottom_;
    if (inside) {
      UseArrow();
    } else {
      UseHourglass();
    }
  } catch (...) {
    UseHourglass();
  }
}

void TfrmProgress::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void TfrmProgress::closeEvent(QCloseEvent* event) {
  FormClose();
  QWidget::closeEvent(event);
}

void TfrmProgress::FormShow() {
  const QRect r = frameGeometry();
  top_ = r.top();
  bottom_ = r.top() + r.height();
  left_ = r.left();
  right_ = r.left() + r.width();
}

void TfrmProgress::FormClose() {
  // The timer stops first, since a later tick would take a cursor again after the release.
  timProgress->stop();
  ReleaseCursor();
}

void TfrmProgress::CentreOnOwner() {
  const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  if (!owner) return;
  const QRect o = owner->frameGeometry();
  // Half the spare room goes on each side: an owner 1000 wide at x 100 puts this 284-wide window
  // at 100 + 716 / 2 = 458.
  move(o.left() + (o.width() - width()) / 2, o.top() + (o.height() - height()) / 2);
}

void TfrmProgress::UseArrow() {
  if (holdsHourglass_) {
    platform::Dialogs().EndWaitCursor();
    holdsHourglass_ = false;
  }
  // The operation usually holds an hourglass of its own underneath; the arrow goes on top so
  // the cancel button can be aimed at.
  if (!holdsArrow_) {
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    holdsArrow_ = true;
  }
}

// Qt's override cursors form a stack and restoring pops the top one, so the arrow comes off before
// the hourglass goes on. The flag keeps repeated ticks from taking more than one hourglass.
void TfrmProgress::UseHourglass() {
  if (holdsArrow_) {
    QGuiApplication::restoreOverrideCursor();
    holdsArrow_ = false;
  }
  if (!holdsHourglass_) {
    platform::Dialogs().BeginWaitCursor();
    holdsHourglass_ = true;
  }
}

void TfrmProgress::ReleaseCursor() {
  if (holdsArrow_) {
    QGuiApplication::restoreOverrideCursor();
    holdsArrow_ = false;
  }
  if (holdsHourglass_) {
    platform::Dialogs().EndWaitCursor();
    holdsHourglass_ = false;
  }
}
