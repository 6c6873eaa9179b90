// The aggregation of results against small race and horse databases written in the test.

#include "statistics/ClassShukeiAll.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/UnitGeneralCodes.h"
#include "statistics/ClassShukeiBanei.h"
#include "statistics/UnitShukeiRun.h"
#include "tests/statistics/ShukeiTestSupport.h"
#include "tests/statistics/ShukeiWorldDb.h"
#include "tools/GeneratorPedigree.h"

namespace {

const platform::Date kDay = Ymd(2024, 5, 5);

class ShukeiAllTest : public ShukeiDbFixture {
 protected:
  TShukeiCondition Cond(int method = 0) {
    TShukeiCondition c;
    c.Method = method;
    c.From = Ymd(2024, 1, 1);
    c.To = Ymd(2024, 12, 31);
    return c;
  }
  static const _ShukeiKetto* Row(const std::vector<_ShukeiKetto>& rows, std::int64_t no, int baba = 5) {
    for (const auto& r : rows)
      if (r.HanshokuNo == no && r.BabaKey == baba) return &r;
    return nullptr;
  }
  TShukeiAll shukei_;
  RecordingProgress progress_;
};

// The count shown before a run is the number of rows the scan then gives, per area: races of
// another area, outside the period or of another data kind count nowhere, Ban'ei leaves out its
// scratched runners.
TEST_F(ShukeiAllTest, CountIsTheScansRows) {
  Race(kDay, "05", 1, 17, 1600, 1, 1, 3);
  Race(kDay, "05", 2, 17, 1600, 1, 1, 2);
  Race(kDay, "06", 1, 17, 1600, 1, 1, 1, "2");  // not final: counted nowhere
  Race(Ymd(2023, 12, 31), "05", 1, 17, 1600, 1, 1, 1);  // before the period
  Race(kDay, "44", 1, 24, 1200, 1, 1, 2);
  Race(kDay, "83", 1, 24, 200, 1, 5, 3);
  Race(kDay, "09", 3, 17, 1600, 1, 1, 0);  // no runners stored
  for (int u = 1; u <= 3; ++u) Runner(kDay, "05", 1, u, 100 + u, u);
  for (int u = 1; u <= 2; ++u) Runner(kDay, "05", 2, u, 200 + u, u);
  Runner(kDay, "06", 1, 1, 301, 1);
  Runner(Ymd(2023, 12, 31), "05", 1, 1, 401, 1);
  for (int u = 1; u <= 2; ++u) Runner(kDay, "44", 1, u, 500 + u, u);
  Runner(kDay, "83", 1, 1, 601, 1);
  Runner(kDay, "83", 1, 2, 602, 0, 1);  // scratched
  Runner(kDay, "83", 1, 3, 603, 2);
  const struct {
    TShukeiRunnerQuery::Area area;
    int rows;
  } cases[] = {{TShukeiRunnerQuery::Area::Central, 5}, {TShukeiRunnerQuery::Area::Local, 2},
               {TShukeiRunnerQuery::Area::Banei, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.area));
    TShukeiRunnerQuery query(c.area, Ymd(2024, 1, 1), Ymd(2024, 12, 31));
    int rows = 0;
    for (TShukeiRunnerRow row; query.Next(row);) ++rows;
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(query.Count(), c.rows);
  }
}

TEST_F(ShukeiAllTest, ScratchesAndStopsIn12Runners) {
  Race(kDay, "05", 1, 17, 1600, 1, 1, 12);
  Horse("UM", 1, 100, "父A", 200, "母父B");
  // code, stored place -> runs, place sum
  Runner(kDay, "05", 1, 1, 1, 0, 4);   // 中止: last of 12
  Runner(kDay, "05", 1, 2, 1, 3, 1);   // 取消: nothing
  Runner(kDay, "05", 1, 3, 1, 0, 2);   // 除外
  Runner(kDay, "05", 1, 4, 1, 5, 3);
  Runner(kDay, "05", 1, 5, 1, 0, 0);   // no place: nothing
  Runner(kDay, "05", 1, 6, 1, 2, 7);   // 降着 keeps its place
  ASSERT_EQ(shukei_.Run(Cond(), progress_), TShukeiAll::kDone);
  const _ShukeiKetto* f = Row(shukei_.KettoF(), 100);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->RaceCount, 2);
  EXPECT_EQ(f->Chaku[11], 1);
  EXPECT_EQ(f->Chaku[1], 1);
  EXPECT_DOUBLE_EQ(f->ChakuSum, 14);
  EXPECT_EQ(f->Name, "父A");
  const _ShukeiKetto* mf = Row(shukei_.KettoMF(), 200);
  ASSERT_NE(mf, nullptr);
  EXPECT_EQ(mf->RaceCount, 2);
  EXPECT_EQ(progress_.memo.front(), "対象頭数：6");
  EXPECT_EQ(progress_.memo.back(), "集計処理が終わりました。");
}

TEST_F(ShukeiAllTest, OperatorModeNormalisesPlaces) {
  Race(kDay, "05", 1, 17, 1600, 1, 1, 12);
  Horse("UM", 1, 100, "父A", 200, "母父B");
  Runner(kDay, "05", 1, 1, 1, 0, 4);
  TShukeiCondition c = Cond();
  c.OperatorMode = true;
  shukei_.Run(c, progress_);
  ASSERT_EQ(shukei_.KettoF().size(), 1u);
  EXPECT_DOUBLE_EQ(shukei_.KettoF()[0].ChakuSum, 16);
}

TEST_F(ShukeiAllTest, PayoutsAndRaceWithoutPayoutRow) {
  Race(kDay, "05", 1, 17, 1600, 1, 1, 3);
  Race(kDay, "05", 2, 17, 1600, 1, 1, 2);
  Horse("UM", 1, 100, "父A", 200, "母父B");
  Horse("UM", 2, 100, "父A", 201, "母父C");
  Runner(kDay, "05", 1, 1, 1, 2);
  Runner(kDay, "05", 1, 2, 2, 1);
  Runner(kDay, "05", 2, 1, 1, 1);
  Runner(kDay, "05", 2, 2, 2, 2);
  Payout(kDay, "05", 1, {{2, 340}}, {{2, 150}, {1, 210}});
  shukei_.Run(Cond(), progress_);
  const _ShukeiKetto* f = Row(shukei_.KettoF(), 100);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->RaceCount, 4);
  EXPECT_EQ(f->Chaku[0], 2);
  EXPECT_EQ(f->TanHaraimodoshi, 340);
  EXPECT_EQ(f->FukuHaraimodoshi, 360);
  const _ShukeiKetto* mf = Row(shukei_.KettoMF(), 200);
  ASSERT_NE(mf, nullptr);
  EXPECT_EQ(mf->FukuHaraimodoshi, 210);
  EXPECT_EQ(mf->Chaku[0], 1);  // race 2 pays nothing but counts
}

TEST_F(ShukeiAllTest, DirtGoingWithSplit) {
  // turf going 1, dirt going 3 on a dirt track: key 8 with BabaTypeIndex 0
  Race(kDay, "05", 1, 24, 1400, 1, 3, 1);
  Race(kDay, "05", 2, 17, 1400, 1, 3, 1);
  Horse("UM", 1, 100, "父A", 200, "母父B");
  Runner(kDay, "05", 1, 1, 1, 1);
  Runner(kDay, "05", 2, 1, 1, 1);
  TShukeiCondition c = Cond(1);
  c.BabaBetsu = true;
  shukei_.Run(c, progress_);
  EXPECT_NE(Row(shukei_.KettoF(), 100, 8), nullptr);
  EXPECT_NE(Row(shukei_.KettoF(), 100, 6), nullptr);
  EXPECT_EQ(Row(shukei_.KettoF(), 100, 8)->KyoriKey, 7200);
  c.BabaBetsu = false;
  shukei_.Run(c, progress_);
  ASSERT_EQ(shukei_.KettoF().size(), 2u);  // turf and dirt keep their own rows
  for (const auto& r : shukei_.KettoF()) EXPECT_EQ(r.BabaKey, 5);
}

TEST_F(ShukeiAllTest, LineageMissingAndSireZero) {
  Race(kDay, "05", 1, 17, 1600, 1, 1, 3);
  Horse("UM", 2, 0, "", 201, "母父C");
  Runner(kDay, "05", 1, 1, 9, 1, 0, "アイウエオカキクケコ");  // not in UM
  Runner(kDay, "05", 1, 2, 2, 2);
  Runner(kDay, "05", 1, 3, 0, 3);
  shukei_.Run(Cond(), progress_);
  ASSERT_EQ(shukei_.KettoF().size(), 1u);
  EXPECT_EQ(shukei_.KettoF()[0].HanshokuNo, 0);
  EXPECT_EQ(shukei_.KettoF()[0].Name, "");
  ASSERT_EQ(shukei_.DebugList().size(), 2u);
  EXPECT_EQ(shukei_.DebugList()[0],
            "血統情報なし：2024年05月05日　" + CourseCodeToName("05") +
                "01R 01番／血番：9／馬名：アイウエオカキクケ／父番号：0／母父番号：0／");
  EXPECT_EQ(progress_.memo[1], "血統番号なし！2024年05月05日　" + CourseCodeToName("05") + "01R 03番");
}

TEST_F(ShukeiAllTest, SireLines) {
  Line(11, "01", "系統一");
  Line(22, "02", "系統二");
  Line(55, "05", "系統五");
  Breeding(40, 50);  // 40 -> 50 -> 55 founds a line
  Breeding(50, 55);
  Breeding(60, 61);  // 60 <-> 61: a loop with no line
  Breeding(61, 60);
  // sire, sire's sire, sire's sire's sire, line in UM -> line
  struct Case { int ketto; std::int64_t f, ff, fff; const char* umId; const char* id; };
  const Case cases[] = {
      {1, 11, 0, 0, "", "01"},     // the sire founds a line
      {2, 30, 22, 0, "", "02"},    // the sire's sire
      {3, 30, 31, 40, "", "05"},   // only by walking HN from the sire's sire's sire
      {4, 30, 31, 60, "", ""},     // a loop in HN
      {5, 30, 22, 0, "09", "09"},  // the line of the horse's row wins
  };
  Race(kDay, "05", 1, 17, 1600, 1, 1, 5);
  for (const Case& c : cases) {
    Horse("UM", c.ketto, c.f, "F", 900 + c.ketto, "MF", c.ff, c.fff, c.umId, c.umId[0] ? "系統九" : "");
    Runner(kDay, "05", 1, c.ketto, c.ketto, c.ketto);
  }
  TShukeiCondition c = Cond();
  c.Keito = true;
  shukei_.Run(c, progress_);
  std::vector<std::string> ids;
  for (const auto& r : shukei_.KeitoF()) ids.push_back(r.KeitoID + ":" + std::to_string(r.Chaku[0] + 2 * r.Chaku[1] + 3 * r.Chaku[2] + 5 * r.Chaku[4]));
  EXPECT_EQ(ids, (std::vector<std::string>{"01:1", "02:2", "05:3", "09:5"}));
  ASSERT_EQ(shukei_.DebugList().size(), 1u);
  EXPECT_EQ(shukei_.DebugList()[0].rfind("系統情報なし：", 0), 0u);
  int runs = 0;
  for (const auto& r : shukei_.KettoF()) runs += r.RaceCount;
  EXPECT_EQ(runs, 5);  // the loop's run counts for the sire
}

// Rows are read some way ahead of their counting: a debug line still names its own runner, and a
// row that cannot be read fails the run with every row before it counted, none after.
TEST_F(ShukeiAllTest, RowsReadAheadCountInOrder) {
  Horse("UM", 1, 100, "F", 200, "MF");
  for (int r = 1; r <= 2; ++r) {
    Race(kDay, "05", r, 17, 1600, 1, 1, 10);
    for (int u = 1; u <= 10; ++u) {
      if (r == 1 && u == 4) {
        Runner(kDay, "05", r, u, 999, u, 0, "ミッシング");  // not in UM
      } else if (r == 2 && u == 8) {
        dm_->conRace
            .Prepare("INSERT INTO 馬毎レース情報 (データ区分, 開催年月日, 競馬場コード, レース番号, 馬番, 血統登録番号, "
                     "馬名, 確定着順, 異常区分コード) VALUES ('7',?,'05',2,8,10000000000,'ヨメナイ',8,0)")
            .Bind(1, platform::DbValue(kDay))
            .Run();
      } else {
        Runner(kDay, "05", r, u, 1, u, 0, "ウマ" + std::to_string(u));
      }
    }
  }
  EXPECT_EQ(shukei_.Run(Cond(), progress_), TShukeiAll::kFailed);
  EXPECT_EQ(shukei_.RowsRead(), 17);
  ASSERT_EQ(shukei_.KettoF().size(), 1u);
  EXPECT_EQ(shukei_.KettoF()[0].RaceCount, 16);
  EXPECT_EQ(shukei_.KettoF()[0].Chaku[3], 1);  // race 2's fourth only
  EXPECT_EQ(shukei_.KettoF()[0].Chaku[6], 2);  // race 2's seventh: the last row before the failure
  EXPECT_EQ(shukei_.KettoF()[0].Chaku[7], 1);  // race 1's eighth only
  ASSERT_EQ(shukei_.DebugList().size(), 1u);
  EXPECT_NE(shukei_.DebugList()[0].find("01R 04番／血番：999／馬名：ミッシング"), std::string::npos)
      << shukei_.DebugList()[0];
}

// Central and local rows are read whole and given in the races' order: the same rows in the same
// order as the scan's own sorting query, for a generated year and for local races that share
// course, track, distance and day (told apart by race number), inserted out of order.
TEST_F(ShukeiAllTest, RowsComeInTheScansOrder) {
  shukei_world::Write(dm_->conRace, dm_->conHorse, gen::BuildWorld(shukei_world::CentralOptions(5, 8)));
  for (int r : {3, 1, 2}) {
    Race(kDay, "44", r, 24, 1400, 1, 1, 3);
    for (int u : {2, 3, 1}) Runner(kDay, "44", r, u, u, u);
  }
  Race(Ymd(2024, 5, 4), "44", 5, 24, 1400, 1, 1, 1);
  Runner(Ymd(2024, 5, 4), "44", 5, 1, 1, 1);
  for (const auto area : {TShukeiRunnerQuery::Area::Central, TShukeiRunnerQuery::Area::Local}) {
    std::vector<std::pair<std::int64_t, std::int64_t>> expected, given;
    platform::DbStatement sorted = dm_->conRace.Prepare(TShukeiRunnerQuery::ScanSql(area));
    sorted.Bind(1, platform::DbValue(Ymd(2000, 1, 1))).Bind(2, platform::DbValue(Ymd(2030, 1, 1)));
    while (sorted.Step()) expected.emplace_back(sorted.GetInt64(13), sorted.GetInt64(14));
    TShukeiRunnerQuery query(area, Ymd(2000, 1, 1), Ymd(2030, 1, 1));
    EXPECT_EQ(query.Count(), static_cast<int>(expected.size()));
    TShukeiRunnerRow row;
    while (query.Next(row)) given.emplace_back(row.raceRow, row.runnerRow);
    EXPECT_GE(expected.size(), 10u);
    EXPECT_EQ(given, expected);
  }
}

// A race whose columns cannot be read fails the run when its turn comes, with the races before
// it in the scan's order counted.
TEST_F(ShukeiAllTest, UnreadableRaceFailsInItsPlace) {
  Horse("UM", 1, 100, "F", 200, "MF");
  Race(kDay, "05", 1, 17, 1600, 1, 1, 1);
  Race(kDay, "05", 2, 17, 1800, 1, 1, 1);
  Race(kDay, "05", 3, 17, 2000, 1, 1, 1);
  for (int r = 1; r <= 3; ++r) Runner(kDay, "05", r, 1, 1, r);
  dm_->conRace.Prepare("UPDATE レース詳細 SET 出走頭数 = 10000000000 WHERE レース番号 = 2").Run();
  EXPECT_EQ(shukei_.Run(Cond(), progress_), TShukeiAll::kFailed);
  EXPECT_EQ(shukei_.RowsRead(), 1);
  ASSERT_EQ(shukei_.KettoF().size(), 1u);
  EXPECT_EQ(shukei_.KettoF()[0].RaceCount, 1);
  EXPECT_EQ(shukei_.KettoF()[0].Chaku[0], 1);
}

// The scan runs with a larger page cache and gives the connection its own back, also after a
// failed run.
TEST_F(ShukeiAllTest, ConnectionKeepsItsPageCache) {
  Race(kDay, "05", 1, 17, 1600, 1, 1, 1);
  Horse("UM", 1, 100, "F", 200, "MF");
  Runner(kDay, "05", 1, 1, 1, 1);
  dm_->conRace.Prepare("PRAGMA cache_size = -3000").Run();
  const auto cacheSize = [&] {
    platform::DbStatement q = dm_->conRace.Prepare("PRAGMA cache_size");
    return q.Step() ? q.GetInt64(0) : 0;
  };
  {
    TShukeiRunnerQuery query(TShukeiRunnerQuery::Area::Central, Ymd(2024, 1, 1), Ymd(2024, 12, 31));
    EXPECT_EQ(cacheSize(), TShukeiRunnerQuery::kScanCacheSize);
  }
  EXPECT_EQ(cacheSize(), -3000);
  EXPECT_EQ(shukei_.Run(Cond(), progress_), TShukeiAll::kDone);
  EXPECT_EQ(cacheSize(), -3000);
  Runner(kDay, "05", 1, 2, 1, 19);
  EXPECT_EQ(shukei_.Run(Cond(), progress_), TShukeiAll::kFailed);
  EXPECT_EQ(cacheSize(), -3000);
}

// A row shows the names of the latest run it counted (two horses give the same sire, dam-sire
// and line other names), also when the run is cancelled or fails half-way.
TEST_F(ShukeiAllTest, RowsTakeTheNamesOfTheLatestRunCounted) {
  Horse("UM", 1, 100, "父イ", 200, "母父イ", 0, 0, "09", "系統イ");
  Horse("UM", 2, 100, "父ロ", 200, "母父ロ", 0, 0, "09", "系統ロ");
  for (int r = 1; r <= 3; ++r) Race(kDay, "05", r, 17, 1600, 1, 1, 1);
  Runner(kDay, "05", 1, 1, 1, 1);
  Runner(kDay, "05", 2, 1, 2, 1);
  Runner(kDay, "05", 3, 1, 1, 19);  // fails the run in the third race when it is scanned
  struct Case {
    int cancelAfter;
    int result;
    int runs;
    const char *f, *mf, *line;
  };
  const Case cases[] = {
      {1, TShukeiAll::kDone, 1, "父イ", "母父イ", "系統イ"},
      {2, TShukeiAll::kDone, 2, "父ロ", "母父ロ", "系統ロ"},
      {-1, TShukeiAll::kFailed, 2, "父ロ", "母父ロ", "系統ロ"},
  };
  for (const Case& k : cases) {
    progress_ = RecordingProgress{};
    progress_.cancelAfter = k.cancelAfter;
    TShukeiCondition c = Cond();
    c.Keito = true;
    EXPECT_EQ(shukei_.Run(c, progress_), k.result) << k.cancelAfter;
    ASSERT_EQ(shukei_.KettoF().size(), 1u);
    ASSERT_EQ(shukei_.KettoMF().size(), 1u);
    ASSERT_EQ(shukei_.KeitoF().size(), 1u);
    EXPECT_EQ(shukei_.KettoF()[0].RaceCount, k.runs) << k.cancelAfter;
    EXPECT_EQ(shukei_.KettoF()[0].Name, k.f) << k.cancelAfter;
    EXPECT_EQ(shukei_.KettoMF()[0].Name, k.mf) << k.cancelAfter;
    EXPECT_EQ(shukei_.KeitoF()[0].KeitoName, k.line) << k.cancelAfter;
    EXPECT_EQ(shukei_.KeitoF()[0].KeitoID, "09");
  }
}

TEST_F(ShukeiAllTest, LocalHorsesAlwaysWalkBT) {
  Line(11, "01", "系統一");
  Race(kDay, "44", 1, 24, 1400, 1, 1, 1);
  Race(kDay, "05", 1, 24, 1400, 1, 1, 1);
  Horse("NU", 1, 11, "F", 12, "MF", 0, 0);
  Runner(kDay, "44", 1, 1, 1, 1);
  Runner(kDay, "05", 1, 1, 1, 1);  // central: not in a local run
  TShukeiCondition c = Cond(2);
  c.Central = false;
  c.Keito = true;
  shukei_.Run(c, progress_);
  ASSERT_EQ(shukei_.KeitoF().size(), 1u);
  EXPECT_EQ(shukei_.KeitoF()[0].CourseKey, "72");
  EXPECT_EQ(shukei_.KeitoF()[0].RaceCount, 1);
}

// A place has a column up to 18 only: a larger one fails the run before it counts anything of
// that runner, so every row's runs stay the sum of its place counts.
TEST_F(ShukeiAllTest, PlaceAbove18FailsTheRun) {
  Race(kDay, "44", 1, 24, 1400, 1, 1, 20);
  Race(kDay, "83", 1, 24, 200, 1, 1, 20);
  Horse("NU", 1, 11, "F", 12, "MF");
  for (const char* course : {"44", "83"}) {
    Runner(kDay, course, 1, 1, 1, 1);
    Runner(kDay, course, 1, 2, 1, 19);
    Runner(kDay, course, 1, 3, 1, 2);
  }
  log_->SetShowDialog(1);
  TShukeiCondition c = Cond();
  c.Central = false;
  EXPECT_EQ(shukei_.Run(c, progress_), TShukeiAll::kFailed);
  TShukeiBanei banei;
  EXPECT_EQ(banei.Run(false, Ymd(2024, 1, 1), Ymd(2024, 12, 31), progress_), TShukeiAll::kFailed);
  for (const auto* rows : {&shukei_.KettoF(), &shukei_.KettoMF(), &banei.KettoF(), &banei.KettoMF()}) {
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].RaceCount, 1);
    EXPECT_EQ((*rows)[0].Chaku[0], 1);
    EXPECT_EQ((*rows)[0].Chakugai, 0);
    EXPECT_DOUBLE_EQ((*rows)[0].ChakuSum, 1);
  }
  EXPECT_NE(progress_.memo.back(), "集計処理が終わりました。");
  int failures = 0;
  for (const auto& box : dialogs_->boxes()) {
    if (box.text.find("処理 : 一括集計") == std::string::npos) continue;
    ++failures;
    EXPECT_NE(box.text.find("着順19"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("01R 02番"), std::string::npos) << box.text;
  }
  EXPECT_EQ(failures, 2);
}

TEST_F(ShukeiAllTest, CancelKeepsCountsSoFar) {
  Horse("UM", 1, 100, "F", 200, "MF");
  for (int r = 1; r <= 5; ++r) {
    Race(kDay, "05", r, 17, 1600, 1, 1, 1);
    Runner(kDay, "05", r, 1, 1, 1);
  }
  progress_.cancelAfter = 3;
  EXPECT_EQ(shukei_.Run(Cond(), progress_), TShukeiAll::kDone);
  EXPECT_TRUE(shukei_.Canceled());
  ASSERT_EQ(shukei_.KettoF().size(), 1u);
  EXPECT_EQ(shukei_.KettoF()[0].RaceCount, 3);
  EXPECT_TRUE(progress_.cancelHidden);
  EXPECT_EQ(progress_.message1, "集計した分の表示処理中");
  ASSERT_FALSE(dialogs_->boxes().empty());
  EXPECT_EQ(dialogs_->boxes().back().text, "集計をキャンセルします。");
  EXPECT_EQ(progress_.memo.back(), "集計処理が終わりました。");
}

TEST_F(ShukeiAllTest, PeriodAreaAndDataKind) {
  Horse("UM", 1, 100, "F", 200, "MF");
  Race(Ymd(2023, 12, 31), "05", 1, 17, 1600, 1, 1, 1);
  Race(Ymd(2024, 1, 1), "05", 1, 17, 1600, 1, 1, 1);
  Race(Ymd(2024, 12, 31), "10", 1, 17, 1600, 1, 1, 1);
  Race(Ymd(2024, 6, 1), "05", 1, 17, 1600, 1, 1, 1, "5");
  for (auto d : {Ymd(2023, 12, 31), Ymd(2024, 1, 1), Ymd(2024, 6, 1)}) Runner(d, "05", 1, 1, 1, 1);
  Runner(Ymd(2024, 12, 31), "10", 1, 1, 1, 1);
  shukei_.Run(Cond(1), progress_);
  EXPECT_EQ(shukei_.RowCount(), 2);
  std::vector<std::string> courses;
  for (const auto& r : shukei_.KettoF()) courses.push_back(r.CourseKey);
  EXPECT_EQ(courses, (std::vector<std::string>{"05", "10"}));
}

TEST_F(ShukeiAllTest, BaneiByNameAndMoisture) {
  // moisture: going codes "1" and "5" read as hex 0x15 = 21 -> 2.1 %; "0" "9" -> 0.9 %
  Race(kDay, "83", 1, 0, 200, 1, 5, 2);
  Race(kDay, "83", 2, 0, 200, 0, 9, 1);
  Horse("NU", 1, 0, "ばん父", 0, "ばん母父");
  Horse("NU", 2, 0, "ばん父", 0, "");
  Runner(kDay, "83", 1, 1, 1, 1);
  Runner(kDay, "83", 1, 2, 2, 2);
  Runner(kDay, "83", 2, 1, 1, 1);
  Runner(kDay, "83", 2, 2, 0, 2);  // no registration number: a box, and counted nowhere
  Payout(kDay, "83", 1, {{1, 500}}, {{1, 200}, {2, 300}});
  TShukeiBanei banei;
  EXPECT_EQ(banei.Run(true, Ymd(2024, 1, 1), Ymd(2024, 12, 31), progress_), 0);
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "血統番号なし！");
  EXPECT_TRUE(progress_.memo.empty());
  ASSERT_EQ(banei.KettoF().size(), 2u);
  EXPECT_EQ(banei.KettoF()[0].BabaKey, 3);
  EXPECT_EQ(banei.KettoF()[0].RaceCount, 2);
  EXPECT_DOUBLE_EQ(banei.KettoF()[0].ChakuSum, 3);
  EXPECT_EQ(banei.KettoF()[0].FukuHaraimodoshi, 500);
  EXPECT_EQ(banei.KettoF()[0].HanshokuNo, 0);
  EXPECT_EQ(banei.KettoF()[1].BabaKey, 1);
  EXPECT_EQ(banei.KettoF()[1].KyoriKey, 200);
  ASSERT_EQ(banei.KettoMF().size(), 2u);  // the empty dam-sire name counts nowhere
  banei.Run(false, Ymd(2024, 1, 1), Ymd(2024, 12, 31), progress_);
  ASSERT_EQ(banei.KettoF().size(), 1u);
  EXPECT_EQ(banei.KettoF()[0].BabaKey, 5);
  EXPECT_EQ(banei.KettoF()[0].RaceCount, 3);
}

}  // namespace

// ---- A generated set against sums computed here from the generator's world ---------------------

namespace {

struct Sums {
  int runs = 0, wins = 0;
  double placeSum = 0;
  std::int64_t tan = 0, fuku = 0;
  bool operator==(const Sums&) const = default;
};

TEST_F(ShukeiAllTest, GeneratedSetMatchesWorld) {
  const gen::GeneratorOptions o = shukei_world::CentralOptions(7, 6);
  const gen::World world = gen::BuildWorld(o);
  shukei_world::Write(dm_->conRace, dm_->conHorse, world);

  const gen::Pedigree& p = world.pedigree;
  std::map<std::int64_t, Sums> bySire, byDamSire;
  std::map<std::string, Sums> byLine;
  int runners = 0;
  for (std::size_t i = 0; i < world.central.races.size(); ++i) {
    const gen::Race& race = world.central.races[i];
    if (!shukei_world::Counted(race)) continue;
    for (const gen::Runner& r : race.runners) {
      ++runners;
      int place = r.abnormal == 4 ? race.Starters() : r.finish;
      if (r.abnormal >= 1 && r.abnormal <= 3) place = 0;
      if (place == 0) continue;
      const gen::Horse& h = world.central.horses[static_cast<std::size_t>(r.horse)];
      const bool paid = !shukei_world::WithoutPayout(i);
      const auto add = [&](Sums& s) {
        ++s.runs;
        s.wins += place == 1;
        s.placeSum += place;
        s.tan += paid ? shukei_world::TanOf(r) : 0;
        s.fuku += paid ? shukei_world::FukuOf(r) : 0;
      };
      add(bySire[p.Number(h.sire)]);
      add(byDamSire[p.Number(p.Father(h.dam))]);
      const int ff = p.Father(h.sire);
      const int line = gen::ExpectedLine(p, {h.sire, ff, p.Father(ff)});
      if (line >= 0) add(byLine[p.lines[static_cast<std::size_t>(line)].id]);
    }
  }
  ASSERT_GT(runners, 100);

  for (int method = 0; method <= 2; ++method) {
    TShukeiCondition c = Cond(method);
    c.From = Ymd(2000, 1, 1);
    c.To = Ymd(2030, 1, 1);
    c.Keito = true;
    ASSERT_EQ(shukei_.Run(c, progress_), TShukeiAll::kDone);
    EXPECT_EQ(shukei_.RowCount(), runners);
    std::map<std::int64_t, Sums> f, mf;
    std::map<std::string, Sums> k;
    const auto take = [](Sums& s, const _ShukeiCounts& r) {
      s.runs += r.RaceCount;
      s.wins += r.Chaku[0];
      s.placeSum += r.ChakuSum;
      s.tan += r.TanHaraimodoshi;
      s.fuku += r.FukuHaraimodoshi;
    };
    for (const auto& r : shukei_.KettoF()) take(f[r.HanshokuNo], r);
    for (const auto& r : shukei_.KettoMF()) take(mf[r.HanshokuNo], r);
    for (const auto& r : shukei_.KeitoF()) take(k[r.KeitoID], r);
    EXPECT_EQ(f, bySire) << method;
    EXPECT_EQ(mf, byDamSire) << method;
    EXPECT_EQ(k, byLine) << method;
  }
}

}  // namespace
