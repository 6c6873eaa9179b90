#include "core/FormKeyFilter.h"

#include <QKeyEvent>
#include <QLineEdit>

TKeyFilter::TKeyFilter(QLineEdit* edit, KeyFilter filter) : QObject(edit), filter_(filter) {
  edit->installEventFilter(this);
  edit->setAttribute(Qt::WA_InputMethodEnabled, false);
}

bool TKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Backspace) return false;
  if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
  const QString text = key->text();
  if (text.isEmpty()) return false;
  for (const char32_t ch : text.toUcs4()) {
    // Delete and the other control characters that keys such as Tab or Enter report are not
    // typed into the box.
    if (ch < 0x20 || ch == 0x7F) return false;
    if (!filter_(ch)) return true;
  }
  return false;
}

void InstallKeyFilter(QLineEdit* edit, KeyFilter filter) { new TKeyFilter(edit, filter); }
