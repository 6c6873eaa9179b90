/*
 * Builds the dialog without showing it and checks that Chosen() follows the selected row, and that
 * OK is enabled only with a selection.
 */
#include "platform/QtRakutenAccountDialog.h"

#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include "tests/support/QtApp.h"

namespace {

using platform::QtRakutenAccountDialog;

TEST(QtRakutenAccountDialog, ChoosesTheSelectedAccount) {
  EnsureQApplication();
  QtRakutenAccountDialog d({{1, "raku1"}, {3, "raku3"}}, 3, nullptr);
  ASSERT_EQ(d.lstAccounts->count(), 2);
  EXPECT_EQ(d.lstAccounts->item(1)->text().toStdString(), "楽天3  raku3");
  EXPECT_EQ(d.Chosen(), 3);
  d.lstAccounts->setCurrentRow(0);
  EXPECT_EQ(d.Chosen(), 1);
  EXPECT_TRUE(d.btnOK->isEnabled());
}

TEST(QtRakutenAccountDialog, NoAccountInUse) {
  EnsureQApplication();
  // Account number 0 matches no listed account, so no row starts selected: Chosen() is empty
  // instead of falling back to 2.
  QtRakutenAccountDialog d({{2, "raku2"}}, 0, nullptr);
  EXPECT_EQ(d.Chosen(), std::nullopt);
  EXPECT_FALSE(d.btnOK->isEnabled());
  QtRakutenAccountDialog none({}, 0, nullptr);
  EXPECT_EQ(none.Chosen(), std::nullopt);
}

}  // namespace
