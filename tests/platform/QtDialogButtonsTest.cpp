/*
 * Shows a real dialog holding one text box and the OK/Cancel row, sends Return to the box and
 * clicks Cancel from code, and counts OK's clicks to tell which button each action reached.
 */
#include "platform/QtDialogButtons.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "tests/support/QtApp.h"

namespace {

// Enter in a box of the dialog presses OK; キャンセル, on the right of OK, rejects the dialog.
TEST(QtDialogButtons, EnterPressesOkAndCancelRejects) {
  EnsureQApplication();
  QDialog d;
  auto* layout = new QVBoxLayout(&d);
  auto* box = new QLineEdit(&d);
  layout->addWidget(box);
  const platform::OkCancelRow closing = platform::MakeOkCancelRow(d);
  layout->addLayout(closing.row);
  int okClicks = 0;
  QObject::connect(closing.ok, &QPushButton::clicked, [&] { ++okClicks; });
  EXPECT_EQ(closing.ok->objectName().toStdString(), "btnOK");
  EXPECT_EQ(closing.cancel->objectName().toStdString(), "btnCancel");
  EXPECT_EQ(closing.cancel->text().toStdString(), "キャンセル");
  EXPECT_TRUE(closing.ok->isDefault());
  d.show();
  EXPECT_LT(closing.ok->geometry().right(), closing.cancel->geometry().left());

  box->setFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(box, &enter);
  EXPECT_EQ(okClicks, 1);
  // OK's click reaches the handler connected above but leaves the dialog open, so closing on OK is
  // up to whoever connects to the button.
  EXPECT_TRUE(d.isVisible());

  closing.cancel->click();
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(okClicks, 1);
}

}  // namespace
