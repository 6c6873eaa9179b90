/*
 * Answers the program's dialog calls with Qt. A message box is built anew for each call, run
 * modally and its button translated back to a MsgResult, while the cursor and event calls act on
 * the application as a whole.
 */
#include "platform/QtDialogService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QString>

namespace platform {
namespace {

QMessageBox::StandardButton ToQt(MsgResult r) {
  switch (r) {
    case MsgResult::Ok: return QMessageBox::Ok;
    case MsgResult::Cancel: return QMessageBox::Cancel;
    case MsgResult::Yes: return QMessageBox::Yes;
    case MsgResult::No: return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

}  // namespace

MsgResult QtDialogService::MessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                                      MsgButtons buttons, MsgResult defaultButton) {
  // Without an active window this is null and the box has no parent.
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(caption.empty() ? QApplication::applicationDisplayName() : QString::fromStdString(caption));
  // Message texts use the Windows line break; Qt wants "\n".
  box.setText(QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  switch (icon) {
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
  }
  switch (buttons) {
    case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MsgButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  // Must follow setStandardButtons: a button the box does not have yet cannot become the default.
  box.setDefaultButton(ToQt(defaultButton));
  // The Japanese captions of the buttons, as on the original system.
  if (auto* b = box.button(QMessageBox::Yes)) b->setText(QStringLiteral("はい(&Y)"));
  if (auto* b = box.button(QMessageBox::No)) b->setText(QStringLiteral("いいえ(&N)"));
  if (auto* b = box.button(QMessageBox::Cancel)) b->setText(QStringLiteral("キャンセル"));
  switch (box.exec()) {
    case QMessageBox::Ok: return MsgResult::Ok;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    // Cancel has no case of its own and arrives here, as would any other outcome; the answer is
    // then the most negative one the shown buttons allow.
    default: return buttons == MsgButtons::Ok ? MsgResult::Ok : (buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel);
  }
}

// Override cursors stack, so each call needs its own EndWaitCursor before the normal cursor
// returns.
void QtDialogService::BeginWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
void QtDialogService::EndWaitCursor() {
  // An end without a begin does nothing.
  if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}
// AllEvents includes user input, so other handlers may run before this returns.
void QtDialogService::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace platform
