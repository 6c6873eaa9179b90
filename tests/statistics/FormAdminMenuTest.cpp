// The operator menu headless: its timer and labels, a tick on the clock, the re-output over a
// date range through its links, and the two tools opened once.
#include "statistics/FormAdminMenu.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ClassConfigShukei.h"
#include "core/RightEdit.h"
#include "platform/ScriptedDialogService.h"
#include "statistics/FormAdminMenuLinks.h"
#include "statistics/FormRoughRaceInfo.h"
#include "statistics/FormShukeiBanei.h"
#include "tests/race/RaceLoadTestSupport.h"
#include "tests/support/QtApp.h"

namespace {

// Drives the operator menu by clicking its buttons and calling its timer handler directly, with
// the clock set by hand, so that no test waits for real time. What the menu would do outside
// itself goes through AdminMenuHooks, whose entries are replaced by lambdas that count calls or
// record days; the form looks them up when it needs them, so a test can replace one after the form
// is built. The hooks, ConfigShukei and the two tool window pointers are global, and TearDown has
// to put them back for the next test.
class FormAdminMenuTest : public race_test::RaceDbFixture {
 protected:
  void SetUp() override {
    EnsureQApplication();
    RaceDbFixture::SetUp();
    // Default for the re-output tests, where no condition file is named and upload is on. The
    // evening tests pass a file name and install their own hook.
    AdminMenuHooks().WriteYoso = [this](const std::string& file, platform::Date day, bool autoFtp) {
      written_.push_back(day);
      EXPECT_TRUE(file.empty());
      EXPECT_TRUE(autoFtp);
      return true;
    };
    // Reports the automatic window as open, so a tick outside the output hours has something to
    // close and closed_ can show it.
    AdminMenuHooks().AutoHandleOpen = [] { return true; };
    AdminMenuHooks().CloseAutoHandle = [this] { ++closed_; };
    shukei_ = std::make_unique<TConfigShukei>(tmp_.path());
    // A bare pointer to an object that shukei_ owns; it has to be cleared before the fixture's
    // members are destroyed.
    ConfigShukei = shukei_.get();
    form_ = std::make_unique<TfrmAdminMenu>();
  }
  void TearDown() override {
    form_.reset();
    // The tool windows belong to nobody else here. Deleting null does nothing, so tests that never
    // opened them pass through too.
    delete frmRoughRaceInfo;
    delete frmShukeiBanei;
    // Hooks set by a test capture its local variables by reference, and those are gone by now; a
    // hook left in place would touch dead memory in a later test.
    AdminMenuHooks() = AdminMenuLinks{};
    ConfigShukei = nullptr;
    RaceDbFixture::TearDown();
  }
  std::string Text(const QLabel* l) const { return l->text().toStdString(); }
  void Range(const char* y1, const char* m1, const char* d1, const char* y2, const char* m2, const char* d2) {
    form_->edtYYYY1->setText(y1);
    form_->edtMM1->setText(m1);
    form_->edtDD1->setText(d1);
    form_->edtYYYY2->setText(y2);
    form_->edtMM2->setText(m2);
    form_->edtDD2->setText(d2);
  }

  platform::ScopedScriptedDialogs dialogs_;
  std::unique_ptr<TConfigShukei> shukei_;
  std::unique_ptr<TfrmAdminMenu> form_;
  std::vector<platform::Date> written_;
  int closed_ = 0;
};

TEST_F(FormAdminMenuTest, StartsStoppedThenTicksOnTheClockAndTurnsHourlyAtNight) {
  EXPECT_EQ(form_->windowTitle().toStdString(), "管理者メニュー");
  EXPECT_TRUE(form_->chkAutoFTP->isChecked());
  // The start date comes filled in, with month and day in two digits; the end date stays empty.
  EXPECT_EQ(form_->edtYYYY1->text().toStdString() + form_->edtMM1->text().toStdString() +
                form_->edtDD1->text().toStdString(),
            "20240601");
  EXPECT_TRUE(form_->edtYYYY2->text().isEmpty());
  EXPECT_TRUE(form_->lblYosoToday->text().isEmpty());
  EXPECT_FALSE(form_->timYoso->isActive());

  form_->btnYosoAutoOutput->click();
  EXPECT_FALSE(form_->btnYosoAutoOutput->isEnabled());
  EXPECT_TRUE(form_->timYoso->isActive());
  EXPECT_EQ(Text(form_->lblTimer), "タイマ稼働中（処理間隔：1分）");
  EXPECT_EQ(Text(form_->lblYosoTomorrow), "翌日一括未出力");
  EXPECT_EQ(Text(form_->lblYosoToday), "当日逐次未設定");

  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 22, 0, 0));
  // Called directly, so the tick happens at 22:00 by the test clock without waiting for the
  // interval.
  form_->timYosoTimer();
  EXPECT_EQ(form_->memLog->toPlainText().toStdString(), "22時00分 自動出力の時間外です。");
  EXPECT_EQ(closed_, 1);
  EXPECT_TRUE(form_->timYoso->isActive());
  // 3,600,000 ms is one hour. Outside the output hours the timer slows down but is not stopped,
  // since a later tick has to resume the work.
  EXPECT_EQ(form_->timYoso->interval(), 3'600'000);
  EXPECT_EQ(Text(form_->lblTimer), "タイマ稼働中（処理間隔：1時間）");

  form_->btnStop->click();
  EXPECT_FALSE(form_->timYoso->isActive());
  EXPECT_EQ(Text(form_->lblTimer), "タイマ停止中");
  EXPECT_FALSE(form_->btnYosoAutoOutput->isEnabled());
  // Starting, the night tick and stopping all report through labels and the log, never through a
  // box that would hold up an unattended run.
  EXPECT_TRUE(dialogs_->boxes().empty());
}

// The evening batch fails when the next-day condition file is missing: the failure goes on to
// the program's handler, the held run is let go, and the timer is back for the next tick, which
// tries the batch again.
TEST_F(FormAdminMenuTest, AFailedEveningTickLeavesTheTimerRunning) {
  int held = 0, released = 0;
  bool fileThere = false;
  AdminMenuHooks().HoldAutoRun = [&](int) { ++held; };
  AdminMenuHooks().ReleaseAutoRun = [&] { ++released; };
  // Replaces the fixture's hook, which would fail on a file name; throwing here plays the missing
  // condition file.
  AdminMenuHooks().WriteYoso = [&](const std::string& file, platform::Date, bool) {
    EXPECT_EQ(file, TYosoSchedule::kYokujitsuFile);
    if (!fileThere) throw std::runtime_error("条件ファイルがありません");
    return true;
  };
  form_->Schedule().TojitsuChikujiSet = true;
  form_->btnYosoAutoOutput->click();
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 19, 19, 0));
  // The exception leaves the handler, so the checks below prove that the timer and its label were
  // restored on the way out.
  EXPECT_THROW(form_->timYosoTimer(), std::runtime_error);
  // One batch calls the hold hook three times, yet a failure releases the run just once.
  EXPECT_EQ(held, 3);
  EXPECT_EQ(released, 1);
  EXPECT_TRUE(form_->timYoso->isActive());
  EXPECT_EQ(form_->timYoso->interval(), TYosoSchedule::kMinuteInterval);
  EXPECT_EQ(Text(form_->lblTimer), "タイマ稼働中（処理間隔：1分）");
  EXPECT_EQ(Text(form_->lblYosoTomorrow), "翌日一括未出力");

  fileThere = true;
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 19, 20, 0));
  form_->timYosoTimer();
  // Still 1 from the failed tick: a batch that succeeds does not call the release hook.
  EXPECT_EQ(released, 1);
  EXPECT_TRUE(form_->timYoso->isActive());
  EXPECT_EQ(Text(form_->lblYosoTomorrow), "翌日一括出力済み");
  EXPECT_TRUE(dialogs_->boxes().empty());
}

// A tick that comes while the automatic run is inside a wake-up (which lets messages through)
// does nothing but wait for the next one: the batch neither holds nor replaces the run under it.
TEST_F(FormAdminMenuTest, ATickDuringAWakeUpWaitsForTheNext) {
  // Captured by reference, so changing it later changes what the installed hook answers.
  bool busy = true;
  int held = 0;
  AdminMenuHooks().AutoRunBusy = [&] { return busy; };
  AdminMenuHooks().HoldAutoRun = [&](int) { ++held; };
  AdminMenuHooks().WriteYoso = [&](const std::string&, platform::Date, bool) { return true; };
  form_->Schedule().TojitsuChikujiSet = true;
  form_->btnYosoAutoOutput->click();
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 19, 19, 0));
  form_->timYosoTimer();
  EXPECT_EQ(held, 0);
  EXPECT_TRUE(form_->memLog->toPlainText().isEmpty());
  EXPECT_TRUE(form_->timYoso->isActive());
  EXPECT_EQ(Text(form_->lblYosoTomorrow), "翌日一括未出力");

  busy = false;
  // The clock has not moved since the skipped tick, so the batch running now shows that skipping
  // did not use up its turn.
  form_->timYosoTimer();
  EXPECT_EQ(held, 3);
  EXPECT_EQ(Text(form_->lblYosoTomorrow), "翌日一括出力済み");
}

TEST_F(FormAdminMenuTest, ReOutputRunsEveryDayOfTheRange) {
  // January 30 and 31 and February 1 and 2 make four days across the month end. One-digit and
  // two-digit parts are both accepted.
  Range("2024", "1", "30", "2024", "02", "02");
  form_->btnYosoReOutput->click();
  ASSERT_EQ(written_.size(), 4u);
  EXPECT_EQ(written_.front(), race_test::Ymd(2024, 1, 30));
  EXPECT_EQ(written_.back(), race_test::Ymd(2024, 2, 2));
  EXPECT_TRUE(dialogs_->boxes().empty());

  written_.clear();
  Range("2024", "02", "02", "", "", "");
  form_->btnYosoReOutput->click();
  // With an empty end date no day is written, and no box appears either: the count of one further
  // down covers this click too.
  EXPECT_TRUE(written_.empty());
  // A refused period ends the run at its first day: one warning, not one for each of 29 days.
  Range("2024", "*", "5", "2024", "02", "02");
  form_->btnYosoReOutput->click();
  EXPECT_TRUE(written_.empty());
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "日を指定する場合は月の指定も必要です");
  // The boxes' own check: a warning box, no other step.
  Range("2024", "*", "5", "", "", "");
  // The check reports the fault twice, by its return code and by the box. The boxes add up over
  // the test, hence two by now.
  EXPECT_EQ(form_->CheckKikan(), -900);
  ASSERT_EQ(dialogs_->boxes().size(), 2u);
  EXPECT_EQ(dialogs_->boxes()[1].text, "日を指定する場合は月の指定も必要です");
}

TEST_F(FormAdminMenuTest, EachToolOpensOnce) {
  form_->btnCallRoughRaceinfo->click();
  TfrmRoughRaceInfo* rough = frmRoughRaceInfo;
  ASSERT_NE(rough, nullptr);
  form_->btnCallRoughRaceinfo->click();
  // The same pointer after a second click means that the open window was reused and no second one
  // made.
  EXPECT_EQ(frmRoughRaceInfo, rough);
  form_->btnCallShukeiBanei->click();
  TfrmShukeiBanei* banei = frmShukeiBanei;
  ASSERT_NE(banei, nullptr);
  form_->btnCallShukeiBanei->click();
  EXPECT_EQ(frmShukeiBanei, banei);
}

}  // namespace
