#pragma once
// The boxes of one finishing slot of a condition record, by slot number: the three slots carry
// the same boxes under names with Uma1, Uma2 and Uma3, and the runner filter and the screen's
// checks both walk them through this one view.

#include <cstdint>
#include <string>

#include "simulation/ClassSimulationJoken.h"

namespace sim_slot {

// The seven result boxes of the sire (or dam-sire) group of a slot; each a lower bound.
struct KettoBoxes {
  const std::string* Ritsu1;
  const std::string* Ritsu2;
  const std::string* Ritsu3;
  const std::string* RCount;
  const std::string* RCountKeisu;
  const std::string* TanKaiRitsu;
  const std::string* FukuKaiRitsu;
};

// A lower and an upper box.
struct Pair {
  const std::string* Lower;
  const std::string* Upper;
};

struct SlotBoxes {
  KettoBoxes F, MF;
  Pair TanshoNinki, TanshoOdds, Wakuban, Umaban, Barei;
  const bool* Sex[4];  // codes 1 .. 3
  Pair ZensoNinki, ZensoChakujun, Zenso4Corner;
  const bool* ZensoShiba;
  const bool* ZensoDirt;
  Pair MingTIMRank, MingOPPRank, MingOPPScore, CustomSisu, CustomSisuRank;
  Pair GaibuSisu[7], GaibuSisuRank[7];  // outside-index slots 1 .. 6
  const bool* ZensoKyoriJoken;
  const std::string* ZensoKyori1;
  const std::string* ZensoKyori2;
  const bool* ZensoKyoriRange;
  const std::int32_t* ZensoKyoriKubun;
};


// The boxes of slot 1 .. 3 (any other number: slot 3).
SlotBoxes SlotOf(const _SimJokenRec& j, int slot);

// A box read as a decimal above 0.
bool IsBoxSet(const std::string* box);
// Some result box of the group is set: the run must look up the sire (or dam-sire) results.
bool AnyKettoBoxSet(const KettoBoxes& b);

}  // namespace sim_slot
