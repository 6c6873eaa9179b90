// The pre-check of the automatic-betting window and the operator's batch, headless: the date
// dialog answered by the test, the run behind the window's hooks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "autobet/ClassAutoHandleConfig.h"
#include "autobet/ClassAutoHandleJoken.h"
#include "autobet/FormAutoHandle.h"
#include "autobet/FormAutoHandleLinks.h"
#include "autobet/FormDateInput.h"
#include "autobet/UnitAutoHandleJokenList.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedDialogService.h"
#include "tests/autobet/JokenLineSupport.h"
#include "tests/race/RaceLoadTestSupport.h"
#include "tests/support/QtApp.h"
#include "tests/support/TestMainFrame.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"

namespace fs = std::filesystem;

namespace {

// A ticked central condition for race 1 of every course, 100 yen.
std::string RaceOneJoken() { return TickedCentralJoken(1, 1); }

struct PreCheckCall {
  platform::Date day;
  bool yosoToday;
  bool blog;
  int races;
};

class AutoHandlePreCheck : public race_test::RaceDbFixture {
 protected:
  void SetUp() override {
    EnsureQApplication();
    race_test::RaceDbFixture::SetUp();
    platform::SetProgramFolder(tmp_.path());
    AutoHandleHooks().PreCheckRun = [this](AutoHandleRunStart s, bool yosoToday, const std::function<bool()>&) {
      calls_.push_back({s.RunDay, yosoToday, form_->chkOutputBlogData->isChecked(), s.Races.JokenRaceCount});
      return std::int64_t{1200};
    };
    AutoHandleHooks().StartRun = [this](AutoHandleRunStart s) {
      started_.push_back(s.RunDay);
      return true;
    };
    AutoHandleHooks().RunCycle = [](bool) { return true; };
  }
  void TearDown() override {
    form_.reset();
    AutoHandleHooks() = AutoHandleLinks{};
    race_test::RaceDbFixture::TearDown();
    platform::SetProgramFolder({});
  }
  void RaceOn(platform::Date day, const std::string& course, const char* post) {
    AddRace(course, 1, 2, {{"開催年月日", day}, {"発走時刻", post}});
    for (int h = 1; h <= 2; ++h) AddRunner(course, 1, h, {{"開催年月日", day}});
  }
  void WriteJoken(const fs::path& file) { ASSERT_TRUE(WriteJokenLines(file, {RaceOneJoken()})); }
  // Answers the next date dialog with the date (or cancels it with an empty text).
  void AnswerDate(const std::string& yyyymmdd) {
    QTimer::singleShot(0, [yyyymmdd] {
      auto* dialog = qobject_cast<TfrmDateInput*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      if (yyyymmdd.empty()) return dialog->reject();
      dialog->SetDate(yyyymmdd);
      dialog->btnOK->click();
    });
  }
  std::string Log() const { return form_->memLog->toPlainText().toStdString(); }

  platform::ScopedScriptedDialogs dialogs_;
  std::unique_ptr<TfrmAutoHandle> form_;
  std::vector<PreCheckCall> calls_;
  std::vector<platform::Date> started_;
};

const platform::Date kJune1{std::chrono::year{2024}, std::chrono::month{6}, std::chrono::day{1}};
const platform::Date kJune2{std::chrono::year{2024}, std::chrono::month{6}, std::chrono::day{2}};

TEST_F(AutoHandlePreCheck, TheDayFromTheDialogRunsEveryMatchingRaceWithoutAVote) {
  RaceOn(kJune1, "05", "1540");
  WriteJoken(tmp_.path() / "AutoHandleJoken.dat");
  form_ = std::make_unique<TfrmAutoHandle>();
  AnswerDate("20240601");
  form_->btnPreCheck->click();
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].day, kJune1);
  EXPECT_EQ(calls_[0].races, 1);
  EXPECT_FALSE(calls_[0].yosoToday);
  EXPECT_TRUE(started_.empty());
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_NE(Log().find("投票金額合計 = 1200円"), std::string::npos);
  EXPECT_NE(Log().find("現時点の情報で投票内容の事前確認をします。"), std::string::npos);
  EXPECT_EQ(AutoHandleConfig->SimYMD, "20240601");
  EXPECT_TRUE(fs::is_directory(tmp_.path() / "Auto" / "2024" / "06" / "01"));
  EXPECT_TRUE(form_->btnPreCheck->isEnabled());
  EXPECT_TRUE(form_->btnClose->isEnabled());
}

TEST_F(AutoHandlePreCheck, CancelledDialogAndADayWithoutRacesEndWithTheWindowUsable) {
  RaceOn(kJune1, "05", "1540");
  WriteJoken(tmp_.path() / "AutoHandleJoken.dat");
  form_ = std::make_unique<TfrmAutoHandle>();
  AnswerDate("");
  form_->btnPreCheck->click();
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_EQ(Log().find("投票金額合計"), std::string::npos);
  EXPECT_TRUE(form_->btnPreCheck->isEnabled());

  AnswerDate("20240603");
  form_->btnPreCheck->click();
  EXPECT_TRUE(calls_.empty());
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "指定された日付のレースデータが存在しません");
  EXPECT_TRUE(form_->btnPreCheck->isEnabled());
}

TEST_F(AutoHandlePreCheck, BatchBeforeFiveUsesTodayAndStartsTheRunFromFiveTomorrowWithoutIt) {
  RaceOn(kJune1, "05", "1740");
  RaceOn(kJune2, "06", "1540");
  const fs::path folder = tmp_.path() / "AutoHandle";
  fs::create_directories(folder);
  WriteJoken(folder / "ブログ.dat");
  WriteJoken(folder / "ミラデールの買い目（当日逐次）.dat");
  struct Case {
    int hour, minute;
    platform::Date day;
    bool run;
  } cases[] = {{16, 59, kJune1, true}, {17, 0, kJune2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hour);
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, c.hour, c.minute));
    calls_.clear();
    started_.clear();
    form_ = std::make_unique<TfrmAutoHandle>();
    form_->btnIkkatsu->click();
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[0].day, c.day);
    EXPECT_TRUE(calls_[0].blog);
    EXPECT_EQ(calls_[1].day, c.day);
    EXPECT_FALSE(calls_[1].blog);
    EXPECT_EQ(calls_[1].yosoToday, c.run);  // prediction output on the race day itself
    EXPECT_EQ(started_.size(), c.run ? 1u : 0u);
    EXPECT_TRUE(dialogs_->boxes().empty());  // no date dialog, no start confirmation
    EXPECT_FALSE(form_->SkipConfirmation);
    form_->timAutoTimer();
  }
}

TEST_F(AutoHandlePreCheck, OperatorBlogLinesAreSavedInShiftJis) {
  RaceOn(kJune1, "05", "1540");
  WriteJoken(tmp_.path() / "AutoHandleJoken.dat");
  TestMainFrame frame;
  frame.operatorMode = true;
  form_ = std::make_unique<TfrmAutoHandle>();
  form_->chkOutputBlogData->setChecked(true);
  AnswerDate("20240601");
  form_->btnPreCheck->click();
  ASSERT_EQ(calls_.size(), 1u);
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(tmp_.path() / "Blog.txt", bytes));
  EXPECT_EQ(platform::SjisToUtf8(bytes),
            "2024年06月01日（土）の血統情報\r\n\r\n約２年間のコースごとに集計した結果\r\n"
            "ある程度の強さと実績と旨みを兼ね備えた父を持つ馬\r\n\r\n");
  EXPECT_FALSE(fs::exists(tmp_.path() / "GA20240601.txt"));  // no GA lines
}

// The races' picks follow the heading in Blog.txt, the Godolphin notice goes to GA<day>.txt, and
// both lists start afresh with the next pre-check.
TEST_F(AutoHandlePreCheck, TheRacesBlogListsReachTheirFiles) {
  RaceOn(kJune1, "05", "1540");
  WriteJoken(tmp_.path() / "AutoHandleJoken.dat");
  TestMainFrame frame;
  frame.operatorMode = true;
  bool blogAsked = false;
  std::vector<std::string> heading;
  AutoHandleHooks().PreCheckRun = [&](AutoHandleRunStart s, bool, const std::function<bool()>&) {
    blogAsked = s.OutputBlogData;
    EXPECT_TRUE(s.BlogLines != nullptr && s.GALines != nullptr);
    if (s.BlogLines == nullptr || s.GALines == nullptr) return std::int64_t{0};
    heading = *s.BlogLines;
    EXPECT_TRUE(s.GALines->empty());
    s.BlogLines->insert(s.BlogLines->end(), {"", "【東京01R　芝1600m 未勝利】", "01番：ウマ①"});
    s.GALines->insert(s.GALines->end(), {"がんばれ！ゴドルフィンアラビアン！", "・東京01Ｒ芝1600ｍ　 1番"});
    return std::int64_t{100};
  };
  form_ = std::make_unique<TfrmAutoHandle>();
  form_->chkOutputBlogData->setChecked(true);
  AnswerDate("20240601");
  form_->btnPreCheck->click();
  EXPECT_TRUE(blogAsked);
  ASSERT_EQ(heading.size(), 5u);
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(tmp_.path() / "Blog.txt", bytes));
  EXPECT_NE(platform::SjisToUtf8(bytes).find("\r\n\r\n【東京01R　芝1600m 未勝利】\r\n01番：ウマ①\r\n"),
            std::string::npos);
  ASSERT_TRUE(platform::ReadWholeFile(tmp_.path() / "GA20240601.txt", bytes));
  EXPECT_EQ(platform::SjisToUtf8(bytes), "がんばれ！ゴドルフィンアラビアン！\r\n・東京01Ｒ芝1600ｍ　 1番\r\n");
  EXPECT_TRUE(form_->BlogLines.empty());
  EXPECT_TRUE(form_->GALines.empty());

  // The next pre-check writes only what its own races add.
  fs::remove(tmp_.path() / "GA20240601.txt");
  AutoHandleHooks().PreCheckRun = [&](AutoHandleRunStart s, bool, const std::function<bool()>&) {
    EXPECT_EQ(*s.BlogLines, heading);
    EXPECT_TRUE(s.GALines->empty());
    return std::int64_t{0};
  };
  AnswerDate("20240601");
  form_->btnPreCheck->click();
  EXPECT_FALSE(fs::exists(tmp_.path() / "GA20240601.txt"));
}

TEST_F(AutoHandlePreCheck, TheBatchLogsItsRefusalsInsteadOfWaitingOnABox) {
  RaceOn(kJune1, "05", "1540");
  const fs::path folder = tmp_.path() / "AutoHandle";
  fs::create_directories(folder);
  WriteJoken(folder / "ミラデールの買い目（当日逐次）.dat");
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 17, 0));
  form_ = std::make_unique<TfrmAutoHandle>();
  form_->btnIkkatsu->click();  // tomorrow has no race
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_NE(Log().find("指定された日付のレースデータが存在しません"), std::string::npos);
  EXPECT_TRUE(form_->btnPreCheck->isEnabled());
  // A person at the button still gets the box.
  AnswerDate("20240602");
  form_->btnPreCheck->click();
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "指定された日付のレースデータが存在しません");
}

}  // namespace
