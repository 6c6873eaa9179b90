// The race switch of the race card, headless: from a click on a race (the screen settings kept,
// then RaceChange) to the filled views, for every race of a generated central set, in the real
// window. Reported: the median and 99th percentile of one switch (goal: under 30 ms and 60 ms).
//
// The set holds the aggregation files of all three methods made from it, as a user's after
// 自動集計保存; the card shows the sire and dam-sire rows of method 1.
//
// The raw side does the same work with the least code: the same race-model loads, then the
// same texts written into plain vectors of strings instead of the window's grids, and the
// aggregation rows of the race's keys and runners' sires picked from the two files read once
// into plain vectors; the ratio window / raw shows what the window adds.
//
//   FENLOW_DENMA_BENCH_DIR  folder for the set and its databases (kept between runs; default
//                           bench-data/denma-<days> under the working folder)
//   FENLOW_DENMA_BENCH_DAYS race days of the set (default 96, one year of three meetings a day)
//   FENLOW_DENMA_BENCH_RACES races switched to, spread evenly over the set (default 4000: every
//                           race of a one-year set, every ninth of a ten-year one)

#include <benchmark/benchmark.h>

#include <QApplication>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchCentralSet.h"
#include "core/UnitGeneral.h"
#include "race/ClassRace.h"
#include "racecard/FormDenma.h"
#include "racecard/UnitDenma.h"
#include "statistics/ClassShukeiFile.h"

namespace {

constexpr int kMethod = 1;

bench::CentralSet& Set() {
  static bench::CentralSet& set = []() -> bench::CentralSet& {
    bench::CentralSet& s = bench::TheCentralSet("FENLOW_DENMA_BENCH", "denma");
    // The switch the user sees: live data and odds are not fetched from a link here.
    Config->AutoSokuhoDataGet = false;
    Config->AutoSokuhoOddsGet = false;
    Config->DenmaDispShukeiHohoIndex = kMethod;
    return s;
  }();
  return set;
}

const std::vector<bench::RaceKey>& Switched() {
  static const std::vector<bench::RaceKey> races = [] {
    const char* limit = std::getenv("FENLOW_DENMA_BENCH_RACES");
    return bench::SpreadRaces(Set(), limit != nullptr ? static_cast<std::size_t>(std::atol(limit)) : 4000);
  }();
  return races;
}

void BM_DenmaRaceSwitch(benchmark::State& state) {
  Set();
  TfrmDenma form;
  form.Race = std::make_unique<TRace>(0, 0);
  form.resize(1500, 900);
  form.show();
  bench::TimeEachRace(state, Switched(), [&](const bench::RaceKey& k) {
    form.SaveScreenSettings();
    form.RaceChange(k.course, k.number, k.date);
    QCoreApplication::processEvents();  // the views repaint from their stores
  });
}

// The same loads, the same texts into plain cells.
void BM_DenmaRaceSwitchRaw(benchmark::State& state) {
  Set();
  TRace race(0, 0);
  std::vector<std::vector<std::string>> card, zenso, fmf;
  std::vector<_ShukeiKetto> rowsF, rowsMF;
  LoadShukeiKetto(ShukeiKettoFile(*Config, "JRA", "F", kMethod), rowsF);
  LoadShukeiKetto(ShukeiKettoFile(*Config, "JRA", "MF", kMethod), rowsMF);
  std::vector<const _ShukeiKetto*> pickF, pickMF;
  bench::TimeEachRace(state, Switched(), [&](const bench::RaceKey& k) {
    race.SetRace(k.course, static_cast<std::uint8_t>(k.number), k.date);
    race.LoadRaceInfo();
    race.LoadDenma();
    race.LoadKakoSeiseki(5);
    race.LoadSokuhoTenkoBaba();
    race.LoadSokuhoUma();
    race.LoadBakenOddsJRA(1);
    race.LoadUmaInfoJRA();
    race.LoadHanshokuInfo();
    race.LoadMiningTime();
    race.LoadMiningTaisen();
    race.LoadGaibuSisu();
    race.LoadSisuFWS();
    race.LoadOddsJRA();
    const int n = race.EntryCount();
    card.assign(static_cast<std::size_t>(n + 1), std::vector<std::string>(22));
    zenso.assign(static_cast<std::size_t>(n + 1), std::vector<std::string>(5));
    fmf.assign(static_cast<std::size_t>(n + 1), std::vector<std::string>(9));
    for (int h = 1; h <= n; ++h) {
      const _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
      auto& c = card[static_cast<std::size_t>(h)];
      c[1] = std::to_string(m.Wakuban);
      c[2] = std::to_string(h);
      c[8] = m.Bamei;
      c[9] = m.SeireiText;
      c[10] = m.KishuName;
      c[11] = FutanText(m.Futan);
      c[12] = m.ChokyoshiName;
      c[13] = std::to_string(m.Bataiju);
      c[14] = m.ZogenText;
      c[15] = std::to_string(m.Ninki);
      c[16] = OddsText(race.OddsTansho(h).Odds);
      c[17] = OddsText(race.OddsFukusho(h).Odds);
      c[18] = m.HahaName;
      c[19] = m.SeisanshaName;
      c[20] = m.SeisanshaCode;
      for (std::size_t r = 0; r < 5 && r < m.Kako.size(); ++r) zenso[static_cast<std::size_t>(h)][r] = ZensoText(m.Kako[r]);
      auto& f = fmf[static_cast<std::size_t>(h)];
      f[0] = std::to_string(m.Chakujun);
      f[1] = m.ChichiName;
      f[2] = std::to_string(m.ChichiSeinen);
      f[3] = CountryToName(m.ChichiSanchi);
      f[4] = m.KeitoName;
      f[5] = m.HahaChichiName;
      f[6] = std::to_string(m.HahaChichiSeinen);
      f[7] = CountryToName(m.HahaChichiSanchi);
      f[8] = m.BoKeitoName;
    }
    pickF.assign(static_cast<std::size_t>(n + 1), nullptr);
    pickMF.assign(static_cast<std::size_t>(n + 1), nullptr);
    for (int side = 0; side < 2; ++side) {
      for (const _ShukeiKetto& k : side == 0 ? rowsF : rowsMF) {
        if (k.CourseKey != race.KeibajoCode || !race.MatchTrack(kMethod, k.TrackKey) ||
            !race.MatchKyori(kMethod, k.KyoriKey) || !race.MatchBaba(k.BabaKey))
          continue;
        for (int h = 1; h <= n; ++h) {
          const _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
          if ((side == 0 ? m.ChichiHanshoku : m.HahaChichiHanshoku) == k.HanshokuNo)
            (side == 0 ? pickF : pickMF)[static_cast<std::size_t>(h)] = &k;
        }
      }
    }
    benchmark::DoNotOptimize(pickF.data());
    benchmark::DoNotOptimize(pickMF.data());
    benchmark::DoNotOptimize(card.data());
    benchmark::DoNotOptimize(zenso.data());
    benchmark::DoNotOptimize(fmf.data());
  });
}

BENCHMARK(BM_DenmaRaceSwitch)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenmaRaceSwitchRaw)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");  // as the program does
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
