/*
 * Drives the date input dialog without showing it: text goes into its year, month and day boxes,
 * the OK button is clicked, and the result, the returned date and any message box are checked.
 */
#include "autobet/FormDateInput.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/ScriptedDialogService.h"
#include "tests/support/QtApp.h"

namespace {

TEST(DateInputDialog, SetDateFillsTheBoxesAsTheyStand) {
  EnsureQApplication();
  TfrmDateInput d;
  EXPECT_EQ(d.windowTitle(), QStringLiteral("日付入力"));
  d.SetDate("20150301");
  EXPECT_EQ(d.edtYY->text(), QStringLiteral("2015"));
  EXPECT_EQ(d.edtMM->text(), QStringLiteral("03"));
  EXPECT_EQ(d.edtDD->text(), QStringLiteral("01"));
  d.SetDate("");
  EXPECT_TRUE(d.edtYY->text().isEmpty());
  EXPECT_TRUE(d.edtMM->text().isEmpty());
  EXPECT_TRUE(d.edtDD->text().isEmpty());
  // Seven characters instead of eight: the year box stays empty rather than taking 2015.
  d.SetDate("2015031");
  EXPECT_TRUE(d.edtYY->text().isEmpty());
}

TEST(DateInputDialog, OkAcceptsOnlyRealDates) {
  EnsureQApplication();
  struct Case {
    const char* yy;
    const char* mm;
    const char* dd;
    bool ok;
  };
  const Case cases[] = {{"2015", "02", "29", false}, {"2016", "02", "29", true}, {"2016", "", "01", false},
                        {"2016", "1x", "01", false}, {"2016", "12", "31", true}, {"2016", "13", "01", false},
                        {"70000", "01", "01", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.yy) + "/" + c.mm + "/" + c.dd);
    // Created anew for each case, so the box count below covers this case alone.
    platform::ScopedScriptedDialogs dialogs;
    TfrmDateInput d;
    // QLineEdit cuts set text to its maximum length; at four characters 70000 would become 7000, a
    // real year, and the case would test nothing.
    d.edtYY->setMaxLength(5);
    d.edtYY->setText(QString::fromUtf8(c.yy));
    d.edtMM->setText(QString::fromUtf8(c.mm));
    d.edtDD->setText(QString::fromUtf8(c.dd));
    d.btnOK->click();
    EXPECT_EQ(d.result(), c.ok ? QDialog::Accepted : QDialog::Rejected);
    // The expected year is fixed at 2016, so an accepted row with another year needs this changed.
    if (c.ok) {
      EXPECT_TRUE(dialogs->boxes().empty());
      EXPECT_EQ(d.GetDate(), (platform::Date{std::chrono::year{2016}, std::chrono::month{static_cast<unsigned>(
                                                 std::stoi(c.mm))}, std::chrono::day{static_cast<unsigned>(std::stoi(c.dd))}}));
    } else {
      ASSERT_EQ(dialogs->boxes().size(), 1u);
      EXPECT_EQ(dialogs->boxes()[0].text, "入力された日付が不正です");
      EXPECT_EQ(dialogs->boxes()[0].icon, platform::MsgIcon::Warning);
    }
  }
}

}  // namespace
