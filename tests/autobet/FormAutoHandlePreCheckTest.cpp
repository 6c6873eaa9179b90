// The pre-check of the automatic-betting window and the operator's batch, headless: the date
// dialog answered by the test, the window's own run over races of the race table with their odds
// day files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "autobet/ClassAutoHandleConfig.h"
#include "autobet/ClassAutoHandleJoken.h"
#include "autobet/FormAutoHandle.h"
#include "autobet/FormDateInput.h"
#include "autobet/UnitAutoHandleJokenList.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedDialogService.h"
#include "tests/autobet/AutoHandleOddsSupport.h"
#include "tests/autobet/JokenLineSupport.h"
#include "tests/race/RaceLoadTestSupport.h"
#include "tests/support/QtApp.h"
#include "tests/support/TestMainFrame.h"

namespace fs = std::filesystem;

namespace {

// A ticked central win-bet condition for races 1 .. `last` of every course, 100 yen a bet.
std::string RaceJoken(int last = 1) { return TickedCentralJoken(1, last); }

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class AutoHandlePreCheck : public race_test::RaceDbFixture {
 protected:
  void SetUp() override {
    EnsureQApplication();
    race_test::RaceDbFixture::SetUp();
    platform::SetProgramFolder(tmp_.path());
    Config->JVLinkInstalled = true;
  }
  void TearDown() override {
    if (HasFailure() && form_ != nullptr) std::printf("%s\n", Log().c_str());
    form_.reset();
    // The run's live fetches open the data-link windows; they belong to this test's folder.
    delete frmJVLink;
    delete frmNVLink;
    race_test::RaceDbFixture::TearDown();
    platform::SetProgramFolder({});
  }
  // Race `number` of the day at the course, two runners with their odds on sale.
  void RaceOn(platform::Date day, const std::string& course, const char* post, int number = 1) {
    AddRace(course, number, 2, {{"開催年月日", day}, {"発走時刻", post}});
    for (int h = 1; h <= 2; ++h) AddRunner(course, number, h, {{"開催年月日", day}});
    ASSERT_TRUE(WriteCentralOdds(day, course, number, 2));
  }
  void WriteJoken(const fs::path& file, int last = 1) { ASSERT_TRUE(WriteJokenLines(file, {RaceJoken(last)})); }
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
  static std::string FileText(const fs::path& file) {
    std::string bytes;
    platform::ReadWholeFile(file, bytes);
    return platform::SjisToUtf8(bytes);
  }

  platform::ScopedScriptedDialogs dialogs_;
  std::unique_ptr<TfrmAutoHandle> form_;
};

const platform::Date kJune1{std::chrono::year{2024}, std::chrono::month{6}, std::chrono::day{1}};
const platform::Date kJune2{std::chrono::year{2024}, std::chrono::month{6}, std::chrono::day{2}};

TEST_F(AutoHandlePreCheck, TheDayFromTheDialogRunsEveryMatchingRaceWithoutAVote) {
  // Race 1 posts within half an hour: without 予想出力 no prediction deadline leaves it out.
  RaceOn(kJune1, "05", "1020");
  RaceOn(kJune1, "05", "1540", 2);  // no condition for race 2
  RaceOn(kJune2, "05", "1540");     // another day
  WriteJoken(tmp_.path() / "AutoHandleJoken.dat");
  form_ = std::make_unique<TfrmAutoHandle>();
  AnswerDate("20240601");
  form_->btnPreCheck->click();
  const std::string log = Log();
  EXPECT_EQ(Count(log, "の投票処理"), 1u);
  EXPECT_NE(log.find("東京01Rの投票処理"), std::string::npos);
  // Both runners pass the condition: two win bets of 100 yen, composed but never voted.
  EXPECT_NE(log.find("投票金額合計 = 200円"), std::string::npos);
  EXPECT_EQ(log.find("使用投票口座"), std::string::npos);
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_NE(log.find("現時点の情報で投票内容の事前確認をします。"), std::string::npos);
  EXPECT_EQ(AutoHandleConfig->SimYMD, "20240601");
  EXPECT_TRUE(fs::exists(tmp_.path() / "Auto" / "2024" / "06" / "01" / "Auto240601_東京01R_1.txt"));
  EXPECT_TRUE(form_->btnPreCheck->isEnabled());
  EXPECT_TRUE(form_->btnClose->isEnabled());
}

// A runner without the custom index that a condition bounds passes the bound while 指数なし無視
// is ticked (as it is when the window opens), and fails it once the box is cleared.
TEST_F(AutoHandlePreCheck, RunnersWithoutTheIndexFollowTheIgnoreBox) {
  RaceOn(kJune1, "05", "1540");
  ASSERT_TRUE(WriteJokenLines(tmp_.path() / "AutoHandleJoken.dat",
                              {TickedCentralJoken(1, 1, {{199, "1"}, {200, "1"}})}));  // custom index rank 1
  form_ = std::make_unique<TfrmAutoHandle>();
  ASSERT_TRUE(form_->chkIgnoreNoSisu->isChecked());
  for (const bool ignore : {true, false}) {
    form_->chkIgnoreNoSisu->setChecked(ignore);
    form_->memLog->clear();
    AnswerDate("20240601");
    form_->btnPreCheck->click();
    EXPECT_NE(Log().find(ignore ? "投票金額合計 = 200円" : "投票金額合計 = 0円"), std::string::npos) << ignore;
  }
}

// The status line tells of the last operation only: the pre-check's end text goes when a run
// starts; the run's red indicator has a place of its own, beside any text and never over it;
// and when the run has ended, neither the indicator nor an old text is left.
TEST_F(AutoHandlePreCheck, TheStatusLineHoldsNoTextOfAnOperationThatIsOver) {
  RaceOn(kJune1, "05", "1540");
  WriteJoken(tmp_.path() / "AutoHandleJoken.dat");
  form_ = std::make_unique<TfrmAutoHandle>();
  form_->resize(1300, 900);
  form_->show();
  QStatusBar* bar = form_->stbStatusBar;
  AnswerDate("20240601");
  form_->btnPreCheck->click();
  EXPECT_EQ(bar->currentMessage(), QStringLiteral("投票内容の事前確認が終了しました。"));

  dialogs_->QueueAnswer(platform::MsgResult::Yes);
  form_->btnStart->click();
  ASSERT_FALSE(form_->IsRunFinished());
  EXPECT_TRUE(bar->currentMessage().isEmpty());
  EXPECT_TRUE(form_->lblRunning->isVisible());
  // A text shown while the run is on ends before the indicator begins.
  const QString text = QStringLiteral("東京1Rの投票処理実行中");
  bar->showMessage(text);
  QCoreApplication::processEvents();
  EXPECT_TRUE(form_->lblRunning->isVisible());
  EXPECT_GT(form_->lblRunning->x(), bar->fontMetrics().horizontalAdvance(text) + 8);

  form_->btnCancel->click();
  form_->timAutoTimer();
  EXPECT_TRUE(form_->IsRunFinished());
  EXPECT_FALSE(form_->lblRunning->isVisible());
  EXPECT_TRUE(bar->currentMessage().isEmpty());

  // A pre-check cancelled at its date leaves no text of the one before it.
  AnswerDate("20240601");
  form_->btnPreCheck->click();
  EXPECT_FALSE(bar->currentMessage().isEmpty());
  AnswerDate("");
  form_->btnPreCheck->click();
  EXPECT_TRUE(bar->currentMessage().isEmpty());
}

TEST_F(AutoHandlePreCheck, CancelledDialogAndADayWithoutRacesEndWithTheWindowUsable) {
  RaceOn(kJune1, "05", "1540");
  WriteJoken(tmp_.path() / "AutoHandleJoken.dat");
  form_ = std::make_unique<TfrmAutoHandle>();
  AnswerDate("");
  form_->btnPreCheck->click();
  EXPECT_EQ(Log().find("の投票処理"), std::string::npos);
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_EQ(Log().find("投票金額合計"), std::string::npos);
  EXPECT_TRUE(form_->btnPreCheck->isEnabled());

  AnswerDate("20240603");
  form_->btnPreCheck->click();
  EXPECT_EQ(Log().find("の投票処理"), std::string::npos);
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "指定された日付のレースデータが存在しません");
  EXPECT_TRUE(form_->btnPreCheck->isEnabled());
}

// The batch of the operator mode: the blog pre-check writes Blog.txt for the batch day, the
// prediction pre-check follows without ブログ出力 and, on the race day itself, leaves out the
// races past their prediction deadline; the day's run starts only before 17:00.
TEST_F(AutoHandlePreCheck, BatchBeforeFiveUsesTodayAndStartsTheRunFromFiveTomorrowWithoutIt) {
  RaceOn(kJune1, "05", "1740");
  RaceOn(kJune1, "05", "1700", 2);  // its prediction deadline 16:30
  RaceOn(kJune2, "06", "1540");
  RaceOn(kJune2, "06", "1700", 2);
  const fs::path folder = tmp_.path() / "AutoHandle";
  fs::create_directories(folder);
  WriteJoken(folder / "ブログ.dat", 2);
  WriteJoken(folder / "ミラデールの買い目（当日逐次）.dat", 2);
  TestMainFrame frame;
  frame.operatorMode = true;
  struct Case {
    int hour, minute;
    const char* heading;  // of Blog.txt
    const char* course;
    std::size_t secondRaceTasks;
    bool run;
  } cases[] = {{16, 59, "2024年06月01日（土）の血統情報", "東京", 1, true},
               {17, 0, "2024年06月02日（日）の血統情報", "中山", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hour);
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, c.hour, c.minute));
    fs::remove(tmp_.path() / "Blog.txt");
    form_ = std::make_unique<TfrmAutoHandle>();
    form_->btnIkkatsu->click();
    const std::string log = Log();
    EXPECT_EQ(Count(log, "投票内容の事前確認開始"), 2u);
    EXPECT_EQ(Count(log, "投票金額合計"), 2u);
    EXPECT_EQ(Count(log, std::string(c.course) + "01Rの投票処理"), 2u);
    EXPECT_EQ(Count(log, std::string(c.course) + "02Rの投票処理"), c.secondRaceTasks);
    // Only the first pre-check collected blog picks: the day's race headings once each.
    const std::string blog = FileText(tmp_.path() / "Blog.txt");
    EXPECT_TRUE(blog.starts_with(std::string(c.heading) + "\r\n")) << blog;
    EXPECT_EQ(Count(blog, "【" + std::string(c.course) + "01R"), 1u);
    EXPECT_EQ(Count(blog, "【" + std::string(c.course) + "02R"), 1u);
    EXPECT_EQ(Count(log, "自動投票開始"), c.run ? 1u : 0u);
    EXPECT_EQ(form_->IsRunFinished(), !c.run);
    EXPECT_EQ(form_->timAuto != nullptr && form_->timAuto->isActive(), c.run);
    EXPECT_TRUE(dialogs_->boxes().empty());  // no date dialog, no start confirmation
    EXPECT_FALSE(form_->SkipConfirmation);
    form_.reset();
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
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(tmp_.path() / "Blog.txt", bytes));
  EXPECT_TRUE(platform::SjisToUtf8(bytes).starts_with(
      "2024年06月01日（土）の血統情報\r\n\r\n約２年間のコースごとに集計した結果\r\n"
      "ある程度の強さと実績と旨みを兼ね備えた父を持つ馬\r\n\r\n"));
  EXPECT_FALSE(fs::exists(tmp_.path() / "GA20240601.txt"));  // no runner of the sire line
}

// The races' picks follow the heading in Blog.txt, the Godolphin notice goes to GA<day>.txt, and
// both lists start afresh with the next pre-check.
TEST_F(AutoHandlePreCheck, TheRacesBlogListsReachTheirFiles) {
  RaceOn(kJune1, "05", "1540");
  WriteJoken(tmp_.path() / "AutoHandleJoken.dat");
  // Runner 1 descends from the sire line the notice is about.
  platform::DbStatement um =
      dm_->conHorse.Prepare("INSERT INTO \"UM\" (\"血統登録番号\", \"馬名父\", \"系統名\") VALUES (?, ?, ?)");
  um.Bind(1, 2020100001).Bind(2, std::string("テストサイアー")).Bind(3, std::string("インリアリティ"));
  um.Run();
  ASSERT_TRUE(platform::WriteFileAtomically(tmp_.path() / "platform.ini",
                                            "[Net]\nPartnerBaseUrl=http://127.0.0.1:9/\n"));
  TestMainFrame frame;
  frame.operatorMode = true;
  form_ = std::make_unique<TfrmAutoHandle>();
  form_->chkOutputBlogData->setChecked(true);
  AnswerDate("20240601");
  form_->btnPreCheck->click();
  const std::string blog = FileText(tmp_.path() / "Blog.txt");
  EXPECT_NE(blog.find("\r\n\r\n【東京01R　"), std::string::npos) << blog;
  EXPECT_NE(blog.find("01番：テストホース1\r\n父　：テストサイアー\r\n"), std::string::npos) << blog;
  EXPECT_NE(blog.find("02番：テストホース2\r\n"), std::string::npos) << blog;
  const std::string ga = FileText(tmp_.path() / "GA20240601.txt");
  EXPECT_EQ(ga,
            "がんばれ！ゴドルフィンアラビアン！06月01日（土）に末裔が出走します！\r\n"
            "「三大始祖」ゴドルフィンアラビアンの日本国内のシェア、\r\n"
            "非常に数少ない現役馬の情報や成績はコチラをご覧ください。\r\n"
            "http://127.0.0.1:9/keito/godolphin/\r\n\r\n"
            "◆◆◆◆◆　出走情報　◆◆◆◆◆\r\n"
            "・東京01Ｒ芝左1600ｍ　 1番\r\n"
            "　テストホース1が出走！\r\n"
            "http://127.0.0.1:9/db/horse/2020100001/\r\n");
  EXPECT_TRUE(form_->BlogLines.empty());
  EXPECT_TRUE(form_->GALines.empty());

  // The next pre-check writes only what its own races add, not the first one's lines again.
  AnswerDate("20240601");
  form_->btnPreCheck->click();
  EXPECT_EQ(Count(FileText(tmp_.path() / "Blog.txt"), "【東京01R"), 1u);
  EXPECT_EQ(FileText(tmp_.path() / "GA20240601.txt"), ga);
}

// One damaged line in the central sire file: the conditions that judge runners by the sires'
// results are not bought, every other condition is, and the file is told once for the day.
TEST_F(AutoHandlePreCheck, ADamagedSireFileCostsOnlyTheConditionsThatUseIt) {
  RaceOn(kJune1, "05", "1540");
  RaceOn(kJune1, "05", "1550", 2);
  TAutoHandleJoken sire;
  sire.LoadFromLine(RaceJoken(2));
  sire.Uma1Ritsu1F = "1";  // a sire win rate of at least 1 %
  ASSERT_TRUE(WriteJokenLines(tmp_.path() / "AutoHandleJoken.dat", {RaceJoken(2), sire.SaveToLine()}));
  std::string relative;
  Config->GetShukeiKettoPath("05", "F", 0, relative);
  const fs::path file = Config->ProgramDir + relative;
  fs::create_directories(file.parent_path());
  std::string row = "05,11,1600,1001,A,5,3,2,4";
  for (int i = 4; i <= 18; ++i) row += ",0";
  ASSERT_TRUE(platform::WriteFileAtomically(file, row + ",20,0.00,1230,2010\r\n05,11,1600\r\n"));

  form_ = std::make_unique<TfrmAutoHandle>();
  AnswerDate("20240601");
  form_->btnPreCheck->click();
  const std::string log = Log();
  EXPECT_EQ(Count(log, "の投票処理"), 2u);
  // Two races of two 100-yen win bets from the first condition; nothing from the second.
  EXPECT_NE(log.find("投票金額合計 = 400円"), std::string::npos);
  EXPECT_EQ(Count(log, "父の集計ファイルを読み込めないため、この条件をキャンセル"), 2u);
  EXPECT_EQ(Count(log, "の2行目を読み込めません。父の成績を条件にした抽出条件は"), 1u);
  EXPECT_EQ(Count(log, "投票タスク内で例外エラー"), 0u);
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_EQ(Count(LogText(), "自動投票 - 集計ファイル読込"), 1u);
}

// Conditions for one course: the day's races are that course's. Once its races are over the
// run is refused for want of races, though another course still has one to come.
TEST_F(AutoHandlePreCheck, TheDaysRacesAreThoseOfTheConditionsCourses) {
  RaceOn(kJune1, "06", "1305");
  RaceOn(kJune1, "05", "1540");
  TAutoHandleJoken joken;
  joken.LoadFromLine(RaceJoken());
  joken.FukusuJo = "06";
  ASSERT_TRUE(WriteJokenLines(tmp_.path() / "AutoHandleJoken.dat", {joken.SaveToLine()}));
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 13, 10));
  form_ = std::make_unique<TfrmAutoHandle>();
  std::vector<std::pair<std::string, std::string>> params;
  EXPECT_EQ(form_->GetCourseInClause(params), " AND 競馬場コード IN (:Course1)");
  EXPECT_EQ(params, (std::vector<std::pair<std::string, std::string>>{{":Course1", "06"}}));
  form_->btnStart->click();
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "対象となるレースデータが存在しません");
  EXPECT_TRUE(form_->IsRunFinished());
  EXPECT_TRUE(form_->btnStart->isEnabled());
}

TEST_F(AutoHandlePreCheck, TheBatchLogsItsRefusalsInsteadOfWaitingOnABox) {
  RaceOn(kJune1, "05", "1540");
  const fs::path folder = tmp_.path() / "AutoHandle";
  fs::create_directories(folder);
  WriteJoken(folder / "ミラデールの買い目（当日逐次）.dat");
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 17, 0));
  form_ = std::make_unique<TfrmAutoHandle>();
  form_->btnIkkatsu->click();  // tomorrow has no race
  EXPECT_EQ(Log().find("の投票処理"), std::string::npos);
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
