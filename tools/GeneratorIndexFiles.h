#pragma once
// The index day files of an installation that takes every index kind the program reads without a
// catalogue: the outside indices of the partner services, the BAO scores and the summary index,
// one file per kind and race day under <dataDir>/<folder>/<yyyy>/<mmdd>.DAT, one line per race
// with a value per runner. The benchmarks' installations carry them as a user's does.

#include <filesystem>
#include <vector>

#include "tools/GeneratorWorld.h"

namespace gen {

// Writes the day files of every finished race of the areas, and with `upcoming` of the live
// day's races still to be run; throws std::runtime_error when a file cannot be written. The same
// world gives the same bytes.
void WriteIndexDayFiles(const std::vector<const AreaData*>& areas, const std::filesystem::path& dataDir,
                        bool upcoming = false);

}  // namespace gen
