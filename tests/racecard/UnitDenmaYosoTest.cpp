// The race card's prediction inputs read from its views and navigator.

#include "racecard/UnitDenmaYoso.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "race/ClassRace.h"

namespace {

// Three runners: 1 with a sire of 30 runs and both outside indices, 2 scratched, 3 with a sire
// of 24 runs; empty cells read 0 and values are rounded to one decimal.
TEST(DenmaYoso, RunnersFromTheViews) {
  auto race = std::make_unique<TRace>(0, 0);
  race->TorokuTosu = 3;
  race->Member[2].Torikeshi = 1;
  race->Member[1].ChichiName = "父一";
  race->Member[1].KeitoName = "系統";
  platform::Grid stats(19, 4);
  platform::Grid gaibu(19, 4);
  const std::vector<std::vector<const char*>> rows{{"30", "33.35", "120.04", "88.86"}, {"40", "50", "90", "80"},
                                                   {"24", "60", "", "70"}};
  for (int h = 1; h <= 3; ++h) {
    const auto& r = rows[static_cast<std::size_t>(h - 1)];
    stats.SetCells(9, h, r[0]);
    stats.SetCells(12, h, r[1]);
    stats.SetCells(13, h, r[2]);
    stats.SetCells(14, h, r[3]);
  }
  gaibu.SetCells(2, 1, "51.26");
  gaibu.SetCells(5, 1, "7");
  const std::vector<YosoUma> uma = DenmaYosoUma(*race, stats, gaibu);
  ASSERT_EQ(uma.size(), 4u);
  EXPECT_TRUE(uma[1].Scored);
  EXPECT_EQ(uma[1].Runs, 30);
  EXPECT_DOUBLE_EQ(uma[1].FukuRitsu, 33.4);
  EXPECT_DOUBLE_EQ(uma[1].TanKaishu, 120.0);
  EXPECT_DOUBLE_EQ(uma[1].FukuKaishu, 88.9);
  EXPECT_DOUBLE_EQ(uma[1].Gaibu1, 51.3);
  EXPECT_DOUBLE_EQ(uma[1].Gaibu2, 7.0);
  EXPECT_EQ(uma[1].ChichiName, "父一");
  EXPECT_EQ(uma[1].KeitoName, "系統");
  EXPECT_FALSE(uma[2].Scored);  // scratched
  EXPECT_FALSE(uma[3].Scored);  // 24 runs
  EXPECT_DOUBLE_EQ(uma[3].TanKaishu, 0);
}

// The navigator's ticked rows: as many horses as the bet type has places, the stake in yen.
TEST(DenmaYoso, BetsFromTheNavigator) {
  platform::Grid navi(12, 5);
  const std::vector<std::vector<const char*>> rows{
      {"1", "5", "9", "9", "300"}, {"4", "2", "7", "9", "200"}, {"8", "3", "1", "12", "100"}, {"1", "6", "", "", "100"}};
  for (int r = 1; r <= 4; ++r) {
    const auto& v = rows[static_cast<std::size_t>(r - 1)];
    navi.SetCells(9, r, v[0]);
    navi.SetCells(6, r, v[1]);
    navi.SetCells(7, r, v[2]);
    navi.SetCells(8, r, v[3]);
    navi.SetCells(4, r, v[4]);
  }
  const std::vector<YosoKaime> kaime = DenmaYosoKaime(navi, 3);  // the fourth row is not ticked
  ASSERT_EQ(kaime.size(), 3u);
  EXPECT_EQ(TYosoXml::KaimeHorses(kaime[0]), "5");
  EXPECT_EQ(kaime[0].Kingaku, 300);
  EXPECT_EQ(TYosoXml::KaimeHorses(kaime[1]), "2+7");
  EXPECT_EQ(TYosoXml::KaimeHorses(kaime[2]), "3+1+12");
  EXPECT_EQ(kaime[2].Kingaku, 100);
}

}  // namespace
