#include "autobet/ClassAutoHandleKaime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/UnitGeneral.h"

namespace {

// A race of n entries, every bet type on sale, odds of every combination 10 x the sum of its
// numbers in tenths (01-02: 3.0) and hit rate 1 %.
std::unique_ptr<TRace> MakeRace(int n) {
  auto race = std::make_unique<TRace>(0, 0);
  race->TorokuTosu = static_cast<std::uint8_t>(n);
  race->Hatsubai.fill(1);
  for (int h = 1; h <= n; ++h) {
    race->Member[h].Wakuban = static_cast<std::uint8_t>(h <= 8 ? h : 8);
    race->OddsTansho(h) = {10 * h + 10, 10'000, h};
    race->OddsFukusho(h) = {10 + h, 10'000, h};
    for (int b = 1; b <= n; ++b) {
      if (b == h) continue;
      if (h < b) race->OddsUmaren(h, b) = race->OddsWide(h, b) = {10 * (h + b), 10'000, 0};
      race->OddsUmatan(h, b) = {10 * (h + b), 10'000, 0};
      for (int c = 1; c <= n; ++c) {
        if (c == h || c == b) continue;
        if (h < b && b < c) race->OddsSanrenpuku(h, b, c) = {10 * (h + b + c), 10'000, 0};
        race->OddsSanrentan(h, b, c) = {10 * (h + b + c), 10'000, 0};
      }
    }
  }
  for (int w1 = 1; w1 <= 8; ++w1)
    for (int w2 = w1; w2 <= 8; ++w2) race->OddsWakuren(w1, w2) = {10 * (w1 + w2), 10'000, 0};
  race->SetWakuInfo();
  return race;
}

class AutoKaimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    race_ = MakeRace(4);
    joken_.HaibunKingaku = "100";
    kaime_.ApplyKishuHenkoJogai(*race_, kishu_);
  }
  void Legs(std::vector<int> l1, std::vector<int> l2 = {}, std::vector<int> l3 = {}) {
    select_.UmaSelect1.fill(false);
    select_.UmaSelect2.fill(false);
    select_.UmaSelect3.fill(false);
    for (int h : l1) select_.UmaSelect1[h] = true;
    for (int h : l2) select_.UmaSelect2[h] = true;
    for (int h : l3) select_.UmaSelect3[h] = true;
  }
  std::int32_t Compose(std::uint8_t kakeshiki) {
    tohyo_.Clear();
    return kaime_.ComposeKaime(kakeshiki, joken_, *race_, select_, tohyo_);
  }
  std::vector<std::string> Bets() const {
    std::vector<std::string> bets;
    for (int i = 0; i < tohyo_.KaimeCount; ++i) {
      const auto& k = tohyo_.Kaime[i];
      bets.push_back(FormatKaime(k.BakenShubetsu, k.Uma1, k.Uma2, k.Uma3) + ":" + std::to_string(k.Kingaku));
    }
    return bets;
  }
  std::vector<std::string> Marked() const {
    std::vector<std::string> lines;
    for (const auto& line : log_.Lines)
      if (line.Text.ends_with(" ○")) lines.push_back(line.Text);
    return lines;
  }

  std::unique_ptr<TRace> race_;
  TAutoHandleJoken joken_;
  TAutoHandleLog log_;
  TAutoHandleSelect select_{log_};
  TAutoHandleKaime kaime_{log_};
  TKishuCodes kishu_{};
  TTohyoKaime tohyo_;
};

TEST_F(AutoKaimeTest, QuinellaLegsAndOddsTable) {
  Legs({3}, {3});
  EXPECT_EQ(Compose(4), kKaimeNothing);  // a horse never pairs with itself
  log_.Clear();
  Legs({1, 2}, {1, 2});
  EXPECT_EQ(Compose(4), kKaimeOk);
  EXPECT_EQ(Bets(), std::vector<std::string>{"01-02:100"});
  // The whole table is logged, indented, the candidate marked.
  std::vector<std::string> texts;
  for (const auto& line : log_.Lines) texts.push_back(line.Text);
  EXPECT_EQ(texts, (std::vector<std::string>{"--------------------", "買い目      オッズ", "--------------------",
                                             "01-02          3.0 ○", "01-03          4.0", "01-04          5.0",
                                             "02-03          5.0", "02-04          6.0", "03-04          7.0",
                                             "--------------------"}));
  EXPECT_TRUE(log_.Lines[3].Indent);
  EXPECT_FALSE(log_.Lines[3].Time);
}

TEST_F(AutoKaimeTest, EveryComposerWantsWhatItsLegsAsk) {
  struct Case {
    std::uint8_t kakeshiki;
    std::vector<int> l1, l2, l3;
    std::vector<std::string> bets;
  };
  const Case cases[] = {
      {1, {2, 4}, {}, {}, {"02:100", "04:100"}},
      {2, {3}, {}, {}, {"03:100"}},
      {5, {4}, {1, 2}, {}, {"01-04:100", "02-04:100"}},
      {6, {4}, {1, 2}, {}, {"04>01:100", "04>02:100"}},
      {7, {1}, {1, 2}, {3}, {"01-02-03:100"}},
      {8, {1}, {1, 2}, {3, 4}, {"01>02>03:100", "01>02>04:100"}},
      {3, {}, {}, {}, {"01-02:100", "01-03:100", "01-04:100", "02-03:100", "02-04:100", "03-04:100"}},
  };
  for (const Case& c : cases) {
    Legs(c.l1, c.l2, c.l3);
    EXPECT_EQ(Compose(c.kakeshiki), kKaimeOk) << int(c.kakeshiki);
    EXPECT_EQ(Bets(), c.bets) << int(c.kakeshiki);
  }
}

TEST_F(AutoKaimeTest, OddsZeroAndScratchedHorsesAreRefused) {
  race_->OddsUmaren(1, 2).Odds = 0;
  race_->OddsUmatan(1, 2).Odds = race_->OddsUmatan(2, 1).Odds = 0;
  Legs({1, 2, 3}, {1, 2, 3});
  race_->Member[3].Torikeshi = 1;
  EXPECT_EQ(Compose(4), kKaimeNothing);
  // The prediction output of a race without live odds skips the band for 馬連.
  kaime_.OperatorMode = kaime_.OutputYoso = true;
  EXPECT_EQ(Compose(4), kKaimeOk);
  EXPECT_EQ(Bets(), std::vector<std::string>{"01-02:100"});
  EXPECT_EQ(Compose(6), kKaimeNothing);  // 馬単 always tests the band
}

TEST_F(AutoKaimeTest, StakeRounding) {
  joken_.HaibunKingaku = "1050";
  Legs({1});
  for (const auto& [kubun, stake] : {std::pair{0, 1100}, {1, 1000}, {2, 1100}, {7, 1100}}) {
    kaime_.HaibunTekichuRitsuKubun = static_cast<std::uint8_t>(kubun);
    EXPECT_EQ(Compose(1), kKaimeOk);
    EXPECT_EQ(Bets(), std::vector<std::string>{"01:" + std::to_string(stake)}) << kubun;
  }
  joken_.HaibunKingaku = "1049";
  kaime_.HaibunTekichuRitsuKubun = 2;
  EXPECT_EQ(Compose(1), kKaimeOk);
  EXPECT_EQ(Bets(), std::vector<std::string>{"01:1000"});
  // An amount that is no number buys nothing, never a bet of 0 yen.
  joken_.HaibunKingaku = "1,050";
  EXPECT_EQ(Compose(1), kKaimeFailure);
  EXPECT_EQ(tohyo_.KaimeCount, 0);
}

TEST_F(AutoKaimeTest, UpperAmount) {
  joken_.HaibunKingaku = "1700";
  Legs({1, 2, 3});  // 3 x 1,700 = 5,100
  for (const auto& [cap, result] : {std::pair{"5000", kKaimeNothing}, {"5100", kKaimeOk}, {"", kKaimeOk}, {"50", kKaimeOk}}) {
    joken_.JogenKingaku = cap;
    EXPECT_EQ(Compose(1), result) << cap;
    EXPECT_EQ(tohyo_.TotalKingaku, result == kKaimeOk ? 5100 : 0) << cap;
  }
}

TEST_F(AutoKaimeTest, EqualPayoutSplitsTheTotal) {
  joken_.HaibunHaraimodoshi = 1;
  joken_.HaibunKingaku = "1000";
  Legs({1, 3});  // odds 2.0 and 4.0
  EXPECT_EQ(Compose(1), kKaimeOk);
  EXPECT_EQ(tohyo_.TotalKingaku, 1000);
  EXPECT_EQ(Bets(), (std::vector<std::string>{"01:700", "03:300"}));
  joken_.HaibunKingaku = "100";  // below 100 yen a bet
  EXPECT_EQ(Compose(1), kKaimeError);
}

TEST_F(AutoKaimeTest, FullBetTableStopsTheComposition) {
  Legs({1, 2});
  tohyo_.Clear();
  for (int i = 0; i < TTohyoKaime::kMaxKaime - 1; ++i) ASSERT_EQ(tohyo_.AddKaime(1, 9, 0, 0, 100, 0), 0);
  EXPECT_EQ(kaime_.ComposeKaime(1, joken_, *race_, select_, tohyo_), kKaimeFull);
  EXPECT_EQ(tohyo_.KaimeCount, TTohyoKaime::kMaxKaime);
}

TEST_F(AutoKaimeTest, JockeyChangeAndSameBracketPairs) {
  race_ = MakeRace(6);
  race_->Member[5].Wakuban = 3;  // bracket 3: horses 3 and 5
  race_->Member[6].Wakuban = 4;
  race_->SetWakuInfo();
  for (int h = 1; h <= 6; ++h) race_->Member[h].KishuCode = kishu_[h] = 100 + h;
  kaime_.KishuHenkoJogai = true;
  kaime_.ApplyKishuHenkoJogai(*race_, kishu_);
  EXPECT_EQ(log_.Lines.back().Text, "騎手変更により馬券対象外となる馬番 = なし");
  Legs({});
  ASSERT_EQ(Compose(3), kKaimeOk);
  EXPECT_EQ(Marked().size(), 8u);  // 1-2 .. 3-4, 3-3 and 4-4
  const std::vector<std::string> all = Bets();
  EXPECT_NE(std::find(all.begin(), all.end(), "03-03:100"), all.end());

  race_->Member[5].KishuCode = 999;
  race_->Member[2].KishuCode = 998;
  kaime_.ApplyKishuHenkoJogai(*race_, kishu_);
  EXPECT_EQ(log_.Lines.back().Text, "騎手変更により馬券対象外となる馬番 = 02,05");
  EXPECT_TRUE(log_.Lines.back().Time);
  ASSERT_EQ(Compose(3), kKaimeOk);
  const std::vector<std::string> bets = Bets();
  EXPECT_EQ(std::find(bets.begin(), bets.end(), "03-03:100"), bets.end());
  EXPECT_EQ(std::find(bets.begin(), bets.end(), "01-02:100"), bets.end());
  Legs({1, 5});
  EXPECT_EQ(Compose(1), kKaimeOk);
  EXPECT_EQ(Bets(), std::vector<std::string>{"01:100"});
}

TEST_F(AutoKaimeTest, HorsesAbove18AreRefusedNotAnError) {
  race_ = MakeRace(20);
  kaime_.ApplyKishuHenkoJogai(*race_, kishu_);
  Legs({1}, {2, 19, 20});
  EXPECT_EQ(Compose(4), kKaimeOk);
  EXPECT_EQ(Bets(), std::vector<std::string>{"01-02:100"});
}

TEST_F(AutoKaimeTest, BadBetTypeAndTooManyPredictions) {
  EXPECT_EQ(Compose(9), kKaimeError);
  race_ = MakeRace(9);
  kaime_.ApplyKishuHenkoJogai(*race_, kishu_);
  Legs({1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9});  // 36 pairs
  EXPECT_EQ(Compose(5), kKaimeOk);
  kaime_.OutputYoso = true;
  EXPECT_EQ(Compose(5), kKaimeError);
  EXPECT_EQ(log_.Lines.back().Text, "馬連かワイドの件数が30件を超えています。おかしくないですか？");
}

TEST_F(AutoKaimeTest, OperatorPredictionTakesTheFirstWinPick) {
  kaime_.OperatorMode = kaime_.OutputYoso = kaime_.PreCheck = true;
  joken_.Odds1 = "50";  // no odds of the race in the band
  Legs({2, 3});
  EXPECT_EQ(Compose(1), kKaimeOk);
  EXPECT_EQ(Bets(), std::vector<std::string>{"02:100"});
  EXPECT_EQ(Marked(), std::vector<std::string>{"    02         3.0 ○"});
}

TEST(TohyoKaimeYoso, UnitsTotalsAndFull) {
  auto yoso = std::make_unique<TTohyoKaimeYoso>();
  EXPECT_EQ(yoso->AddKaime(4, 1, 2, 0, 250, 1.5), 0);
  EXPECT_EQ(yoso->Kaime[0].Kuchisu, 2);
  EXPECT_EQ(yoso->Kaime[0].Kingaku, 250);
  EXPECT_EQ(yoso->TotalKingaku, 250);
  EXPECT_DOUBLE_EQ(yoso->TotalTekichuRitsu, 1.5);
  for (int i = 1; i < TTohyoKaimeYoso::kMaxKaime; ++i) ASSERT_EQ(yoso->AddKaime(1, 1, 0, 0, 100, 0), 0);
  EXPECT_EQ(yoso->AddKaime(1, 1, 0, 0, 100, 0), kKaimeFull);
  yoso->Clear();
  EXPECT_EQ(yoso->KaimeCount, 0);
  EXPECT_EQ(yoso->TotalKingaku, 0);
  EXPECT_EQ(yoso->Kaime[0].Uma1, 0);
}

}  // namespace
