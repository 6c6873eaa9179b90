/*
 * Wraps Qt's event delivery so that an exception becomes a message text instead of unwinding into
 * the event loop.
 */
#include "frame/FormMainEvents.h"

#include <cstdio>
#include <exception>
#include <string>

#include "frame/FormMain.h"
#include "platform/UserError.h"

bool DeliverCatchingExceptions(const std::function<bool()>& deliver) {
  // Filled in the handlers but used after them, so the exception is already finished when
  // evtMainException runs.
  std::string message;
  try {
    return deliver();
  } catch (const std::exception& e) {
    // The text for the user, and the system's reason a platform::UserError keeps beside it.
    message = platform::ErrorLogTextOf(e);
  } catch (...) {
    message = "unknown exception";
  }
  if (frmMain != nullptr) {
    frmMain->evtMainException(message);
  } else {
    std::fprintf(stderr, "fenlow: %s\n", message.c_str());
  }
  return false;
}

bool TFenlowApplication::notify(QObject* receiver, QEvent* event) {
  return DeliverCatchingExceptions([&] { return QApplication::notify(receiver, event); });
}
