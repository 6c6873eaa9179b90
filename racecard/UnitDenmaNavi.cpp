/*
 * Turns the horses ticked on the race card into picks in the race object, and shows and prices the
 * resulting bets in a navigator grid. ReflectUmaSelect writes the picks, and ShowNaviKaime fills
 * one grid row per entry of the race's bet list. The later steps work from the grid itself: bet
 * type in column 9, numbers in 6 to 8, odds in 3, stake in 4, payout in 5 and the keep flag in 11.
 * ShowNaviKaime therefore has to run before them. Row 0 is the header throughout, and the
 * remaining functions toggle ticks on the card and check bracket picks.
 */
#include "racecard/UnitDenmaNavi.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "race/ClassHaibun.h"
#include "race/ClassRace.h"
#include "racecard/UnitDenma.h"

namespace {

using platform::Grid;

std::string Fixed1(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", value);
  return buf;
}

// Rows of a grid that the bet list occupies.
int DataRows(const Grid& g) { return std::max(0, g.RowCount() - 1); }

bool Ticked(const Grid& g, int col, int row) { return g.GetCheckBoxState(col, row); }

// A number that does not fit a byte becomes 0 instead of wrapping round to another horse, bracket
// or bet type.
std::uint8_t Uma(const Grid& g, int col, int row) {
  const std::int64_t v = CellIntOr0(g, col, row);
  return v >= 0 && v <= 255 ? static_cast<std::uint8_t>(v) : 0;
}

}  // namespace

// Cells may hold no number yet, such as odds before they are loaded; the grid's exception is
// turned into 0 so that loops over rows can go on.
double CellDecimalOr0(const Grid& grid, int col, int row) {
  try {
    return grid.Floats(col, row);
  } catch (const platform::GridError&) {
    return 0;
  }
}

std::int64_t CellIntOr0(const Grid& grid, int col, int row) {
  try {
    return grid.Ints(col, row);
  } catch (const platform::GridError&) {
    return 0;
  }
}

// ---- Picks ----------------------------------------------------------------------------------

int NaviKaimeOption(int betType) { return betType > kWakurenBetType ? 1 : 0; }

// Earlier picks are cleared first, so the race holds just what the card shows now. The second
// index of UmaSelect is the position in the bet: columns 3, 4 and 5 feed positions 0, 1 and 2.
// Card row and Member index are the same number, which is why the last row is capped at kMaxUma.
void ReflectUmaSelect(const Grid& card, TRace& race, int betType, bool zorome) {
  race.ClearUmaSelect();
  const int last = std::min(card.RowCount() - 1, static_cast<int>(kMaxUma));
  const auto pick = [&race](int row, int which) { race.Member[static_cast<std::size_t>(row)].UmaSelect[static_cast<std::size_t>(which)] = 1; };
  switch (betType) {
    case 1:
    case 2:
      for (int r = 1; r <= last; ++r)
        if (Ticked(card, 3, r)) pick(r, 0);
      break;
    case kWakurenBetType: {
      // Bracket bets have one tick column for two positions. With rows 3 and 5 ticked, row 3 takes
      // position 0 and row 5 position 1; with zorome on, row 3 takes both and the search ends.
      int first = 0;
      for (int r = 1; r <= last; ++r) {
        if (!Ticked(card, 6, r)) continue;
        if (first == 0) {
          first = r;
          pick(r, 0);
          if (zorome) {
            pick(r, 1);
            break;
          }
        } else {
          pick(r, 1);
          break;
        }
      }
      break;
    }
    case 4:
    case 5:
    case 6:
      for (int r = 1; r <= last; ++r) {
        if (Ticked(card, 3, r)) pick(r, 0);
        if (Ticked(card, 4, r)) pick(r, 1);
      }
      break;
    case 7:
    case 8:
      for (int r = 1; r <= last; ++r) {
        if (Ticked(card, 3, r)) pick(r, 0);
        if (Ticked(card, 4, r)) pick(r, 1);
        if (Ticked(card, 5, r)) pick(r, 2);
      }
      break;
    default:
      break;
  }
}

// ---- The navigator ----------------------------------------------------------------------------

void ShowNaviKaime(Grid& navi, TRace& race) {
  platform::GridUpdate guard(navi);
  // The clamp keeps the index within KaimeList even if the count in the race is out of range.
  const int count = std::clamp(race.KaimeCount, 0, kKaimeListSize);
  // Nothing of an earlier list (stakes, payouts, keep flags) stays in a row.
  navi.ClearToHeader();
  navi.SetRowCount(count + 1);
  const bool oddsLoaded = race.IsOddsLoaded();
  for (int i = 0; i < count; ++i) {
    const _KaimeInfo& k = race.KaimeList[static_cast<std::size_t>(i)];
    const int row = i + 1;
    // Column 11 remembers that the bet is kept; ReflectKeshiCheck later sets the tick box from it.
    navi.SetCells(11, row, "1");
    navi.AddCheckBox(0, row, true);
    std::string text;
    double odds = 0;
    double ritsu = 0;
    race.GetOdds(k.BakenShubetsu, k.Uma1, k.Uma2, k.Uma3, text, odds, ritsu);
    navi.SetCells(1, row, KakeshikiToPaddedName(k.BakenShubetsu));
    navi.SetCells(2, row, text);
    // Without loaded odds the cell stays blank, so that no row shows 0.0 as if it were a price.
    if (oddsLoaded) navi.SetCells(3, row, Fixed1(odds));
    navi.SetInts(6, row, k.Uma1);
    navi.SetInts(7, row, k.Uma2);
    navi.SetInts(8, row, k.Uma3);
    navi.SetInts(9, row, k.BakenShubetsu);
  }
  using platform::GridSortDirection;
  using platform::GridSortKind;
  // Sorting comes last, once the key columns are filled. From here on a row number no longer
  // matches the index in KaimeList, so the bet must be identified by columns 6 to 9.
  navi.Sort({{9, GridSortDirection::Ascending, GridSortKind::Integer},
             {6, GridSortDirection::Ascending, GridSortKind::Integer},
             {7, GridSortDirection::Ascending, GridSortKind::Integer},
             {8, GridSortDirection::Ascending, GridSortKind::Integer}});
}

// Counting stops at the first row without a combination. A ticked row whose stake is not a whole
// number clears Ok and ends the sum early, so Amount is then only partial; this is why Ints is
// called directly and not through CellIntOr0.
NaviTotal CalcNaviTotal(const Grid& navi) {
  NaviTotal total;
  for (int r = 1; r < navi.RowCount(); ++r) {
    if (navi.Cells(2, r).empty()) break;
    if (!Ticked(navi, 0, r)) continue;
    ++total.Count;
    try {
      total.Amount += navi.Ints(4, r);
    } catch (const platform::GridError&) {
      total.Ok = false;
      return total;
    }
  }
  return total;
}

// Sets the tick boxes afresh from the keep flags, replacing what was ticked before. A bracket bet
// also needs enough starters: 3-3 needs at least two in bracket 3, while 3-5 needs one in each.
void ReflectKeshiCheck(Grid& navi, const TRace& race) {
  platform::GridUpdate guard(navi);
  for (int r = 1; r <= DataRows(navi); ++r) {
    bool state = CellIntOr0(navi, 11, r) == 1;
    if (CellIntOr0(navi, 9, r) == kWakurenBetType) {
      const int a = Uma(navi, 6, r);
      const int b = Uma(navi, 7, r);
      const auto runners = [&race](int w) {
        // A bracket number outside the range counts as having no starters, which also keeps it
        // from indexing Waku.
        return w >= 1 && w <= kMaxWaku ? static_cast<int>(race.Waku[static_cast<std::size_t>(w)].ShussoCount) : 0;
      };
      if (a == b) state = state && runners(a) > 1;
      else state = state && runners(a) > 0 && runners(b) > 0;
    }
    navi.SetCheckBoxState(0, r, state);
  }
}

std::string NaviPayoutText(double odds, std::int64_t stake) {
  std::int64_t payout = 0;
  try {
    // A payout too large to compute arrives as an exception and is shown as the cap, the same as
    // one that merely exceeds it.
    payout = CalcHaraimodoshi(odds, stake);
  } catch (const std::out_of_range&) {
    payout = kNaviPayoutCap;
  }
  return std::to_string(std::clamp<std::int64_t>(payout, 0, kNaviPayoutCap));
}

void ReflectNaviOdds(Grid& navi, TRace& race) {
  platform::GridUpdate guard(navi);
  for (int r = 1; r <= DataRows(navi); ++r) {
    std::string text;
    double odds = 0;
    double ritsu = 0;
    race.GetOdds(Uma(navi, 9, r), Uma(navi, 6, r), Uma(navi, 7, r), Uma(navi, 8, r), text, odds, ritsu);
    navi.SetCells(3, r, Fixed1(odds));
    // The payout is read back from the odds cell just written, so it agrees with the rounded odds
    // on display: 3.46 is shown and used as 3.5. The order of these two lines matters.
    navi.SetCells(5, r, NaviPayoutText(CellDecimalOr0(navi, 3, r), CellIntOr0(navi, 4, r)));
  }
}

platform::GridColor NaviCellColor(const Grid& navi, int col, int row, bool hasPayouts,
                                  const std::array<std::vector<std::string>, 9>& winners) {
  // Only the combination column can be coloured, and the header row is left out.
  if (!hasPayouts || col != 2 || row < 1 || row >= navi.RowCount()) return platform::kGridWhite;
  const std::int64_t type = CellIntOr0(navi, 9, row);
  if (type < 1 || type > 8) return platform::kGridWhite;
  const std::string& text = navi.Cells(2, row);
  if (text.empty()) return platform::kGridWhite;
  // The lists are indexed by bet type itself, so entry 0 is not used, and the range test above
  // must stay ahead of this.
  const auto& list = winners[static_cast<std::size_t>(type)];
  return std::find(list.begin(), list.end(), text) != list.end() ? kNaviHitColor : platform::kGridWhite;
}

// ---- Row and column ticks of the card ---------------------------------------------------------

namespace {
bool Scratched(const TRace& race, int row) { return race.Member[static_cast<std::size_t>(row)].Torikeshi != 0; }
// The smaller of grid rows and entries bounds the loops, so neither the grid nor Member is read
// past its end.
int Runners(const Grid& card, const TRace& race) { return std::min(card.RowCount() - 1, race.EntryCount()); }
}  // namespace

bool ToggleRowSelect(Grid& card, const TRace& race, int row, RowToggleState& toggles) {
  // A row outside the runners or a scratched horse is refused before its toggle flips.
  if (row < 1 || row > Runners(card, race) || Scratched(race, row)) return false;
  bool& state = toggles[static_cast<std::size_t>(row)];
  // The remembered toggle decides, not the ticks on screen: if a user changed single boxes in
  // between, all three columns still take the new state.
  state = !state;
  platform::GridUpdate guard(card);
  for (int c = 3; c <= 5; ++c) card.SetCheckBoxState(c, row, state);
  return true;
}

// Ticks or clears a whole column, but refuses one in mode 1 or 2. Rows of scratched horses, and
// rows ticked in another column that is in mode 1 or 2, keep their tick as it is. The toggle is
// stored only at the end, so a refused call leaves it unchanged.
int TogglePickColumn(Grid& card, const TRace& race, int col, const std::array<int, 3>& modes,
                     std::array<bool, 3>& toggles) {
  if (col < 3 || col > 5) return kRaceFailure;
  const auto bracket = [&modes](int c) {
    const int m = modes[static_cast<std::size_t>(c - 3)];
    return m == 1 || m == 2;
  };
  if (bracket(col)) return kRaceFailure;
  const bool state = !toggles[static_cast<std::size_t>(col - 3)];
  platform::GridUpdate guard(card);
  for (int r = 1; r <= Runners(card, race); ++r) {
    bool skip = Scratched(race, r);
    for (int other = 3; other <= 5 && !skip; ++other)
      if (other != col && bracket(other) && Ticked(card, other, r)) skip = true;
    if (!skip) card.SetCheckBoxState(col, r, state);
  }
  toggles[static_cast<std::size_t>(col - 3)] = state;
  return 0;
}

// ---- The bracket rule -----------------------------------------------------------------------

int WakuRuleColumn(int betType, int col, const std::array<int, 3>& modes) {
  // Bracket bets are judged by column 6 even when the click fell on columns 3 to 5. For other
  // types a column is judged only in mode 2; -1 means no rule applies, and CheckWakuSelect accepts
  // it.
  if (betType == kWakurenBetType) return col == 6 || (col >= 3 && col <= 5) ? 6 : -1;
  if (col >= 3 && col <= 5 && modes[static_cast<std::size_t>(col - 3)] == 2) return col;
  return -1;
}

WakuRule CheckWakuSelect(const Grid& card, const TRace& race, int col, bool wakuren, bool zorome) {
  WakuRule rule;
  if (col < 0 || col >= card.ColCount()) return rule;
  const int rows = Runners(card, race);
  // An equal-bracket bet uses one tick for both places, so the count starts at 1: one tick makes
  // 2, and a second makes 3 and is refused. Without zorome two ticks pass and the third is
  // refused.
  int count = wakuren && zorome ? 1 : 0;
  int first = 0;
  for (int r = 1; r <= rows; ++r) {
    if (!Ticked(card, col, r)) continue;
    ++count;
    if (first == 0) first = r;
  }
  if (count == 2 && zorome && first > 0 &&
      CountUmaInWaku(race.Member[static_cast<std::size_t>(first)].Wakuban, rows) == 1) {
    rule.Result = kRaceFailure;
    rule.Message = "ゾロ目はありません！\r\nもう一度、枠番を選択してください。";
  } else if (count >= 3) {
    rule.Result = kRaceFailure;
    rule.Message = "3枠以上は選択できません";
  }
  return rule;
}

// ---- Stakes -----------------------------------------------------------------------------------

std::optional<std::string> CheckNaviStake(std::string_view value) {
  // 150 is refused and 200 passes; text that is no number counts as 0 and passes as well.
  if (TextToIntOr0(value) % 100 != 0) return std::string("購入金額は100円単位でなければなりません");
  return std::nullopt;
}

HaibunResult DistributeNaviStake(Grid& navi, bool equalPayout, std::string_view tankaText,
                                 std::string_view totalText, bool oddsLoaded, int selectedCount) {
  using Kind = HaibunResult::Kind;
  HaibunResult result;
  // With nothing selected, or equal payout asked for before the odds are there, the result goes
  // back unchanged and the grid is not touched.
  if (selectedCount <= 0 || (equalPayout && !oddsLoaded)) return result;
  result.Tanka = TextToIntOr0(tankaText);
  result.Total = TextToIntOr0(totalText);
  const auto refuse = [&result](const char* message, HaibunFocus focus) {
    result.kind = Kind::Refused;
    result.Message = message;
    result.Focus = focus;
    return result;
  };
  if (!equalPayout) {
    if (result.Tanka < 100) return refuse("投票単価は100円以上を入力して下さい", HaibunFocus::Tanka);
  } else {
    if (result.Total < 100) return refuse("トータル金額は100円以上を入力して下さい", HaibunFocus::Total);
    if (result.Total % 100 != 0) return refuse("トータル金額は100円単位で入力して下さい", HaibunFocus::Total);
    // Each selected bet needs at least 100, so three bets need 300. The product is formed in 64
    // bits so that it cannot overflow.
    if (static_cast<std::int64_t>(result.Total) < 100LL * selectedCount)
      return refuse("配分金額不足です", HaibunFocus::Total);
  }
  result.HaibunType = equalPayout ? 2 : 0;
  const int rows = DataRows(navi);
  // Stakes are worked out here first and written to the grid only at the end, so a failed
  // allocation leaves the old stakes and payouts in place. Entry r - 1 belongs to grid row r.
  std::vector<std::int32_t> stakes(static_cast<std::size_t>(rows), 0);
  if (!equalPayout) {
    const std::int32_t stake = RoundKingaku(0, result.Tanka, 2);
    for (int r = 1; r <= rows; ++r)
      if (Ticked(navi, 0, r)) stakes[static_cast<std::size_t>(r - 1)] = stake;
  } else {
    THaibun haibun;
    haibun.SetKaimeCount(rows);
    // Every row is handed over with its tick state, so the positions in THaibun stay in step with
    // the grid rows.
    for (int r = 1; r <= rows; ++r) haibun.SetKaime(r - 1, Ticked(navi, 0, r), CellDecimalOr0(navi, 3, r));
    if (haibun.AllocateEqualPayout(result.Total) != 0) {
      result.kind = Kind::AllocationFailed;
      result.Focus = HaibunFocus::Total;
      return result;
    }
    for (int r = 1; r <= rows; ++r) stakes[static_cast<std::size_t>(r - 1)] = haibun.GetKingaku(r - 1);
  }
  platform::GridUpdate guard(navi);
  // All rows are rewritten, not just the ticked ones; in the equal-stake case an unticked row goes
  // back to stake 0.
  for (int r = 1; r <= rows; ++r) {
    const std::int32_t stake = stakes[static_cast<std::size_t>(r - 1)];
    navi.SetInts(4, r, stake);
    navi.SetCells(5, r, NaviPayoutText(CellDecimalOr0(navi, 3, r), stake));
  }
  result.kind = Kind::Done;
  return result;
}
