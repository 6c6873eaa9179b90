// The run's prediction bets as the prediction-file writer reads them.

#include "autobet/ClassAutoHandleYoso.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(AutoHandleYoso, BetTableInTableOrder) {
  auto table = std::make_unique<TTohyoKaimeYoso>();
  table->AddKaime(4, 3, 7, 0, 500, 0);
  table->AddKaime(1, 9, 0, 0, 0, 0);
  table->AddKaime(8, 2, 1, 5, 100, 0);
  const std::vector<YosoKaime> kaime = YosoKaimeOf(*table);
  ASSERT_EQ(kaime.size(), 3u);
  EXPECT_EQ(TYosoXml::KaimeHorses(kaime[0]), "3+7");
  EXPECT_EQ(kaime[0].Kuchisu, 5);
  EXPECT_EQ(kaime[1].BakenShubetsu, 1);
  EXPECT_EQ(kaime[1].Kuchisu, 0);  // written with amount 0 by the writer
  EXPECT_EQ(TYosoXml::KaimeHorses(kaime[2]), "2+1+5");
  table->Clear();
  EXPECT_TRUE(YosoKaimeOf(*table).empty());
}

}  // namespace
