#include "platform/QtInputLock.h"

#include <QApplication>
#include <QEvent>

namespace platform {

namespace {

// The events a disabled control never receives.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

}  // namespace

InputLock::~InputLock() { Unlock(); }

void InputLock::Lock(std::initializer_list<QWidget*> windows) {
  const bool wasLocked = Locked();
  windows_.clear();
  for (QWidget* w : windows) {
    if (w != nullptr) windows_.emplace_back(w);
  }
  if (!wasLocked && Locked()) qApp->installEventFilter(this);
  if (wasLocked && !Locked()) qApp->removeEventFilter(this);
}

void InputLock::Unlock() {
  if (!Locked()) return;
  windows_.clear();
  qApp->removeEventFilter(this);
}

bool InputLock::Blocks(const QWidget* widget) const {
  if (widget == nullptr || !Locked()) return false;
  // A box shown while locked is answered as usual.
  if (const QWidget* modal = QApplication::activeModalWidget()) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
      if (w == modal) return false;
    }
  }
  // Owned windows (popups, boxes) count as the window's, as they would be disabled with it.
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    for (const QPointer<QWidget>& locked : windows_) {
      if (locked == w) return true;
    }
  }
  return false;
}

bool InputLock::eventFilter(QObject* watched, QEvent* event) {
  if (!IsUserInput(event->type()) || !watched->isWidgetType()) return QObject::eventFilter(watched, event);
  if (!Blocks(static_cast<QWidget*>(watched))) return false;
  // An accepted override keeps the key from firing a shortcut of the locked windows.
  if (event->type() == QEvent::ShortcutOverride) event->accept();
  else event->ignore();
  return true;
}

}  // namespace platform
