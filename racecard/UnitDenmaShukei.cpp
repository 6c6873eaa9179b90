/*
 * Fills the sire and dam-sire statistics grids of a race and ticks runners on the card by
 * comparing those displayed cells with the user's threshold boxes. FillShukeiKetto writes the
 * matching rows and leaves the mean run count in the race; UmaChushutsu later reads both grids and
 * both means through ChushutsuPicks, so the two sides have to be filled first. The cell texts are
 * the data between the two steps: a change of column or number format changes the picks too. Grid
 * row h is horse number h throughout, and row 0 is the heading.
 */
#include "racecard/UnitDenmaShukei.h"

#include <algorithm>
#include <cstdio>

#include "race/ClassRace.h"
#include "racecard/UnitDenma.h"
#include "racecard/UnitDenmaNavi.h"
#include "simulation/UnitKaimeJoken.h"

namespace {

using platform::Grid;

// The width in the format pads on the left: 1 win in 12 runs with "%4.1f" gives " 8.3", with a
// leading blank.
std::string Rate(const char* format, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

void WriteRow(Grid& g, int row, const _ShukeiKetto& k) {
  g.SetCells(0, row, k.CourseKey);
  g.SetCells(1, row, std::to_string(k.TrackKey));
  g.SetCells(2, row, std::to_string(k.KyoriKey));
  g.SetCells(5, row, std::to_string(k.Chaku[0]));
  g.SetCells(6, row, std::to_string(k.Chaku[1]));
  g.SetCells(7, row, std::to_string(k.Chaku[2]));
  g.SetCells(8, row, std::to_string(k.Chakugai));
  g.SetCells(9, row, std::to_string(k.RaceCount));
  // Held as double so that the divisions below keep their fractions.
  const double runs = k.RaceCount;
  // A row without runs has no rates: its rate cells stay empty rather than dividing by zero.
  if (k.RaceCount <= 0) {
    for (int c = 10; c <= 14; ++c) g.SetCells(c, row, "");
    return;
  }
  const double c1 = k.Chaku[0], c2 = k.Chaku[1], c3 = k.Chaku[2];
  // Places cumulate: 12 runs with 3 firsts, 2 seconds and 1 third give 25.0, 41.7 and 50.0.
  g.SetCells(10, row, Rate("%4.1f", c1 / runs * 100));
  g.SetCells(11, row, Rate("%4.1f", (c1 + c2) / runs * 100));
  g.SetCells(12, row, Rate("%4.1f", (c1 + c2 + c3) / runs * 100));
  // The return columns are totals divided by runs with no factor of 100: 1200 over 12 runs shows
  // 100.0.
  g.SetCells(13, row, Rate("%3.1f", k.TanHaraimodoshi / runs));
  g.SetCells(14, row, Rate("%3.1f", k.FukuHaraimodoshi / runs));
}

// Ten-thousandths of a decimal text rounded to one decimal; 0 when it is not a number.
std::int64_t Decimal1(std::string_view text) { return RoundToOneDecimal(ReadJokenDecimal(text).value_or(0)); }
std::int64_t Integer(std::string_view text) { return ReadJokenInteger(text).value_or(0); }

}  // namespace

int FillShukeiKetto(Grid& grid, const std::vector<_ShukeiKetto>& rows, TRace& race, int method, bool damSire,
                    bool banei, const std::vector<TSimulationKetto::KeyRun>* runs) {
  // The heading takes one grid row, and neither the grid nor the field may be overrun.
  const int n = std::min(grid.RowCount() - 1, race.EntryCount());
  platform::GridUpdate guard(grid);
  for (int r = 1; r <= n; ++r) {
    for (int c : {0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}) grid.SetCells(c, r, "");
  }
  double sum = 0;
  int found = 0;
  int written = 0;
  std::vector<bool> got(static_cast<std::size_t>(n + 1), false);
  // One row may serve several runners, since horses can share a sire. Each match adds its runs to
  // the mean, so a sire with two runners weighs twice, while `got` keeps a runner matched
  // repeatedly from being counted twice in the answer.
  const auto write = [&](const _ShukeiKetto& k) {
    for (int h = 1; h <= n; ++h) {
      const _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
      const bool same = banei ? (damSire ? m.HahaChichiName : m.ChichiName) == k.Name
                              : (damSire ? m.HahaChichiHanshoku : m.ChichiHanshoku) == k.HanshokuNo;
      if (!same) continue;
      WriteRow(grid, h, k);
      if (!got[static_cast<std::size_t>(h)]) ++written;
      got[static_cast<std::size_t>(h)] = true;
      if (k.RaceCount > 0) {
        sum += k.RaceCount;
        ++found;
      }
    }
  };
  if (banei) {
    for (const _ShukeiKetto& k : rows)
      if (race.MatchSuibun(k.BabaKey)) write(k);
  } else {
    // The keys are tested once per run of rows sharing them: every row of a run fits or none.
    std::vector<TSimulationKetto::KeyRun> own;
    // Without given runs each row becomes a run of its own, so the loop below serves both cases.
    if (runs == nullptr) {
      for (std::size_t i = 0; i < rows.size(); ++i) own.push_back({static_cast<int>(i), static_cast<int>(i) + 1});
      runs = &own;
    }
    for (const TSimulationKetto::KeyRun& run : *runs) {
      // The first row speaks for its run, so a run must not be empty and must lie within `rows`.
      const _ShukeiKetto& head = rows[static_cast<std::size_t>(run.begin)];
      if (!race.MatchKeibajo(method, head.CourseKey) || !race.MatchTrack(method, head.TrackKey) ||
          !race.MatchKyori(method, head.KyoriKey))
        continue;
      for (int i = run.begin; i < run.end; ++i) {
        const _ShukeiKetto& k = rows[static_cast<std::size_t>(i)];
        // Going is not among the keys tested on the head, so it is checked row by row.
        if (race.MatchBaba(k.BabaKey)) write(k);
      }
    }
  }
  // Matches with 30 and 50 runs leave a mean of 40. With no match that has runs, the race keeps
  // the mean it had.
  if (found > 0) (damSire ? race.BoKettoAvgRuns : race.KettoAvgRuns) = sum / found;
  return written;
}

void ShukeiKettoCellStyle(const Grid& grid, int col, int row, platform::GridCellStyle& style) {
  if (row < 1) return;
  if (col == 3) {
    style.background = ChakujunColor(CellIntOr0(grid, 3, row));
    return;
  }
  double limit = 0;
  switch (col) {
    case 10: limit = 10; break;
    case 11: limit = 20; break;
    case 12: limit = 30; break;
    case 13:
    case 14: limit = 100; break;
    default: return;
  }
  // The displayed, already rounded text decides: 9.96 % is shown as 10.0 and turns red in column
  // 10. An empty cell reads as 0 and stays black.
  style.font = CellDecimalOr0(grid, col, row) >= limit ? platform::GridRgb(255, 0, 0) : platform::kGridBlack;
}

platform::GridAlign ShukeiKettoAlignment(int col, int row) {
  if (row == 0) return platform::GridAlign::Center;
  return col == 4 ? platform::GridAlign::Left : platform::GridAlign::Right;
}

// Every pick starts true and can only be turned off, so a place survives only if both the sire and
// the dam-sire side meet its boxes. A row outside either grid clears all three.
std::array<bool, 3> ChushutsuPicks(const Grid& sire, const Grid& damSire, int row, const ChushutsuBoxes& boxes,
                                   double avgRunsF, double avgRunsMF) {
  std::array<bool, 3> picks{true, true, true};
  static constexpr std::array<std::pair<int, int>, 5> kRates = {{{0, 10}, {1, 11}, {2, 12}, {5, 13}, {6, 14}}};
  for (int side = 0; side < 2; ++side) {
    const Grid& g = side == 0 ? sire : damSire;
    if (row < 1 || row >= g.RowCount()) {
      picks = {false, false, false};
      continue;
    }
    const double average = side == 0 ? avgRunsF : avgRunsMF;
    // An empty runs cell means that no statistics row was written for this runner, which rules it
    // out even when every box is empty.
    if (g.Cells(9, row).empty()) picks = {false, false, false};
    const std::int64_t runs = Integer(g.Cells(9, row));
    for (int p = 0; p < 3; ++p) {
      const auto box = [&](int item) -> const std::string& {
        // Example: place 2 (p = 1), dam-sire side, item 5 is box 14 + 7 + 5 = 26, compared with
        // column 13. Items 3 and 4 are the run-count boxes and are tested apart from the rates.
        return boxes[static_cast<std::size_t>(p * 14 + side * 7 + item)];
      };
      bool& pick = picks[static_cast<std::size_t>(p)];
      for (const auto& [item, col] : kRates)
        if (Decimal1(box(item)) > Decimal1(g.Cells(col, row))) pick = false;
      if (Integer(box(3)) > runs) pick = false;
      // The box's percentage of the mean run count, to one decimal.
      const double limit = static_cast<double>(ReadJokenDecimal(box(4)).value_or(0)) / 10'000.0 * average / 100.0;
      // Both sides are in ten-thousandths: a box of 50 with a mean of 40 gives 20.0, or 200000, so
      // 20 runs pass and 19 fail.
      if (runs * 10'000 < RoundToOneDecimal(DecimalFromDouble(limit).value_or(0))) pick = false;
    }
  }
  return picks;
}

bool UmaChushutsu(Grid& card, const Grid& sire, const Grid& damSire, const TRace& race, int betType,
                  const ChushutsuBoxes& boxes) {
  if (betType == kWakurenBetType || betType < 1 || betType > 8) return false;
  const int n = std::min(card.RowCount() - 1, race.EntryCount());
  platform::GridUpdate guard(card);
  for (int h = 1; h <= n; ++h) {
    // A scratched runner is skipped, so its check boxes stay as they were.
    if (race.Member[static_cast<std::size_t>(h)].Torikeshi != 0) continue;
    const auto picks = ChushutsuPicks(sire, damSire, h, boxes, race.KettoAvgRuns, race.BoKettoAvgRuns);
    card.SetCheckBoxState(3, h, picks[0]);
    // Bet types 1 and 2 set column 3 alone, 4 to 6 also column 4, and 7 and 8 all three; a column
    // the type does not use keeps its state.
    if (betType >= 4) card.SetCheckBoxState(4, h, picks[1]);
    if (betType >= 7) card.SetCheckBoxState(5, h, picks[2]);
  }
  return true;
}
