/*
 * Drives the record deletion window against a real race database in a temporary folder, with
 * scripted dialogs in place of message boxes and the clock held at 15 June 2024. The fixture
 * publishes its own config and data module through the globals the window reads, so those must be
 * set before a TfrmDelete is built. A test seeds dated rows, fills the year, month and day boxes,
 * queues the answers in the order the boxes will appear, and calls the click handler directly. It
 * then checks the days left in the three tables, the texts of the boxes shown, and the state the
 * window returns to. The date rules are tested apart, through ValidateDeleteDate and a table of
 * cases.
 */
#include "core/FormDelete.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/DatabaseSchema.h"
#include "core/UnitDBUtility.h"
#include "platform/Database.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::MsgResult;
using namespace std::chrono;

constexpr const char* kQuestion = "削除すると元に戻す事はできません。\r\n本当に削除してもよろしいですか?";
// Only the first line of the compaction question; BoxTexts cuts the real text down to this before
// it is compared.
constexpr const char* kCompactQuestion = "データベース最適化を行います。";
// Listed in the order of deletion that the cancel and failure tests rely on: when the run stops
// early, the first two are empty and the last is untouched.
constexpr const char* kTables[] = {"レース詳細", "馬毎レース情報", "払戻"};

// The date is the last day to be deleted, written with slashes, while the rows store it with
// hyphens.
std::string Question(const char* date) {
  return std::string(kQuestion) + "\r\n\r\n削除対象 : " + date + " 以前のデータ";
}

class FormDeleteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQApplication();
    // The fixed date decides what empty boxes mean: with 2024 as the current year they stand for
    // 2024/12/31.
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 15, 10, 0, 0));
    config_ = std::make_unique<TConfig>(tmp_ / "home", tmp_ / "user");
    Config = config_.get();
    dmdKV = &dm_;
    const fs::path race = fs::path(Config->DatabaseDir) / Config->RaceDbFile;
    // The file and its tables must exist before the connection is opened on it, since AddRaces
    // inserts straight away.
    CreateDatabaseFile(race, DatabaseKind::Race);
    dm_.conRace.Open(race);
  }
  void TearDown() override {
    // TearDown runs before the members are destroyed, so clearing the globals here keeps them from
    // pointing at a dead config or data module.
    dmdKV = nullptr;
    Config = nullptr;
    ErrorLog = nullptr;
    platform::Clock::ReleaseForTest();
  }

  // One race with one runner and its payouts on each of the days.
  void AddRaces(const std::vector<std::string>& days) {
    for (const std::string& day : days) {
      for (const char* table : kTables) {
        // Of the three tables only this one is given a horse number, so the column and its value 1
        // are added to the statement together. For the other two both pieces stay empty and the
        // columns still match the values.
        const std::string runner = std::string(table) == "馬毎レース情報" ? ", \"馬番\"" : "";
        platform::DbStatement insert = dm_.conRace.Prepare(
            "INSERT INTO " + QuoteIdentifier(table) + " (\"開催年月日\", \"競馬場コード\", \"レース番号\"" + runner +
            ") VALUES (?, '05', 11" + (runner.empty() ? "" : ", 1") + ")");
        insert.Bind(1, day).Run();
      }
    }
  }

  std::vector<std::string> DaysIn(const char* table) {
    // Sorting by the first column makes the result independent of insertion order, so tests can
    // compare it with a plain list of days.
    platform::DbStatement select =
        dm_.conRace.Prepare("SELECT \"開催年月日\" FROM " + QuoteIdentifier(table) + " ORDER BY 1");
    std::vector<std::string> days;
    while (select.Step()) days.push_back(select.GetText(0));
    return days;
  }

  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    // When the marker is absent, find gives npos and substr keeps the whole text. The compaction
    // question is cut after its first line, while the deletion question stays whole, because there
    // the words before the question mark do not directly follow a line break.
    for (const auto& box : dialogs_->boxes()) texts.push_back(box.text.substr(0, box.text.find("\r\nよろしいですか？")));
    return texts;
  }

  // Members are destroyed in reverse order, so the data module with its open connection goes
  // before the temporary folder, and the scripted dialogs go last.
  platform::ScopedScriptedDialogs dialogs_;
  TempDir tmp_{"fenlow-delete"};
  std::unique_ptr<TConfig> config_;
  TdmdKV dm_;
};

TEST_F(FormDeleteTest, OpensWithTheStoredBoxesAndClosesStoringThem) {
  // The day is left unset on purpose, to show that a value never stored appears as an empty box.
  Config->DeleteYY2 = "2015";
  Config->DeleteMM2 = "3";
  TfrmDelete frm;
  EXPECT_EQ(frm.windowTitle().toStdString(), "レコード削除");
  EXPECT_EQ(frm.edtYY2->text().toStdString(), "2015");
  EXPECT_EQ(frm.edtMM2->text().toStdString(), "3");
  EXPECT_EQ(frm.edtDD2->text().toStdString(), "");
  EXPECT_EQ(frm.edtYY2->maxLength(), 4);
  EXPECT_EQ(frm.edtDD2->maxLength(), 2);
  EXPECT_TRUE(frm.chkCompactMDB->isChecked());

  frm.edtYY2->setText("2011");
  frm.edtMM2->setText("");
  frm.edtDD2->setText("*");
  frm.btnCloseClick();
  // A second config over the same folders has to load from disk, so the comparison proves the
  // values were written and not merely kept in memory.
  TConfig saved(tmp_ / "home", tmp_ / "user");
  ASSERT_TRUE(saved.LoadSettings());
  EXPECT_EQ(saved.DeleteYY2, "2011");
  EXPECT_EQ(saved.DeleteMM2, "");
  EXPECT_EQ(saved.DeleteDD2, "*");
}

// One row of the validation table. An empty focus marks a valid date, and then toDate is compared;
// for a refused date toDate is not looked at.
struct DateCase {
  const char* name;
  const char *yy, *mm, *dd;
  const char* box;       // the warning, or the date the question names
  const char* focus;     // the box to correct; empty when the date is valid
  platform::Date toDate;
};

class FormDeleteDateTest : public FormDeleteTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(FormDeleteDateTest, ValidatesTheBoxesAndNamesTheEndDate) {
  const DateCase& c = GetParam();
  TfrmDelete frm;
  frm.edtYY2->setText(c.yy);
  frm.edtMM2->setText(c.mm);
  frm.edtDD2->setText(c.dd);
  // Queued for valid and refused input alike; it is the valid cases that need it, since their
  // result of 0 depends on a Yes to the question.
  dialogs_->QueueAnswer(MsgResult::Yes);
  const int result = frm.ValidateDeleteDate();
  // Exactly one box means validation stops at the first mistake and never asks the question after
  // a warning.
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  const auto& box = dialogs_->boxes()[0];
  if (*c.focus == '\0') {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(box.text, Question(c.box));
    EXPECT_EQ(box.buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(frm.ToDate(), c.toDate);
  } else {
    // A refused date gives -900, and the focus must have moved to the box named in the case so the
    // user can correct it.
    EXPECT_EQ(result, -900);
    EXPECT_EQ(box.text, c.box);
    EXPECT_EQ(box.icon, platform::MsgIcon::Warning);
    ASSERT_NE(frm.focusWidget(), nullptr);
    EXPECT_EQ(frm.focusWidget()->objectName().toStdString(), c.focus);
    dialogs_->ClearBoxes();
  }
}

constexpr platform::Date D(int y, unsigned m, unsigned d) { return year{y} / month{m} / day{d}; }

// Missing parts widen the period to its end: 2010 alone gives 2010/12/31, and 2010 with month 2
// gives 2010/02/28, or the 29th in leap year 2012. An asterisk counts as empty. With year * and
// day 5 both year and month are missing, and the year is reported first. Numbers that pass one by
// one but form no date, such as 2010/2/30 or month 13, get their own message with the focus on the
// year.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormDeleteDateTest,
    ::testing::Values(
        DateCase{"AllEmpty", "", "", "", "2024/12/31", "", D(2024, 12, 31)},
        DateCase{"AllAny", "*", "*", "*", "2024/12/31", "", D(2024, 12, 31)},
        DateCase{"YearOnly", "2010", "", "", "2010/12/31", "", D(2010, 12, 31)},
        DateCase{"YearAndMonth", "2010", "2", "", "2010/02/28", "", D(2010, 2, 28)},
        DateCase{"LeapFebruary", "2012", "2", "*", "2012/02/29", "", D(2012, 2, 29)},
        DateCase{"FullDate", "2010", "02", "05", "2010/02/05", "", D(2010, 2, 5)},
        DateCase{"YearZero", "0", "", "", "年を正しく指定して下さい", "edtYY2", {}},
        DateCase{"MonthNoNumber", "2010", "x", "", "月を正しく指定して下さい", "edtMM2", {}},
        DateCase{"MonthWithoutYear", "", "3", "", "月を指定する場合は年の指定も必要です", "edtYY2", {}},
        DateCase{"DayNoNumber", "2010", "2", "-1", "日を正しく指定して下さい", "edtDD2", {}},
        DateCase{"DayWithoutYear", "*", "", "5", "日を指定する場合は年の指定も必要です", "edtYY2", {}},
        DateCase{"DayWithoutMonth", "2010", "", "5", "日を指定する場合は月の指定も必要です", "edtMM2", {}},
        DateCase{"NoSuchDay", "2010", "2", "30", "日付の値が不正です", "edtYY2", {}},
        DateCase{"NoSuchMonth", "2010", "13", "", "日付の値が不正です", "edtYY2", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormDeleteTest, NoToTheQuestionDeletesNothing) {
  // This day lies before 2010/12/31, so the row would be gone if the answer were ignored.
  AddRaces({"2010-02-01"});
  TfrmDelete frm;
  frm.edtYY2->setText("2010");
  dialogs_->QueueAnswer(MsgResult::No);
  frm.btnExecuteClick();
  // A single box also shows that the compaction is not offered after a No, although its check box
  // is on by default.
  EXPECT_EQ(dialogs_->boxes().size(), 1u);
  for (const char* table : kTables) EXPECT_EQ(DaysIn(table).size(), 1u) << table;
}

TEST_F(FormDeleteTest, DeletesEveryTableUpToTheDateThenCompacts) {
  // The days sit on both sides of the limit 2010/02/28: the limit itself is deleted and the next
  // day, 1 March, is kept.
  AddRaces({"2010-02-27", "2010-02-28", "2010-03-01", "2024-07-01"});
  TfrmDelete frm;
  frm.edtYY2->setText("2010");
  frm.edtMM2->setText("2");
  // Answers are taken in the order the boxes appear: the deletion question, the completion
  // message, then the compaction question. Leaving out the Ok would hand the No to the wrong box.
  dialogs_->QueueAnswer(MsgResult::Yes);
  dialogs_->QueueAnswer(MsgResult::Ok);
  dialogs_->QueueAnswer(MsgResult::No);  // the compaction's own question
  frm.btnExecuteClick();

  for (const char* table : kTables) {
    EXPECT_EQ(DaysIn(table), (std::vector<std::string>{"2010-03-01", "2024-07-01"})) << table;
  }
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Question("2010/02/28"), "レコード削除を完了しました",
                                                   std::string(kCompactQuestion)}));
  // After the run the window must be ready for another: bar at zero, both buttons enabled, and
  // each wait cursor that was begun also ended.
  EXPECT_EQ(frm.prbBar->value(), 0);
  EXPECT_TRUE(frm.btnExecute->isEnabled());
  EXPECT_TRUE(frm.btnClose->isEnabled());
  EXPECT_EQ(dialogs_->waitDepth(), 0);
}

TEST_F(FormDeleteTest, EmptyBoxesDeleteUpToTheEndOfThisYear) {
  // The clock stands in June, so losing the row of 31 December shows that the limit is the end of
  // the year and not today.
  AddRaces({"2024-12-31", "2025-01-01"});
  TfrmDelete frm;
  frm.chkCompactMDB->setChecked(false);
  dialogs_->QueueAnswer(MsgResult::Yes);
  frm.btnExecuteClick();
  for (const char* table : kTables) EXPECT_EQ(DaysIn(table), (std::vector<std::string>{"2025-01-01"})) << table;
  EXPECT_EQ(dialogs_->boxes().size(), 2u);  // no compaction
}

TEST_F(FormDeleteTest, CancelDuringTheRunnersKeepsThePayoutsAndStillCompacts) {
  AddRaces({"2009-05-05"});
  TfrmDelete frm;
  frm.edtYY2->setText("2010");
  // A click made while the runners are deleted is seen when the window is next looked at,
  // before the payouts.
  int calls = 0;
  // The third call falls after the second table is emptied and before the third is touched. The
  // number depends on how often the deletion processes messages, so one more such call in the run
  // would move the cancel to another table.
  dialogs_->SetOnProcessMessages([&] {
    if (++calls == 3) frm.btnCancelClick();
  });
  dialogs_->QueueAnswer(MsgResult::Yes);
  dialogs_->QueueAnswer(MsgResult::Ok);
  dialogs_->QueueAnswer(MsgResult::No);  // the compaction's own question
  frm.btnExecuteClick();
  // The callback refers to the local counter and window, while the dialogs belong to the fixture
  // and outlive both.
  dialogs_->SetOnProcessMessages({});

  // Cancelling does not bring back what was already deleted: the first two tables stay empty.
  EXPECT_TRUE(DaysIn("レース詳細").empty());
  EXPECT_TRUE(DaysIn("馬毎レース情報").empty());
  EXPECT_EQ(DaysIn("払戻").size(), 1u);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Question("2010/12/31"), "キャンセルされました",
                                                   std::string(kCompactQuestion)}));
  EXPECT_EQ(frm.prbBar->value(), 0);
}

TEST_F(FormDeleteTest, FailingStatementIsLoggedAndSkipsTheCompaction) {
  AddRaces({"2009-05-05"});
  // Without its table the third delete statement fails after the first two have succeeded.
  dm_.conRace.Execute("DROP TABLE \"払戻\"");
  // The folder for the log is made before the log object that will write there.
  fs::create_directories(tmp_ / "home" / "Log");
  TErrorLog log(tmp_ / "home");
  ErrorLog = &log;
  TfrmDelete frm;
  frm.edtYY2->setText("2010");
  dialogs_->QueueAnswer(MsgResult::Yes);
  frm.btnExecuteClick();
  // The log is a local object and dies before TearDown runs, so the global is cleared here.
  ErrorLog = nullptr;

  EXPECT_TRUE(DaysIn("レース詳細").empty());
  EXPECT_TRUE(DaysIn("馬毎レース情報").empty());
  // The question and the error make two boxes; a third would mean the compaction was offered after
  // a failure.
  ASSERT_EQ(dialogs_->boxes().size(), 2u);
  const std::string& entry = dialogs_->boxes()[1].text;
  EXPECT_NE(entry.find("エラー : -999"), std::string::npos) << entry;
  EXPECT_NE(entry.find("レコード削除"), std::string::npos) << entry;
  EXPECT_TRUE(frm.btnExecute->isEnabled());
}

}  // namespace
