#pragma once
// The Ban'ei aggregation (course "83"): the final results of a period added by sire name and by
// dam-sire name, under the moisture band when asked, into the rows of the aggregation files
// (statistics/ClassShukeiFile.h; the Ban'ei files carry a whole-number place sum and the
// breeding number 0). The Ban'ei window drives it; tests run it without a window.
//
//   TShukeiBanei banei;
//   banei.Run(suibunBetsu, from, to, progress);
//   SaveShukeiKetto(ShukeiKettoFile(*Config, "BAN", "F", 0), banei.KettoF(), ShukeiSumForm::Integer);
//
// A row's key is the name and the going key; its course, track and distance are those of the
// last runner added. Rows are found through a hash map, in the order a search from the front
// would find them.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "statistics/ClassShukeiAll.h"
#include "statistics/ClassShukeiFile.h"
#include "statistics/ClassShukeiProgress.h"

class TShukeiBanei {
 public:
  // Phase slots of the time report.
  enum Slot { kSlotNextRow = 0, kSlotFindKetto = 1, kSlotPayout = 2, kSlotAddF = 3, kSlotAddMF = 4 };

  // 0 when the scan ran to its end or was cancelled; TShukeiAll::kFailed after a failure
  // (logged as "一括集計"), the rows gathered so far kept.
  int Run(bool suibunBetsu, platform::Date from, platform::Date to, TShukeiProgress& progress);

  const std::vector<_ShukeiKetto>& KettoF() const { return kettoF_.rows; }
  const std::vector<_ShukeiKetto>& KettoMF() const { return kettoMF_.rows; }
  bool Canceled() const { return canceled_; }
  const TShukeiStageTimer& Timer() const { return timer_; }

 private:
  struct Table {
    std::vector<_ShukeiKetto> rows;
    std::unordered_map<std::string, std::array<std::int32_t, 6>> index;  // name -> row + 1 by going key 0..5
    void Clear() {
      rows.clear();
      index.clear();
    }
    void Add(const std::string& course, int track, int kyori, int babaKey, const std::string& name, int place,
             std::int32_t tan, std::int32_t fuku);
  };
  struct Names {
    std::string F, MF;
  };
  void LoadHorses(TShukeiProgress& progress);

  Table kettoF_, kettoMF_;
  std::unordered_map<std::int32_t, Names> horses_;  // first record of each number
  TShukeiStageTimer timer_;
  bool canceled_ = false;
};
