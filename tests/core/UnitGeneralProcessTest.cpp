/*
 * Tests the parts of UnitGeneral that touch the running program: message boxes, waiting,
 * process-wide formats and open windows. Scripted dialogs stand in for the screen and record each
 * box and each round of message handling, so the tests read those records afterwards. The window
 * tests need the Qt application to exist before they create a widget.
 */
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QWidget>
#include <memory>

#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralForms.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/QtApp.h"

using namespace std::chrono_literals;

TEST(UnitGeneralProcess, CheckDriveTakesLettersOfEitherCase) {
  platform::ScopedScriptedDialogs dialogs;
  EXPECT_TRUE(CheckDrive('c'));
  EXPECT_TRUE(CheckDrive('C'));
  EXPECT_TRUE(CheckDrive('z'));
  // Valid letters must also be silent: a true result with a box on screen would be an error for
  // the user.
  EXPECT_TRUE(dialogs->boxes().empty());
}

TEST(UnitGeneralProcess, CheckDriveRefusesOtherCharactersWithAnErrorBox) {
  platform::ScopedScriptedDialogs dialogs;
  EXPECT_FALSE(CheckDrive('1'));
  EXPECT_FALSE(CheckDrive(':'));
  // Boxes are kept in the order shown, one for each refused character. The size is asserted first
  // because the lines below index into the list.
  const auto& boxes = dialogs->boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "1は無効なドライブです");
  EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Error);
  EXPECT_EQ(boxes[0].buttons, platform::MsgButtons::Ok);
  EXPECT_EQ(boxes[1].text, ":は無効なドライブです");
}

// With the clock pinned, waiting moves it forward by exactly the time asked for. Messages are
// handled once per call here, whatever the length: 100 ms and 2500 ms add one each.
TEST(UnitGeneralProcess, WaitWithMessagesAdvancesTheTestClockAndPumpsMessages) {
  platform::ScopedScriptedDialogs dialogs;
  const auto start = platform::MakeDateTime(2024, 3, 9, 17, 59, 59, 900);
  platform::Clock::SetNowForTest(start);
  WaitWithMessages(100);
  EXPECT_EQ(platform::Clock::Now(), start + 100ms);
  EXPECT_EQ(dialogs->processCount(), 1);
  WaitWithMessages(2500);
  EXPECT_EQ(platform::Clock::Now(), start + 2600ms);
  EXPECT_EQ(dialogs->processCount(), 2);
  // The clock is global, so it must be released for later tests. A failed EXPECT does not end the
  // test, so this line is still reached.
  platform::Clock::ReleaseForTest();
}

TEST(UnitGeneralProcess, SetFormatSettingsFixesTheFormatsOnce) {
  SetFormatSettings();
  EXPECT_TRUE(ProcessFormatsFixed());
  // A second call must be harmless and leave the formats fixed.
  SetFormatSettings();
  EXPECT_TRUE(ProcessFormatsFixed());
  EXPECT_EQ(FormatShortDate(platform::Date{std::chrono::year{2024} / 3 / 9}), "2024/03/09");
}

// A form counts as open as long as its object exists, shown or not.
TEST(UnitGeneralForms, IsFormOpenFindsWindowsByExactName) {
  EnsureQApplication();
  auto form = std::make_unique<QWidget>();
  form->setObjectName(QStringLiteral("frmOption"));
  auto* button = new QPushButton(form.get());
  button->setObjectName(QStringLiteral("btnOK"));

  EXPECT_TRUE(IsFormOpen("frmOption"));  // hidden forms count
  form->show();
  EXPECT_TRUE(IsFormOpen("frmOption"));
  EXPECT_FALSE(IsFormOpen("frmoption"));  // the name is compared exactly
  EXPECT_FALSE(IsFormOpen("btnOK"));      // a control is not a form
  EXPECT_FALSE(IsFormOpen(""));

  // Deletes the button along with its parent; the name is no longer found.
  form.reset();
  EXPECT_FALSE(IsFormOpen("frmOption"));
}

TEST(UnitGeneralForms, IsFormOpenFindsChildWindowsOfTheFrame) {
  EnsureQApplication();
  QMainWindow frame;
  auto* area = new QMdiArea(&frame);
  frame.setCentralWidget(area);
  // Created without a parent because addSubWindow wraps it in a sub window and takes ownership.
  // From then on it is no top-level window, so a search of top-level widgets alone would not find
  // it.
  auto* denma = new QWidget;
  denma->setObjectName(QStringLiteral("frmDenma"));
  QMdiSubWindow* sub = area->addSubWindow(denma);

  EXPECT_TRUE(IsFormOpen("frmDenma"));
  sub->hide();
  EXPECT_TRUE(IsFormOpen("frmDenma"));
  // Deleting the sub window deletes the form inside it, which is what ends its being open; hiding
  // it did not.
  delete sub;
  EXPECT_FALSE(IsFormOpen("frmDenma"));
}
