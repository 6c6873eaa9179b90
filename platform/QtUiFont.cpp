/*
 * Builds the two Japanese fonts at one shared size.
 */
#include "platform/QtUiFont.h"

#include <QApplication>

namespace platform {

namespace {
constexpr int kPointSize = 9;
}  // namespace

QFont JapaneseUiFont() {
  QFont font(QStringLiteral("IPAPGothic"), kPointSize);
  // The hint steers which substitute Qt picks when the named family is not installed.
  font.setStyleHint(QFont::SansSerif);
  return font;
}

QFont JapaneseFixedFont() {
  QFont font(QStringLiteral("IPAGothic"), kPointSize);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}

void UseJapaneseUiFont() { QApplication::setFont(JapaneseUiFont()); }

}  // namespace platform
