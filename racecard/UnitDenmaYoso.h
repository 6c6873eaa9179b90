#pragma once
// The race card's prediction file: the race shown with the bets ticked in the navigator, its
// runners' figures taken from the card's own views (the sire statistics and the outside
// indices), written by the prediction-file writer of the automatic betting.

#include <vector>

#include "autobet/ClassYosoXml.h"
#include "platform/Clock.h"
#include "platform/Grid.h"

class TRace;

// Runners 1..entry count from the sire statistics view (出走数 9, 複率 12, 単回率 13, 複回率 14)
// and the outside-index view (index 1 value column 2, index 2 value column 5), each read as a
// decimal (0 when empty) rounded to one decimal. A runner counts in the sums when it is not
// scratched and its sire has more than 24 runs.
std::vector<YosoUma> DenmaYosoUma(const TRace& race, const platform::Grid& shukeiF, const platform::Grid& gaibu);

// Navigator rows 1..selectedCount: bet type (column 9), the horses of its places (6..8) and the
// stake in yen (4).
std::vector<YosoKaime> DenmaYosoKaime(const platform::Grid& navi, int selectedCount);

// One file for the race: the race element with the card's marks and stakes and the time line
// of the publication bands at `now`, then the file and its dated copy. Throws on file errors.
TYosoXml::WriteResult WriteDenmaYoso(TYosoXml& xml, TRace& race, const std::vector<YosoUma>& uma,
                                     const std::vector<YosoKaime>& kaime, platform::DateTime now);
