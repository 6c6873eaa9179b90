// One racing day through the four steps of a run: the day's races, the conditions that select
// them, the runner legs of each condition and the composed bets, against bets worked out by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "autobet/ClassAutoHandleRaces.h"
#include "autobet/ClassAutoHandleKaime.h"
#include "autobet/ClassAutoHandleSelect.h"
#include "core/UnitGeneral.h"
#include "platform/Database.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/TempDir.h"

namespace {

// Two races of course 05 with four runners each. Win odds of horse h in race r: the table
// below in tenths; popularity by the odds.
constexpr int kWinOdds[3][5] = {{}, {0, 52, 21, 98, 35}, {0, 18, 64, 27, 120}};

std::unique_ptr<TRace> LoadRace(int raceNo) {
  auto race = std::make_unique<TRace>(0, 0);
  race->KeibajoCode = "05";
  race->RaceNo = static_cast<std::uint8_t>(raceNo);
  race->TorokuTosu = 4;
  race->Hatsubai.fill(1);
  for (int h = 1; h <= 4; ++h) {
    race->Member[h].Wakuban = static_cast<std::uint8_t>(h);
    race->Member[h].SeibetsuCode = h == 3 ? 2 : 1;
    int ninki = 1;
    for (int o = 1; o <= 4; ++o) ninki += kWinOdds[raceNo][o] < kWinOdds[raceNo][h];
    race->OddsTansho(h) = {kWinOdds[raceNo][h], 10'000, ninki};
    for (int b = h + 1; b <= 4; ++b) race->OddsUmaren(h, b) = race->OddsWide(h, b) = {10 * (h + b), 10'000, 0};
  }
  race->SetWakuInfo();
  return race;
}

TEST(AutoHandleDay, FourStepsOfTwoRaces) {
  TempDir dir;
  platform::ScopedScriptedDialogs dialogs;
  platform::Database db;
  db.Open(dir.path() / "race.db", platform::DbOpenMode::CreateIfMissing);
  db.Execute(
      "CREATE TABLE レース詳細 (開催年月日 TEXT, 競馬場コード TEXT, レース番号 INTEGER, データ区分 TEXT, "
      "競走種別コード INTEGER, 重量種別コード INTEGER, 競走条件コード最若年条件 INTEGER, 距離 INTEGER, "
      "トラックコード INTEGER, 発走時刻 TEXT, コース区分 TEXT, 登録頭数 INTEGER)");
  db.Execute("INSERT INTO レース詳細 VALUES ('2026-12-19', '05', 1, '2', 11, 3, 5, 1600, 17, '1000', '', 4)");
  db.Execute("INSERT INTO レース詳細 VALUES ('2026-12-19', '05', 2, '2', 11, 3, 5, 2000, 17, '1030', '', 4)");
  const platform::Date day{std::chrono::year(2026), std::chrono::month(12), std::chrono::day(19)};

  // Row 1: 単勝 of the two favourites at 300 yen. Row 2: 馬連 of race 2, the favourite with the
  // 2nd and 3rd favourites, 1,000 yen split for equal payout. Row 3: ワイド of the mares at
  // course 06 (no race). Row 4: 単勝 of horse 4 at odds 10 and above, 250 yen rounded down.
  std::vector<AutoHandleTickedJoken> ticked;
  const auto add = [&](int row, auto set) {
    TAutoHandleJoken j;
    j.FukusuJo = "05";
    j.HaibunKingaku = "100";
    j.Uma1Sex1 = j.Uma1Sex2 = j.Uma1Sex3 = j.Uma2Sex1 = j.Uma2Sex2 = j.Uma2Sex3 = true;
    j.Uma3Sex1 = j.Uma3Sex2 = j.Uma3Sex3 = true;
    set(j);
    ticked.push_back({row, j.SaveToLine()});
  };
  add(1, [](TAutoHandleJoken& j) { j.Kakeshiki = 1, j.Uma1TanshoNinki1 = "1", j.Uma1TanshoNinki2 = "2", j.HaibunKingaku = "300"; });
  add(2, [](TAutoHandleJoken& j) {
    j.Kakeshiki = 4, j.RaceNo1 = "2", j.RaceNo2 = "2";
    j.Uma1TanshoNinki1 = j.Uma1TanshoNinki2 = "1";
    j.Uma2TanshoNinki1 = "2", j.Uma2TanshoNinki2 = "3";
    j.HaibunHaraimodoshi = 1, j.HaibunKingaku = "1000";
  });
  add(3, [](TAutoHandleJoken& j) { j.Kakeshiki = 5, j.FukusuJo = "06", j.Uma1Sex1 = j.Uma1Sex3 = false; });
  add(4, [](TAutoHandleJoken& j) {
    j.Kakeshiki = 1, j.Uma1Umaban1 = j.Uma1Umaban2 = "4", j.Odds1 = "10", j.HaibunKingaku = "250";
  });

  TAutoHandleRaces races;
  ASSERT_EQ(races.LoadDayRaces(db, day, TAutoHandleRaces::kRunPreCheck, {"05", "06"}, false), 0);
  TAutoHandleJoken current;
  ASSERT_EQ(races.MatchJokenRaces(db, day, ticked, current, false), 0);
  EXPECT_EQ(races.JokenRaceCount, 2);
  EXPECT_EQ(races.JokenMatchCount, 5);

  TAutoHandleLog log;
  TAutoHandleSelect select(log);
  TAutoHandleKaime kaime(log);
  kaime.HaibunTekichuRitsuKubun = 1;
  std::vector<std::string> bought;
  for (const _RaceKanriWork& r : races.Races) {
    const auto race = LoadRace(r.RaceNo);
    for (int slot = 1; slot <= r.JokenCount; ++slot) {
      const int row = r.Joken[static_cast<std::size_t>(slot)].JokenRow;
      current.LoadFromLine(ticked[static_cast<std::size_t>(row - 1)].Line);
      ASSERT_TRUE(TAutoHandleSelect::IsTohyoAreaRace(current.TohyoArea, r.KeibajoCode));
      ASSERT_TRUE(select.CheckOdds1banNinki(current, *race));
      kaime.ApplyKishuHenkoJogai(*race, r.KishuCode);
      select.SelectKaimeUma(current, *race, false);
      TTohyoKaime tohyo;
      const int result = kaime.ComposeKaime(static_cast<std::uint8_t>(current.Kakeshiki), current, *race, select, tohyo);
      std::string text = std::to_string(r.RaceNo) + "R row " + std::to_string(row) + ":";
      if (result != 0) text += " " + std::to_string(result);
      for (int i = 0; i < tohyo.KaimeCount; ++i) {
        const auto& k = tohyo.Kaime[static_cast<std::size_t>(i)];
        text += " " + FormatKaime(k.BakenShubetsu, k.Uma1, k.Uma2, k.Uma3) + "=" + std::to_string(k.Kingaku);
      }
      bought.push_back(text);
    }
  }
  // Race 1: favourites 2 (2.1) and 4 (3.5); horse 4 at 3.5 is below 10. Race 2: favourites 1
  // (1.8) and 3 (2.7); 馬連 1-3 (odds 4.0) and 1-2 (3.0): 1,000 yen for an equal payout puts
  // 600 on 01-02 and 400 on 01-03 (1,800 and 1,600 back); horse 4 at 12.0 with 250 rounded
  // down to 200.
  EXPECT_EQ(bought, (std::vector<std::string>{"1R row 1: 02=300 04=300", "1R row 4: -902",
                                               "2R row 1: 01=300 03=300", "2R row 2: 01-02=600 01-03=400",
                                               "2R row 4: 04=200"}));
}

}  // namespace
