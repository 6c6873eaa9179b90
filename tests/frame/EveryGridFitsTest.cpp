// No value cut in the grids of the race card, the simulation window and its dialogs, the betting
// history, the index accuracy window and the automatic betting window.

#include "tests/frame/GridFitCheck.h"

#include "autobet/FormAutoHandle.h"
#include "indices/FormMakeSisu.h"
#include "racecard/FormDenma.h"
#include "simulation/FormBakenSimulation.h"
#include "simulation/FormSelectBRJRA.h"
#include "simulation/FormSelectHorse.h"
#include "voting/FormShushiKanri.h"

namespace {

using grid_fit::EveryGridFits;
using race_test::Ymd;

TEST_P(EveryGridFits, RaceCardWithItsRacesResultsAndScratch) {
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 3, 10, 0, 0));
  Config->JVLinkInstalled = true;
  auto* card = new TfrmDenma(frame_.FrameWindow());
  card->FormCreate();
  Check(card, "出馬表");
  struct Shown {
    const char* course;
    int number;
    platform::Date date;
  };
  const Shown races[] = {{"05", 1, Ymd(2024, 6, 1)}, {"05", 2, Ymd(2024, 6, 1)}, {"44", 1, Ymd(2024, 6, 2)}};
  for (const Shown& r : races) {
    SCOPED_TRACE(std::string(r.course) + " " + std::to_string(r.number));
    card->RaceChange(r.course, r.number, r.date);
    Check(card, "出馬表");
    // The odds a fetch brings, up to the price of a runner none is sold on.
    for (int h = 1; h <= 4; ++h) {
      card->Race->OddsTansho(h).Odds = h == 1 ? 9999 : 1715;
      card->Race->OddsFukusho(h).Odds = h == 1 ? 9999 : 171;
    }
    card->ShowOdds();
    Check(card, "出馬表");
  }
}

TEST_P(EveryGridFits, SimulationWindowAndItsDialogs) {
  auto* sim = new TfrmBakenSimulation;
  Check(sim, "馬券シミュレーション");
  Check(sim->SelectBRDialog(), "レース選択", false);
  Check(sim->SelectHorseDialog(), "馬選択", false);
}

TEST_P(EveryGridFits, VotingIndicesAndAutomaticBetting) {
  Check(new TfrmShushiKanri, "投票履歴");
  Check(new TfrmMakeSisu, "指数精度");
  Check(new TfrmAutoHandle, "自動投票");
}

INSTANTIATE_TEST_SUITE_P(Fonts, EveryGridFits, ::testing::ValuesIn(grid_fit::kUiFonts), grid_fit::UiFontName);

}  // namespace
