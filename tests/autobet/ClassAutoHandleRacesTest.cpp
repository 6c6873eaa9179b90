/*
 * Exercises how an automatic run builds its race list: LoadDayRaces fills Races from a database,
 * and MatchJokenRaces then hangs the ticked conditions on the races already loaded, so a load has
 * to come first. The tests share a fixture that writes four races into a temporary database. The
 * kind of run and the test clock decide which of them stay, and warnings land in scripted dialogs
 * that the tests read back. The static course helpers are checked alone and then fed to a load.
 */
#include "autobet/ClassAutoHandleRaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Database.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/TempDir.h"

namespace {

class AutoRacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.Open(dir_.path() / "race.db", platform::DbOpenMode::CreateIfMissing);
    db_.Execute(
        "CREATE TABLE レース詳細 (開催年月日 TEXT, 競馬場コード TEXT, レース番号 INTEGER, データ区分 TEXT, "
        "競走種別コード INTEGER, 重量種別コード INTEGER, 競走条件コード最若年条件 INTEGER, 距離 INTEGER, "
        "トラックコード INTEGER, 発走時刻 TEXT, コース区分 TEXT, 登録頭数 INTEGER)");
    db_.Execute("CREATE TABLE 馬毎レース情報 (開催年月日 TEXT, 競馬場コード TEXT, レース番号 INTEGER, 馬番 INTEGER, 騎手コード INTEGER)");
    struct Row {
      const char* course;
      int race;
      const char* post;
      int tosu;
    };
    // Written out of post order: 05-11 (15:40) goes in before 06-9 (13:05), so an expected list
    // that ends in 06-9 05-11 shows that the load sorts by post time.
    for (const Row& r : {Row{"05", 1, "1000", 2}, Row{"06", 1, "1010", 2}, Row{"05", 11, "1540", 3}, Row{"06", 9, "1305", 2}}) {
      // The course division is stored with blanks around it, so the later check for a plain A
      // covers the trimming.
      db_.Prepare("INSERT INTO レース詳細 VALUES ('2026-12-19', :c, :r, '2', 11, 3, 5, 1600, 17, :p, ' A ', :t)")
          .Bind(":c", r.course).Bind(":r", r.race).Bind(":p", r.post).Bind(":t", r.tosu)
          .Run();
      // Two entry rows are written whatever the race row declares. The jockey code is built from
      // race and horse number: race 1, horse 2 gets 1000 * 1 + 2 = 1002.
      for (int h = 1; h <= 2; ++h)
        db_.Prepare("INSERT INTO 馬毎レース情報 VALUES ('2026-12-19', :c, :r, :h, :k)")
            .Bind(":c", r.course).Bind(":r", r.race).Bind(":h", h).Bind(":k", 1000 * r.race + h)
            .Run();
    }
  }
  // The clock is set through static calls and outlives the fixture, so a time left frozen would
  // leak into the tests that run afterwards.
  void TearDown() override { platform::Clock::ReleaseForTest(); }
  std::string Races() const {
    std::string text;
    for (const auto& r : races_.Races) text += r.KeibajoCode + "-" + std::to_string(r.RaceNo) + " ";
    return text;
  }
  static std::string Line(const std::string& courses, int area = 0) {
    TAutoHandleJoken joken;
    joken.TohyoArea = area;
    joken.FukusuJo = courses;
    return joken.SaveToLine();
  }

  TempDir dir_;
  platform::Database db_;
  platform::ScopedScriptedDialogs dialogs_;
  TAutoHandleRaces races_;
  const platform::Date day_{std::chrono::year(2026), std::chrono::month(12), std::chrono::day(19)};
};

TEST_F(AutoRacesTest, CutOffDropsThePastRacesOfARealRunOnly) {
  platform::Clock::SetNowForTest(platform::MakeDateTime(2026, 12, 19, 13, 5));
  EXPECT_EQ(races_.LoadDayRaces(db_, day_, TAutoHandleRaces::kRunReal, {}, false), 0);
  EXPECT_EQ(Races(), "06-9 05-11 ");  // 13:05 itself is kept
  // A pre-check ignores the clock. The second load replaces the list: appending would give six
  // races here.
  EXPECT_EQ(races_.LoadDayRaces(db_, day_, TAutoHandleRaces::kRunPreCheck, {}, true), 0);
  EXPECT_EQ(Races(), "05-1 06-1 06-9 05-11 ");
  const _RaceKanriWork& r = races_.Races[2];
  EXPECT_EQ(r.HassoJi, 13);
  EXPECT_EQ(r.HassoFun, 5);
  EXPECT_EQ(r.DataKubun, "2");
  EXPECT_EQ(r.CourseKubun, "A");
  EXPECT_EQ(r.Kyori, 1600);
  EXPECT_EQ(r.TrackCode, 17);
  EXPECT_TRUE(r.MailAllSeiseki);
  // A run for a later day keeps every race; the courses restrict the list.
  platform::Clock::SetNowForTest(platform::MakeDateTime(2026, 12, 18, 23, 0));
  EXPECT_EQ(races_.LoadDayRaces(db_, day_, TAutoHandleRaces::kRunReal, {"05", "05') OR 1=1 --"}, false), 0);
  EXPECT_EQ(Races(), "05-1 05-11 ");
  EXPECT_TRUE(dialogs_->boxes().empty());
}

TEST_F(AutoRacesTest, NoRaceWarns) {
  platform::Clock::SetNowForTest(platform::MakeDateTime(2026, 12, 19, 16, 0));
  // 16:00 is past the last post of 15:40, so the day has rows but none left to run; the other day
  // has no rows. Both give -902, and the message tells the two cases apart.
  EXPECT_EQ(races_.LoadDayRaces(db_, day_, TAutoHandleRaces::kRunReal, {}, false), -902);
  const platform::Date other{std::chrono::year(2026), std::chrono::month(12), std::chrono::day(20)};
  EXPECT_EQ(races_.LoadDayRaces(db_, other, TAutoHandleRaces::kRunPreCheck, {}, false), -902);
  ASSERT_EQ(dialogs_->boxes().size(), 2u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "対象となるレースデータが存在しません");
  EXPECT_EQ(dialogs_->boxes()[1].text, "指定された日付のレースデータが存在しません");
}

TEST_F(AutoRacesTest, MatchingStoresRowsAndJockeys) {
  ASSERT_EQ(races_.LoadDayRaces(db_, day_, TAutoHandleRaces::kRunPreCheck, {}, false), 0);
  TAutoHandleJoken current;
  EXPECT_EQ(races_.MatchJokenRaces(db_, day_, {}, current, false), -902);
  // Row 3 takes course 05 and row 7 takes both, so the two races of 05 get two conditions and the
  // two of 06 get one: 2 * 2 + 2 * 1 = 6 matches over four races.
  EXPECT_EQ(races_.MatchJokenRaces(db_, day_, {{3, Line("05")}, {7, Line("0506")}}, current, false), 0);
  EXPECT_EQ(races_.JokenRaceCount, 4);
  EXPECT_EQ(races_.JokenMatchCount, 6);
  const _RaceKanriWork& r = races_.Races[0];  // 05-1
  EXPECT_EQ(r.JokenCount, 2);
  EXPECT_EQ(r.Joken[1].JokenRow, 3);
  EXPECT_EQ(r.Joken[2].JokenRow, 7);
  EXPECT_EQ(r.KishuCode[1], 0);  // without the exclusion no jockey is read
  EXPECT_EQ(races_.Races[1].JokenCount, 1);

  ASSERT_EQ(races_.LoadDayRaces(db_, day_, TAutoHandleRaces::kRunPreCheck, {}, false), 0);
  EXPECT_EQ(races_.MatchJokenRaces(db_, day_, {{1, Line("06")}}, current, true), 0);
  EXPECT_EQ(races_.Races[1].KishuCode[2], 1002);
  // 05-11 has 3 entries in its race row but 2 entry rows.
  EXPECT_EQ(races_.MatchJokenRaces(db_, day_, {{1, Line("05")}}, current, true), -900);
  ASSERT_FALSE(dialogs_->boxes().empty());
  EXPECT_EQ(dialogs_->boxes().back().text, "出馬表データ不整合");
}

// The day's races follow the ticked conditions' courses. An empty or "0" list stands for its
// area's courses; a condition of no known area selects every course, and so keeps them all.
TEST_F(AutoRacesTest, TheTickedConditionsChooseTheDaysCourses) {
  // Codes keep the order of their first appearance and repeats are dropped, as 44 followed by its
  // whole area shows. A list is cut into pairs from the left, so the malformed one yields 05, then
  // pairs such as ') and 1= that are not two digits.
  struct Case {
    std::vector<std::pair<std::string, int>> lists;  // course list, area
    std::vector<std::string> codes;
  } cases[] = {
      {{{"0506", 0}, {"0605", 0}}, {"05", "06"}},
      {{{"06", 0}, {"0506", 0}}, {"06", "05"}},
      {{{"050", 0}}, {"05"}},  // an odd last character is left out
      {{{"05') OR 1=1 --", 0}, {"AB", 0}, {"06", 0}}, {"05", "06"}},  // only two-digit codes
      {{{"44", 2}, {"0", 2}}, {"44", "42", "43", "45"}},
      {{{"05", 0}, {"", 4}}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<AutoHandleTickedJoken> ticked;
    for (const auto& [list, area] : c.lists) ticked.push_back({static_cast<int>(ticked.size()) + 1, Line(list, area)});
    TAutoHandleJoken current;
    EXPECT_EQ(TAutoHandleRaces::GetCourseCodes(ticked, current), c.codes) << ::testing::PrintToString(c.lists);
  }
  TAutoHandleJoken current;
  TAutoHandleRaces::GetCourseCodes({{1, Line("0506")}, {2, Line("06")}}, current);
  EXPECT_EQ(current.FukusuJo, "06");  // the last ticked condition
  std::vector<std::pair<std::string, std::string>> params{{"stale", "x"}};
  // The repeated 05 and the malformed code are skipped before numbering, so the placeholders run
  // on without a gap. The stale pair must be gone, or it would be bound to a name the clause
  // lacks.
  EXPECT_EQ(TAutoHandleRaces::GetCourseInClause({"05", "06", "05", "x'"}, params),
            " AND 競馬場コード IN (:Course1, :Course2)");
  EXPECT_EQ(params, (std::vector<std::pair<std::string, std::string>>{{":Course1", "05"}, {":Course2", "06"}}));
  EXPECT_EQ(TAutoHandleRaces::GetCourseInClause({}, params), "");
  EXPECT_TRUE(params.empty());

  // At 13:10 the races of course 06 are over while 05-11 is still to come: a run for course 06
  // finds no race to wait for, instead of a list that holds only other courses' races.
  platform::Clock::SetNowForTest(platform::MakeDateTime(2026, 12, 19, 13, 10));
  const auto courses = TAutoHandleRaces::GetCourseCodes({{1, Line("06")}}, current);
  EXPECT_EQ(races_.LoadDayRaces(db_, day_, TAutoHandleRaces::kRunReal, courses, true), -902);
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "対象となるレースデータが存在しません");
  EXPECT_EQ(races_.LoadDayRaces(db_, day_, TAutoHandleRaces::kRunPreCheck, courses, true), 0);
  EXPECT_EQ(Races(), "06-1 06-9 ");  // the results mail goes out for these only
}

TEST_F(AutoRacesTest, AHundredConditionsARace) {
  ASSERT_EQ(races_.LoadDayRaces(db_, day_, TAutoHandleRaces::kRunPreCheck, {"06"}, false), 0);
  std::vector<AutoHandleTickedJoken> ticked;
  for (int row = 1; row <= 101; ++row) ticked.push_back({row, Line("06")});
  TAutoHandleJoken current;
  EXPECT_EQ(races_.MatchJokenRaces(db_, day_, ticked, current, false), 0);
  // Course 06 has two races, and 101 conditions fit both. Each race keeps the first 100 in slots 1
  // to 100 and drops row 101: two drops, and 2 * 100 matches counted.
  EXPECT_EQ(races_.Races[0].JokenCount, 100);
  EXPECT_EQ(races_.Races[0].Joken[100].JokenRow, 100);
  EXPECT_EQ(races_.JokenDropCount, 2);
  EXPECT_EQ(races_.JokenMatchCount, 200);
}

}  // namespace
