#pragma once
// The combinations of a simulated race for 単勝, 複勝, 馬連, ワイド, 馬単, ３連複 and ３連単: the runners that
// passed the finishing slots become the bet type's combinations, each checked against the race,
// given its stake and odds, dropped when its odds lie outside the odds band, and appended to the
// race's bet work list.
//
// Status codes: 0 done (or a combination dropped by the odds band); -928 a combination that
// cannot be built (a horse number outside 1 .. 24, a horse not usable, or refused by the race),
// which the builders skip; -906 the work list already holds 5,000 bets, which ends the race's
// building with the bets added before kept; -999 a failure (the adders log it).

#include <array>
#include <cstdint>
#include <string>

#include "race/ClassRace.h"
#include "race/ClassTempKaime.h"
#include "simulation/ClassSimulationFilter.h"

inline constexpr int kKaimeNotBuildable = -928;

class TSimulationKaime {
 public:
  TSimulationKaime(const TRace& race, TTempKaime& list) : race_(race), list_(list) {}

  // Pass flags of slots 1 .. 3 (element 0 unused), from the runner filter.
  std::array<TUmaPassFlags, 4> Pass{};
  // Horse numbers that may be bet on (the first flag of the usable-number table).
  TUmaPassFlags Usable{};
  // Money mode: 0 the same stake on every bet, 1 equal payout (stakes spread afterwards, 0 here).
  std::uint8_t KingakuMode = 0;
  // The stake amount in yen.
  std::int64_t Kingaku = 0;
  // Rounding of the stake to 100 yen: 0 up, 1 down, other values to the nearest.
  std::uint8_t HaibunTekichuRitsuKubun = 2;
  // The odds band as typed; an empty or unreadable bound is no bound.
  std::string OddsLower;
  std::string OddsUpper;

  void SetPassFlags(const TSimulationFilter& filter);

  // 単勝 and 複勝: every entry that passed the first slot, in horse-number order.
  int MakeTanshoKaime();
  int MakeFukushoKaime();
  int EnumUmarenKaime();
  int EnumWideKaime();
  int EnumUmatanKaime();
  int EnumSanrenpukuKaime();
  int EnumSanrentanKaime();

  // One combination; the unordered types sort their numbers first.
  int AddUmarenKaime(int uma1, int uma2);
  int AddWideKaime(int uma1, int uma2);
  int AddUmatanKaime(int uma1, int uma2);
  int AddSanrenpukuKaime(int uma1, int uma2, int uma3);
  int AddSanrentanKaime(int uma1, int uma2, int uma3);

  // 0 when the combination would be added, -928 otherwise (odds outside the band too); adds
  // nothing.
  int TestUmarenKaime(int uma1, int uma2);
  int TestWideKaime(int uma1, int uma2);

  // False for odds 0; otherwise lower (empty 0) <= odds <= upper (empty: none), to four places.
  bool IsOddsInRange(double odds) const;

 private:
  enum class Mode { Add, Test };
  int Kaime(std::uint8_t type, int uma1, int uma2, int uma3, Mode mode);
  int EnumSingles(std::uint8_t type);
  int EnumPairs(std::uint8_t type);
  int EnumTriples(std::uint8_t type, bool ordered);

  const TRace& race_;
  TTempKaime& list_;
};
