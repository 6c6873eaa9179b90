#pragma once
// Odds of every bet type of a race, made from the runners' chances of winning (Harville's
// model), and the payouts of a finished race that follow from them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/GeneratorWorld.h"

namespace gen {

// One slot of an odds record: the combination, its odds × 10 (0: no votes) and popularity.
// `sold` is false for a combination with a scratched horse (its odds are dashes).
struct OddsSlot {
  std::array<int, 3> horses{};
  int odds = 0;
  int high = 0;  // place and quinella place: the highest odds
  int popularity = 0;
  bool used = false;
  bool sold = true;
};

struct RaceOdds {
  int runners = 0;  // registered horses
  int starters = 0;
  bool bracketSold = false;             // 枠連 is sold from nine runners on
  std::vector<OddsSlot> win;            // 28 slots by horse number
  std::vector<OddsSlot> place;          // 28
  std::vector<OddsSlot> bracket;        // 36: 1-1, 1-2 ... 8-8
  std::vector<OddsSlot> quinella;       // 153: pairs of horses 1 .. 18
  std::vector<OddsSlot> wide;           // 153
  std::vector<OddsSlot> exacta;         // 306: ordered pairs
  std::vector<OddsSlot> trio;           // 816
  std::vector<OddsSlot> trifecta;       // 4896: ordered triples
  std::vector<OddsSlot> bracketExacta;  // 64: ordered bracket pairs, local racing
};

RaceOdds ComputeOdds(const Race& race);

// A payout of one bet type: the combination text as the record carries it, the yen per 100
// yen and the popularity.
struct PayoutLine {
  std::string combination;
  std::int64_t yen = 0;
  int popularity = 0;
};

struct RacePayouts {
  std::vector<PayoutLine> win, place, bracket, quinella, wide, exacta, trio, trifecta;
  std::array<bool, 28> refundHorse{};
  std::array<bool, 8> refundBracket{};
  bool refunds = false;
};

// The winning combinations of a finished race, dead heats included (a dead heat for first pays
// two wins, one for third four places and so on).
RacePayouts ComputePayouts(const Race& race, const RaceOdds& odds);

}  // namespace gen
