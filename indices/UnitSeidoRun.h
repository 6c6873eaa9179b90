#pragma once
// The accuracy run over the found races: each race is loaded with its runners and their index
// values (the own index from past runs, or an index day file), ranked by the index, and added
// to the group tables.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "indices/UnitMakeSisuJoken.h"
#include "indices/UnitSeido.h"
#include "race/ClassRace.h"

struct TSeidoRunJoken {
  bool UseOriginalSisu = true;
  std::string SisuName;             // text of the index list
  std::array<bool, 4> Baba{true, true, true, true};
  TSeidoOptions Options;
  int KakoCount = 5;
  // The race's spare index slot for the own index when the catalogue has no item for the race
  // (an empty index list, or no catalogue at all); -1 for none.
  int OwnSlot = -1;
};

enum class TSeidoRunEnd { Done, Cancelled, LoadError, SisuError };

struct TSeidoRunResult {
  TSeidoRunEnd End = TSeidoRunEnd::Done;
  std::string Message;      // the read-error box of a race that could not be loaded
  bool LastBanei = false;   // the last race loaded was Ban'ei
};

// The races in order; `step` is called once per race and answers false when the run is to be
// cancelled. The tables are emptied first and left empty unless the run is Done.
TSeidoRunResult CalcSeido(TRace& race, const std::vector<TSeidoFoundRace>& races, const TSeidoRunJoken& joken,
                          TSeidoShukei& shukei, const std::function<bool()>& step);

// What a loaded race gives for the catalogue item: nothing when no entry has a value above
// -100 for it.
bool RaceSeidoOf(const TRace& race, int item, TRaceSeido& seido);
