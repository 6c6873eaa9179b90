/*
 * Types into a line edit guarded by a key filter and checks which keys get through. Key events are
 * sent straight to the box, so the filter sees them before the edit does and no visible or focused
 * window is needed.
 */
#include "core/FormKeyFilter.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "tests/support/QtApp.h"

namespace {

void Type(QLineEdit& edit, Qt::Key key, const QString& text,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(&edit, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(&edit, &release);
}

TEST(FormKeyFilter, RefusedCharactersNeverReachTheBox) {
  EnsureQApplication();
  QLineEdit edit;
  InstallKeyFilter(&edit, PermitFloatOnly);
  Type(edit, Qt::Key_1, "1");
  Type(edit, Qt::Key_A, "a");
  Type(edit, Qt::Key_Minus, "-");
  Type(edit, Qt::Key_Period, ".");
  Type(edit, Qt::Key_5, "5");
  EXPECT_EQ(edit.text(), "1.5");
  // Text from an input method does not arrive as key presses and would pass by the filter, so
  // input methods must be off for the box.
  EXPECT_FALSE(edit.testAttribute(Qt::WA_InputMethodEnabled));
}

TEST(FormKeyFilter, EditingKeysStillWork) {
  EnsureQApplication();
  QLineEdit edit;
  InstallKeyFilter(&edit, PermitIntOnly);
  edit.setText("123");
  // Backspace, Delete and Ctrl+A carry control characters as their text, and a filter for digits
  // must let those pass. From 123, Backspace leaves 12, then Home and Delete leave 2.
  Type(edit, Qt::Key_Backspace, "\b");
  EXPECT_EQ(edit.text(), "12");
  Type(edit, Qt::Key_Home, "");
  Type(edit, Qt::Key_Delete, QString(QChar(0x7F)));
  EXPECT_EQ(edit.text(), "2");
  Type(edit, Qt::Key_A, "\x01", Qt::ControlModifier);  // select all
  Type(edit, Qt::Key_Backspace, "\b");
  EXPECT_EQ(edit.text(), "");
}

}  // namespace
