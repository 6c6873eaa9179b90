#pragma once
// The race card's picks and bet navigator without a window: the card's ticks copied into the
// race's pick flags, the bet list shown in the navigator grid (`grdNavi`), its totals, the
// re-ticking after a bet extraction, the odds refresh, the whole-row and whole-column ticks of
// the card, the bracket rule of 枠連, the typed stake and the two stake distributions. The
// window (FormDenma.h) calls these with its grid stores and shows what they answer.
//
// Navigator columns: 0 tick, 1 bet-type name, 2 combination, 3 odds "%.1f", 4 stake, 5 payout,
// 6 .. 8 horses or brackets, 9 bet type, 11 keep flag (1 keeps the bet ticked).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Grid.h"

class TRace;

inline constexpr int kWakurenBetType = 3;
inline constexpr std::int64_t kNaviPayoutCap = 99'999'999;
inline constexpr platform::GridColor kNaviHitColor = platform::GridRgb(255, 100, 100);

// ---- Picks ----------------------------------------------------------------------------------

// The card's ticks (rows 1 .. the card's last row) as the race's pick flags for the bet type:
// 単勝, 複勝 column 3 pick 1; 枠連 the first row ticked in column 6 pick 1 (and pick 2 with
// ゾロ目), else the next one pick 2; 馬連, ワイド, 馬単 columns 3, 4; ３連複, ３連単 columns 3 .. 5.
void ReflectUmaSelect(const platform::Grid& card, TRace& race, int betType, bool zorome);
// The option the card hands the race's bet builder: 1 above 枠連, else 0.
int NaviKaimeOption(int betType);

// ---- The navigator ----------------------------------------------------------------------------

// The race's bet list as rows 1 .. count, ticked and kept, sorted by bet type and horses.
void ShowNaviKaime(platform::Grid& navi, TRace& race);

struct NaviTotal {
  int Count = 0;            // ticked bets (NaviSelectedCount)
  std::int64_t Amount = 0;  // their stakes
  bool Ok = true;           // false when a stake cell is not a whole number (Count as far as read)
};
// Rows 1 onward up to the first row without a combination text.
NaviTotal CalcNaviTotal(const platform::Grid& navi);

// Every row ticked as its keep flag says; a 枠連 bet only when its brackets hold runners (two
// for a same-bracket bet).
void ReflectKeshiCheck(platform::Grid& navi, const TRace& race);
// Fresh odds into column 3 of every row and the payout of its stake into column 5.
void ReflectNaviOdds(platform::Grid& navi, TRace& race);

// The payout of a stake at the odds, capped at 99,999,999, as whole-number text.
std::string NaviPayoutText(double odds, std::int64_t stake);
// A cell read as a decimal or a whole number; 0 when it is not one.
double CellDecimalOr0(const platform::Grid& grid, int col, int row);
std::int64_t CellIntOr0(const platform::Grid& grid, int col, int row);

// The background of a navigator data cell: light red for the combination cell of a winning
// bet once the race has payouts, else white. `winners[b]` holds the winning combinations of
// bet type b as the combination cells show them.
platform::GridColor NaviCellColor(const platform::Grid& navi, int col, int row, bool hasPayouts,
                                  const std::array<std::vector<std::string>, 9>& winners);

// ---- Row and column ticks of the card ---------------------------------------------------------

// Per card row 1 .. 24: the state the last click on its horse number set.
using RowToggleState = std::array<bool, 25>;
// Flips the row's state and ticks or unticks its columns 3 .. 5; false (nothing) for a
// scratched entry or a row outside the entries.
bool ToggleRowSelect(platform::Grid& card, const TRace& race, int row, RowToggleState& toggles);
// Ticks or unticks pick column 3, 4 or 5 on every runner's row: 0, or -900 when the column is
// in bracket mode. Rows where another pick column in bracket mode is ticked and scratched
// entries are left alone.
int TogglePickColumn(platform::Grid& card, const TRace& race, int col, const std::array<int, 3>& modes,
                     std::array<bool, 3>& toggles);

// ---- The bracket rule -----------------------------------------------------------------------

// The column whose ticks the bracket rule counts after a tick in `col`: under 枠連 the bracket
// column 6 (where its ticks are); else the pick column itself when it is in bracket mode; -1
// when the rule does not apply.
int WakuRuleColumn(int betType, int col, const std::array<int, 3>& modes);

struct WakuRule {
  int Result = 0;       // 0 allowed, -900 refused
  std::string Message;  // the warning of a refusal
};
// The rule over the ticks of `col` (ゾロ目 counting one more under 枠連): a third bracket is
// refused, and ゾロ目 on a bracket that holds one horse for the field.
WakuRule CheckWakuSelect(const platform::Grid& card, const TRace& race, int col, bool wakuren, bool zorome);

// ---- Stakes -----------------------------------------------------------------------------------

// A typed stake: the warning when it is not a multiple of 100, else nothing.
std::optional<std::string> CheckNaviStake(std::string_view value);

enum class HaibunFocus { None, Tanka, Total };
struct HaibunResult {
  enum class Kind { Done, Nothing, Refused, AllocationFailed } kind = Kind::Nothing;
  std::string Message;                     // the warning of a refusal
  HaibunFocus Focus = HaibunFocus::None;   // the box a refusal or failure points to
  int HaibunType = 0;                      // 0 equal stake, 2 equal payout (Done, AllocationFailed)
  std::int32_t Tanka = 0;                  // the stake box as an integer
  std::int32_t Total = 0;                  // the total box as an integer
};
// The stake distribution over the navigator's rows: 均等配分 (every ticked bet the stake box
// rounded to the nearest 100) or 均等払戻 (the total split for equal payouts). Nothing without
// ticked bets, or for 均等払戻 without win odds; a refused input or a failed allocation leaves
// the grid as it was.
HaibunResult DistributeNaviStake(platform::Grid& navi, bool equalPayout, std::string_view tankaText,
                                 std::string_view totalText, bool oddsLoaded, int selectedCount);
