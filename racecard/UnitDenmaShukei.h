#pragma once
// The race card's sire and dam-sire statistics views and the horse extraction without a
// window: the rows of the aggregation file that fit the race written into a statistics grid
// (`grdShukeiKettoF`, `grdShukeiKettoMF`), the mean run count left in the race, the grids'
// colours, and the runners picked for places 1 to 3 from the displayed statistics.
//
// Statistics columns: 0 .. 2 the row's keys, 3 place, 4 name, 5 .. 7 firsts, seconds, thirds,
// 8 the rest, 9 runs, 10 .. 12 win, top-two and top-three rates "%4.1f", 13, 14 the win and
// place return rates "%3.1f".

#include <array>
#include <string>
#include <vector>

#include "platform/Grid.h"
#include "simulation/ClassSimulationKetto.h"
#include "statistics/ClassShukeiFile.h"

class TRace;

// Empties columns 0 .. 2 and 5 .. 14 of the runner rows and writes every row of `rows` that
// fits the race: by key at the aggregation method and going (central and local racing), or by
// name and moisture (Ban'ei). A later fitting row overwrites an earlier one. A row without runs
// shows its counts and empty rates and counts in no mean. Sets the race's mean run count of the
// sires (dam-sires) when a row was found; answers how many runners got a row. `runs`, when
// given, are the rows' runs of equal keys (as the aggregation file reader makes them), so that
// the keys are tested once per run rather than per row.
int FillShukeiKetto(platform::Grid& grid, const std::vector<_ShukeiKetto>& rows, TRace& race, int method,
                    bool damSire, bool banei, const std::vector<TSimulationKetto::KeyRun>* runs = nullptr);

// The look of a statistics cell: the place colours in column 3, red rates from 10, 20, 30 and
// 100 in columns 10 .. 14 as the cell's text reads.
void ShukeiKettoCellStyle(const platform::Grid& grid, int col, int row, platform::GridCellStyle& style);
platform::GridAlign ShukeiKettoAlignment(int col, int row);

// The horse extraction's thresholds: the 42 boxes in the order of DenmaUmaBoxName (place 1 .. 3,
// then side F and MF, then the seven items).
using ChushutsuBoxes = std::array<std::string, 42>;
// Which of places 1 .. 3 a runner is picked for by the displayed statistics of its sire (row
// `row` of `sire`) and dam-sire and the race's two mean run counts.
std::array<bool, 3> ChushutsuPicks(const platform::Grid& sire, const platform::Grid& damSire, int row,
                                   const ChushutsuBoxes& boxes, double avgRunsF, double avgRunsMF);
// The extraction over the card: nothing for 枠連 (answers false); otherwise every runner that is
// not scratched gets its picks in columns 3, 4, 5 as the bet type uses them.
bool UmaChushutsu(platform::Grid& card, const platform::Grid& sire, const platform::Grid& damSire, const TRace& race,
                  int betType, const ChushutsuBoxes& boxes);
