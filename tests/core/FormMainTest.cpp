/*
 * Shows the main window, lets pending events run, then checks its title and that it closes.
 */
#include "frame/FormMain.h"

#include <gtest/gtest.h>

#include "tests/support/QtApp.h"

TEST(FormMain, OpensWithTheApplicationTitleAndClosesCleanly) {
  EnsureQApplication();
  TfrmMain frm;
  frm.show();
  QApplication::processEvents();
  EXPECT_EQ(frm.windowTitle().toStdString(), "フェンロウ");
  EXPECT_TRUE(frm.close());
}
