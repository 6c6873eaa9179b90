#pragma once
// Which runners of a loaded race qualify for each finishing slot of a simulation's conditions,
// and the race-level tests of the run: the going boxes and the odds band of the favourite.
// It reads a condition value (`_SimJokenRec`) and the race model, never a control, so that the
// simulation window and automatic betting filter through the same code.
//
// Per race: IsBabaChecked (going), CheckFavouriteOdds, then FilterRunners just before the bets
// are built; SplitSelectBRCodes once per run before the races.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "race/ClassRace.h"
#include "simulation/ClassSimulationJoken.h"

// Pass flags of one slot by horse number 1 .. 24 (element 0 unused).
using TUmaPassFlags = std::array<bool, kMaxUma + 1>;

class TSimulationFilter {
 public:
  static constexpr int kBreederSlots = 20;
  static constexpr std::size_t kBreederCodeLength = 8;

  // Both are read at every call, so a changed condition or a newly loaded race counts at once.
  TSimulationFilter(const _SimJokenRec& joken, const TRace& race) : joken_(joken), race_(race) {}

  // Clears the pass flags of the three slots and sets those of every entry (1 .. the entry
  // count, scratched ones too) that passes every test of the slot. Nothing passes for 枠連.
  void FilterRunners();
  // Automatic betting's 指数なし無視: a runner without a custom or outside index value (or its
  // rank) passes those tests instead of failing them. Off unless set.
  void SetIgnoreNoSisu(bool ignore) { ignoreNoSisu_ = ignore; }
  // Slot 1 .. 3, horse number 1 .. 24; false for any other number.
  bool IsPassed(int slot, int umaban) const;
  const TUmaPassFlags& PassFlags(int slot) const;

  // The going box of the code (1 良 .. 4 不良); false for any other code.
  bool IsBabaChecked(std::uint8_t babaCode) const;
  // True without a favourite band; else the lowest horse number with popularity 1 must have its
  // win odds in the band (none: false).
  bool CheckFavouriteOdds() const;

  // A sire (or dam-sire) result condition is set for the slot and the bet type uses the slot.
  bool UsesKettoJoken(int slot, bool damSire) const;
  bool UsesKettoJoken1F() const { return UsesKettoJoken(1, false); }
  bool UsesKettoJoken2F() const { return UsesKettoJoken(2, false); }
  bool UsesKettoJoken3F() const { return UsesKettoJoken(3, false); }
  bool UsesKettoJoken1MF() const { return UsesKettoJoken(1, true); }
  bool UsesKettoJoken2MF() const { return UsesKettoJoken(2, true); }
  bool UsesKettoJoken3MF() const { return UsesKettoJoken(3, true); }
  // Some previous-run condition is set for a slot that the bet type uses: the run must load the
  // last run of every entry.
  bool UsesZensoJoken() const;

  // Cuts the chosen breeder codes of slot 1 into 8-character pieces (at most 20; a shorter tail
  // ends them).
  void SplitSelectBRCodes();
  // The code is not empty and is one of the chosen codes.
  bool IsSelectedBreeder(std::string_view code) const;
  const std::array<std::string, kBreederSlots>& SelectBRCodes() const { return breeders_; }
  // The caption of a breeder pattern: 0 "指定なし（全ての生産者を選択）", 1 "チェックをした生産者
  // だけを買う", 2 "チェックをした生産者は買わない", any other empty.
  static std::string SelectBRPatternCaption(std::int32_t pattern);
  // Digits, ".", "-" and backspace pass; any other key becomes 0 (dropped).
  static char PermitFloatOnlyAndMinus(char key);

  // The bet type of the conditions, 1 単勝 .. 8 ３連単; 0 when none is chosen.
  int BakenShubetsu() const;

 private:
  bool UsesSlot(int slot) const;

  const _SimJokenRec& joken_;
  const TRace& race_;
  std::array<TUmaPassFlags, 4> pass_{};  // slots 1 .. 3
  std::array<std::string, kBreederSlots> breeders_;
  bool ignoreNoSisu_ = false;
};
