/*
 * Checks the riders' average placing over a period of 100 days, in two modes that differ only in
 * whether the day itself is included. Races are added through Run, the files are made for a range
 * of days, and each day's file is read back and compared line by line. The tests share no data,
 * since every test gets its own database and folder.
 */
#include "indices/UnitKisyuSeiseki.h"

#include <gtest/gtest.h>

#include "indices/UnitKijunTime.h"
#include "tests/indices/IndicesTestDb.h"

namespace {

TEST(KisyuSeiseki, WindowsAndPaths) {
  const platform::Date day = Ymd(2024, 3, 5);
  // Both windows span 100 days counting both ends. The first ends on the day, the second on the
  // day before, so each end moves by one. The span crosses 29 February 2024.
  EXPECT_EQ(KisyuSeisekiWindow(TKisyuSeisekiMode::Kako, day), std::make_pair(Ymd(2023, 11, 27), Ymd(2024, 3, 5)));
  EXPECT_EQ(KisyuSeisekiWindow(TKisyuSeisekiMode::Konkai, day), std::make_pair(Ymd(2023, 11, 26), Ymd(2024, 3, 4)));
  EXPECT_EQ(GetKisyuSeisekiPath("/p", TKisyuSeisekiMode::Kako, day), "/p/Tokei/KisyuSeiseki/2024/03/05/Kako.csv");
  EXPECT_EQ(GetKisyuSeisekiPath("/p", TKisyuSeisekiMode::Konkai, day), "/p/Tokei/KisyuSeiseki/2024/03/05Konkai.csv");
}

class KisyuSeisekiDbTest : public ::testing::Test, public IndicesDb {
 protected:
  // Adds a race with a single runner, so a second call for the same day needs another race number.
  // The horse number comes from the rider's code and stays within 1 to 18: 101 gives 12.
  void Run(const platform::Date& d, int raceNo, int kisyu, int chakujun, const std::string& name = "騎手Ａ") {
    const IndicesDb::Race r{.date = d, .raceNo = raceNo};
    AddRace(r);
    AddRunner(r, {.umaban = kisyu % 18 + 1, .chakujun = chakujun, .kisyu = kisyu, .kisyuName = name});
  }
  // A missing file also reads as success with no lines, so it shows up in the comparison of the
  // lines and not in the check here.
  std::vector<std::string> FileLines(TKisyuSeisekiMode mode, platform::Date day) {
    std::vector<std::string> lines;
    EXPECT_TRUE(ReadSjisLinesIfAny(GetKisyuSeisekiPath(dir.path(), mode, day), lines));
    return lines;
  }
};

TEST_F(KisyuSeisekiDbTest, PastAndCurrentPeriods) {
  const auto noFail = [](const std::string&, const std::exception& e) { ADD_FAILURE() << e.what(); };
  Run(Ymd(2023, 11, 26), 1, 101, 9);  // only in the current window
  Run(Ymd(2023, 11, 27), 1, 101, 1);  // in both
  Run(Ymd(2024, 1, 10), 1, 101, 2);
  Run(Ymd(2024, 3, 5), 1, 101, 2);    // the day itself: only past use
  Run(Ymd(2024, 3, 5), 2, 7, 0);      // rode on the day without a placing, and never before
  // A placing of 0 is no result, so this rider has nothing to average. The line is empty and the
  // file below leaves the rider out.
  EXPECT_EQ(MakeKisyuSeisekiLine(db, 7, TKisyuSeisekiMode::Kako, Ymd(2024, 3, 5)), "");
  // The result is the number of days written, not of riders.
  EXPECT_EQ(MakeKisyuSeiseki(db, dir.path(), TKisyuSeisekiMode::Kako, Ymd(2024, 3, 5), Ymd(2024, 3, 5), noFail), 1);
  // 1 + 2 + 2 over three runs: 1.666.. rounded half up.
  EXPECT_EQ(FileLines(TKisyuSeisekiMode::Kako, Ymd(2024, 3, 5)), std::vector<std::string>{"101,騎手Ａ,1.67,3"});
  EXPECT_EQ(MakeKisyuSeiseki(db, dir.path(), TKisyuSeisekiMode::Konkai, Ymd(2024, 3, 5), Ymd(2024, 3, 5), noFail), 1);
  // 9 + 1 + 2 over three runs.
  EXPECT_EQ(FileLines(TKisyuSeisekiMode::Konkai, Ymd(2024, 3, 5)), std::vector<std::string>{"101,騎手Ａ,4,3"});
  // A second run replaces the day's file; 2024-01-10 gets its own.
  Run(Ymd(2024, 3, 5), 3, 55, 3, "騎手Ｂ");
  EXPECT_EQ(MakeKisyuSeiseki(db, dir.path(), TKisyuSeisekiMode::Kako, Ymd(2024, 1, 1), Ymd(2024, 3, 31), noFail), 2);
  // Riders are ordered by number: as text, 101 would come before 55.
  EXPECT_EQ(FileLines(TKisyuSeisekiMode::Kako, Ymd(2024, 3, 5)),
            (std::vector<std::string>{"55,騎手Ｂ,3,1", "101,騎手Ａ,1.67,3"}));
  // The window of 10 January reaches back to 3 October, so it takes 9, 1 and 2, a mean of 4. The
  // March race lies after the day and does not count.
  EXPECT_EQ(FileLines(TKisyuSeisekiMode::Kako, Ymd(2024, 1, 10)), std::vector<std::string>{"101,騎手Ａ,4,3"});
}

TEST_F(KisyuSeisekiDbTest, EmptyPeriodWritesNothing) {
  const auto noFail = [](const std::string&, const std::exception& e) { ADD_FAILURE() << e.what(); };
  EXPECT_EQ(MakeKisyuSeiseki(db, dir.path(), TKisyuSeisekiMode::Kako, Ymd(2024, 3, 5), Ymd(2024, 3, 5), noFail), 0);
  // Without races in the range not even the top folder may be created.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Tokei"));
}

}  // namespace
