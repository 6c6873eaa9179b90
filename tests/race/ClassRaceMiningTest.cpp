// Mining loads from the day files, the past index, the race title, the last race of the day,
// the point price and the byte-width text rules.

#include <gtest/gtest.h>

#include <fstream>

#include "core/ClassConfigMakeSisu.h"
#include "core/UnitGeneral.h"
#include "race/ClassRace.h"
#include "race/UnitRaceQuery.h"
#include "tests/race/RaceLoadTestSupport.h"

namespace {

namespace fs = std::filesystem;
using race_test::Ymd;

class RaceMining : public race_test::RaceDbFixture {
 protected:
  // A mining line of `length` characters for race `number` at course 05; items given by
  // position (1-based).
  static std::string Line(std::size_t length, int number, const std::vector<std::pair<std::size_t, std::string>>& items) {
    std::string line(length, ' ');
    line.replace(0, 3, "DM2");
    line.replace(19, 2, "05");
    line.replace(25, 2, number < 10 ? "0" + std::to_string(number) : std::to_string(number));
    for (const auto& [at, text] : items) line.replace(at - 1, text.size(), text);
    return line;
  }
  void WriteDay(const char* kind, const std::vector<std::string>& lines) {
    const fs::path dir = fs::path(Config->DatabaseDir) / "JRA" / kind / "2024";
    fs::create_directories(dir);
    std::ofstream out(dir / "0601.DAT", std::ios::binary);
    for (const std::string& l : lines) out << l << "\r\n";
  }
  void Runners(int entries) {
    race_->TorokuTosu = static_cast<std::uint8_t>(entries);
  }
};

TEST_F(RaceMining, TimeType) {
  Key("05", 2);
  EXPECT_EQ(race_->LoadMiningTime(), kRaceNotFound);
  Runners(3);
  WriteDay("DM", {Line(301, 1, {{34, "13456"}}),
                  Line(301, 2, {{34, "13456"}, {39, "0012"}, {43, "0034"}, {49, "13501"}})});
  ASSERT_EQ(race_->LoadMiningTime(), kRaceOk);
  EXPECT_EQ(race_->DmLoaded, 1);
  EXPECT_EQ(race_->DmDataKubun, "2");
  EXPECT_EQ(race_->Member[1].DmTime, "13456");
  EXPECT_EQ(race_->Member[1].DmGosaPlus, "0012");
  EXPECT_EQ(race_->Member[1].DmGosaMinus, "0034");
  EXPECT_DOUBLE_EQ(race_->Member[1].DmTimeValue, MiningTimeToSeconds("13456"));
  EXPECT_EQ(race_->Member[2].DmTime, "13501");
  EXPECT_EQ(race_->Member[3].DmTime, "");
  EXPECT_DOUBLE_EQ(race_->Member[3].DmTimeValue, 0);
  EXPECT_EQ(race_->Member[3].DmDataKubun, "2");
  // The faster predicted time ranks first.
  EXPECT_GT(race_->Member[1].DmRank, 0);
  EXPECT_LT(race_->Member[1].DmRank, race_->Member[2].DmRank);

  Key("05", 3);
  Runners(3);
  ASSERT_EQ(race_->LoadMiningTime(), kRaceOk);
  EXPECT_EQ(race_->DmLoaded, 0);
  EXPECT_EQ(race_->Member[1].DmTime, "");
}

TEST_F(RaceMining, MatchType) {
  Key("05", 1);
  Runners(2);
  WriteDay("TM", {Line(139, 1, {{34, "0853"}, {40, "    "}})});
  ASSERT_EQ(race_->LoadMiningTaisen(), kRaceOk);
  EXPECT_DOUBLE_EQ(race_->Member[1].TmValue, 85.3);
  EXPECT_DOUBLE_EQ(race_->Member[2].TmValue, 0);
  EXPECT_EQ(race_->Member[1].TmText, "2");
  EXPECT_EQ(race_->TmLoaded, 1);
  EXPECT_EQ(race_->Member[1].TmRank, 1);
}

// A day file rewritten between two loads, its size kept, is read anew; one that no longer
// converts fails the load and leaves no lines.
TEST_F(RaceMining, ChangedDayFileIsReadAgain) {
  Key("05", 1);
  Runners(1);
  WriteDay("TM", {Line(139, 1, {{34, "0853"}}), Line(139, 2, {})});
  ASSERT_EQ(race_->LoadMiningTaisen(), kRaceOk);
  EXPECT_DOUBLE_EQ(race_->Member[1].TmValue, 85.3);
  WriteDay("TM", {Line(139, 1, {{34, "0912"}}), Line(139, 2, {})});
  ASSERT_EQ(race_->LoadMiningTaisen(), kRaceOk);
  EXPECT_DOUBLE_EQ(race_->Member[1].TmValue, 91.2);
  EXPECT_EQ(race_->SisuLines.size(), 2u);
  WriteDay("TM", {Line(139, 1, {{34, "0912"}}), Line(139, 2, {{100, "\x81 "}})});
  EXPECT_EQ(race_->LoadMiningTaisen(), kRaceFailure);
  EXPECT_TRUE(race_->SisuLines.empty());
  EXPECT_NE(LogText().find("RaceClass - マイニング対戦型のロード"), std::string::npos);
}

// A run that keeps its data reads a day's mining files once for the day's races: the day file
// missing at the first race stays missing for the day, and the time and match types are kept
// apart; the next day is looked at afresh.
TEST_F(RaceMining, KeptRunDataReadsADayFileOnceADay) {
  race_->KeepRunData(true);
  Key("05", 1);
  Runners(1);
  EXPECT_EQ(race_->LoadMiningTaisen(), kRaceNotFound);
  WriteDay("TM", {Line(139, 1, {{34, "0853"}}), Line(139, 2, {{34, "0400"}})});
  WriteDay("DM", {Line(301, 1, {{34, "13456"}})});
  EXPECT_EQ(race_->LoadMiningTaisen(), kRaceNotFound);
  ASSERT_EQ(race_->LoadMiningTime(), kRaceOk);
  EXPECT_EQ(race_->Member[1].DmTime, "13456");

  Key("05", 2, Ymd(2024, 6, 2));
  Runners(1);
  EXPECT_EQ(race_->LoadMiningTaisen(), kRaceNotFound);  // no file of 2 June
  Key("05", 2);
  Runners(1);
  ASSERT_EQ(race_->LoadMiningTaisen(), kRaceOk);
  EXPECT_DOUBLE_EQ(race_->Member[1].TmValue, 40.0);
  WriteDay("TM", {Line(139, 1, {{34, "0912"}})});
  Key("05", 1);
  Runners(1);
  ASSERT_EQ(race_->LoadMiningTaisen(), kRaceOk);
  EXPECT_DOUBLE_EQ(race_->Member[1].TmValue, 85.3);
}

TEST_F(RaceMining, MoreThan18EntriesFails) {
  Key("05", 1);
  Runners(19);
  WriteDay("DM", {Line(301, 1, {{34, "13456"}})});
  EXPECT_EQ(race_->LoadMiningTime(), kRaceFailure);
  const std::string log = LogText();
  EXPECT_NE(log.find("RaceClass - マイニングタイム型のロード"), std::string::npos);
  EXPECT_NE(log.find("開催日 = 2024/06/01\r\n競馬場 = 05\r\nレース番号 = 1"), std::string::npos);
}

TEST_F(RaceMining, PastIndex) {
  TConfigMakeSisu ms(tmp_.path());
  ConfigMakeSisu = &ms;
  race_->TorokuTosu = 2;
  for (_MemberInfo* m : {&race_->Member[1], &race_->Member[2]}) m->Kako.assign(5, _SeisekiCell{});
  const char* values[] = {"60", "50", "40", "", "90"};  // the empty cell ends the walk
  for (std::size_t k = 0; k < 5; ++k) race_->Member[1].Kako[k].SisuText = values[k];
  const char* marked[] = {"70", "30", "abc", "20", ""};
  for (std::size_t k = 0; k < 5; ++k) race_->Member[2].Kako[k].SisuText = marked[k];
  race_->Member[2].Kako[0].IjoShort = "除";
  race_->Member[1].KakoSisuRatioMax = race_->Member[2].KakoSisuRatioMax = -1000;
  race_->CalcKettoSisu();
  EXPECT_DOUBLE_EQ(race_->Member[1].KakoSisuRatioMax, 60);
  EXPECT_DOUBLE_EQ(race_->Member[1].KakoSisuRatioAvg, 50.0);
  EXPECT_DOUBLE_EQ(race_->Member[1].KettoSisuBase, 52);
  EXPECT_DOUBLE_EQ(race_->Member[1].KettoSisuWork, 52);
  EXPECT_DOUBLE_EQ(race_->Member[2].KakoSisuRatioMax, 30);
  EXPECT_DOUBLE_EQ(race_->Member[2].KakoSisuRatioAvg, 25.0);
  race_->StoreSisuValue(1);
  EXPECT_DOUBLE_EQ(race_->Member[1].SisuValue[1], 52);
  EXPECT_EQ(race_->SisuLoaded[1], 1);
  EXPECT_EQ(race_->SisuLoaded[0], 0);
  race_->StoreSisuValue(7);  // no such item: nothing happens
  ConfigMakeSisu = nullptr;
}

TEST_F(RaceMining, LocalTitle) {
  race_->KeibajoCode = "44";
  race_->KyosoName = "東京ダービー";
  race_->GradeName = "　";
  race_->ShubetsuName = "サラ系３歳";
  race_->JokenMeisho = "３歳　　選定馬";
  race_->JuryoName = "定量";
  std::string title;
  race_->MakeRaceTitle(title);
  EXPECT_EQ(title, "東京ダービー サラ系３歳 選定馬　定量");
  race_->JokenMeisho = "Ｃ１　一";
  race_->MakeRaceTitle(title);
  EXPECT_EQ(title, "東京ダービー サラ系３歳 Ｃ１一　定量");
}

TEST_F(RaceMining, LastRaceAndPointPrice) {
  for (int r = 1; r <= 11; ++r) AddRace("44", r, 8);
  for (int r = 1; r <= 12; ++r) AddRace("05", r, 8);
  struct Case {
    const char* course;
    int race;
    int trackCode;
    const char* hasso;
    int option;
    const char* price;
  } const cases[] = {
      {"44", 10, 24, "1650", 0, "350"}, {"44", 10, 24, "1650", 1, "400"}, {"44", 11, 24, "1500", 0, "300"},
      {"05", 12, 11, "1640", 0, "150"}, {"05", 11, 11, "1640", 0, "100"},
      // Local racing: a post time of exactly 1640 adds 50, a minute earlier does not.
      {"44", 11, 24, "1640", 0, "350"}, {"44", 11, 24, "1639", 0, "300"},
      // Without races of the course that day the race counts as the last one.
      {"01", 1, 24, "1000", 0, "150"},  {"04", 1, 11, "1000", 1, "300"}, {"99", 1, 11, "1000", 0, "150"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.course) + " " + std::to_string(c.race));
    Key(c.course, c.race);
    race_->TrackType = static_cast<std::uint8_t>(TrackCodeToTrackType(static_cast<std::uint8_t>(c.trackCode)));
    race_->HassoJikoku = c.hasso;
    std::string price;
    race_->GetPointKakaku(static_cast<std::uint8_t>(c.option), price);
    EXPECT_EQ(price, c.price);
  }
  Key("06", 5);
  EXPECT_EQ(race_->GetLastRaceNo(), 5);  // no race that day: the race's own number
}

TEST(RaceText, CutSjisBytes) {
  struct Case {
    const char* text;
    std::size_t bytes;
    const char* cut;
  } const cases[] = {
      {"ルメール", 8, "ルメール"}, {"ルメール", 6, "ルメー"}, {"ルメール", 7, "ルメー"}, {"Ｍデムーロ", 8, "Ｍデムー"},
      {"M.デムーロ", 8, "M.デムー"}, {"M.デムーロ", 7, "M.デム"}, {"ｱｲｳｴｵｶｷｸ", 6, "ｱｲｳｴｵｶ"}, {"", 4, ""},
      {"12.3", 4, "12.3"},         {"123.4", 4, "123."},
  };
  for (const Case& c : cases) EXPECT_EQ(CutSjisBytes(c.text, c.bytes), c.cut) << c.text << " " << c.bytes;
}

// printf's "%-6.6s" and "%9.9s" in Shift-JIS bytes, a character across the end left out whole.
TEST(RaceText, PadSjisBytes) {
  EXPECT_EQ(PadSjisBytes("馬連", 6), "馬連  ");
  EXPECT_EQ(PadSjisBytes("３連複", 6), "３連複");
  EXPECT_EQ(PadSjisBytes("３連複", 5), "３連 ");
  EXPECT_EQ(PadSjisBytes("300円", 9, true), "    300円");
  EXPECT_EQ(PadSjisBytes("ｱｲｳ", 4, true), " ｱｲｳ");
  EXPECT_EQ(PadSjisBytes("1-2-3,4,5,6", 8), "1-2-3,4,");
  EXPECT_EQ(PadSjisBytes("", 3), "   ");
}

TEST(RaceText, Numbers) {
  struct Case {
    const char* text;
    std::int32_t hex;
    std::int32_t dec;
  } const cases[] = {{"3F2", 1010, 0}, {"15", 21, 15}, {"", 0, 0}, {"G1", 0, 0}, {"7FFFFFFF", 2147483647, 0},
                     {"80000000", 0, 80000000}, {" 12 ", 0, 12}, {"-5", 0, -5}};
  for (const Case& c : cases) {
    EXPECT_EQ(HexTextOr0(c.text), c.hex) << c.text;
    EXPECT_EQ(DecimalTextOr0(c.text), c.dec) << c.text;
  }
}

TEST(RaceText, PointGrades) {
  // Racecourse, turf, dirt, jumps, as the price table gives them.
  struct Case {
    int course;
    char turf, dirt, jump;
  } const cases[] = {{1, 'A', 'D', 'D'}, {2, 'A', 'B', 'D'}, {3, 'A', 'B', 'D'}, {4, 'B', 'C', 'D'}, {5, 'D', 'C', 'D'},
                     {6, 'D', 'C', 'D'}, {7, 'B', 'D', 'D'}, {8, 'D', 'D', 'D'}, {9, 'C', 'D', 'D'}, {10, 'D', 'C', 'D'}};
  for (const Case& c : cases) {
    EXPECT_EQ(PointKakakuGrade(c.course, 1), c.turf) << c.course;
    EXPECT_EQ(PointKakakuGrade(c.course, 2), c.dirt) << c.course;
    EXPECT_EQ(PointKakakuGrade(c.course, 3), c.jump) << c.course;
  }
  const std::pair<int, char> local[] = {{30, 'D'}, {35, 'D'}, {36, 'B'}, {42, 'A'}, {43, 'B'}, {44, 'A'}, {45, 'A'},
                                        {46, 'D'}, {47, 'A'}, {48, 'D'}, {50, 'B'}, {54, 'D'}, {55, 'D'}, {83, 0}};
  for (const auto& [course, grade] : local) EXPECT_EQ(PointKakakuGrade(course, 1), grade) << course;
  const std::pair<char, int> prices[] = {{'A', 250}, {'B', 200}, {'C', 150}, {'D', 100}, {0, 100}};
  for (const auto& [grade, price] : prices) EXPECT_EQ(PointKakakuOfGrade(grade), price);
}

}  // namespace
