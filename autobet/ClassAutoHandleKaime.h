#pragma once
// The bets of one automatic-betting condition on the loaded race: which horses may take part at
// all (the jockey-change exclusion), the candidates of the condition's bet type with their odds
// and stakes, the stake rules and the upper amount, and the move of the surviving bets into the
// vote table. Every combination of the bet type is logged with its odds; a line marked "○" is a
// candidate.
//
// Per condition: ApplyKishuHenkoJogai, the runner legs (TAutoHandleSelect), ComposeKaime.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "autobet/ClassAutoHandleJoken.h"
#include "voting/ClassTohyoKaime.h"
#include "autobet/ClassAutoHandleLog.h"
#include "autobet/ClassAutoHandleSelect.h"
#include "race/ClassRace.h"
#include "race/ClassTempKaime.h"

// Results of the composition.
inline constexpr std::int32_t kKaimeOk = 0;
inline constexpr std::int32_t kKaimeError = -900;
inline constexpr std::int32_t kKaimeNothing = -902;
inline constexpr std::int32_t kKaimeFull = -906;
inline constexpr std::int32_t kKaimeRefused = -928;
inline constexpr std::int32_t kKaimeFailure = -999;

// Jockey codes by horse number 1 .. 18 as read when the conditions were matched.
using TKishuCodes = std::array<std::int32_t, 19>;

class TAutoHandleKaime {
 public:
  static constexpr int kMaxUsableUma = 18;

  explicit TAutoHandleKaime(TAutoHandleLog& log) : log_(log) {}

  // The run's settings and window state that the composition reads.
  bool KishuHenkoJogai = false;             // exclude horses whose jockey changed
  std::uint8_t HaibunTekichuRitsuKubun = 2;  // stake rounding: 0 up, 1 down, other nearest
  bool OutputYoso = false;                  // 予想出力
  bool OperatorMode = false;
  bool PreCheck = false;                    // a pre-check run, not a real one
  bool SokuhoShutoku = false;               // the race's odds were refreshed live
  // The operator's blog pick text (ブログ出力): each win-bet pick is added with its sire's
  // results; none when unset.
  std::vector<std::string>* BlogPickList = nullptr;

  // Usable flags of horse numbers 1 .. 18: all set, then, with the exclusion on, those whose
  // jockey differs from the one recorded, with the log line of the excluded horses.
  void ApplyKishuHenkoJogai(const TRace& race, const TKishuCodes& kishuAtStart);
  bool IsUsable(int umaban) const { return umaban >= 1 && umaban <= kMaxUsableUma && usable_[umaban]; }

  // The condition's bets into `tohyo` (cleared by the caller before the race): 0; -902 nothing
  // to buy (no candidate, or the total above the upper amount); -900 a bet type outside 1..8,
  // more than 30 馬連/ワイド candidates with 予想出力, or a refused equal-payout split; -906 a
  // full table; -999 a failure (logged quietly).
  std::int32_t ComposeKaime(std::uint8_t kakeshiki, const TAutoHandleJoken& joken, const TRace& race,
                            const TAutoHandleSelect& legs, TTohyoKaime& tohyo);

  // The candidates of the last composition.
  const TTempKaime& TempKaime() const { return temp_; }
  // The expectation of the bet table after the last decision: expectation sum / total amount.
  double Kitaichi() const { return kitaichi_; }

 private:
  struct Context {
    const TAutoHandleJoken& Joken;
    const TRace& Race;
    const TAutoHandleSelect& Legs;
    std::int32_t Stake;
  };
  std::int32_t ComposeTansho(const Context& c, std::uint8_t kakeshiki);
  std::int32_t ComposeWakuren(const Context& c);
  std::int32_t ComposePairs(const Context& c, std::uint8_t kakeshiki);
  std::int32_t ComposeTriples(const Context& c, std::uint8_t kakeshiki);
  // The adder of one wanted combination of 馬連 .. ３連単 (horses in finishing or ascending order).
  std::int32_t AddKaime(const Context& c, std::uint8_t kakeshiki, std::uint8_t a, std::uint8_t b, std::uint8_t d);
  std::int32_t DecideKaime(const TAutoHandleJoken& joken, TTohyoKaime& tohyo);
  std::int32_t Stake(const TAutoHandleJoken& joken) const;

  TAutoHandleLog& log_;
  std::array<bool, kMaxUsableUma + 1> usable_{};
  TTempKaime temp_;
  double kitaichi_ = 0;
};

// The second bet table: the prediction bets of a race for the operator's prediction file.
class TTohyoKaimeYoso {
 public:
  static constexpr std::int32_t kMaxKaime = 5000;
  struct Entry {
    std::uint8_t BakenShubetsu = 0;
    std::uint8_t Uma1 = 0;
    std::uint8_t Uma2 = 0;
    std::uint8_t Uma3 = 0;
    std::int32_t Kuchisu = 0;   // units of 100 yen
    std::int32_t Kingaku = 0;   // yen
  };

  void Clear();
  // -906 when 5,000 entries are used; else stores the entry (units = amount div 100): 0.
  std::int32_t AddKaime(std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2, std::uint8_t uma3,
                        std::int32_t kingaku, double tekichuRitsu);

  std::array<Entry, kMaxKaime> Kaime{};
  std::int32_t KaimeCount = 0;
  std::int64_t TotalKingaku = 0;
  double TotalTekichuRitsu = 0;
  double TotalKitaichi = 0;
};
