// The runner legs and the bets of 10 automatic-betting conditions (every bet type, 馬連 and
// ３連単 twice) over a central racing day of 36 races of 16 runners, every race loaded with
// all its odds tables. Reported: microseconds per race and condition (the goal is below 2 ms),
// beside the raw side: the same candidates with their stakes from plain loops over the legs,
// without the odds-table log and the checks.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "autobet/ClassAutoHandleKaime.h"
#include "autobet/ClassAutoHandleSelect.h"
#include "bench/RawKaime.h"

namespace {

// Three courses of twelve races: MakeDay gives index 13 course "06" and race number 2.
constexpr int kRaces = 36;
constexpr int kRunners = 16;

std::vector<std::unique_ptr<TRace>> MakeDay() {
  std::vector<std::unique_ptr<TRace>> day;
  for (int r = 0; r < kRaces; ++r) {
    auto race = std::make_unique<TRace>(0, 0);
    race->KeibajoCode = r < 12 ? "05" : r < 24 ? "06" : "09";
    race->RaceNo = static_cast<std::uint8_t>(r % 12 + 1);
    race->TorokuTosu = kRunners;
    race->Hatsubai.fill(1);
    for (int h = 1; h <= kRunners; ++h) {
      // Since 7 and 16 share no factor, each race gives its runners every rank from 1 to 16 once,
      // and r shifts the order. In race 0 horse 1 has rank 8 and horse 16 is the favourite.
      const int rank = (h * 7 + r) % kRunners + 1;
      race->Member[h].Wakuban = static_cast<std::uint8_t>((h + 1) / 2);
      race->Member[h].SeibetsuCode = static_cast<std::uint8_t>(h % 3 + 1);
      race->OddsTansho(h) = {15 + rank * rank * 3, 10'000, rank};
      race->OddsFukusho(h) = {11 + rank * 4, 10'000, rank};
      for (int b = 1; b <= kRunners; ++b) {
        if (b == h) continue;
        // Unordered bets are filled only in ascending horse order, the order in which RawBets
        // hands them out; the ordered types below get every permutation.
        if (h < b) race->OddsUmaren(h, b) = race->OddsWide(h, b) = {20 * (h + b), 10'000, 0};
        race->OddsUmatan(h, b) = {25 * (h + b), 10'000, 0};
        for (int c = 1; c <= kRunners; ++c) {
          if (c == h || c == b) continue;
          if (h < b && b < c) race->OddsSanrenpuku(h, b, c) = {30 * (h + b + c), 10'000, 0};
          race->OddsSanrentan(h, b, c) = {60 * (h + b + c), 10'000, 0};
        }
      }
    }
    for (int w1 = 1; w1 <= 8; ++w1)
      for (int w2 = w1; w2 <= 8; ++w2) race->OddsWakuren(w1, w2) = {15 * (w1 + w2), 10'000, 0};
    race->SetWakuInfo();
    day.push_back(std::move(race));
  }
  return day;
}

// Leg bounds by popularity: leg 1 the first p1 favourites, legs 2 and 3 the first p2.
struct Setting {
  // Codes 1 to 8 follow the order of the odds tables chosen in RawLoops. A bound of 0 leaves that
  // leg's popularity fields unset in MakeConditions and makes the leg empty in RawLoops.
  int kakeshiki;
  int p1, p2;
};
// In the raw loops these give 3, 3, 36, 7, 12, 10, 16, 12, 10 and 60 bets a race, 169 together and
// 6084 over the 36 races.
constexpr Setting kSettings[10] = {{1, 3, 0}, {2, 3, 0}, {3, 0, 0}, {4, 2, 5}, {5, 3, 6},
                                   {6, 2, 6}, {7, 2, 6}, {8, 1, 5}, {4, 5, 5}, {8, 3, 6}};

std::vector<std::unique_ptr<TAutoHandleJoken>> MakeConditions() {
  std::vector<std::unique_ptr<TAutoHandleJoken>> conditions;
  for (const Setting& s : kSettings) {
    auto j = std::make_unique<TAutoHandleJoken>();
    j->Kakeshiki = s.kakeshiki;
    j->HaibunKingaku = "100";
    j->Uma1Sex1 = j->Uma1Sex2 = j->Uma1Sex3 = j->Uma2Sex1 = j->Uma2Sex2 = j->Uma2Sex3 = true;
    j->Uma3Sex1 = j->Uma3Sex2 = j->Uma3Sex3 = true;
    // The comma joins both assignments into one statement, so the test governs the upper bound as
    // well as the lower.
    if (s.p1 > 0) j->Uma1TanshoNinki1 = "1", j->Uma1TanshoNinki2 = std::to_string(s.p1);
    if (s.p2 > 0) {
      // Leg 3 gets leg 2's bounds because RawBets knows only one set for both legs; different
      // bounds would make the two sides compute different bets.
      j->Uma2TanshoNinki1 = j->Uma3TanshoNinki1 = "1";
      j->Uma2TanshoNinki2 = j->Uma3TanshoNinki2 = std::to_string(s.p2);
    }
    conditions.push_back(std::move(j));
  }
  return conditions;
}

void SelectAndCompose(benchmark::State& state) {
  // Built ahead of the state loop, so filling the odds tables is not timed.
  const auto day = MakeDay();
  const auto conditions = MakeConditions();
  TAutoHandleLog log;
  TAutoHandleSelect select(log);
  auto kaime = std::make_unique<TAutoHandleKaime>(log);
  auto tohyo = std::make_unique<TTohyoKaime>();
  const TKishuCodes kishu{};
  std::int64_t bets = 0;
  for (auto _ : state) {
    // Starts again with each iteration, so the counter shows the bets of one pass over the day
    // however many iterations run.
    bets = 0;
    for (const auto& race : day) {
      for (const auto& joken : conditions) {
        log.Clear();
        tohyo->Clear();
        kaime->ApplyKishuHenkoJogai(*race, kishu);
        // The selection leaves its result in `select`, which ComposeKaime reads next, so the two
        // calls must stay paired for the same race and condition.
        select.SelectKaimeUma(*joken, *race, false);
        kaime->ComposeKaime(static_cast<std::uint8_t>(joken->Kakeshiki), *joken, *race, select, *tohyo);
        bets += tohyo->KaimeCount;
      }
    }
    benchmark::DoNotOptimize(bets);
  }
  state.counters["bets"] = static_cast<double>(bets);
  // The 360 pairs are scaled by the iterations, divided by the time and inverted, which gives
  // seconds per pair: a pass of 3.6 ms yields 0.00001, or 10 microseconds.
  state.counters["us_per_race_condition"] = benchmark::Counter(
      static_cast<double>(kRaces * 10), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(SelectAndCompose)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(false);

// The raw side: legs by popularity and the candidates with a fixed stake, no log and no checks.
void RawLoops(benchmark::State& state) {
  const auto day = MakeDay();
  struct Bet {
    std::uint8_t a, b, c;
    std::int32_t odds, stake;
  };
  std::vector<Bet> bets;
  // Far above the 60 bets of the largest condition; clear() keeps the capacity, so no allocation
  // falls inside the timed loop.
  bets.reserve(5000);
  std::int64_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (const auto& race : day) {
      for (const Setting& s : kSettings) {
        bets.clear();
        bool l1[kRunners + 1] = {}, l2[kRunners + 1] = {};
        for (int h = 1; h <= kRunners; ++h) {
          const int ninki = race->OddsTansho(h).Ninki;
          // Ranks start at 1, so a bound of 0 selects nobody. Type 3 still gets its 36 frame
          // pairs, as RawBets ignores the legs there.
          l1[h] = ninki <= s.p1;
          l2[h] = ninki <= s.p2;
        }
        // Looks up the odds by bet type; for type 3 a and b are frame numbers, and legs a type
        // does not use arrive as 0.
        const auto bet = [&](int type, int a, int b, int c) {
          const std::int32_t odds = type <= 2   ? race->OddsTansho(a).Odds
                                    : type == 3 ? race->OddsWakuren(a, b).Odds
                                    : type == 4 ? race->OddsUmaren(a, b).Odds
                                    : type == 5 ? race->OddsWide(a, b).Odds
                                    : type == 6 ? race->OddsUmatan(a, b).Odds
                                    : type == 7 ? race->OddsSanrenpuku(a, b, c).Odds
                                                : race->OddsSanrentan(a, b, c).Odds;
          bets.push_back({std::uint8_t(a), std::uint8_t(b), std::uint8_t(c), odds, 100});
        };
        bench::RawBets(s.kakeshiki, l1, l2, kRunners, bet);
        total += static_cast<std::int64_t>(bets.size());
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["bets"] = static_cast<double>(total);
  state.counters["us_per_race_condition"] = benchmark::Counter(
      static_cast<double>(kRaces * 10), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(RawLoops)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(false);

}  // namespace

BENCHMARK_MAIN();
