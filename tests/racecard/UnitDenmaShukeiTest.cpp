// The statistics views and the horse extraction on the grid store: rows that fit the race, the
// rates and their red rules, the mean run count, Ban'ei by name and moisture, and the picks of
// places 1 to 3 with their decimal rounding.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/ClassConfig.h"
#include "race/ClassRace.h"
#include "tests/support/TempDir.h"
#include "racecard/UnitDenmaShukei.h"

namespace {

using platform::Grid;

_ShukeiKetto Row(std::string course, int track, int kyori, std::int64_t number, std::string name, int baba,
                 int c1, int c2, int c3, int runs, int tan = 0, int fuku = 0) {
  _ShukeiKetto k;
  k.CourseKey = std::move(course);
  k.TrackKey = track;
  k.KyoriKey = kyori;
  k.HanshokuNo = number;
  k.Name = std::move(name);
  k.BabaKey = baba;
  k.Chaku[0] = c1;
  k.Chaku[1] = c2;
  k.Chaku[2] = c3;
  k.Chakugai = runs - c1 - c2 - c3;
  k.RaceCount = runs;
  k.TanHaraimodoshi = tan;
  k.FukuHaraimodoshi = fuku;
  return k;
}

// 東京 芝 1600 m, good going; runners 1 and 2 by sire 100, runner 3 by sire 200.
std::unique_ptr<TRace> Race() {
  auto race = std::make_unique<TRace>();
  race->KeibajoCode = "05";
  race->TrackCode = 11;
  race->Kyori = 1600;
  race->BabaCode = 1;
  race->TorokuTosu = 4;
  const std::int64_t sires[] = {100, 100, 200, 300};
  for (int h = 1; h <= 4; ++h) {
    race->Member[static_cast<std::size_t>(h)].ChichiHanshoku = sires[h - 1];
    race->Member[static_cast<std::size_t>(h)].ChichiName = "父" + std::to_string(sires[h - 1]);
  }
  return race;
}

TEST(DenmaShukei, RowsOfTheRaceKey) {
  auto race = Race();
  Grid g(19, 5);
  const std::vector<_ShukeiKetto> rows = {
      Row("05", 11, 1600, 100, "", 5, 3, 2, 1, 20, 2500, 1800),
      Row("05", 11, 1800, 200, "", 5, 9, 9, 9, 30),   // another distance
      Row("05", 11, 1600, 200, "", 8, 9, 9, 9, 30),   // heavy going only
      Row("05", 11, 1600, 300, "", 5, 0, 0, 0, 0),    // no runs
  };
  EXPECT_EQ(FillShukeiKetto(g, rows, *race, 0, false, false), 3);
  // Row by row: keys, counts, rates and return rates as shown.
  const char* expected[][15] = {
      {"05", "11", "1600", "", "", "3", "2", "1", "14", "20", "15.0", "25.0", "30.0", "125.0", "90.0"},
      {"05", "11", "1600", "", "", "3", "2", "1", "14", "20", "15.0", "25.0", "30.0", "125.0", "90.0"},
      {"", "", "", "", "", "", "", "", "", "", "", "", "", "", ""},
      {"05", "11", "1600", "", "", "0", "0", "0", "0", "0", "", "", "", "", ""},
  };
  for (int r = 1; r <= 4; ++r)
    for (int c = 0; c <= 14; ++c) EXPECT_EQ(g.Cells(c, r), expected[r - 1][c]) << c << "," << r;
  // The sire counts twice in the mean; the row without runs counts in none.
  EXPECT_DOUBLE_EQ(race->KettoAvgRuns, 20.0);
}

TEST(DenmaShukei, MethodsCompareGroups) {
  // The distance classes come from the settings' defaults.
  TempDir dir;
  TConfig config(dir.path(), dir.path() / "user");
  Config = &config;
  struct Reset {
    ~Reset() { Config = nullptr; }
  } reset;
  auto race = Race();
  Grid g(19, 5);
  // Level 2: central group "71", turf 71, the distance class of 1600 m.
  const std::vector<_ShukeiKetto> rows = {Row("71", 71, 7200, 200, "", 5, 1, 0, 0, 10)};
  EXPECT_EQ(FillShukeiKetto(g, rows, *race, 0, false, false), 0);
  EXPECT_EQ(FillShukeiKetto(g, rows, *race, 2, false, false), 1);
  EXPECT_EQ(g.Cells(10, 3), "10.0");
}

TEST(DenmaShukei, BaneiByNameAndMoisture) {
  auto race = Race();
  race->KeibajoCode = "83";
  race->SuibunKubun = 2;
  Grid g(19, 5);
  const std::vector<_ShukeiKetto> rows = {
      Row("83", 0, 200, 0, "父200", 2, 1, 1, 1, 6),
      Row("83", 0, 200, 0, "父300", 3, 1, 1, 1, 6),   // another moisture
      Row("99", 99, 9, 0, "父100", 5, 2, 0, 0, 4),    // any moisture, keys not compared
  };
  EXPECT_EQ(FillShukeiKetto(g, rows, *race, 1, false, true), 3);
  EXPECT_EQ(g.Cells(9, 3), "6");
  EXPECT_EQ(g.Cells(9, 1), "4");
  EXPECT_EQ(g.Cells(9, 4), "");
}

TEST(DenmaShukei, RedRulesReadTheShownText) {
  Grid g(19, 2);
  struct Case {
    int col;
    const char* text;
    bool red;
  };
  const Case cases[] = {{10, "10.0", true}, {10, " 9.9", false}, {11, "20.0", true}, {11, "19.9", false},
                        {12, "30.0", true}, {12, "29.9", false}, {13, "100.0", true}, {13, "99.9", false},
                        {14, "100.0", true}, {14, "", false}};
  for (const Case& c : cases) {
    g.SetCells(c.col, 1, c.text);
    platform::GridCellStyle style;
    ShukeiKettoCellStyle(g, c.col, 1, style);
    EXPECT_EQ(style.font, c.red ? platform::GridRgb(255, 0, 0) : platform::kGridBlack) << c.col << c.text;
  }
  // A win rate of 9.96 % is shown "10.0" and so is red.
  auto race = Race();
  Grid f(19, 5);
  FillShukeiKetto(f, {Row("05", 11, 1600, 200, "", 5, 249, 0, 0, 2500)}, *race, 0, false, false);
  EXPECT_EQ(f.Cells(10, 3), "10.0");
  platform::GridCellStyle style;
  ShukeiKettoCellStyle(f, 10, 3, style);
  EXPECT_EQ(style.font, platform::GridRgb(255, 0, 0));
  // Places 1 .. 3 yellow, aqua, lime.
  f.SetCells(3, 1, "2");
  ShukeiKettoCellStyle(f, 3, 1, style);
  EXPECT_EQ(style.background, platform::GridRgb(0, 255, 255));
}

// Statistics rows of one runner: sire and dam-sire cells of runs and the five rates.
void SetStats(Grid& g, int row, const char* runs, const char* ritsu3, const char* tan = "") {
  g.SetCells(9, row, runs);
  g.SetCells(12, row, ritsu3);
  g.SetCells(13, row, tan);
}

TEST(DenmaShukei, ExtractionThresholds) {
  ChushutsuBoxes boxes{};
  Grid f(19, 2), mf(19, 2);
  SetStats(mf, 1, "50", "10.0");
  struct Case {
    const char* runs;
    const char* ritsu3;
    const char* threshold;  // 複勝率 of place 1 (sire side)
    const char* keisu;      // 平均× of place 1 (sire side)
    bool pick1;
  };
  const Case cases[] = {
      {"50", "30.0", "29.95", "", true},   // 29.95 counts as 30.0
      {"50", "30.0", "30.05", "", false},  // 30.1 is above
      {"50", "29.9", "29.95", "", false},
      {"37", "50.0", "", "100", false},    // the limit 37.22 becomes 37.2
      {"38", "50.0", "", "100", true},
      {"", "50.0", "", "", false},         // no statistics: never picked
  };
  for (const Case& c : cases) {
    SetStats(f, 1, c.runs, c.ritsu3);
    boxes[2] = c.threshold;   // edtUma1Ritsu3F
    boxes[4] = c.keisu;       // edtUma1RCountKeisuF
    const auto picks = ChushutsuPicks(f, mf, 1, boxes, 37.22, 50.0);
    EXPECT_EQ(picks[0], c.pick1) << c.runs << " " << c.threshold << " " << c.keisu;
  }
  // With all boxes empty every runner with both statistics is picked for every place.
  boxes = {};
  SetStats(f, 1, "5", " 0.0");
  EXPECT_EQ(ChushutsuPicks(f, mf, 1, boxes, 5, 50), (std::array<bool, 3>{true, true, true}));
  // Runs below the run-count box of place 2 (dam-sire side) clear place 2 only.
  boxes[14 + 7 + 3] = "60";  // edtUma2RCountMF
  EXPECT_EQ(ChushutsuPicks(f, mf, 1, boxes, 5, 50), (std::array<bool, 3>{true, false, true}));
}

TEST(DenmaShukei, ExtractionWritesTheBetTypeColumns) {
  auto race = Race();
  race->Member[4].Torikeshi = 1;
  Grid card(22, 5), f(19, 5), mf(19, 5);
  for (int r = 1; r <= 4; ++r) {
    for (int c : {3, 4, 5, 6}) card.AddCheckBox(c, r, false);
    SetStats(f, r, "10", "50.0");
    SetStats(mf, r, "10", "50.0");
  }
  card.SetCheckBoxState(5, 1, true);
  card.SetCheckBoxState(3, 4, true);
  SetStats(f, 2, "", "");
  ChushutsuBoxes boxes{};
  EXPECT_FALSE(UmaChushutsu(card, f, mf, *race, 3, boxes));
  EXPECT_FALSE(card.GetCheckBoxState(3, 1));
  EXPECT_TRUE(UmaChushutsu(card, f, mf, *race, 1, boxes));
  EXPECT_TRUE(card.GetCheckBoxState(3, 1));
  EXPECT_FALSE(card.GetCheckBoxState(4, 1));
  EXPECT_TRUE(card.GetCheckBoxState(5, 1));   // not a column of 単勝: left as it was
  EXPECT_FALSE(card.GetCheckBoxState(3, 2));  // no sire statistics
  EXPECT_TRUE(card.GetCheckBoxState(3, 4));   // scratched: left as it was
  EXPECT_TRUE(UmaChushutsu(card, f, mf, *race, 8, boxes));
  for (int c = 3; c <= 5; ++c) EXPECT_TRUE(card.GetCheckBoxState(c, 3)) << c;
}

}  // namespace
