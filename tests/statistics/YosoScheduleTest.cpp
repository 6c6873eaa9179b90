// The operator's timed output: which steps a tick runs at which time of day, with the clock set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/UnitGeneral.h"
#include "platform/Clock.h"
#include "statistics/ClassYosoSchedule.h"

namespace {

// Replaces the schedule's hooks with lambdas that append to steps_, so a test can compare the
// exact order of calls in a tick. The lambdas read the fixture's fields when called, which lets a
// test change an answer between ticks without installing the hooks again.
class YosoScheduleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_.AddLog = [this](const std::string& t) { log_.push_back(t); };
    s_.PeriodBoxes = [this] { return boxes_; };
    s_.SetStartBoxes = [this](platform::Date) { steps_.push_back("boxes"); };
    s_.AutoHandleOpen = [this] { return autoOpen_; };
    s_.CloseAutoHandle = [this] { steps_.push_back("close"); };
    s_.JokenFileExists = [this](const std::string& name) {
      // Only the same-day file can be made to go missing; any other name counts as present.
      return name == TYosoSchedule::kTojitsuFile ? tojitsuFile_ : true;
    };
    s_.JokenFilePath = [](const std::string& name) { return "/p/AutoHandle/" + name; };
    s_.ImportLocalData = [this] { steps_.push_back("local"); };
    s_.ImportCentralData = [this](platform::Date d) {
      steps_.push_back("central");
      // The step is recorded before it throws, so steps_ also shows the attempt that failed, while
      // centralDay_ changes only on success.
      if (failAt_ == "central") throw std::runtime_error("central");
      centralDay_ = d;
    };
    s_.ImportGaibuSisu = [this] {
      steps_.push_back("gaibu");
      if (failAt_ == "gaibu") throw std::runtime_error("gaibu");
    };
    s_.StartTojitsu = [this](const std::string& name) { steps_.push_back("start " + name); };
    s_.HoldAutoRun = [this](int ms) { steps_.push_back("hold " + std::to_string(ms)); };
    s_.ReleaseAutoRun = [this] { steps_.push_back("release"); };
    s_.WriteYoso = [this](const std::string& name, platform::Date d) {
      steps_.push_back("yoso " + name);
      if (failAt_ == "yoso") throw std::runtime_error("条件ファイルがありません");
      yosoDay_ = d;
      // False stands for a run that raised nothing but wrote no files, a different case from the
      // exception above.
      return written_;
    };
  }
  void TearDown() override { platform::Clock::ReleaseForTest(); }

  // Log and steps are emptied first, so expectations cover this tick alone, while the flags in s_
  // carry over from tick to tick. The date stays 2024-06-01, and a test moves only the time of
  // day.
  void TickAt(int hour, int minute) {
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, hour, minute));
    log_.clear();
    steps_.clear();
    s_.DoYosoSchedule();
  }

  TYosoSchedule s_;
  // Start year, month and day, then the same for the end; here the end is left open.
  ShukeiDateTexts boxes_{"2024", "06", "01", "", "", ""};
  std::vector<std::string> log_, steps_;
  bool autoOpen_ = false, tojitsuFile_ = true, written_ = true;
  std::string failAt_;  // a step that raises
  platform::Date centralDay_{}, yosoDay_{};
};

const std::string kTojitsu = TYosoSchedule::kTojitsuFile;
const std::string kYokujitsu = TYosoSchedule::kYokujitsuFile;

// Both limits are exclusive: 6:00 and 22:00 are outside, 6:01 and 21:59 inside.
TEST_F(YosoScheduleTest, OutputHoursAreAfterSixAndBeforeTen) {
  struct Case {
    int h, m;
    bool inside;
  } cases[] = {{6, 0, false}, {22, 0, false}, {23, 30, false}, {0, 0, false}, {6, 1, true}, {21, 59, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.h) + ":" + std::to_string(c.m));
    // A fresh schedule drops the flags of the previous case, but its hooks as well, so SetUp has
    // to install them again.
    s_ = TYosoSchedule{};
    SetUp();
    // With the day's work marked as done, a tick inside the hours has no output left to start. The
    // open window gives a tick outside them something to close.
    s_.FlagShokikaDone = s_.TojitsuChikujiSet = s_.YokujitsuIkkatsuDone = true;
    autoOpen_ = true;
    TickAt(c.h, c.m);
    if (c.inside) {
      // Tests for empty first, because front() on an empty vector is undefined.
      EXPECT_TRUE(log_.empty() || log_.front() != "自動出力の時間外です。");
      EXPECT_EQ(s_.Interval, TYosoSchedule::kMinuteInterval);
      EXPECT_TRUE(s_.FlagShokikaDone);
    } else {
      EXPECT_EQ(log_, std::vector<std::string>{"自動出力の時間外です。"});
      EXPECT_EQ(steps_, std::vector<std::string>{"close"});
      EXPECT_EQ(s_.Interval, TYosoSchedule::kHourInterval);
      // Clearing this mark outside the hours lets the next morning's reset run again.
      EXPECT_FALSE(s_.FlagShokikaDone);
    }
  }
}

TEST_F(YosoScheduleTest, MorningResetsAtEightThenIdlesUntilEightOhEight) {
  s_.TojitsuChikujiSet = s_.YokujitsuIkkatsuDone = true;
  TickAt(8, 0);
  EXPECT_EQ(log_, std::vector<std::string>{"出力フラグを初期化します。"});
  EXPECT_EQ(steps_, std::vector<std::string>{"boxes"});
  EXPECT_FALSE(s_.TojitsuChikujiSet);
  EXPECT_FALSE(s_.YokujitsuIkkatsuDone);
  EXPECT_TRUE(s_.FlagShokikaDone);
  // Both output marks are already clear, so it is the time alone that keeps these ticks from
  // starting the same-day run.
  for (int m = 1; m <= 7; ++m) {
    TickAt(8, m);
    EXPECT_TRUE(log_.empty()) << m;
    EXPECT_TRUE(steps_.empty()) << m;
  }
  TickAt(8, 8);
  EXPECT_EQ(steps_, (std::vector<std::string>{"local", "gaibu", "start " + kTojitsu}));
  EXPECT_EQ(log_, (std::vector<std::string>{"当日逐次出力を開始します。", "当日逐次出力を開始しました。"}));
  EXPECT_TRUE(s_.TojitsuChikujiSet);
  // The mark set at 8:08 keeps the next tick from starting the run a second time.
  TickAt(8, 9);
  EXPECT_TRUE(steps_.empty());
}

TEST_F(YosoScheduleTest, FirstStartAtEightPmRunsTheSameDayAndTheBatchInOneTick) {
  TickAt(20, 0);
  // The same-day file is started twice: once for the day itself, and again when the batch has
  // finished and the schedule returns to it. The batch holds the running output for 20000 first,
  // then renews the hold with 0 around the central import. No release appears, since the new start
  // ends a successful batch.
  EXPECT_EQ(steps_, (std::vector<std::string>{"local", "gaibu", "start " + kTojitsu, "hold 20000", "gaibu", "hold 0",
                                              "central", "hold 0", "yoso " + kYokujitsu, "start " + kTojitsu}));
  EXPECT_EQ(log_, (std::vector<std::string>{"当日逐次出力を開始します。", "当日逐次出力を開始しました。",
                                            "翌日一括出力を開始します。", "翌日一括出力を開始しました。",
                                            "当日逐次出力に戻ります。", "当日逐次出力に戻りました。"}));
  const platform::Date tomorrow{std::chrono::year{2024}, std::chrono::month{6}, std::chrono::day{2}};
  EXPECT_EQ(centralDay_, tomorrow);
  EXPECT_EQ(yosoDay_, tomorrow);
  EXPECT_TRUE(s_.YokujitsuIkkatsuDone);
  EXPECT_FALSE(s_.FlagShokikaDone);  // no reset after 08:00
  TickAt(20, 1);
  EXPECT_TRUE(steps_.empty());
}

// The day is marked as set although nothing was started. Without that mark each later tick would
// stop at the missing file and never reach the batch. This tick ends before the batch even though
// 19:30 is late enough for it.
TEST_F(YosoScheduleTest, MissingSameDayFileSkipsTheDayAndLeavesTheBatchToTheNextTick) {
  tojitsuFile_ = false;
  TickAt(19, 30);
  EXPECT_EQ(log_, (std::vector<std::string>{"当日逐次出力を開始します。", "当日逐次用の条件ファイルがありませんでした。",
                                            "ファイル：/p/AutoHandle/" + kTojitsu, "当日逐次処理をスキップします。"}));
  EXPECT_TRUE(steps_.empty());
  EXPECT_TRUE(s_.TojitsuChikujiSet);
  EXPECT_FALSE(s_.YokujitsuIkkatsuDone);
  TickAt(19, 31);
  // The first step is the batch's hold, not "local", so the same-day part was passed over.
  EXPECT_EQ(steps_.front(), "hold 20000");
}

// The batch is marked done only when files were written, so a false result makes the tick at 19:20
// run it again.
TEST_F(YosoScheduleTest, UnwrittenPredictionFilesWaitForTheNextTick) {
  written_ = false;
  s_.TojitsuChikujiSet = true;
  TickAt(19, 19);
  EXPECT_NE(std::find(log_.begin(), log_.end(), "翌日一括出力がされませんでした。再出力待ちです。"), log_.end());
  EXPECT_FALSE(s_.YokujitsuIkkatsuDone);
  written_ = true;
  TickAt(19, 20);
  EXPECT_TRUE(s_.YokujitsuIkkatsuDone);
}

// A step of the next-day batch that raises (the next-day condition file missing, an import
// failing) ends the tick with the marks as they were; the day's run held for the batch goes on.
TEST_F(YosoScheduleTest, AFailingBatchLetsTheHeldRunGoOnAndRunsAgainAtTheNextTick) {
  // These names are what the hooks compare with failAt_, one for each batch step that can raise.
  for (const std::string step : {"gaibu", "central", "yoso"}) {
    SCOPED_TRACE(step);
    s_ = TYosoSchedule{};
    SetUp();
    // Marks the same-day run as started, so the tick goes straight to the batch and the first
    // "gaibu" is the batch's own.
    s_.TojitsuChikujiSet = true;
    failAt_ = step;
    EXPECT_THROW(TickAt(19, 19), std::runtime_error);
    EXPECT_EQ(log_, std::vector<std::string>{"翌日一括出力を開始します。"});
    // Release must come last and exactly once, whichever step raised; otherwise the held run would
    // stay stopped after the exception leaves the tick.
    EXPECT_EQ(steps_.back(), "release");
    EXPECT_EQ(std::count(steps_.begin(), steps_.end(), "release"), 1);
    EXPECT_TRUE(s_.TojitsuChikujiSet);
    EXPECT_FALSE(s_.YokujitsuIkkatsuDone);

    failAt_.clear();
    TickAt(19, 20);
    EXPECT_TRUE(s_.YokujitsuIkkatsuDone);
    // After a success the run is started anew instead of released, hence the count of 0 below.
    EXPECT_EQ(steps_.back(), "start " + kTojitsu);
    EXPECT_EQ(std::count(steps_.begin(), steps_.end(), "release"), 0);
  }
}

TEST_F(YosoScheduleTest, CancelAndBadPeriodEndTheTickWithALogLineOnly) {
  s_.YosoCancel = true;
  TickAt(12, 0);
  EXPECT_EQ(log_, std::vector<std::string>{"予想自動出力がキャンセルされました。"});
  EXPECT_TRUE(steps_.empty());
  // The tick does not clear the cancel flag as far as this test relies on it, so it is reset by
  // hand before the period cases.
  s_.YosoCancel = false;
  boxes_ = {"", "06", "", "", "", ""};
  TickAt(12, 0);
  EXPECT_EQ(log_, std::vector<std::string>{"月を指定する場合は年の指定も必要です"});
  EXPECT_TRUE(steps_.empty());
  // Every box is filled and each date exists, but the start, June 2, lies after the end, June 1.
  boxes_ = {"2024", "06", "02", "2024", "06", "01"};
  TickAt(12, 0);
  EXPECT_EQ(log_, std::vector<std::string>{"日付の値が不正です"});
}

TEST(YosoReOutputDays, EveryIntegerThatIsADateInOrder) {
  // January 30 and 31, then February 1 and 2: the integers from 20240132 to 20240200 are no dates
  // and are skipped.
  const auto days = TYosoSchedule::ReOutputDays(20240130, 20240202);
  ASSERT_EQ(days.size(), 4u);
  EXPECT_EQ(days[0], (platform::Date{std::chrono::year{2024}, std::chrono::month{1}, std::chrono::day{30}}));
  EXPECT_EQ(days[2], (platform::Date{std::chrono::year{2024}, std::chrono::month{2}, std::chrono::day{1}}));
  EXPECT_EQ(days[3], (platform::Date{std::chrono::year{2024}, std::chrono::month{2}, std::chrono::day{2}}));
  EXPECT_TRUE(TYosoSchedule::ReOutputDays(20240202, 20240130).empty());
  EXPECT_TRUE(TYosoSchedule::ReOutputDays(20240601, 0).empty());
}

// The range walks calendar days, yet gives what reading every integer between the bounds as
// yyyymmdd gives: bounds that are no date, year ends, leap days and the ends of the calendar.
TEST(YosoReOutputDays, CalendarDaysAreTheIntegersThatReadAsDates) {
  // The slow reference: it tries every integer and keeps those YmdToDate accepts. From 20231232 to
  // 20240101 it reads 8,870 numbers to find a single date.
  const auto byIntegers = [](int start, int end) {
    std::vector<platform::Date> days;
    for (int n = start; n <= end; ++n) {
      char text[16];
      // Pads to eight digits, so 10105 is read as 00010105, January 5 of year 1.
      std::snprintf(text, sizeof text, "%08d", n);
      platform::Date d{};
      if (YmdToDate(text, d)) days.push_back(d);
    }
    return days;
  };
  const std::pair<int, int> ranges[] = {
      {20231230, 20240102},  // across a year end
      {20231232, 20240101},  // day 32: the next year's first day
      {20231300, 20240105},  // month 13
      {20231299, 20231231},  // nothing between
      {20240000, 20240103},  // month 0
      {20240100, 20240101},  // day 0
      {20240228, 20240301},  // a leap day
      {20230229, 20230302},  // no leap day
      {20240431, 20240502},  // day 31 of a 30-day month
      {20221215, 20250115},  // several years
      {20240601, 20240601},  // one day
      {20240531, 20240599},  // an end that is no date
      {-5, 10105},           // before the first day
      {99991230, 99991299},  // the last days
      {99991300, 99999999},  // past the last day
  };
  for (const auto& [start, end] : ranges) {
    SCOPED_TRACE(std::to_string(start) + "-" + std::to_string(end));
    EXPECT_EQ(TYosoSchedule::ReOutputDays(start, end), byIntegers(start, end));
  }
  // Days written out by hand, so this check does not depend on YmdToDate as the comparison above
  // does.
  const auto yearEnd = TYosoSchedule::ReOutputDays(20231230, 20240102);
  ASSERT_EQ(yearEnd.size(), 4u);
  EXPECT_EQ(yearEnd[1], (platform::Date{std::chrono::year{2023}, std::chrono::month{12}, std::chrono::day{31}}));
  EXPECT_EQ(yearEnd[2], (platform::Date{std::chrono::year{2024}, std::chrono::month{1}, std::chrono::day{1}}));
  // Ten years are 3,652 days, where the integers between them number close to 100,000.
  EXPECT_EQ(TYosoSchedule::ReOutputDays(20140101, 20231231).size(), 3652u);
}

}  // namespace
