/*
 * Gives the three finishing slots of a condition record one common shape, so that callers can loop
 * over slot numbers instead of naming each field. SlotOf fills a SlotBoxes with pointers into the
 * record and copies no text, so the view is valid only while that record lives. IsBoxSet and
 * AnyKettoBoxSet read the boxes through those pointers.
 */
#include "simulation/UnitSimulationSlot.h"

#include "simulation/UnitKaimeJoken.h"

namespace sim_slot {

// The macros paste the slot number n and the suffix k into field names and need the record to be
// called j where they expand: n = 1 with k = MF starts at SimJokenUma1Ritsu1MF.
#define FENLOW_KETTO(n, k)                                                                        \
  KettoBoxes {                                                                                    \
    &j.SimJokenUma##n##Ritsu1##k, &j.SimJokenUma##n##Ritsu2##k, &j.SimJokenUma##n##Ritsu3##k,     \
        &j.SimJokenUma##n##RCount##k, &j.SimJokenUma##n##RCountKeisu##k,                          \
        &j.SimJokenUma##n##TanKaiRitsu##k, &j.SimJokenUma##n##FukuKaiRitsu##k                     \
  }
#define FENLOW_PAIR(n, name) Pair{&j.SimJokenUma##n##name##1, &j.SimJokenUma##n##name##2}
#define FENLOW_GAIBU(n, s) Pair{&j.SimJokenUma##n##GaibuSisu##s##Sisu1, &j.SimJokenUma##n##GaibuSisu##s##Sisu2}
#define FENLOW_GAIBU_RANK(n, s) Pair{&j.SimJokenUma##n##GaibuSisu##s##Rank1, &j.SimJokenUma##n##GaibuSisu##s##Rank2}
// Values are matched to the SlotBoxes members by position. Many neighbours share the type Pair, so
// two swapped entries would still compile. Element 0 of Sex and of both outside-index arrays holds
// null pointers, so loops over them must start at 1.
#define FENLOW_SLOT(n)                                                                                     \
  SlotBoxes {                                                                                              \
    FENLOW_KETTO(n, F), FENLOW_KETTO(n, MF), FENLOW_PAIR(n, TanshoNinki), FENLOW_PAIR(n, TanshoOdds),      \
        FENLOW_PAIR(n, Wakuban), FENLOW_PAIR(n, Umaban), FENLOW_PAIR(n, Barei),                            \
        {nullptr, &j.SimJokenUma##n##Sex1, &j.SimJokenUma##n##Sex2, &j.SimJokenUma##n##Sex3},              \
        FENLOW_PAIR(n, ZensoNinki), FENLOW_PAIR(n, ZensoChakujun), FENLOW_PAIR(n, Zenso4Corner),           \
        &j.SimJokenUma##n##ZensoShiba, &j.SimJokenUma##n##ZensoDirt, FENLOW_PAIR(n, MingTIMRank),          \
        FENLOW_PAIR(n, MingOPPRank), FENLOW_PAIR(n, MingOPPScore), FENLOW_PAIR(n, CustomSisuSisu),         \
        FENLOW_PAIR(n, CustomSisuRank),                                                                    \
        {Pair{}, FENLOW_GAIBU(n, 1), FENLOW_GAIBU(n, 2), FENLOW_GAIBU(n, 3), FENLOW_GAIBU(n, 4),           \
         FENLOW_GAIBU(n, 5), FENLOW_GAIBU(n, 6)},                                                          \
        {Pair{}, FENLOW_GAIBU_RANK(n, 1), FENLOW_GAIBU_RANK(n, 2), FENLOW_GAIBU_RANK(n, 3),                \
         FENLOW_GAIBU_RANK(n, 4), FENLOW_GAIBU_RANK(n, 5), FENLOW_GAIBU_RANK(n, 6)},                       \
        &j.SimJokenUma##n##ZensoKyoriJoken, &j.SimJokenUma##n##ZensoKyori1, &j.SimJokenUma##n##ZensoKyori2, \
        &j.SimJokenUma##n##ZensoKyoriRange, &j.SimJokenUma##n##ZensoKyoriKubun                             \
  }

SlotBoxes SlotOf(const _SimJokenRec& j, int slot) {
  switch (slot) {
    case 1:
      return FENLOW_SLOT(1);
    case 2:
      return FENLOW_SLOT(2);
    default:
      return FENLOW_SLOT(3);
  }
}

#undef FENLOW_SLOT
#undef FENLOW_GAIBU_RANK
#undef FENLOW_GAIBU
#undef FENLOW_PAIR
#undef FENLOW_KETTO

// A box without a readable number counts as 0 and is unset, as are 0 and negative values. The
// pointer must not be null.
bool IsBoxSet(const std::string* box) { return ReadJokenDecimal(*box).value_or(0) > 0; }

bool AnyKettoBoxSet(const KettoBoxes& b) {
  for (const std::string* box : {b.Ritsu1, b.Ritsu2, b.Ritsu3, b.RCount, b.RCountKeisu, b.TanKaiRitsu, b.FukuKaiRitsu})
    if (IsBoxSet(box)) return true;
  return false;
}

}  // namespace sim_slot
