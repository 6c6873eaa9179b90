// The payout lookup against payout rows of a real race database.

#include "race/ClassHaito.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "import/ClassTablesJV.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/DatabaseValue.h"
#include "platform/CodePage.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/TempDir.h"
#include "tests/import/TablesTestSupport.h"
#include "tests/race/RaceLoadTestSupport.h"
#include "tests/support/TestInstallation.h"

namespace {

using Date = platform::Date;

Date Day(int d) { return Date{std::chrono::year{2024}, std::chrono::June, std::chrono::day{static_cast<unsigned>(d)}}; }

// One filled place of a payout row: bet type, place n, combination as stored, yen.
struct Paid {
  int bet;
  int place;
  const char* kumiban;
  int yen;
};

const char* const kKumiban[9] = {"", "単勝払戻馬番", "複勝払戻馬番", "枠連払戻組番", "馬連払戻組番",
                                 "ワイド払戻組番", "馬単払戻組番", "3連複払戻組番", "3連単払戻組番"};
const char* const kYen[9] = {"", "単勝払戻払戻金", "複勝払戻払戻金", "枠連払戻払戻金", "馬連払戻払戻金",
                             "ワイド払戻払戻金", "馬単払戻払戻金", "3連複払戻払戻金", "3連単払戻払戻金"};

// A race with dead heats: two horses share third (複勝 and ワイド have extra places, ３連単
// and ３連複 two combinations each) and 3連単 holds four places.
const std::vector<Paid> kDeadHeatRace = {
    {1, 1, "05", 1230},
    {2, 1, "05", 150},     {2, 2, "12", 210},     {2, 3, "03", 330},    {2, 4, "07", 290},
    {3, 1, "36", 840},
    {4, 1, "0512", 2350},
    {5, 1, "0512", 700},   {5, 2, "0305", 480},   {5, 3, "0507", 520},  {5, 4, "0312", 1100},
    {5, 5, "0712", 1210},
    {6, 1, "0512", 4010},
    {7, 1, "030512", 5600}, {7, 2, "050712", 6120},
    {8, 1, "051203", 20550}, {8, 2, "051207", 23990}, {8, 3, "120503", 31000}, {8, 4, "120507", 123450},
};

class HaitoTest : public race_test::RaceDbFixture {
 protected:
  void TearDown() override {
    SetHaitoReportHook({});
    RaceDbFixture::TearDown();
  }

  void InsertRow(Date date, const std::string& course, int raceNo, int shusso, const std::vector<Paid>& paid) {
    std::string columns = "\"開催年月日\", \"競馬場コード\", \"レース番号\", \"出走頭数\"";
    std::string marks = "?, ?, ?, ?";
    for (const Paid& p : paid) {
      columns += ", \"" + std::string(kKumiban[p.bet]) + std::to_string(p.place) + "\", \"" + kYen[p.bet] +
                 std::to_string(p.place) + "\"";
      marks += ", ?, ?";
    }
    platform::DbStatement s =
        dm_->conRace.Prepare("INSERT INTO \"払戻\" (" + columns + ") VALUES (" + marks + ")");
    s.Bind(1, platform::DbValue(date)).Bind(2, course).Bind(3, raceNo).Bind(4, shusso);
    int i = 5;
    for (const Paid& p : paid) {
      s.Bind(i, p.kumiban).Bind(i + 1, p.yen);
      i += 2;
    }
    s.Run();
  }
};

TEST_F(HaitoTest, PaysTheStoredCombination) {
  InsertRow(Day(1), "05", 11, 16, kDeadHeatRace);
  THaito haito;
  ASSERT_EQ(haito.SeekHaraimodoshi("05", 11, Day(1)), 0);
  EXPECT_EQ(haito.GetShussoTosu(), 16);
  struct Case {
    int bet, uma1, uma2, uma3, yen;
  };
  const Case cases[] = {
      {1, 5, 0, 0, 1230},  {1, 12, 0, 0, 0},
      {2, 5, 0, 0, 150},   {2, 12, 0, 0, 210},  {2, 3, 0, 0, 330},  {2, 7, 0, 0, 290},  {2, 1, 0, 0, 0},
      {3, 3, 6, 0, 840},   {3, 6, 3, 0, 0},
      {4, 5, 12, 0, 2350}, {4, 12, 5, 0, 0},
      {5, 3, 5, 0, 480},   {5, 5, 3, 0, 0},     {5, 7, 12, 0, 1210}, {5, 3, 7, 0, 0},
      {6, 5, 12, 0, 4010}, {6, 12, 5, 0, 0},
      {7, 3, 5, 12, 5600}, {7, 5, 7, 12, 6120}, {7, 12, 5, 3, 0},
      {8, 5, 12, 3, 20550}, {8, 12, 5, 7, 123450}, {8, 3, 5, 12, 0},
      // Horse 0 never matches a place, filled or empty.
      {1, 0, 0, 0, 0},     {2, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bet) + ":" + std::to_string(c.uma1) + "," + std::to_string(c.uma2) + "," +
                 std::to_string(c.uma3));
    const auto yen = haito.TryGetHaraimodoshi(static_cast<std::uint8_t>(c.bet), static_cast<std::uint8_t>(c.uma1),
                                              static_cast<std::uint8_t>(c.uma2), static_cast<std::uint8_t>(c.uma3));
    ASSERT_TRUE(yen.has_value());
    EXPECT_EQ(*yen, c.yen);
  }
}

// The aggregation's lookup reads 単勝 and 複勝 alone: their answers are the full lookup's,
// other bet types pay nothing, and the text holds the two types.
TEST_F(HaitoTest, WinAndPlaceOnly) {
  InsertRow(Day(1), "05", 11, 16, kDeadHeatRace);
  THaito haito;
  haito.ReadWinAndPlaceOnly();
  ASSERT_EQ(haito.SeekHaraimodoshi("05", 11, Day(1)), 0);
  EXPECT_EQ(haito.GetShussoTosu(), 16);
  EXPECT_EQ(haito.GetHaraimodoshi(1, 5, 0, 0), 1230);
  EXPECT_EQ(haito.GetHaraimodoshi(1, 12, 0, 0), 0);
  EXPECT_EQ(haito.GetHaraimodoshi(2, 12, 0, 0), 210);
  EXPECT_EQ(haito.GetHaraimodoshi(2, 7, 0, 0), 290);
  EXPECT_EQ(haito.GetHaraimodoshi(4, 5, 12, 0), 0);
  EXPECT_EQ(haito.GetHaraimodoshi(8, 5, 12, 3), 0);
  std::string text;
  ASSERT_EQ(haito.MakeHaraimodoshiText(kHaitoAllBakenShubetsu, text), 0);
  EXPECT_EQ(text, "[払戻金]\r\n単勝 5 1,230円\r\n複勝 5 150円\r\n     12 210円\r\n     3 330円\r\n     7 290円");
}

// In that mode a seek reads its whole year once: every seek still answers as the full lookup of
// the same race does, with the courses, days and years kept apart, a damaged or unusual row
// answered as its own seek answers it, and rows written through the connection seen at once.
TEST_F(HaitoTest, WinAndPlaceOnlyAnswersAsTheFullLookup) {
  const Date nextYear{std::chrono::year{2025}, std::chrono::June, std::chrono::day{1}};
  InsertRow(Day(1), "05", 1, 10, {{1, 1, "01", 210}, {2, 1, "01", 110}, {2, 2, "04", 150}, {2, 3, "07", 320}});
  InsertRow(Day(1), "05", 2, 14, {{1, 1, "02", 990}, {2, 1, "02", 250}, {2, 2, "01", 130}});
  InsertRow(Day(1), "06", 1, 8, {{1, 1, "04", 440}, {2, 1, "04", 160}, {2, 2, "01", 0}, {2, 3, "03", 300}});
  InsertRow(Day(1), "05", 3, 12, {{1, 1, "05", 380}, {2, 1, "05", 120}});
  dm_->conRace.Execute("UPDATE \"払戻\" SET \"複勝払戻払戻金1\" = 'x' WHERE \"レース番号\" = 3");
  InsertRow(Day(1), "05", 5, 9, {{1, 1, "03", 560}, {2, 1, "0300000000", 170}, {2, 2, " 3", 180}});
  InsertRow(Day(1), "5", 1, 7, {{1, 1, "06", 720}});
  InsertRow(Day(1), "45", 2, 13, {{1, 1, "10", 1450}, {2, 1, "10", 390}});
  InsertRow(Day(2), "05", 1, 16, {{1, 1, "09", 1230}, {2, 1, "09", 340}});
  InsertRow(nextYear, "05", 1, 11, {{1, 1, "08", 870}, {2, 1, "08", 270}});
  THaito fast;
  fast.ReadWinAndPlaceOnly();
  THaito full;
  const auto same = [&](const std::string& course, int raceNo, Date day) {
    SCOPED_TRACE(course + "/" + std::to_string(raceNo) + "/" + platform::FormatDbDate(day));
    const int found = full.SeekHaraimodoshi(course, static_cast<std::uint8_t>(raceNo), day);
    ASSERT_EQ(fast.SeekHaraimodoshi(course, static_cast<std::uint8_t>(raceNo), day), found);
    EXPECT_EQ(fast.HasRow(), full.HasRow());
    EXPECT_EQ(fast.GetShussoTosu(), full.GetShussoTosu());
    for (std::uint8_t bet = 1; bet <= 2; ++bet) {
      for (std::uint8_t uma = 0; uma <= 18; ++uma) {
        EXPECT_EQ(fast.TryGetHaraimodoshi(bet, uma, 0, 0), full.TryGetHaraimodoshi(bet, uma, 0, 0)) << +bet << ":" << +uma;
      }
    }
    std::string fastText, fullText;
    const int textMade = full.MakeHaraimodoshiText(2, fullText);
    EXPECT_EQ(fast.MakeHaraimodoshiText(99, fastText), textMade);
    if (textMade == 0) {
      std::string winText;
      full.MakeHaraimodoshiText(1, winText);
      EXPECT_EQ(fastText, "[払戻金]" + winText + fullText);
    }
  };
  const std::tuple<std::string, int, Date> seeks[] = {
      {"05", 2, Day(1)}, {"06", 1, Day(1)}, {"05", 1, Day(1)}, {"05", 3, Day(1)},  {"05", 4, Day(1)},
      {"06", 2, Day(1)}, {"05", 1, Day(2)}, {"05", 5, Day(1)}, {"5", 1, Day(1)},   {"05", 1, nextYear},
      {"05", 2, Day(3)}, {"45", 2, Day(1)}, {"05", 2, Day(1)},
  };
  for (const auto& [course, raceNo, day] : seeks) same(course, raceNo, day);
  EXPECT_EQ(fast.SeekHaraimodoshi("05", 3, Day(1)), -999);
  EXPECT_NE(LogText().find("払戻クラス - 払戻データ検索"), std::string::npos);
  // Written through the connection after the year was read.
  InsertRow(Day(1), "05", 4, 11, {{1, 1, "11", 670}, {2, 1, "11", 230}});
  same("05", 4, Day(1));
  dm_->conRace.Execute("UPDATE \"払戻\" SET \"単勝払戻払戻金1\" = 220 WHERE \"レース番号\" = 1 AND \"競馬場コード\" = '05'");
  same("05", 1, Day(1));
  EXPECT_EQ(fast.GetHaraimodoshi(1, 1, 0, 0), 220);
  dm_->CloseRaceConnection();
  EXPECT_EQ(fast.SeekHaraimodoshi("05", 1, Day(1)), -999);
  dm_->OpenRaceConnection();
  for (const auto& [course, raceNo, day] : seeks) same(course, raceNo, day);
}

// 複勝 has five places and ワイド seven: the last place of each is searched too.
TEST_F(HaitoTest, LastPlacesOfPlaceAndWide) {
  InsertRow(Day(1), "05", 2, 16,
            {{2, 1, "01", 110}, {2, 2, "02", 120}, {2, 3, "03", 130}, {2, 4, "04", 140}, {2, 5, "05", 150},
             {5, 1, "0102", 210}, {5, 2, "0103", 220}, {5, 3, "0104", 230}, {5, 4, "0105", 240},
             {5, 5, "0203", 250}, {5, 6, "0204", 260}, {5, 7, "0205", 270}});
  THaito haito;
  ASSERT_EQ(haito.SeekHaraimodoshi("05", 2, Day(1)), 0);
  EXPECT_EQ(haito.GetHaraimodoshi(2, 5, 0, 0), 150);
  EXPECT_EQ(haito.GetHaraimodoshi(5, 2, 4, 0), 260);
  EXPECT_EQ(haito.GetHaraimodoshi(5, 2, 5, 0), 270);
}

TEST_F(HaitoTest, EmptyPlaceEndsTheSearch) {
  // A payout of 0 marks the end, even when a later place holds a combination.
  InsertRow(Day(1), "05", 1, 8, {{2, 1, "01", 110}, {2, 2, "02", 120}, {2, 3, "03", 0}, {2, 4, "04", 400}});
  THaito haito;
  ASSERT_EQ(haito.SeekHaraimodoshi("05", 1, Day(1)), 0);
  EXPECT_EQ(haito.GetHaraimodoshi(2, 2, 0, 0), 120);
  EXPECT_EQ(haito.GetHaraimodoshi(2, 4, 0, 0), 0);
  std::string text;
  ASSERT_EQ(haito.MakeHaraimodoshiText(2, text), 0);
  EXPECT_EQ(text, "\r\n複勝 1 110円\r\n     2 120円");
}

// One lookup walks many races, as the simulation and the aggregation do: each seek answers with
// its own race's places alone, whatever the races before held, were asked or failed on.
TEST_F(HaitoTest, OneLookupWalksRaces) {
  InsertRow(Day(1), "05", 11, 16, kDeadHeatRace);
  InsertRow(Day(1), "05", 12, 9, {{1, 1, "03", 450}, {2, 1, "03", 120}, {2, 2, "09", 180}, {4, 1, "0309", 990}});
  InsertRow(Day(1), "05", 10, 12, {{1, 1, "04", 380}});
  dm_->conRace.Execute("UPDATE \"払戻\" SET \"単勝払戻払戻金1\" = '38O' WHERE \"レース番号\" = 10");
  const auto paidList = [](const THaito& h, std::uint8_t bet) {
    std::string out;
    for (const THaito::Paid& p : h.GetPaidList(bet)) {
      out += std::to_string(p.Numbers[0]) + "," + std::to_string(p.Numbers[1]) + "," + std::to_string(p.Numbers[2]) +
             "=" + std::to_string(p.Yen) + ";";
    }
    return out;
  };
  THaito haito;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(haito.SeekHaraimodoshi("05", 11, Day(1)), 0);
    EXPECT_EQ(paidList(haito, 2), "5,0,0=150;12,0,0=210;3,0,0=330;7,0,0=290;");
    EXPECT_EQ(haito.GetHaraimodoshi(8, 12, 5, 7), 123450);
    EXPECT_EQ(haito.GetHaraimodoshi(4, 5, 12, 0), 2350);
    // A payout that is no number fails the seek; no row is current after it.
    EXPECT_EQ(haito.SeekHaraimodoshi("05", 10, Day(1)), -999);
    EXPECT_EQ(haito.TryGetHaraimodoshi(2, 5, 0, 0), std::nullopt);
    EXPECT_THROW(haito.GetPaidList(2), std::runtime_error);
    ASSERT_EQ(haito.SeekHaraimodoshi("05", 12, Day(1)), 0);
    EXPECT_EQ(haito.GetShussoTosu(), 9);
    EXPECT_EQ(paidList(haito, 2), "3,0,0=120;9,0,0=180;");
    EXPECT_EQ(paidList(haito, 8), "");
    // {bet type, horses, yen}: this race's places pay, the first race's do not.
    const std::array<int, 5> asked[] = {{2, 3, 0, 0, 120}, {2, 12, 0, 0, 0}, {8, 12, 5, 7, 0}, {4, 3, 9, 0, 990},
                                        {4, 5, 12, 0, 0}};
    for (const auto& [bet, uma1, uma2, uma3, yen] : asked) {
      EXPECT_EQ(haito.GetHaraimodoshi(static_cast<std::uint8_t>(bet), static_cast<std::uint8_t>(uma1),
                                      static_cast<std::uint8_t>(uma2), static_cast<std::uint8_t>(uma3)),
                yen);
    }
    std::string text;
    ASSERT_EQ(haito.MakeHaraimodoshiText(99, text), 0);
    EXPECT_EQ(text, "[払戻金]\r\n単勝 3 450円\r\n複勝 3 120円\r\n     9 180円\r\n馬連 3-9 990円");
  }
  // Reading 単勝 and 複勝 alone from now on: the other bet types of the races read in full
  // before pay nothing.
  ASSERT_EQ(haito.SeekHaraimodoshi("05", 11, Day(1)), 0);
  EXPECT_EQ(haito.GetHaraimodoshi(8, 12, 5, 7), 123450);
  haito.ReadWinAndPlaceOnly();
  ASSERT_EQ(haito.SeekHaraimodoshi("05", 11, Day(1)), 0);
  EXPECT_EQ(haito.GetHaraimodoshi(2, 7, 0, 0), 290);
  EXPECT_EQ(haito.GetHaraimodoshi(8, 12, 5, 7), 0);
  EXPECT_EQ(paidList(haito, 5), "");
}

TEST_F(HaitoTest, MailTextPerBetType) {
  InsertRow(Day(1), "05", 11, 16, kDeadHeatRace);
  THaito haito;
  ASSERT_EQ(haito.SeekHaraimodoshi("05", 11, Day(1)), 0);
  const std::pair<int, std::string> cases[] = {
      {1, "\r\n単勝 5 1,230円"},
      {2, "\r\n複勝 5 150円\r\n     12 210円\r\n     3 330円\r\n     7 290円"},
      {3, "\r\n枠連 3-6 840円"},
      {4, "\r\n馬連 5-12 2,350円"},
      {5, "\r\nワイド 5-12 700円\r\n       3-5 480円\r\n       5-7 520円\r\n       3-12 1,100円"
          "\r\n       7-12 1,210円"},
      {6, "\r\n馬単 5>12 4,010円"},
      {7, "\r\n３連複 3-5-12 5,600円\r\n       5-7-12 6,120円"},
      {8, "\r\n３連単 5>12>3 20,550円\r\n       5>12>7 23,990円\r\n       12>5>3 31,000円"
          "\r\n       12>5>7 123,450円"},
      {0, ""},
      {9, ""},
      {98, ""},
  };
  std::string all = "[払戻金]";
  for (const auto& [bet, want] : cases) {
    SCOPED_TRACE(bet);
    std::string text = "old";
    EXPECT_EQ(haito.MakeHaraimodoshiText(static_cast<std::uint8_t>(bet), text), 0);
    EXPECT_EQ(text, want);
    all += want;
  }
  std::string text;
  ASSERT_EQ(haito.MakeHaraimodoshiText(99, text), 0);
  EXPECT_EQ(text, all);
}

TEST_F(HaitoTest, MissingRaceIsNotFound) {
  InsertRow(Day(1), "05", 1, 12, {{1, 1, "04", 380}});
  THaito haito;
  EXPECT_EQ(haito.GetShussoTosu(), 0);
  ASSERT_EQ(haito.SeekHaraimodoshi("05", 1, Day(1)), 0);
  // The same race number on another day, another course, another race: no row.
  const std::tuple<std::string, int, int> missing[] = {{"05", 1, 2}, {"06", 1, 1}, {"05", 2, 1}};
  for (const auto& [course, raceNo, day] : missing) {
    SCOPED_TRACE(course + "/" + std::to_string(raceNo) + "/" + std::to_string(day));
    EXPECT_EQ(haito.SeekHaraimodoshi(course, static_cast<std::uint8_t>(raceNo), Day(day)), -902);
    EXPECT_FALSE(haito.HasRow());
    EXPECT_EQ(haito.GetShussoTosu(), 12);  // the last race found
  }
  EXPECT_EQ(haito.KeibajoCode(), "05");
  EXPECT_EQ(haito.RaceNo(), 2);
  EXPECT_EQ(haito.KaisaiDate(), Day(1));
  // Nothing is logged for a race without payouts.
  EXPECT_EQ(LogText().find("エラー"), std::string::npos);
}

TEST_F(HaitoTest, FailureToldApartFromNoPay) {
  InsertRow(Day(1), "05", 1, 12, {{1, 1, "04", 380}});
  THaito haito;
  // Before any seek, and after a seek that found nothing, no row is current: the earlier
  // race's row is never read.
  EXPECT_EQ(haito.TryGetHaraimodoshi(1, 4, 0, 0), std::nullopt);
  ASSERT_EQ(haito.SeekHaraimodoshi("05", 1, Day(1)), 0);
  EXPECT_EQ(haito.TryGetHaraimodoshi(1, 4, 0, 0), 380);
  EXPECT_EQ(haito.TryGetHaraimodoshi(1, 5, 0, 0), 0);  // did not pay
  ASSERT_EQ(haito.SeekHaraimodoshi("05", 2, Day(1)), -902);
  EXPECT_EQ(haito.TryGetHaraimodoshi(1, 4, 0, 0), std::nullopt);
  EXPECT_EQ(haito.GetHaraimodoshi(1, 4, 0, 0), 0);
  std::string text = "old";
  EXPECT_EQ(haito.MakeHaraimodoshiText(99, text), -999);
  EXPECT_EQ(text, "");
  // A bet type outside 1 .. 8 is a failure too.
  ASSERT_EQ(haito.SeekHaraimodoshi("05", 1, Day(1)), 0);
  EXPECT_EQ(haito.TryGetHaraimodoshi(0, 4, 0, 0), std::nullopt);
  EXPECT_EQ(haito.TryGetHaraimodoshi(9, 4, 0, 0), std::nullopt);
  const std::string log = LogText();
  EXPECT_NE(log.find("払戻クラス - 払戻金取得"), std::string::npos);
  EXPECT_NE(log.find("払戻データが検索されていません"), std::string::npos);
  EXPECT_NE(log.find("式別が正しくありません"), std::string::npos);
}

TEST_F(HaitoTest, UnreadableTableFails) {
  dm_->conRace.Execute("DROP TABLE \"払戻\"");
  THaito haito;
  EXPECT_EQ(haito.SeekHaraimodoshi("05", 1, Day(1)), -999);
  EXPECT_EQ(haito.TryGetHaraimodoshi(1, 4, 0, 0), std::nullopt);
  EXPECT_NE(LogText().find("払戻クラス - 払戻データ検索"), std::string::npos);
}

TEST_F(HaitoTest, BadCombinationEmptiesText) {
  InsertRow(Day(1), "05", 1, 12, {{1, 1, "04", 380}, {4, 1, "04**", 1200}});
  std::vector<std::string> reported;
  SetHaitoReportHook([&](const std::string& line) { reported.push_back(line); });
  THaito haito;
  ASSERT_EQ(haito.SeekHaraimodoshi("05", 1, Day(1)), 0);
  std::string text = "old";
  EXPECT_EQ(haito.MakeHaraimodoshiText(99, text), -999);
  EXPECT_EQ(text, "");
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], "本文構成（払戻情報）処理時エラー（組番が数値ではありません（04**））");
  // The lookup itself passes over such a place.
  EXPECT_EQ(haito.TryGetHaraimodoshi(4, 4, 0, 0), 0);
  EXPECT_EQ(haito.MakeHaraimodoshiText(1, text), 0);
  EXPECT_EQ(text, "\r\n単勝 4 380円");
}

TEST_F(HaitoTest, TwoLookupsAliveAtOnce) {
  InsertRow(Day(1), "05", 1, 10, {{1, 1, "01", 210}});
  InsertRow(Day(1), "05", 2, 14, {{1, 1, "02", 990}});
  auto first = std::make_unique<THaito>();
  auto second = std::make_unique<THaito>();
  ASSERT_EQ(first->SeekHaraimodoshi("05", 1, Day(1)), 0);
  ASSERT_EQ(second->SeekHaraimodoshi("05", 2, Day(1)), 0);
  EXPECT_EQ(first->GetHaraimodoshi(1, 1, 0, 0), 210);
  EXPECT_EQ(second->GetHaraimodoshi(1, 2, 0, 0), 990);
  EXPECT_EQ(first->GetShussoTosu(), 10);
  EXPECT_EQ(second->GetShussoTosu(), 14);
  // Freeing one leaves the other able to seek and read.
  first.reset();
  ASSERT_EQ(second->SeekHaraimodoshi("05", 1, Day(1)), 0);
  EXPECT_EQ(second->GetHaraimodoshi(1, 1, 0, 0), 210);
  THaito third;
  ASSERT_EQ(third.SeekHaraimodoshi("05", 2, Day(1)), 0);
  ASSERT_EQ(second->SeekHaraimodoshi("05", 2, Day(1)), 0);
  EXPECT_EQ(third.GetHaraimodoshi(1, 2, 0, 0), 990);
}

TEST_F(HaitoTest, SurvivesReconnect) {
  InsertRow(Day(1), "05", 1, 10, {{1, 1, "01", 210}});
  THaito haito;
  ASSERT_EQ(haito.SeekHaraimodoshi("05", 1, Day(1)), 0);
  dm_->CloseRaceConnection();
  EXPECT_EQ(haito.SeekHaraimodoshi("05", 1, Day(1)), -999);
  dm_->OpenRaceConnection();
  ASSERT_EQ(haito.SeekHaraimodoshi("05", 1, Day(1)), 0);
  EXPECT_EQ(haito.GetHaraimodoshi(1, 1, 0, 0), 210);
}

TEST_F(HaitoTest, ReadsRowTheImportWrote) {
  tables_test::RecordLine r = tables_test::HRRecord('2', "20240601", 11, 230);
  r.Put(699, "010203").PutNumber(705, 9, 1234560);
  TJVTables store;
  ASSERT_EQ(store.OpenTables("HR"), 0);
  ASSERT_EQ(store.ReflectRecord(r), 0);
  ASSERT_EQ(store.CloseTables("HR", true), 0);
  THaito haito;
  ASSERT_EQ(haito.SeekHaraimodoshi("05", 11, Day(1)), 0);
  EXPECT_EQ(haito.GetShussoTosu(), 16);
  EXPECT_EQ(haito.GetHaraimodoshi(1, 7, 0, 0), 230);
  EXPECT_EQ(haito.GetHaraimodoshi(8, 1, 2, 3), 0);  // places 1 to 5 are empty: the search ends
  std::string text;
  ASSERT_EQ(haito.MakeHaraimodoshiText(1, text), 0);
  EXPECT_EQ(text, "\r\n単勝 7 230円");
}

}  // namespace
