// The rules of the automatic run that decide what is bought or when the run stops, one table
// each with rows on both sides of every boundary: the jockey-change exclusion in every bet
// type, the upper amount of a condition, the sex boxes of the runner legs, the pre-check's
// prediction deadline, the Rakuten login check, the interval of the hit pass and the stop mail.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "autobet/ClassAutoHandleJoken.h"
#include "autobet/ClassAutoHandleKaime.h"
#include "autobet/ClassAutoHandleLog.h"
#include "autobet/ClassAutoHandleRun.h"
#include "autobet/ClassAutoHandleSelect.h"
#include "autobet/UnitAutoHandleJokenList.h"
#include "core/UnitGeneral.h"
#include "platform/Clock.h"
#include "race/ClassRace.h"
#include "tests/autobet/JokenLineSupport.h"

namespace {

// Four runners, horse h in bracket h, every bet type on sale at odds 10.0 and hit rate 1 %.
std::unique_ptr<TRace> FourRunners() {
  auto race = std::make_unique<TRace>(0, 0);
  race->TorokuTosu = 4;
  race->Hatsubai.fill(1);
  const _OddsCell cell{100, 10'000, 0};
  for (int a = 1; a <= 4; ++a) {
    race->Member[a].Wakuban = static_cast<std::uint8_t>(a);
    race->Member[a].KishuCode = 100 + a;
    race->OddsTansho(a) = race->OddsFukusho(a) = {100, 10'000, a};
    for (int b = 1; b <= 4; ++b) {
      if (b == a) continue;
      if (a < b) race->OddsUmaren(a, b) = race->OddsWide(a, b) = race->OddsWakuren(a, b) = cell;
      race->OddsUmatan(a, b) = cell;
      for (int c = 1; c <= 4; ++c) {
        if (c == a || c == b) continue;
        if (a < b && b < c) race->OddsSanrenpuku(a, b, c) = cell;
        race->OddsSanrentan(a, b, c) = cell;
      }
    }
  }
  race->SetWakuInfo();
  return race;
}

class KaimeRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    race_ = FourRunners();
    joken_.HaibunKingaku = "100";
    for (int h = 1; h <= 4; ++h) kishu_[h] = 100 + h;
  }
  void AllLegs(std::vector<int> horses) {
    for (TUmaSelect* leg : {&select_.UmaSelect1, &select_.UmaSelect2, &select_.UmaSelect3}) {
      leg->fill(false);
      for (int h : horses) (*leg)[h] = true;
    }
  }
  std::int32_t Compose(std::uint8_t kakeshiki) {
    tohyo_.Clear();
    kaime_.ApplyKishuHenkoJogai(*race_, kishu_);
    return kaime_.ComposeKaime(kakeshiki, joken_, *race_, select_, tohyo_);
  }
  bool Bought(int horse) const {
    for (int i = 0; i < tohyo_.KaimeCount; ++i) {
      const auto& k = tohyo_.Kaime[i];
      if (k.Uma1 == horse || k.Uma2 == horse || k.Uma3 == horse) return true;
    }
    return false;
  }

  std::unique_ptr<TRace> race_;
  TAutoHandleJoken joken_;
  TAutoHandleLog log_;
  TAutoHandleSelect select_{log_};
  TAutoHandleKaime kaime_{log_};
  TKishuCodes kishu_{};
  TTohyoKaime tohyo_;
};

// Horse 2 (alone in bracket 2) is wanted in every leg; the other horses still make bets.
TEST_F(KaimeRulesTest, AChangedJockeyTakesTheHorseOutOfEveryBetType) {
  struct Row {
    bool exclusion;  // the setting
    bool changed;    // horse 2's jockey differs from the one recorded at the start
    bool bought;     // horse 2 is in a bet
  };
  const Row rows[] = {{true, true, false}, {true, false, true}, {false, true, true}, {false, false, true}};
  AllLegs({1, 2, 3, 4});
  for (std::uint8_t kakeshiki = 1; kakeshiki <= 8; ++kakeshiki) {
    for (const Row& r : rows) {
      SCOPED_TRACE(::testing::Message() << "bet type " << int(kakeshiki) << ", exclusion " << r.exclusion
                                        << ", changed " << r.changed);
      kaime_.KishuHenkoJogai = r.exclusion;
      race_->Member[2].KishuCode = r.changed ? 999 : 102;
      ASSERT_EQ(Compose(kakeshiki), kKaimeOk);
      EXPECT_EQ(Bought(2), r.bought);
      EXPECT_TRUE(Bought(1) && Bought(3)) << "the others still bought";
    }
  }
}

// The cap applies from 100 yen: below, the condition has no cap; from 100 on, all its bets are
// bought when their total is at most the cap, none otherwise.
TEST_F(KaimeRulesTest, UpperAmountFromOneHundredYen) {
  struct Row {
    const char* cap;
    int bets;  // 単勝 bets of 100 yen
    std::int32_t result;
  };
  const Row rows[] = {
      {"", 2, kKaimeOk},      {"0", 2, kKaimeOk},          {"99", 2, kKaimeOk},
      {"100", 2, kKaimeNothing}, {"100", 1, kKaimeOk},     {"101", 2, kKaimeNothing},
      {"199", 2, kKaimeNothing}, {"200", 2, kKaimeOk},     {"201", 2, kKaimeOk},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "cap '" << r.cap << "', " << r.bets << " bets");
    joken_.JogenKingaku = r.cap;
    AllLegs(r.bets == 1 ? std::vector<int>{1} : std::vector<int>{1, 2});
    EXPECT_EQ(Compose(1), r.result);
    EXPECT_EQ(tohyo_.TotalKingaku, r.result == kKaimeOk ? 100 * r.bets : 0);
  }
}

// Runner h has sex code h (1 牡, 2 牝, 3 セン); runner 4 a code outside them, which no box tests.
TEST(RunnerLegRulesTest, EachSexBoxOfEachLeg) {
  auto race = FourRunners();
  for (int h = 1; h <= 4; ++h) race->Member[h].SeibetsuCode = h == 4 ? 0 : h;
  TAutoHandleLog log;
  TAutoHandleSelect select(log);
  for (int leg = 1; leg <= 3; ++leg) {
    for (int sex = 1; sex <= 3; ++sex) {
      for (bool ticked : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "leg " << leg << ", box " << sex << (ticked ? " ticked" : " clear"));
        TAutoHandleJoken joken;
        SetAnyRunnerJoken(joken);
        joken.Kakeshiki = 8;  // ３連単: three legs
        bool* const boxes[4][4] = {{},
                                   {nullptr, &joken.Uma1Sex1, &joken.Uma1Sex2, &joken.Uma1Sex3},
                                   {nullptr, &joken.Uma2Sex1, &joken.Uma2Sex2, &joken.Uma2Sex3},
                                   {nullptr, &joken.Uma3Sex1, &joken.Uma3Sex2, &joken.Uma3Sex3}};
        *boxes[leg][sex] = ticked;
        select.SelectKaimeUma(joken, *race, false);
        for (int l = 1; l <= 3; ++l) {
          for (int h = 1; h <= 4; ++h) {
            const bool expected = l != leg || h != sex || ticked;
            EXPECT_EQ(select.UmaSelect(l)[h], expected) << "leg " << l << ", runner " << h;
          }
        }
      }
    }
  }
}

class RunRulesTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::Clock::ReleaseForTest(); }
  static void At(int hour, int minute, int second) {
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 5, 26, hour, minute, second));
  }
  // One central race with a condition, posting at 15:40 on 26 May 2024.
  std::unique_ptr<TAutoHandleRun> NewRun() {
    auto run = std::make_unique<TAutoHandleRun>(log_);
    run->RunDay = platform::Date{std::chrono::year(2024), std::chrono::month(5), std::chrono::day(26)};
    _RaceKanriWork r;
    r.KeibajoCode = "05";
    r.RaceNo = 11;
    r.HassoJi = 15;
    r.HassoFun = 40;
    r.JokenCount = 1;
    r.Joken[1].JokenRow = 1;
    run->Races.Races.push_back(r);
    return run;
  }

  TAutoHandleLog log_;
};

// With prediction output on the race day a race is pre-checked while the time is not after its
// post time less 30 minutes (15:10:00 for 15:40).
TEST_F(RunRulesTest, PreCheckPredictionDeadline) {
  struct Row {
    int hour, minute, second;
    bool yosoToday;
    bool handled;
  };
  const Row rows[] = {{15, 9, 59, true, true},  {15, 10, 0, true, true},   {15, 10, 1, true, false},
                      {15, 39, 0, true, false}, {15, 10, 1, false, true}, {15, 39, 0, false, true}};
  for (const Row& r : rows) {
    char at[16];
    std::snprintf(at, sizeof at, "%02d:%02d:%02d", r.hour, r.minute, r.second);
    SCOPED_TRACE(std::string(at) + (r.yosoToday ? " 予想出力" : ""));
    At(r.hour, r.minute, r.second);
    auto run = NewRun();
    EXPECT_EQ(run->GetYosoShimekiri(15, 40), platform::MakeDateTime(2024, 5, 26, 15, 10, 0));
    // The task ends at its load: only whether it ran matters here.
    run->LoadRace = [](const _RaceKanriWork&, TRace&) { return 1; };
    log_.Clear();
    run->PreCheckRaces(r.yosoToday, [] { return false; });
    EXPECT_EQ(run->Races.Races[0].Shori, r.handled);
    const bool began = std::any_of(log_.Lines.begin(), log_.Lines.end(),
                                   [](const auto& l) { return l.Text.ends_with("11Rの投票処理"); });
    EXPECT_EQ(began, r.handled);
  }
}

// The hit pass runs once at least TekichuHanteiSpan minutes have passed since the last one (the
// start counts as one). In test mode a pass marks every race past its hit-check time as judged.
TEST_F(RunRulesTest, HitPassEveryTekichuHanteiSpanMinutes) {
  struct Row {
    std::uint16_t span;
    int sinceStart;  // seconds from the start to the wake-up
    bool passed;
  };
  const Row rows[] = {{3, 10, false}, {3, 179, false}, {3, 180, true}, {3, 3600, true},
                      {5, 299, false}, {5, 300, true},  {1, 59, false}, {1, 60, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "span " << r.span << ", after " << r.sinceStart << " s");
    auto run = NewRun();
    run->TestMode = true;
    run->TekichuHanteiSpan = r.span;
    // Bought and voted already; its hits are due from 15:50 (post + 10 minutes).
    run->Races.Races[0].Shori = true;
    run->Races.Races[0].KonyuKingaku = 100;
    At(16, 0, 0);
    run->Start();
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 5, 26, 16, 0, 0) + std::chrono::seconds(r.sinceStart));
    run->RunCycle();
    EXPECT_EQ(run->Races.Races[0].TekichuHantei, r.passed);
    // The pass just made is the new reference: the next one waits a whole span again.
    if (!r.passed) continue;
    run->Races.Races[0].TekichuHantei = false;
    run->Finished = false;
    platform::Clock::SetNowForTest(platform::Clock::Now() + std::chrono::minutes(r.span) - std::chrono::seconds(1));
    run->RunCycle();
    EXPECT_FALSE(run->Races.Races[0].TekichuHantei) << "a second pass within the span";
  }
}

// The stop tests at their boundaries; the mail of kind 1 names the stop's reason after
// "自動投票終了", except when every race is done.
TEST_F(RunRulesTest, StopMailCarriesItsReason) {
  struct Row {
    std::int64_t jogen, plus, minus;  // limits as the run holds them (minus negative), 0 none
    std::int64_t konyu, haraimodoshi;
    bool open;          // a race still waits for its vote or hits
    const char* line;   // nullptr: the run goes on
  };
  const Row rows[] = {
      {1000, 0, 0, 999, 0, true, nullptr},
      {1000, 0, 0, 1000, 0, true, "購入金額が設定額に達しました"},
      {0, 500, 0, 1000, 1499, true, nullptr},
      {0, 500, 0, 1000, 1500, true, "収支（プラス）が設定額に達しました"},
      {0, 0, -500, 1000, 501, true, nullptr},
      {0, 0, -500, 1000, 500, true, "収支（マイナス）が設定額に達しました"},
      {0, 0, 0, 100'000, 0, true, nullptr},
      {0, 0, 0, 1000, 0, false, "全レースの処理を完了"},
  };
  At(15, 45, 30);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line ? r.line : "goes on");
    log_.Clear();
    auto run = NewRun();
    run->KonyuKingakuJogen = r.jogen;
    run->ShushiPlus = r.plus;
    run->ShushiMinus = r.minus;
    run->KonyuTotal = r.konyu;
    run->HaraimodoshiTotal = r.haraimodoshi;
    run->Races.Races[0].Shori = run->Races.Races[0].TekichuHantei = !r.open;
    std::vector<std::string> mails;
    run->SendMail = [&](int kind, const std::string& part, const std::string& body) {
      mails.push_back(std::to_string(kind) + "|" + part + "|" + body);
    };
    EXPECT_EQ(run->CheckStopConditions(), r.line != nullptr);
    if (r.line == nullptr) {
      EXPECT_TRUE(mails.empty());
      continue;
    }
    EXPECT_EQ(log_.Lines.back().Text, r.line);
    const std::string reason = std::string(r.line) == "全レースの処理を完了" ? "" : "\r\n" + std::string(r.line);
    EXPECT_EQ(mails, std::vector<std::string>{"1||15:45\r\n自動投票終了" + reason});
  }
}

// A ticked condition of any area but 中央 needs the Rakuten login before the run starts.
TEST(RakutenLoginRuleTest, EveryAreaButCentral) {
  struct Row {
    int area;  // 0 中央, 1 地方, 2 南関東, 3 南関東以外の地方
    bool ticked;
    bool login;
  };
  const Row rows[] = {{0, true, false}, {1, true, true},  {2, true, true},  {3, true, true},
                      {0, false, false}, {1, false, false}, {2, false, false}, {3, false, false}};
  TAutoHandleJoken joken;
  const JokenListRow central = LoadJokenRow(joken, JokenLine({{1, "1"}, {2, "0"}}));
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "area " << r.area << (r.ticked ? " ticked" : " not ticked"));
    const JokenListRow row =
        LoadJokenRow(joken, JokenLine({{1, r.ticked ? "1" : "0"}, {2, std::to_string(r.area)}}));
    EXPECT_EQ(NeedRakutenLogin({row}), r.login);
    EXPECT_EQ(NeedRakutenLogin({central, row}), r.login) << "beside a ticked central row";
  }
}

}  // namespace
